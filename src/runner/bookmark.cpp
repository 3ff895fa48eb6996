// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "runner/bookmark.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace nobrel::runner {

namespace {

// Turns a path into a small byte record and finds the item again from it after a rename or a
// nearby move. Creation stats the path and stores device, inode, kind, birth time and the mount
// point that the mount table reports. Resolving decodes the record, tries the recorded path, then
// searches the neighbouring folders by inode, and last accepts a regular file that took the item's
// place. Nothing is kept between calls, so the bytes carry all the state, and encoder and decoder
// must agree on the field order.
constexpr quint32 kMagic = 0x4e424d32; // "NBM2"

// The neighbourhood searched for a moved item is bounded, so that resolving a
// bookmark in a huge folder stays quick; moves further away are not followed.
constexpr int kMaxEntriesScanned = 20000;

QString systemError(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

bool statPath(const QString &path, struct stat &info)
{
    return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

// A successful statx may still lack a birth time, so the mask is tested as well as the return
// value. Seconds and nanoseconds are joined into one number: 2 s and 5 ns give 2000000005.
std::optional<qint64> birthTimeNs(const QString &path, bool followLinks = true)
{
    struct statx info;
    const int flags = followLinks ? 0 : AT_SYMLINK_NOFOLLOW;
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), flags, STATX_BTIME, &info) != 0
        || !(info.stx_mask & STATX_BTIME)) {
        return std::nullopt;
    }
    return qint64(info.stx_btime.tv_sec) * 1'000'000'000 + info.stx_btime.tv_nsec;
}

QString unescapeMountInfo(const QByteArray &field)
{
    // mountinfo writes space, tab, newline and backslash as \ooo.
    QByteArray out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        // Needs three characters after the backslash. In "My\040Disk" the octal 040 is 32, a
        // space, so the result is "My Disk"; a sequence that isn't octal is copied unchanged.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += char(code);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return QFile::decodeName(out);
}

// Matches folder entries against one record. The entry count runs on across all scans, so the
// limit covers the whole search and not each folder. The record is held by reference and must
// outlive this object.
class InodeSearch
{
public:
    explicit InodeSearch(const BookmarkRecord &record) : m_record(record) {}

    /// Looks at the entries of `folder`; returns the path of the match.
    std::optional<QString> scan(const QString &folder, QStringList *subfolders)
    {
        QDir dir(folder);
        const QFileInfoList entries =
            dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
        for (const QFileInfo &entry : entries) {
            if (++m_scanned > kMaxEntriesScanned) {
                return std::nullopt;
            }
            struct stat info;
            // lstat looks at the entry itself: a symbolic link to the item is not taken for the
            // item, and links to folders are not collected as subfolders.
            if (::lstat(QFile::encodeName(entry.absoluteFilePath()).constData(), &info) != 0) {
                continue;
            }
            // Inode numbers are unique only within one device, so both must match. The birth time
            // comes last because it costs another system call.
            if (quint64(info.st_dev) == m_record.device && quint64(info.st_ino) == m_record.inode
                && S_ISDIR(info.st_mode) == m_record.isFolder && sameBirth(entry.absoluteFilePath())) {
                return entry.absoluteFilePath();
            }
            if (subfolders && S_ISDIR(info.st_mode)) {
                subfolders->append(entry.absoluteFilePath());
            }
        }
        return std::nullopt;
    }

    bool exhausted() const { return m_scanned > kMaxEntriesScanned; }

private:
    bool sameBirth(const QString &path) const
    {
        // A birth time missing on either side counts as a match; only two known, different times
        // reject an entry.
        if (!m_record.birthTimeNs) {
            return true;
        }
        const std::optional<qint64> birth = birthTimeNs(path, false);
        return !birth || *birth == *m_record.birthTimeNs;
    }

    const BookmarkRecord &m_record;
    int m_scanned = 0;
};

// The old folder, its subfolders, its parent and the parent's other
// subfolders: where renames and the usual "move into a subfolder" or "move
// next door" end up.
std::optional<QString> findMovedItem(const BookmarkRecord &record)
{
    InodeSearch search(record);
    const QString oldFolder = QFileInfo(record.path).absolutePath();
    QStringList folders;
    QString current = oldFolder;
    // Collects at most two folders. For "/a/b/c.txt" these are "/a/b" and "/a"; if "/a/b" is gone,
    // "/a" is still searched. At the root the parent equals the folder itself, which ends the
    // loop.
    for (int level = 0; level < 2 && !current.isEmpty(); ++level) {
        if (QFileInfo(current).isDir()) {
            folders.append(current);
        }
        const QString parent = QFileInfo(current).absolutePath();
        if (parent == current) {
            break;
        }
        current = parent;
    }
    QStringList seen;
    for (const QString &folder : folders) {
        QStringList subfolders;
        if (auto found = search.scan(folder, &subfolders)) {
            return found;
        }
        seen.append(folder);
        for (const QString &sub : subfolders) {
            // An empty result from a scan can mean "no match" or "limit reached"; this check tells
            // them apart and stops the walk.
            if (search.exhausted()) {
                return std::nullopt;
            }
            // The parent's subfolders include the old folder, which has already been scanned;
            // skipping it saves the entry budget.
            if (seen.contains(sub)) {
                continue;
            }
            seen.append(sub);
            // Passing no list keeps the search from going deeper than one level.
            if (auto found = search.scan(sub, nullptr)) {
                return found;
            }
        }
    }
    return std::nullopt;
}

} // namespace

MountTable::MountTable()
    : m_reader([] {
          QFile file(QStringLiteral("/proc/self/mountinfo"));
          if (!file.open(QIODevice::ReadOnly)) {
              return QStringList{QStringLiteral("/")};
          }
          return parseMountInfo(file.readAll());
      })
{}

