// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// What a copy puts on the clipboard and what a paste takes from it. The
// Markdown goes out three ways: as "text/markdown" for editors that know it,
// as plain text (a Markdown file is plain text, so a terminal or a code
// editor gets the note as it is written), and as HTML so that a mail or
// office program keeps the formatting.

#include <QString>

class QMimeData;

namespace nobrel::editor {

inline const QString kMarkdownMimeType = QStringLiteral("text/markdown");

/// A new clipboard entry holding `markdown` as Markdown, plain text and HTML.
QMimeData *mimeDataForMarkdown(const QString &markdown);

/// The text a paste reads: the Markdown entry when there is one (another
/// program may put a plain text rendering beside it), else the plain text.
QString markdownFromMimeData(const QMimeData *data);

} // namespace nobrel::editor
