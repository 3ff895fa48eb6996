// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QByteArray>
#include <QMap>
#include <QSettings>
#include <QString>

#include <memory>
#include <optional>

namespace nobrel::runner {

/// The host's own persistent store: the "host" group of the application's
/// settings. Holds the bookmarks of recent files ("recentFileBookmarks"),
/// of granted image folders ("imageGrantBookmarks") and of the sidebar
/// folder ("folderBookmark"). Main thread only.
class HostStore
{
public:
    /// Uses the application's settings (organisation "Nobrel").
    HostStore();
    /// Uses the settings file at `path` (tests).
    explicit HostStore(const QString &path);

    inline static const QString recentFileBookmarksKey = QStringLiteral("recentFileBookmarks");
    inline static const QString imageGrantBookmarksKey = QStringLiteral("imageGrantBookmarks");
    inline static const QString folderBookmarkKey = QStringLiteral("folderBookmark");

    /// A dictionary store; absent or not a dictionary of data reads as empty.
    QMap<QString, QByteArray> bookmarks(const QString &key) const;
    /// Replaces the whole dictionary.
    void setBookmarks(const QString &key, const QMap<QString, QByteArray> &bookmarks);

    std::optional<QByteArray> folderBookmark() const;
    void setFolderBookmark(const QByteArray &data);
    void removeFolderBookmark();

    QSettings &settings() { return *m_settings; }

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace nobrel::runner
