// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// What a copy puts on the clipboard and what a paste takes from it. The
// Markdown goes out three ways: as "text/markdown" for editors that know it,
// as plain text (a Markdown file is plain text, so a terminal or a code
// editor gets the note as it is written), and as HTML so that a mail or
// office program keeps the formatting. Code copied out of a code block goes
// out as the code alone: a terminal or an IDE has no use for fences.

#include <QString>

class QMimeData;

namespace nobrel::editor {

inline const QString kMarkdownMimeType = QStringLiteral("text/markdown");

/// A new clipboard entry holding `markdown` as Markdown, plain text and HTML.
QMimeData *mimeDataForMarkdown(const QString &markdown);

/// A new clipboard entry for code selected in one code block: `code` as the
/// plain text, `markdown` (the same code as Markdown) beside it.
QMimeData *mimeDataForCode(const QString &code, const QString &markdown);

/// The text a paste reads: the Markdown entry when there is one (another
/// program may put a plain text rendering beside it), else the plain text.
QString markdownFromMimeData(const QMimeData *data);

/// The plain text of the clipboard, else its Markdown, else the text of its
/// HTML: what a paste into code and "Paste as Plain Text" take.
QString plainTextFromMimeData(const QMimeData *data);

/// What a paste takes from an entry, in the order it prefers the formats.
struct ClipboardText
{
    enum class Kind {
        none,
        markdown,
        html,
        plainText
    };
    Kind kind = Kind::none;
    QString text;
};

/// Markdown first (ours, or another editor's), then HTML (a browser's or
/// an office program's page, converted), then plain text.
ClipboardText pasteTextOf(const QMimeData *data);

} // namespace nobrel::editor
