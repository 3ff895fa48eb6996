// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "recent_files/recent_files_controller.h"

#include "base/file_system_error.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>

namespace nobrel::recent_files {

// Keeps the list of recent files in step with the bookmarks the host holds for them, and produces
// the menu labels and messages shown for its entries. An entry and its bookmark share an id:
// `recordOpened` adds the entry and then stores the bookmark, while removing, clearing or evicting
// an entry also has its bookmark forgotten. `prepareOpen` turns an id back into a path, dropping
// entries that are gone and following files that moved. These coroutines share `m_notes` and
// `m_unavailable`, which other calls may change during a suspension, so state read before a
// `co_await` may be stale after it.
Q_LOGGING_CATEGORY(lcRecent, "nobrel.recent")

namespace {

// GCC 12 cannot compile QStringLiteral inside a coroutine body.
const QString kCouldNotRecord = QStringLiteral("Recent files: could not record ");
const QString kColon = QStringLiteral(": ");
// This code and `kDenied` are compared with `BookmarkResolution::error` and must match the host's
// spelling; a code that matches neither is treated as a file that is gone.
const QString kVolumeUnavailable = QStringLiteral("volumeUnavailable");
const QString kDenied = QStringLiteral("denied");
const QString kUnknown = QStringLiteral("unknown error");

} // namespace

QString recentFailureMessage(RecentFailure failure)
{
    // Each text tells the user whether the entry was kept or removed, which is decided in
    // `prepareOpen`; change the two together. There is no `default`, so a compiler can warn when a
    // new failure has no case.
    switch (failure) {
    case RecentFailure::volumeUnavailable:
        return QStringLiteral("The drive or folder this file is on isn’t available right now. It stays in this "
                              "list: reconnect it and choose the file again.");
    case RecentFailure::accessDenied:
        return QStringLiteral("Nobrel no longer has permission to open this file. It has been removed from this "
                              "list; open it with File > Open to add it back.");
    case RecentFailure::gone: break;
    }
    return QStringLiteral("The file may have been moved or deleted. It has been removed from this list.");
}

// The file access client is held by a shared pointer so that a running coroutine can keep it alive
// after this controller is destroyed.
RecentFilesController::RecentFilesController(channel::BinaryMessenger *messenger, QSettings *settings,
                                             std::function<bool(const QString &)> recordFilter, QObject *parent)
    : QObject(parent), m_access(std::make_shared<native::NativeFileAccess>(messenger)),
      m_notes(settings, limit, prefsKey), m_recordFilter(std::move(recordFilter))
{
    // The list loads on first use; the stored state is ready once the
    // constructor returns.
    m_notes.entries();
}

// Emits nothing once `m_disposed` is set, so a coroutine that finishes late does not signal a
// change.
void RecentFilesController::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

QCoro::Task<> RecentFilesController::forgetEvicted(QStringList ids)
{
    std::shared_ptr<native::NativeFileAccess> access = m_access;
    for (const QString &id : ids) {
        m_unavailable.remove(id);
        QCoro::Task<> forgetting = access->forgetBookmark(id);
        co_await forgetting;
    }
}

QCoro::Task<> RecentFilesController::recordOpened(QString path)
{
    // A `QPointer` becomes null when the controller is destroyed. It is tested after suspensions,
    // before members are used again.
    QPointer<RecentFilesController> self(this);
    std::shared_ptr<native::NativeFileAccess> access = m_access;
    QString failure;
    try {
        // A refused path leaves the list untouched and sends no `changed()`. Without a filter
        // every path is accepted.
        if (m_recordFilter && !m_recordFilter(path))
            co_return;
        const RecentRecordResult recorded = m_notes.record(QFileInfo(path).fileName(), path);
        // All the marks are cleared in a loop of their own, before the first suspension. The next
        // loop awaits the host and uses only locals, so it can finish even if the controller goes
        // away meanwhile.
        for (const QString &id : recorded.evicted)
            m_unavailable.remove(id);
        for (const QString &id : recorded.evicted) {
            QCoro::Task<> forgetting = access->forgetBookmark(id);
            co_await forgetting;
        }
        if (!self)
            co_return;
        // Only a new entry needs a bookmark. An entry that was already listed keeps the one stored
        // under its id and merely loses its "not available" mark, since the file has just been
        // opened.
        if (recorded.isNew) {
            QCoro::Task<bool> saving = access->saveBookmark(recorded.id, path);
            const bool saved = co_await saving;
            if (!self)
                co_return;
            // A file that cannot be bookmarked could not be opened again.
            if (!saved)
                m_notes.remove(recorded.id);
        } else {
            m_unavailable.remove(recorded.id);
        }
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = kUnknown;
    }
    // Tested outside the `try` as well, because an exception can arrive from a call that outlived
    // the controller.
    if (!self)
        co_return;
    // Null, not empty, means "no failure": an exception whose text is empty gives an empty but
    // non-null string and is still logged.
    if (!failure.isNull())
        qCWarning(lcRecent).noquote() << kCouldNotRecord + path + kColon + failure;
    // Also reached after a failure, because the list may already have changed: the entry is
    // recorded before its bookmark is saved.
    notify();
}

bool RecentFilesController::isInTrash(const QString &path)
{
    // Whole components are compared, so "/home/me/.Trash/a.md" and "/mnt/x/.Trash-1000/files/a.md"
    // are in a trash folder, but "/home/me/my.Trash/a.md" is not.
    const QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &component : components) {
        // The macOS names, and the freedesktop per-volume trash folders.
        if (component == QLatin1String(".Trash") || component == QLatin1String(".Trashes")
            || component.startsWith(QLatin1String(".Trash-")))
            return true;
    }
    // The home trash on Linux is named plainly "Trash", too common a name to match anywhere in a
    // path, so it is matched only below the user's data folder. The closing slash keeps a sibling
    // such as "Trash2" out.
    const QString homeTrash =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash/");
    return path.startsWith(homeTrash);
}

