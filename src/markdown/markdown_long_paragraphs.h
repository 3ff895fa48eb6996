// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "markdown/markdown_tree_converter.h"

#include <QString>

#include <functional>

namespace nobrel::editor {

/// Parses `markdown` with `parse`, handing each very long one-line paragraph
/// (a 2 MB line pasted into a note) to it in pieces.
///
/// cmark-gfm's emphasis and link handling slows down far more than linearly
/// on one giant paragraph dense with styles. Such a line is replaced by a
/// short stand-in word for the parse of the document, then read piece by
/// piece, and the pieces' paragraphs are joined in the stand-in's place.
/// The result is exactly the whole parse's:
/// - only a line that starts with a letter and stands between blank lines is
///   taken, and only when the stand-in came back as a paragraph of its own
///   (no list, quote, table, heading or HTML block took it);
/// - a cut falls only between two letters or digits of a word made of
///   nothing else, so no link, autolink, entity, escape or delimiter run is
///   cut, and no piece starts or ends with space the parser would trim;
/// - a piece whose text shows an unmatched delimiter or bracket (a literal
///   "*", "_", "~", "[", "]", "`", "<" or underline mark outside code),
///   which the whole parse might have matched across a cut or resolved with
///   a definition elsewhere, makes the line parsed whole after all.
ParsedDocument parseLongParagraphsInPieces(const QString &markdown,
                                           const std::function<ParsedDocument(const QString &)> &parse);

/// Lines at least this long are read in pieces of about `pieceLength` characters.
inline constexpr int longParagraphLength = 65536;

} // namespace nobrel::editor
