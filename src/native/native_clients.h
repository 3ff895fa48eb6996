// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// The application side of the host channels. Each client wraps one channel
// and turns host failures into what its callers can carry on with: neutral
// results where nothing needs saying, `FileOperationException` where the
// user started the operation and must be told. A not-implemented reply counts
// like a missing handler: in both cases the host cannot do the job here.
// Clients keep no state between calls, so calls may overlap.

#include "channel/method_channel.h"
#include "native/file_operation_exception.h"

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace nobrel::native {

/// The outcome of resolving a recent file's bookmark: exactly one of `path`
/// (access is available) and `error` (why not: "missing", "volumeUnavailable",
/// "notFound", "denied", "unresolvable" or "unavailable").
struct BookmarkResolution
{
    std::optional<QString> path;
    std::optional<QString> error;
};

/// Bookmarks of Open Recent entries, keyed by the entry's id.
class NativeFileAccess
{
public:
    explicit NativeFileAccess(channel::BinaryMessenger *messenger);
    /// True when the host stored a bookmark; false on any failure.
    QCoro::Task<bool> saveBookmark(QString id, QString path);
    QCoro::Task<BookmarkResolution> resolveBookmark(QString id);
    QCoro::Task<> forgetBookmark(QString id);

private:
    channel::MethodChannel m_channel;
};

/// One request of the host to open files: the files (none means "bring
/// Nobrel forward") and the desktop's token for raising a window (may be
/// empty).
struct FileOpenRequest
{
    QStringList paths;
    QString activationToken;
};

/// Passes the host's file-open requests to the window registry.
class NativeFileOpen
{
public:
    /// Opens a whole request: the first file as a file double-clicked
    /// elsewhere, the others beside it.
    using OpenRequest = std::function<QCoro::Task<>(FileOpenRequest request)>;
    /// Opens a path as a file double-clicked elsewhere would be opened.
    using OpenFromFinder = std::function<QCoro::Task<>(QString path)>;

    /// Registers the "openFiles" (and older "openFile") handler at once.
    NativeFileOpen(channel::BinaryMessenger *messenger, OpenRequest open);
    /// Opens each path of a request in turn; an empty request does nothing.
    NativeFileOpen(channel::BinaryMessenger *messenger, OpenFromFinder openFromFinder);
    ~NativeFileOpen();

    /// Opens the files that the host was asked to open before this client
    /// existed; true when the host had some, also when opening them failed
    /// (the opener shows why, and nothing else opens in their place), false
    /// when there were none or the host did not answer.
    QCoro::Task<bool> openInitialFileIfAny();

private:
    channel::MethodChannel m_channel;
    OpenRequest m_open;
};

/// Reveal in the file manager, and the file's tags.
class NativeFinder
{
public:
    explicit NativeFinder(channel::BinaryMessenger *messenger);
    QCoro::Task<> reveal(QString path);
    QCoro::Task<QStringList> tags(QString path);
    QCoro::Task<> setTags(QString path, QStringList tags);

private:
    channel::MethodChannel m_channel;
};

/// The sidebar's folder bookmark.
class NativeFolderBookmark
{
public:
    explicit NativeFolderBookmark(channel::BinaryMessenger *messenger);
    QCoro::Task<std::optional<QString>> getBookmarkedFolder();
    QCoro::Task<> bookmarkFolder(QString path);

private:
    channel::MethodChannel m_channel;
};

/// Moving items to the Trash.
class NativeTrash
{
public:
    explicit NativeTrash(channel::BinaryMessenger *messenger);
    QCoro::Task<> trash(QString path);

private:
    channel::MethodChannel m_channel;
};

/// The software updater. Its failures reach the caller unchanged, as
/// `channel::PlatformException` or `channel::MissingPluginException`.
class NativeUpdater
{
public:
    explicit NativeUpdater(channel::BinaryMessenger *messenger);
    QCoro::Task<> checkForUpdates();

private:
    channel::MethodChannel m_channel;
};

/// Window gestures on the active window; failures are ignored.
class NativeWindowChrome
{
public:
    explicit NativeWindowChrome(channel::BinaryMessenger *messenger);
    QCoro::Task<> startDrag();
    QCoro::Task<> zoom();

private:
    channel::MethodChannel m_channel;
};

/// Read access to the folders the user granted for images.
class NativeImageAccess
{
public:
    explicit NativeImageAccess(channel::BinaryMessenger *messenger);
    /// The canonical paths of the folders readable now; empty on any failure.
    QCoro::Task<QStringList> restoreGrants();
    QCoro::Task<> saveGrant(QString path);
    QCoro::Task<> forgetGrant(QString path);

private:
    channel::MethodChannel m_channel;
};

} // namespace nobrel::native
