// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "blocks/md_table_node.h"
#include "markdown/markdown_inline_writer.h"

#include <QString>
#include <QVector>

#include <optional>

namespace nobrel::editor {

/// How a table cell is spelled: none is the normal form of cells (markers
/// hug the characters they style, backslashes doubled, pipes escaped); an
/// inline form escapes the cell's plain text more, for the rare cell whose
/// normal form would not read back as itself.
using CellForm = std::optional<InlineForm>;

/// The forms a cell that does not read back is given in turn, from the
/// least escaped to the most.
const QVector<InlineForm> &cellFallbackForms();

/// The cell forms of a table, row by row; a missing entry means the normal form.
using CellForms = QVector<QVector<CellForm>>;

/// The Markdown of a table: header row, delimiter row, body rows, joined with
/// "\n" and without a line ending after the last. Empty for a table without rows.
QString tableToMarkdown(const MdTableNode &table, const CellForms &forms = {});

/// The Markdown of one cell, as it stands between the pipes of its row.
QString tableCellMarkdown(const framework::TextBlock &cell, const CellForm &form = std::nullopt);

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