QCoro::Task<RecentPrepareResult> RecentFilesController::prepareOpen(QString id)
{
    QPointer<RecentFilesController> self(this);
    std::shared_ptr<native::NativeFileAccess> access = m_access;
    RecentPrepareResult result;
    // An id that is not in the list gives the default result, without asking the host.
    if (!m_notes.byId(id))
        co_return result;
    // An entry already marked as not available is removed when it is chosen, with no attempt to
    // resolve it; the result keeps its default values.
    if (m_unavailable.contains(id)) {
        QCoro::Task<> removing = remove(id);
        co_await removing;
        co_return result;
    }
    QCoro::Task<native::BookmarkResolution> resolving = access->resolveBookmark(id);
    const native::BookmarkResolution resolution = co_await resolving;
    // The list may have changed meanwhile (another window recorded or cleared).
    if (!self || !m_notes.byId(id))
        co_return result;

    if (!resolution.path) {
        const QString error = resolution.error.value_or(QString());
        RecentFailure failure = RecentFailure::gone;
        // Codes other than these two, such as "missing" or "unresolvable", leave the failure at
        // `gone`.
        if (error == kVolumeUnavailable)
            failure = RecentFailure::volumeUnavailable;
        else if (error == kDenied)
            failure = RecentFailure::accessDenied;
        // A drive that is not connected may come back, so its entry and bookmark stay. The other
        // failures remove both.
        if (failure != RecentFailure::volumeUnavailable) {
            QCoro::Task<> removing = remove(id);
            co_await removing;
        }
        result.failure = failure;
        result.outcome = RecentOpenOutcome::unavailable;
        co_return result;
    }
    const QString path = *resolution.path;
    // A bookmark can follow a file into the trash and still resolve. Such a file is reported as
    // gone rather than opened from there.
    if (isInTrash(path)) {
        QCoro::Task<> removing = remove(id);
        co_await removing;
        result.failure = RecentFailure::gone;
        result.outcome = RecentOpenOutcome::unavailable;
        co_return result;
    }
    const std::optional<RecentNote> entry = m_notes.byId(id);
    // Identities are compared, not raw paths, since `target` is what the list stores for an entry.
    // Passing `id` to `record` ties the new place to the existing entry, whose bookmark is kept
    // under that id.
    if (entry && RecentNotes::identityOf(path) != entry->target) {
        // Renamed or moved while we were not looking: same entry, new place.
        const RecentRecordResult recorded = m_notes.record(QFileInfo(path).fileName(), path, id);
        QCoro::Task<> forgetting = forgetEvicted(recorded.evicted);
        co_await forgetting;
        if (!self)
            co_return result;
        notify();
    }
    // The caller gets the path the bookmark resolved to, which may differ from the one first
    // recorded.
    result.outcome = RecentOpenOutcome::ready;
    result.path = path;
    co_return result;
}

