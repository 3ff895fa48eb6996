// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// Bookmarks and access: "vedo/file_access", "vedo/folder_access" and
// "vedo/image_access".
#include "native/channel_names.h"
#include "runner/host_logging.h"
#include "runner/native_channels.h"

#include <QDir>
#include <QFileInfo>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <cerrno>
#include <sys/stat.h>

namespace nobrel::runner {

using channel::MethodCall;
using channel::MethodChannel;
using channel::MethodResult;
namespace channels = native::channels;

namespace {

// Answers three method channels by turning paths into stored bookmarks and bookmarks back into
// readable paths. Each attach method installs a handler that checks argument types, then works on
// the store and the services given to the constructor. File bookmarks are kept by entry id, image
// grants by canonical folder path, and the folder channel has a single bookmark. A resolved path
// is handed on only after a trial open for reading, and the held tables remember what was opened.
// Restoring image grants is the one asynchronous path: bookmarks are resolved on a worker thread,
// and the results are merged into the store afterwards.
bool isString(const QVariant &value)
{
    return value.userType() == QMetaType::QString;
}

// Follows symbolic links, so a link whose target is gone counts as missing. Read permission on the
// file itself is not needed, which lets `resolveFileBookmark` tell "denied" from "notFound".
bool fileExists(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

QVariantMap errorAnswer(const QString &reason)
{
    return QVariantMap{{QStringLiteral("error"), reason}};
}

QVariantMap pathAnswer(const QString &path)
{
    return QVariantMap{{QStringLiteral("path"), path}};
}

// One stored grant after the worker thread resolved it.
struct ResolvedGrant
{
    QString key;
    bool resolved = false;
    QString path;
    bool stale = false;
    bool dead = false; // failed, and not because its disk is away
};

} // namespace

// The store is kept as a plain pointer and used by the handlers and by a pending restore, so it
// must stay valid as long as this object answers calls.
NativeChannels::NativeChannels(HostStore *store, HostServices services, QObject *parent)
    : QObject(parent), m_store(store), m_services(std::move(services))
{}

// The service yields 0 on success and an error number otherwise. The number is dropped here; the
// "probe" call asks the service directly because it needs it.
bool NativeChannels::startAccess(const QString &path) const
{
    return m_services.openForReading(path) == 0;
}

// Gives one key per folder, whatever spelling or link led to it. `canonicalFilePath` is empty for
// a path that does not exist, so a missing folder falls back to its cleaned absolute path. The
// same folder can therefore have another key once it is gone, if links were involved.
QString NativeChannels::canonicalFolderKey(const QString &path)
{
    const QString cleaned = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString canonical = QFileInfo(cleaned).canonicalFilePath();
    return canonical.isEmpty() ? cleaned : canonical;
}

// --- "vedo/file_access" -------------------------------------------------

void NativeChannels::attachFileAccess(channel::BinaryMessenger *messenger)
{
    // The handler holds a guarded pointer that turns null when this object is destroyed, so a late
    // call is answered instead of reaching a dead object.
    QPointer<NativeChannels> self = this;
    MethodChannel(messenger, channels::fileAccess)
        .setMethodCallHandler([self](const MethodCall &call, const MethodResult &result) {
            if (!self) {
                result.notImplemented();
                return;
            }
            if (call.method == QLatin1String("saveBookmark")) {
                const QVariantMap argument = call.arguments.toMap();
                const QVariant id = argument.value(QStringLiteral("id"));
                const QVariant path = argument.value(QStringLiteral("path"));
                // The types are checked strictly because QVariant would convert a number to a
                // string, and a wrong argument would then be stored as an id or path. A malformed
                // call gets false, the same answer as a bookmark that could not be made.
                if (call.arguments.userType() != QMetaType::QVariantMap || !isString(id) || !isString(path)) {
                    result.success(false);
                    return;
                }
                result.success(self->saveFileBookmark(id.toString(), path.toString()));
            } else if (call.method == QLatin1String("resolveBookmark")) {
                if (!isString(call.arguments)) {
                    result.success(errorAnswer(QStringLiteral("missing")));
                    return;
                }
                result.success(self->resolveFileBookmark(call.arguments.toString()));
            } else if (call.method == QLatin1String("forgetBookmark")) {
                if (!isString(call.arguments)) {
                    result.notImplemented();
                    return;
                }
                self->forgetFileBookmark(call.arguments.toString());
                result.success();
            } else {
                result.notImplemented();
            }
        });
}

// Creates the bookmark before touching the store, so a failure leaves an earlier bookmark for this
// id in place.
bool NativeChannels::saveFileBookmark(const QString &id, const QString &path)
{
    const BookmarkResult created = createBookmark(path, m_services.mounts);
    if (!created.ok) {
        qCDebug(lcNobrelHost).noquote() << "File access: could not bookmark " + path + ": " + created.error;
        return false;
    }
    QMap<QString, QByteArray> stored = m_store->bookmarks(HostStore::recentFileBookmarksKey);
    stored.insert(id, created.data);
    m_store->setBookmarks(HostStore::recentFileBookmarksKey, stored);

    // Only an id that is already held is pointed at the new file here; other ids become held when
    // they are resolved. If the new bookmark does not resolve or open, the old held path stays.
    if (m_heldFileURLs.contains(id)) {
        const BookmarkResult resolved = resolveBookmark(created.data);
        if (resolved.ok && startAccess(resolved.path)) {
            m_heldFileURLs.insert(id, resolved.path);
        }
    }
    return true;
}

// Maps each way of failing to its own reason: "missing" when nothing is stored,
// "volumeUnavailable" for an unmounted disk, "notFound", "unresolvable" or "denied". The stored
// bookmark is kept in every case; only `forgetFileBookmark` removes it.
QVariantMap NativeChannels::resolveFileBookmark(const QString &id)
{
    QMap<QString, QByteArray> stored = m_store->bookmarks(HostStore::recentFileBookmarksKey);
    if (!stored.contains(id)) {
        return errorAnswer(QStringLiteral("missing"));
    }
    const QByteArray bookmark = stored.value(id);
    const BookmarkResult resolved = resolveBookmark(bookmark);
    if (!resolved.ok) {
        // A file on a disk that is not mounted now is expected to come back;
        // that is no failure worth a log line.
        const std::optional<QString> mountPoint = bookmarkMountPoint(bookmark);
        // This test comes before the look at the error number, because a file on an absent disk
        // can fail with ENOENT too and would then be reported as "notFound".
        if (mountPoint && !m_services.mounts.isMounted(*mountPoint)) {
            return errorAnswer(QStringLiteral("volumeUnavailable"));
        }
        qCDebug(lcNobrelHost).noquote() << "File access: could not resolve bookmark " + id + ": " + resolved.error;
        return errorAnswer(resolved.errorNumber == ENOENT ? QStringLiteral("notFound")
                                                          : QStringLiteral("unresolvable"));
    }

    const QString path = resolved.path;
    if (startAccess(path)) {
        // The file can vanish after the trial open; it is then neither held nor refreshed.
        if (!fileExists(path)) {
            return errorAnswer(QStringLiteral("notFound"));
        }
        // A stale bookmark still resolved, so failing to renew it is only logged: the old one
        // stays stored and the path is answered all the same. Image grants are stricter and are
        // dropped in that case.
        if (resolved.stale) {
            const BookmarkResult fresh = createBookmark(path, m_services.mounts);
            if (fresh.ok) {
                stored.insert(id, fresh.data);
                m_store->setBookmarks(HostStore::recentFileBookmarksKey, stored);
            } else {
                qCDebug(lcNobrelHost).noquote() << "File access: could not refresh stale bookmark " + id;
            }
        }
        m_heldFileURLs.insert(id, path);
        return pathAnswer(path);
    }

    // Access would not start. Without a sandbox that means this user cannot
    // read the file, so the second test agrees with the first; both are kept
    // so the answer matches what a sandboxed build reports.
    const bool readable = m_services.openForReading(path) == 0;
    qCDebug(lcNobrelHost).noquote() << QStringLiteral("File access: could not start access for ") + id
                                           + QStringLiteral("; readable without scope: ")
                                           + (readable ? QStringLiteral("true") : QStringLiteral("false"));
    // Answered without an entry in the held table, since access was not started.
    if (readable) {
        return pathAnswer(path);
    }
    return errorAnswer(fileExists(path) ? QStringLiteral("denied") : QStringLiteral("notFound"));
}

void NativeChannels::forgetFileBookmark(const QString &id)
{
    QMap<QString, QByteArray> stored = m_store->bookmarks(HostStore::recentFileBookmarksKey);
    stored.remove(id);
    m_store->setBookmarks(HostStore::recentFileBookmarksKey, stored);
}

// --- "vedo/folder_access" -----------------------------------------------

void NativeChannels::attachFolderAccess(channel::BinaryMessenger *messenger)
{
    QPointer<NativeChannels> self = this;
    MethodChannel(messenger, channels::folderAccess)
        .setMethodCallHandler([self](const MethodCall &call, const MethodResult &result) {
            if (!self) {
                result.notImplemented();
                return;
            }
            // A "bookmarkFolder" call whose argument is no string fails this condition and ends in
            // the last branch as not implemented.
            if (call.method == QLatin1String("bookmarkFolder") && isString(call.arguments)) {
                const BookmarkResult created = createBookmark(call.arguments.toString(), self->m_services.mounts);
                if (!created.ok) {
                    // The previous folder is dropped as well, so after a failed choice
                    // "getBookmarkedFolder" does not bring back the older one.
                    self->m_store->removeFolderBookmark();
                    result.error(QStringLiteral("bookmark_failed"), created.error);
                    return;
                }
                self->m_store->setFolderBookmark(created.data);
                result.success();
            } else if (call.method == QLatin1String("getBookmarkedFolder")) {
                const std::optional<QByteArray> stored = self->m_store->folderBookmark();
                if (!stored) {
                    result.success();
                    return;
                }
                const BookmarkResult resolved = resolveBookmark(*stored);
                // No stored folder, an unresolvable one and an unreadable one all give the same
                // empty success. The bookmark is left in the store, so a later call can succeed
                // once the folder is back.
                if (resolved.ok && self->startAccess(resolved.path)) {
                    result.success(resolved.path);
                } else {
                    result.success();
                }
            } else {
                result.notImplemented();
            }
        });
}

// --- "vedo/image_access" ------------------------------------------------

void NativeChannels::attachImageAccess(channel::BinaryMessenger *messenger)
{
    QPointer<NativeChannels> self = this;
    MethodChannel(messenger, channels::imageAccess)
        .setMethodCallHandler([self](const MethodCall &call, const MethodResult &result) {
            if (!self) {
                result.notImplemented();
                return;
            }
            if (call.method == QLatin1String("saveGrant")) {
                if (isString(call.arguments)) {
                    // The caller gets a plain success even if the grant could not be bookmarked;
                    // that failure is visible only in the log.
                    self->saveImageGrant(call.arguments.toString());
                }
                result.success();
            } else if (call.method == QLatin1String("forgetGrant")) {
                if (isString(call.arguments)) {
                    self->forgetImageGrant(call.arguments.toString());
                }
                result.success();
            } else if (call.method == QLatin1String("restoreGrants")) {
                // The result is handed over and answered later, when the worker is done, so
                // nothing may be answered here.
                self->restoreImageGrants(result);
            } else if (call.method == QLatin1String("probe")) {
                if (!isString(call.arguments)) {
                    result.success(QStringLiteral("missing"));
                    return;
                }
                const int error = self->m_services.openForReading(call.arguments.toString());
                // Only EACCES and EPERM count as "denied". Every other error, ENOENT among them,
                // reads as "missing".
                result.success(error == 0                          ? QStringLiteral("readable")
                               : error == EACCES || error == EPERM ? QStringLiteral("denied")
                                                                   : QStringLiteral("missing"));
            } else {
                result.notImplemented();
            }
        });
}

// Replaces any grant for the same folder. A failure to create the bookmark returns before the
// store is read, so an existing grant survives it.
void NativeChannels::saveImageGrant(const QString &path)
{
    const QString key = canonicalFolderKey(path);
    const BookmarkResult created = createBookmark(path, m_services.mounts);
    if (!created.ok) {
        qCDebug(lcNobrelHost).noquote() << "Image access: could not bookmark " + path + ": " + created.error;
        return;
    }
    QMap<QString, QByteArray> stored = m_store->bookmarks(HostStore::imageGrantBookmarksKey);
    // Removes an entry stored under the path as given, so the folder does not stay listed twice,
    // once by a link's path and once by its canonical one.
    if (path != key) {
        stored.remove(path);
    }
    stored.insert(key, created.data);
    m_store->setBookmarks(HostStore::imageGrantBookmarksKey, stored);
    startImageGrant(key, created.data);
}

// A grant that cannot be opened now is left out of the held table but stays stored, so
// `restoreImageGrants` can try it again.
void NativeChannels::startImageGrant(const QString &key, const QByteArray &bookmark)
{
    const BookmarkResult resolved = resolveBookmark(bookmark);
    if (resolved.ok && startAccess(resolved.path)) {
        m_imageGrantURLs.insert(key, resolved.path);
    }
}

void NativeChannels::forgetImageGrant(const QString &path)
{
    const QString key = canonicalFolderKey(path);
    QMap<QString, QByteArray> stored = m_store->bookmarks(HostStore::imageGrantBookmarksKey);
    stored.remove(key);
    // The entry may be stored under the path as given, for example when the folder has since
    // vanished or a link now leads elsewhere, so both spellings are removed.
    stored.remove(path);
    m_store->setBookmarks(HostStore::imageGrantBookmarksKey, stored);
    m_imageGrantURLs.remove(key);
}

// Resolves the stored grants on a worker thread, then opens, renames, renews or drops them and
// answers with the canonical paths of the usable folders. Grants on an unmounted disk stay stored
// but are missing from the answer.
void NativeChannels::restoreImageGrants(const MethodResult &result)
{
    // The snapshot is a list, so that answers come in the store's order.
    const QMap<QString, QByteArray> snapshotMap = m_store->bookmarks(HostStore::imageGrantBookmarksKey);
    QList<std::pair<QString, QByteArray>> snapshot;
    for (auto it = snapshotMap.cbegin(); it != snapshotMap.cend(); ++it) {
        snapshot.append({it.key(), it.value()});
    }
    // Copied into locals so that the worker does not go through this object, which may be
    // destroyed while it runs.
    const MountTable mounts = m_services.mounts;
    const std::function<void()> beforeResolving = m_services.beforeResolvingGrants;

    // The worker reads only the snapshot: the store and the held table are
    // touched back on the main thread, after the await.
    auto resolveAll = [snapshot, mounts, beforeResolving]() {
        // The hook is optional, and calling an empty std::function would throw. It runs on the
        // worker thread.
        if (beforeResolving) {
            beforeResolving();
        }
        QList<ResolvedGrant> grants;
        for (const auto &[key, bookmark] : snapshot) {
            ResolvedGrant grant;
            grant.key = key;
            const BookmarkResult resolved = resolveBookmark(bookmark);
            if (resolved.ok) {
                grant.resolved = true;
                grant.path = resolved.path;
                grant.stale = resolved.stale;
            } else {
                const std::optional<QString> mountPoint = bookmarkMountPoint(bookmark);
                // Without a known mount point, or with the disk mounted, a failure is final. With
                // the disk away it is not, and the grant waits for a later restore.
                grant.dead = !(mountPoint && !mounts.isMounted(*mountPoint));
            }
            grants.append(grant);
        }
        return grants;
    };

    QPointer<NativeChannels> self = this;
    // The lambda captures nothing and takes everything as by-value parameters. Those are copied
    // into the coroutine's frame, while captures would die with the temporary lambda at the first
    // suspension.
    [](QPointer<NativeChannels> self, MethodResult result, QList<std::pair<QString, QByteArray>> snapshot,
       QFuture<QList<ResolvedGrant>> work) -> QCoro::Task<> {
        const QList<ResolvedGrant> grants = co_await work;
        if (!self) {
            // Still answers when the object is gone, so the caller is not left waiting; the store
            // is not touched.
            result.success(QVariantList());
            co_return;
        }
        QMap<QString, QByteArray> snapshotMap;
        for (const auto &[key, bookmark] : snapshot) {
            snapshotMap.insert(key, bookmark);
        }
        // Read again after the await, because calls handled in the meantime may have added or
        // removed grants. Writing the snapshot back would undo them. No further await follows, so
        // nothing can come between this read and the write at the end.
        QMap<QString, QByteArray> stored = self->m_store->bookmarks(HostStore::imageGrantBookmarksKey);
        for (const ResolvedGrant &grant : grants) {
            // Only drop what still is what we looked at: a grant saved again
            // while the worker ran is the user's newer wish.
            if (grant.dead && stored.value(grant.key) == snapshotMap.value(grant.key)) {
                stored.remove(grant.key);
            }
        }
        QStringList answer;
        for (const ResolvedGrant &grant : grants) {
            // The second test skips grants forgotten while the worker ran; otherwise the insert
            // further down would bring them back.
            if (!grant.resolved || !stored.contains(grant.key)) {
                continue;
            }
            const QString canonical = canonicalFolderKey(grant.path);
            // The folder is already held, through a new save, an earlier restore or another grant
            // in this loop. If keys /a/pics and /b/pics both resolve to /b/pics, the first is
            // moved to /b/pics and the second ends here, so the folder is answered once.
            if (self->m_imageGrantURLs.contains(canonical)) {
                if (canonical != grant.key) {
                    const QByteArray bookmark = stored.take(grant.key);
                    // A bookmark already stored under the canonical key wins over the one from the
                    // old key.
                    if (!stored.contains(canonical)) {
                        stored.insert(canonical, bookmark);
                    }
                }
                if (!answer.contains(canonical)) {
                    answer.append(canonical);
                }
                continue;
            }
            // The folder resolved but cannot be read, so the grant is dropped for good, unlike one
            // on an absent disk.
            if (!self->startAccess(grant.path)) {
                stored.remove(grant.key);
                continue;
            }
            QByteArray bookmark = stored.value(grant.key);
            if (grant.stale) {
                const BookmarkResult fresh = createBookmark(grant.path, self->m_services.mounts);
                if (!fresh.ok) {
                    stored.remove(grant.key);
                    continue;
                }
                bookmark = fresh.data;
            }
            // Removal must come before the insert, since both keys are equal for a folder that has
            // not moved and the reverse order would delete the grant. For a folder moved from
            // /a/pics to /b/pics, this replaces the old key with the new one.
            stored.remove(grant.key);
            stored.insert(canonical, bookmark);
            self->m_imageGrantURLs.insert(canonical, grant.path);
            if (!answer.contains(canonical)) {
                answer.append(canonical);
            }
        }
        self->m_store->setBookmarks(HostStore::imageGrantBookmarksKey, stored);
        result.success(answer);
    }(self, result, snapshot, QtConcurrent::run(resolveAll));
}

} // namespace nobrel::runner