MountTable::MountTable(Reader reader) : m_reader(std::move(reader)) {}

QStringList MountTable::parseMountInfo(const QByteArray &text)
{
    QStringList points;
    const QList<QByteArray> lines = text.split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        // The mount point is the fifth field. Shorter lines, such as the empty one after the final
        // newline, are skipped.
        if (fields.size() > 4) {
            const QString point = unescapeMountInfo(fields[4]);
            if (!points.contains(point)) {
                points.append(point);
            }
        }
    }
    if (!points.contains(QStringLiteral("/"))) {
        points.append(QStringLiteral("/"));
    }
    return points;
}

QStringList MountTable::mountPoints() const
{
    return m_reader();
}

QString MountTable::mountPointOf(const QString &path) const
{
    // The canonical path is empty for an item that doesn't exist; the cleaned absolute path then
    // stands in, with its links unresolved.
    QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty()) {
        canonical = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    }
    QString best = QStringLiteral("/");
    const QStringList points = mountPoints();
    for (const QString &point : points) {
        // The slash is added so that "/mnt/data" contains "/mnt/data/x" but not "/mnt/database".
        // The longest match wins, so a file below "/mnt/data" is not credited to "/mnt".
        const bool contains =
            canonical == point
            || canonical.startsWith(point.endsWith(QLatin1Char('/')) ? point : point + QLatin1Char('/'));
        if (contains && point.size() > best.size()) {
            best = point;
        }
    }
    return best;
}

bool MountTable::isMounted(const QString &mountPoint) const
{
    return mountPoint == QLatin1String("/") || mountPoints().contains(mountPoint);
}

QByteArray BookmarkRecord::toData() const
{
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    // The pinned stream version keeps the encoding the same when the program runs with another Qt
    // release; fromData must set the same one.
    stream.setVersion(QDataStream::Qt_5_15);
    // The birth time is written even when unknown, as a false flag and a 0, so the sequence of
    // fields never varies.
    stream << kMagic << path << device << inode << mountPoint << isFolder << bool(birthTimeNs)
           << birthTimeNs.value_or(0);
    return data;
}

std::optional<BookmarkRecord> BookmarkRecord::fromData(const QByteArray &data)
{
    QDataStream stream(data);
    stream.setVersion(QDataStream::Qt_5_15);
    quint32 magic = 0;
    BookmarkRecord record;
    bool hasBirthTime = false;
    qint64 birthTime = 0;
    stream >> magic >> record.path >> record.device >> record.inode >> record.mountPoint >> record.isFolder
        >> hasBirthTime >> birthTime;
    if (hasBirthTime) {
        record.birthTimeNs = birthTime;
    }
    // One check after all reads is enough, since a stream keeps its first error: truncated data
    // ends up here too.
    if (stream.status() != QDataStream::Ok || magic != kMagic || record.path.isEmpty()) {
        return std::nullopt;
    }
    return record;
}

BookmarkResult createBookmark(const QString &path, const MountTable &mounts)
{
    BookmarkResult result;
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    struct stat info;
    if (path.isEmpty() || !statPath(absolute, info)) {
        // errno is read straight after the failed stat, before another call can change it. An
        // empty path never reaches stat, so it gets its own code.
        result.errorNumber = path.isEmpty() ? ENOENT : errno;
        result.error = systemError(result.errorNumber);
        return result;
    }
    // stat and the birth time both follow links, so a bookmark made through a symbolic link
    // identifies the target, while the path stays that of the link.
    BookmarkRecord record{absolute,
                          quint64(info.st_dev),
                          quint64(info.st_ino),
                          mounts.mountPointOf(absolute),
                          S_ISDIR(info.st_mode),
                          birthTimeNs(absolute)};
    result.ok = true;
    result.path = absolute;
    result.data = record.toData();
    return result;
}

BookmarkResult resolveBookmark(const QByteArray &data)
{
    BookmarkResult result;
    const std::optional<BookmarkRecord> record = BookmarkRecord::fromData(data);
    if (!record) {
        result.errorNumber = EINVAL;
        result.error = QStringLiteral("The bookmark data is damaged");
        return result;
    }
    struct stat info;
    const bool existsAtPath = statPath(record->path, info);
    // Saved now because the search below makes system calls that overwrite errno.
    const int statError = errno;
    if (existsAtPath && quint64(info.st_dev) == record->device && quint64(info.st_ino) == record->inode) {
        result.ok = true;
        result.path = record->path;
        return result;
    }
    // The search comes before the replacement check, so the original wins over a newcomer. If
    // "a.txt" was renamed to "b.txt" and a new "a.txt" was created, the result is "b.txt".
    if (std::optional<QString> moved = findMovedItem(*record)) {
        result.ok = true;
        result.stale = true;
        result.path = *moved;
        return result;
    }
    if (existsAtPath && quint64(info.st_dev) == record->device && !record->isFolder && S_ISREG(info.st_mode)) {
        result.ok = true;
        result.stale = true;
        result.path = record->path;
        return result;
    }
    // If something else sits at the path, stat gave no error to report, so the item counts as
    // missing.
    result.errorNumber = existsAtPath ? ENOENT : statError;
    result.error = systemError(result.errorNumber);
    return result;
}

// Reads only the record and never touches the disk, so it also answers while that file system is
// not mounted.
std::optional<QString> bookmarkMountPoint(const QByteArray &data)
{
    const std::optional<BookmarkRecord> record = BookmarkRecord::fromData(data);
    if (!record || record->mountPoint.isEmpty()) {
        return std::nullopt;
    }
    return record->mountPoint;
}

} // namespace nobrel::runner
