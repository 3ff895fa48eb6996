// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// HTML from the clipboard (a browser's selection, an office program's, an
// IDE's coloured code) turned into Markdown that the reader makes into the
// note's blocks. The page is parsed by a real HTML5 parser (gumbo), so
// the tag soup browsers put on the clipboard comes out as the tree a
// browser would build.
//
// Only what a note can hold comes through: headings, paragraphs, emphasis,
// strong, strikethrough, inline code, code blocks with their language,
// links with titles, images, lists (ordered, bullet, task, nested), block
// quotes, rules and tables with their alignments. Nothing of the page is
// carried over as HTML: scripts, styles, comments, forms and every
// attribute but addresses, titles and alt texts are dropped, and so are
// links and images whose address would run code ("javascript:" and the
// like) or carry the data inline ("data:").

#include <QString>

#include <optional>

namespace nobrel::html_markdown {

/// HTML longer than this is not converted (the caller pastes the plain text
/// instead): parsing it would take seconds and the result would be a page
/// no one meant to paste into a note.
inline constexpr qsizetype kMaxHtmlLength = 16 * 1024 * 1024;

/// The Markdown of `html`; empty when the HTML holds nothing a note can
/// show. Nothing when `html` is longer than `kMaxHtmlLength`.
///
/// Bounded on any input: elements nested deeper than a few hundred levels
/// give their text only, and quotes and lists deeper than a note shows
/// give paragraphs.
std::optional<QString> htmlToMarkdown(const QString &html);

/// The text of `html` as a browser would copy it as plain text, roughly:
/// each block on a line of its own, preformatted text as it stands. Empty
/// when `html` is longer than `kMaxHtmlLength`.
QString htmlToPlainText(const QString &html);

} // namespace nobrel::html_markdown