QCoro::Task<> RecentFilesController::remove(QString id)
{
    QPointer<RecentFilesController> self(this);
    std::shared_ptr<native::NativeFileAccess> access = m_access;
    // The entry and its mark go before the first suspension, so other calls no longer see them
    // while the host is still working. `changed()` follows once the bookmark call is done.
    m_notes.remove(id);
    m_unavailable.remove(id);
    QCoro::Task<> forgetting = access->forgetBookmark(id);
    co_await forgetting;
    if (self)
        notify();
}

QCoro::Task<> RecentFilesController::clear()
{
    QPointer<RecentFilesController> self(this);
    std::shared_ptr<native::NativeFileAccess> access = m_access;
    // The list is emptied at once and hands back the ids it held, which are then the only link to
    // the bookmarks. Those are forgotten one at a time, with a single `changed()` at the end.
    const QStringList ids = m_notes.clear();
    m_unavailable.clear();
    for (const QString &id : ids) {
        QCoro::Task<> forgetting = access->forgetBookmark(id);
        co_await forgetting;
    }
    if (self)
        notify();
}

FileLocation RecentFilesController::fileLocationOf(const QString &path)
{
    // Cloud folders are tested before drives, so "/Volumes/Disk/Dropbox/a.md" counts as cloud and
    // gets the message about the internet connection.
    if (path.contains(QLatin1String("/Library/CloudStorage/"))
        || path.contains(QLatin1String("/Library/Mobile Documents/")))
        return FileLocation::cloud;
    for (const QString &component : path.split(QLatin1Char('/'))) {
        // "OneDrive" is matched as a prefix so that a folder such as "OneDrive - Work" counts; the
        // other two names must match the whole component.
        if (component.startsWith(QLatin1String("OneDrive")) || component == QLatin1String("Dropbox")
            || component == QLatin1String("Google Drive"))
            return FileLocation::cloud;
    }
    // Removable drives: macOS mounts them under /Volumes, Linux desktops
    // under /media and /run/media.
    if (path.startsWith(QLatin1String("/Volumes/")) || path.startsWith(QLatin1String("/media/"))
        || path.startsWith(QLatin1String("/run/media/")))
        return FileLocation::volume;
    return FileLocation::other;
}

std::optional<QString> RecentFilesController::timedOutOpenMessage(const std::exception &error,
                                                                  const std::optional<QString> &path)
{
    // The pointer form of `dynamic_cast` gives null for other exception types instead of throwing.
    // Those, and file errors other than a timeout, return `nullopt`, leaving the message to the
    // caller.
    const auto *fileError = dynamic_cast<const editor::FileSystemError *>(&error);
    if (!fileError || fileError->errorCode() != ETIMEDOUT)
        return std::nullopt;
    // Without a path the location is unknown, and the general timeout text is used.
    switch (path ? fileLocationOf(*path) : FileLocation::other) {
    case FileLocation::cloud:
        return QStringLiteral("This file is stored in the cloud and couldn’t be downloaded right now. Check your "
                              "internet connection and try again. It stays in this list.");
    case FileLocation::volume:
        return QStringLiteral("The drive this file is on isn’t responding. Check that it is connected and try "
                              "again. It stays in this list.");
    case FileLocation::other: break;
    }
    return QStringLiteral("The file couldn’t be opened in time (the operation timed out). Try again in a moment. "
                          "It stays in this list.");
}

