// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QString>

#include <functional>
#include <optional>

class QPagedPaintDevice;

namespace nobrel::exporting {

/// Told after the layout (`done` 0) and after each page; returns false to stop.
using PageProgress = std::function<bool(int done, int total)>;

/// How painting pages ended.
enum class PagesOutcome {
    done,
    cancelled,
    failed
};

/// A note's body HTML laid out on the pages of `device` in the editor's light
/// look and painted one page after the other, as text (so that a PDF keeps it
/// selectable). Local images are read from `noteFolder` (only the image
/// kinds the editor shows, scaled to the page), headings are never left alone
/// at the foot of a page. May run on a worker thread.
PagesOutcome paintPages(const QString &bodyHtml, const QString &noteFolder, QPagedPaintDevice &device,
                        const PageProgress &progress = {});

/// A PDF of the note's body HTML at `path`, A4 or Letter by the locale. The
/// failure's message on failure; nothing when written or stopped (`stopped`
/// then tells which, and the partial file is removed).
std::optional<QString> writePdf(const QString &bodyHtml, const QString &noteFolder, const QString &title,
                                const QString &path, const PageProgress &progress = {}, bool *stopped = nullptr);

} // namespace nobrel::exporting
