// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "blocks/md_table_node.h"

#include <QString>
#include <QVector>

namespace nobrel::editor {

/// How a table cell is spelled. `Normal` is the normal form (markers hug the
/// characters they style, backslashes doubled, pipes escaped); the others
/// escape the cell's plain text more and more, for the rare cell whose normal
/// form would not read back as itself.
enum class CellForm {
    Normal,
    Careful,
    Full,
    FullEdgeEntities,
    FullByRank,
    FullLiteralUnderline,
    FullUnderlineInnermost,
    /// The first of `inlineFormVariantCount` forms, one per `inlineFormVariant`:
    /// `cellFormVariant(n)` is the n-th.
    FirstVariant,
};

/// The cell form that writes the cell's text with `inlineFormVariant(variant)`.
inline CellForm cellFormVariant(int variant) { return CellForm(int(CellForm::FirstVariant) + variant); }

/// The cell forms of a table, row by row; a missing entry means `Normal`.
using CellForms = QVector<QVector<CellForm>>;

/// The Markdown of a table: header row, delimiter row, body rows, joined with
/// "\n" and without a line ending after the last. Empty for a table without rows.
QString tableToMarkdown(const MdTableNode &table, const CellForms &forms = {});

/// The Markdown of one cell, as it stands between the pipes of its row.
QString tableCellMarkdown(const framework::TextBlock &cell, CellForm form = CellForm::Normal);

/// A cell's text as the table writer can spell it. A cell reads a "<br>" tag
/// as a line break even inside a code span, where nothing can be escaped, and
/// two code spans cannot touch; so a literal tag inside code is written
/// outside the code span: its characters are kept and lose the code style.
framework::StyledText cellTextAsWritten(const framework::StyledText &text);

/// Cheap test: false when the normal form of the cell certainly reads back.
bool tableCellMayNotReadBack(const framework::TextBlock &cell);

/// Copies `text` and inserts a backslash before every "|" that is preceded by
/// an even number (including zero) of backslashes.
QString escapeUnescapedPipes(const QString &text);

/// The Markdown of a styled text as the table writer spells it: each marker
/// hugs the characters it styles and overlapping spans are not re-nested.
QString cellInlineMarkdown(const framework::StyledText &text);

/// The full cell escape: backslashes doubled outside code spans, a code span
/// holding "\|" written as plain text, then every "|" escaped.
QString fullCellEscape(const QString &markdown);

} // namespace nobrel::editor