namespace {

// The folder with the user's home written as "~": macOS homes sit under
// /Users, Linux homes under /home (root's is /root).
QString homeRelative(const QString &folder)
{
    // Matches the home of any user: "/home/me/docs" loses the 8 characters of "/home/me" and
    // becomes "~/docs". The expression is static, so it is built only once.
    static const QRegularExpression home(QStringLiteral("^/(Users|home)/[^/]+"));
    const QRegularExpressionMatch match = home.match(folder);
    if (match.hasMatch())
        return QLatin1Char('~') + folder.mid(match.capturedLength());
    // Covers homes elsewhere: with "/root" as home, "/root/docs" becomes "~/docs" while "/root2"
    // stays. A home of "/" is left out so that the root folder is not shown as "~".
    const QString own = QDir::homePath();
    if (own != QLatin1String("/") && (folder == own || folder.startsWith(own + QLatin1Char('/'))))
        return QLatin1Char('~') + folder.mid(own.size());
    return folder;
}

QString shortFolder(const QString &full)
{
    const bool isHome = full == QLatin1String("~") || full.startsWith(QLatin1String("~/"));
    QStringList parts;
    for (const QString &part : full.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part != QLatin1String("~"))
            parts.append(part);
    }
    // Nothing is left after dropping the slashes and "~", so the folder is the home or the root
    // itself.
    if (parts.isEmpty())
        return isHome ? QStringLiteral("~") : QStringLiteral("/");
    // Keeps the last two folders: "~/a/b/c" becomes "…/b/c", while "~/a/b" stays whole. The start
    // is lost, so different folders can shorten to the same text; `recentMenuLabels` sorts that
    // out.
    if (parts.size() > 2)
        return QStringLiteral("…/") + parts.mid(parts.size() - 2).join(QLatin1Char('/'));
    return (isHome ? QStringLiteral("~/") : QStringLiteral("/")) + parts.join(QLatin1Char('/'));
}

} // namespace

QStringList RecentFilesController::recentMenuLabels(const QList<RecentNote> &entries,
                                                    const QSet<QString> &unavailableIds)
{
    const QString dash = QStringLiteral(" — ");
    QStringList fullFolders, baseLabels;
    QHash<QString, int> counts;
    for (const RecentNote &entry : entries) {
        const QString full = homeRelative(QFileInfo(entry.target).path());
        const QString base = entry.name + dash + shortFolder(full);
        fullFolders.append(full);
        baseLabels.append(base);
        // Counting needs a full pass first, because a label can only be judged unique once every
        // entry has been seen.
        ++counts[base];
    }
    QStringList labels;
    for (int i = 0; i < entries.size(); ++i) {
        // "n.md" in "~/x/p/q" and in "~/y/p/q" both shorten to "n.md — …/p/q", a count of 2, so
        // both show their full folder instead. An entry with a count of 1 keeps the short label.
        QString label = counts.value(baseLabels[i]) == 1 ? baseLabels[i] : entries[i].name + dash + fullFolders[i];
        // Added after the uniqueness test, so the suffix cannot make two equal labels look
        // different. The result has one label per entry, in the order of `entries`.
        if (unavailableIds.contains(entries[i].id))
            label += QStringLiteral(" (not available)");
        labels.append(label);
    }
    return labels;
}

} // namespace nobrel::recent_files
