// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QString>

namespace nobrel::exporting {

/// Where the local images of an exported page come from.
enum class ExportImages {
    linked, ///< addressed relative to the exported file, which then needs them beside it
    embedded, ///< copied into the page as data addresses, so the page stands alone
};

/// How a note becomes a page.
struct HtmlExportOptions
{
    /// The page's title (the note's name).
    QString title;
    /// The folder relative image addresses of the note start from; empty for
    /// a note that has no file yet (its relative images then stay as written).
    QString noteFolder;
    /// The folder the page is written to, for linked images.
    QString exportFolder;
    ExportImages images = ExportImages::linked;
    /// Larger images are linked even when embedding is asked for, so that
    /// one photo cannot make a page of hundreds of megabytes.
    qint64 maxEmbeddedImageBytes = 20 * 1024 * 1024;
};

/// The HTML body of `markdown`, as the clipboard's HTML is made (raw HTML and
/// script addresses left out), with each code block coloured as the editor
/// colours it in the light theme.
QString noteBodyHtml(const QString &markdown);

/// `bodyHtml` with each local image's address made to work from where the
/// page goes: relative to `exportFolder`, or embedded as data. Remote and
/// unreadable images keep their address.
QString withExportedImages(const QString &bodyHtml, const HtmlExportOptions &options);

/// A whole page for a browser: the note's body, the editor's light look as a
/// stylesheet, and no script.
QString standaloneHtml(const QString &markdown, const HtmlExportOptions &options);

/// The characters of `text` that HTML gives a meaning, as references.
QString escapeHtml(const QString &text);

} // namespace nobrel::exporting
