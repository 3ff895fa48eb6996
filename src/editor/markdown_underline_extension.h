// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QByteArray>
#include <QString>

struct cmark_node;
struct cmark_syntax_extension;

namespace nobrel::editor {

/// The "¬" underline syntax (‹¬text¬›, or ‹¬¬text¬¬›) as a cmark-gfm inline
/// syntax extension, and the byte mapping it relies on.
///
/// cmark's delimiter machinery works on single-byte special characters, while
/// "¬" (U+00AC) is two bytes in UTF-8. The parser input is therefore encoded
/// with `encodeForParser`: every "¬" becomes the byte 0xFF, and every NUL
/// becomes 0xFE (cmark would replace NUL by U+FFFD; this keeps it). Neither
/// byte ever occurs in UTF-8, so the mapping needs no escape and is undone
/// exactly by `decodeFromParser`, which every literal read out of the tree
/// (text, code, URLs, HTML, titles) must go through.
namespace MarkdownUnderline {

/// The parser-side byte standing for "¬".
inline constexpr unsigned char underlineByte = 0xFF;
/// The parser-side byte standing for U+0000.
inline constexpr unsigned char nulByte = 0xFE;

/// UTF-8 of `text` with "¬" and NUL mapped to their parser-side bytes.
QByteArray encodeForParser(const QString &text);
/// The text of a parser literal (`size` bytes, or up to NUL when negative),
/// with the parser-side bytes mapped back.
QString decodeFromParser(const char *data, qsizetype size = -1);

/// A new extension object; attach it to one parser and free it with
/// `cmark_syntax_extension_free` after the parser is freed.
cmark_syntax_extension *createExtension();

/// Whether `node` is an underline made by this extension. Underlines are
/// emphasis nodes carrying a marker, because an emphasis node may stand
/// wherever inline content may (table cells accept only known inline kinds).
bool isUnderline(cmark_node *node);

} // namespace MarkdownUnderline

} // namespace nobrel::editor
