// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace nobrel::runner {

/// The mounted file systems, read from /proc/self/mountinfo unless a test
/// hands in its own list. Safe to use from any thread.
class MountTable
{
public:
    using Reader = std::function<QStringList()>;

    /// Reads the live mount table.
    MountTable();
    explicit MountTable(Reader reader);

    /// The mount points now mounted, "/" included.
    QStringList mountPoints() const;
    /// The mount point of the file system that holds `path` (the longest
    /// mounted prefix of its canonical path).
    QString mountPointOf(const QString &path) const;
    bool isMounted(const QString &mountPoint) const;

    /// Parses mountinfo text; exposed for tests.
    static QStringList parseMountInfo(const QByteArray &text);

private:
    Reader m_reader;
};

/// A bookmark of a file or folder: what a later run needs to find it again
/// after it was renamed or moved on the same file system. The record holds
/// the path, the device and inode numbers and the mount point of the file
/// system at the time the bookmark was made.
struct BookmarkRecord
{
    QString path;
    quint64 device = 0;
    quint64 inode = 0;
    QString mountPoint;
    bool isFolder = false;
    /// The birth time, when the file system keeps one: inode numbers are
    /// reused after a delete, birth times tell the new item from the old.
    std::optional<qint64> birthTimeNs;

    QByteArray toData() const;
    static std::optional<BookmarkRecord> fromData(const QByteArray &data);
};

/// The result of making or resolving a bookmark.
struct BookmarkResult
{
    bool ok = false;
    QString path; ///< the item's current path
    bool stale = false; ///< found, but not where or as what the record says
    QByteArray data; ///< the new bookmark (creation only)
    int errorNumber = 0; ///< the system error number of a failure
    QString error; ///< its text
};

/// Records `path`. Fails with the system's error when nothing is there.
BookmarkResult createBookmark(const QString &path, const MountTable &mounts);

/// Finds the bookmarked item: at its recorded path when the inode still
/// matches, else by its inode (with the same kind and birth time) in the old
/// folder and a bounded neighbourhood (a rename or a move nearby), else — for
/// a file — at its path when a file of the same file system replaced it there
/// (an editor that saves by renaming a new file over the old one). A found
/// item that moved or was replaced is reported stale.
BookmarkResult resolveBookmark(const QByteArray &data);

/// The recorded mount point, when the data can be read.
std::optional<QString> bookmarkMountPoint(const QByteArray &data);

} // namespace nobrel::runner
