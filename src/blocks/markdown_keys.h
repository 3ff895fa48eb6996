// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QString>

namespace nobrel::editor {

/// Metadata keys and attribution names that the Markdown reader and writer
/// agree on. Everything here exists so that a file survives a save unchanged
/// in meaning, including syntax the block model has no kind for.
namespace MarkdownKeys {
/// The language word of a code block's opening fence.
inline const QString codeLanguage = QStringLiteral("codeLanguage");
/// On a block: its text is Markdown source, written back verbatim (an HTML
/// block, or a table cell holding an inline image).
/// As a named attribution on a text span: the span is Markdown source, written
/// back verbatim with no escaping (inline HTML, an inline image).
inline const QString rawMarkdown = QStringLiteral("rawMarkdown");
/// On the first block: a YAML front matter block. It is a code block with
/// language "yaml" whose text is the YAML between the two "---" lines.
inline const QString frontMatter = QStringLiteral("frontMatter");
/// As a named attribution on a "\n" of a text: the line break was a soft
/// break in the file (a wrapped line, which renders as a space) and is
/// written back as a plain line end. A "\n" without it is a hard break,
/// such as the user types.
inline const QString softBreak = QStringLiteral("softBreak");
/// On a block quote paragraph: it continues the quote of the quote paragraph
/// before it (‹> a› ‹>› ‹> b› is one quote of two paragraphs), and is written
/// with a ‹>› line between them rather than an empty line, which would end
/// the quote and start another.
inline const QString quoteContinues = QStringLiteral("quoteContinues");
/// On a block inside block quotes or list items: the containers it stands
/// in, from the outermost in (see `containerString`). Absent at the top level.
inline const QString container = QStringLiteral("container");
/// On a block whose container string holds a quote at this index: the quote
/// there is a new one, not the quote of the block before (two quotes one
/// after the other).
inline const QString containerStart = QStringLiteral("containerStart");
/// On the first list item or task of a list that follows a list of the same
/// kind right away (the file changed its bullet, or ordered items their
/// delimiter): the two are lists of their own, and the writer gives this
/// one another marker than the list before so that they stay apart.
inline const QString newList = QStringLiteral("newList");
/// On every list item or task of a loose list (empty lines between its
/// items) that holds nested lists or other blocks: the writer keeps the
/// empty lines between its items, so that it stays loose.
inline const QString looseList = QStringLiteral("looseList");
} // namespace MarkdownKeys

} // namespace nobrel::editor
