// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

struct cmark_node;
struct cmark_syntax_extension;

namespace nobrel::editor {

/// The "¬" underline syntax (‹¬text¬›, or ‹¬¬text¬¬›) as a cmark-gfm inline
/// syntax extension.
///
/// "¬" (U+00AC) is two bytes in UTF-8 (C2 AC), while cmark's delimiter
/// machinery works on single bytes, and only on bytes below 128. The
/// extension therefore watches the lead byte C2, takes runs of "¬" itself,
/// and files them on the delimiter stack under a private ASCII control byte
/// that no other syntax uses. The text itself is never rewritten, so "¬"
/// inside code, link targets, HTML and table cells stays exactly as written.
namespace MarkdownUnderline {

/// A new extension object; attach it to one parser and free it with
/// `cmark_syntax_extension_free` after the parser is freed.
cmark_syntax_extension *createExtension();

/// Whether `node` is an underline made by this extension. Underlines are
/// emphasis nodes carrying a marker, because an emphasis node may stand
/// wherever inline content may (table cells accept only known inline kinds).
bool isUnderline(cmark_node *node);

} // namespace MarkdownUnderline

} // namespace nobrel::editor
