// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "blocks/md_table_node.h"

#include <QString>
#include <QVector>

#include <functional>

namespace nobrel::editor {

/// Whether `markdown`, read on its own, gives exactly one block with the
/// content of `expected`: the same kind, block type, list kind, check state,
/// text and styles (ids, metadata and list indentation aside). The writer
/// uses it to choose the least escaped form of a block that reads back.
bool blockReadsBack(const QString &markdown, const framework::Block &expected);

/// Reads `markdown` (one table) and compares its cells with `expected`.
/// Empty when every cell reads back; otherwise one flag per cell, true where
/// the cell differs (every cell when the text is not read as that table).
QVector<QVector<bool>> tableCellsReadBack(const QString &markdown, const MdTableNode &expected);

/// The last resort for a text that no arrangement of markers and escapes
/// brings back: `text` with as little of its styling dropped as lets
/// `readsBack` accept it. Tried in turn: without one style span (the
/// shortest first), without every span of one style, without the shortest
/// spans that must go (putting back each one that can stay), and unstyled.
/// The characters are always kept; Markdown source spans are never dropped.
/// The last call of `readsBack` is on the text returned, so a caller may
/// keep what that call wrote. Returns `text` itself when even the unstyled
/// text is refused.
framework::StyledText stylesThatReadBack(const framework::StyledText &text,
                                         const std::function<bool(const framework::StyledText &)> &readsBack);

/// `text` with only the attributions the writer spells (styles, links and
/// Markdown source spans); colours and other names are dropped.
framework::StyledText writableStyles(const framework::StyledText &text);

} // namespace nobrel::editor
