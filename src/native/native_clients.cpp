// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "native/native_clients.h"

#include "native/channel_names.h"

namespace nobrel::native {

using channel::MethodCall;
using channel::MethodChannel;
using channel::MethodReply;
using channel::MethodResult;

namespace {

// A client coroutine copies its channel before the first suspension, so a
// client destroyed while a call is on its way is never touched again.

bool cannotAnswer(const MethodReply &reply)
{
    // Both kinds mean the host has nothing that does this job. An `Error` reply is excluded on
    // purpose: there the host tried and failed, and the callers report that differently.
    return reply.kind == MethodReply::Kind::MissingHandler || reply.kind == MethodReply::Kind::NotImplemented;
}

// Only a real string counts as the host's message; a missing message or another type gives
// `fallback`. An empty string is still a string and is returned as it is.
QString errorMessageOr(const MethodReply &reply, const QString &fallback)
{
    return reply.message.userType() == QMetaType::QString ? reply.message.toString() : fallback;
}

// The Finder and the Trash tell the user what went wrong.
void throwForUserOperation(const MethodReply &reply, const QString &unavailableMessage)
{
    // A host error keeps the host's own text, while a host that cannot do the job gets the
    // caller's wording. Other replies return normally, so code after this call can read the
    // reply's value.
    if (reply.kind == MethodReply::Kind::Error) {
        throw FileOperationException(errorMessageOr(reply, QStringLiteral("Unknown error")));
    }
    if (cannotAnswer(reply)) {
        throw FileOperationException(unavailableMessage);
    }
}

// Method names and keys. GCC 12 cannot compile QStringLiteral inside a
// coroutine body, so the coroutines use these.
const QString kBookmarkFolder = QStringLiteral("bookmarkFolder");
const QString kCheckForUpdates = QStringLiteral("checkForUpdates");
// `kError` and `kPath` are also the keys that `resolveBookmark` looks up in the host's reply map,
// so they must match what the host writes there.
const QString kError = QStringLiteral("error");
const QString kForgetBookmark = QStringLiteral("forgetBookmark");
const QString kForgetGrant = QStringLiteral("forgetGrant");
const QString kGetBookmarkedFolder = QStringLiteral("getBookmarkedFolder");
const QString kGetInitialFiles = QStringLiteral("getInitialFiles");
const QString kGetTags = QStringLiteral("getTags");
const QString kId = QStringLiteral("id");
const QString kPath = QStringLiteral("path");
const QString kResolveBookmark = QStringLiteral("resolveBookmark");
const QString kRestoreGrants = QStringLiteral("restoreGrants");
const QString kReveal = QStringLiteral("reveal");
const QString kSaveBookmark = QStringLiteral("saveBookmark");
const QString kSaveGrant = QStringLiteral("saveGrant");
const QString kSetTags = QStringLiteral("setTags");
const QString kStartDrag = QStringLiteral("startDrag");
const QString kTags = QStringLiteral("tags");
const QString kTrashItem = QStringLiteral("trashItem");
// This code and `kUnresolvable` are not sent to the host. `resolveBookmark` puts them in
// `BookmarkResolution::error` itself when the host gives no usable answer.
const QString kUnavailable = QStringLiteral("unavailable");
const QString kUnresolvable = QStringLiteral("unresolvable");
const QString kZoom = QStringLiteral("zoom");

// Also kept out of coroutine bodies: GCC 12 rejects braced initializer lists
// there.
QVariant twoEntryMap(const QString &key1, const QVariant &value1, const QString &key2, const QVariant &value2)
{
    // The map travels as one `QVariant`, the single argument a channel call takes. The keys must
    // differ, since a second insert under the same key replaces the first.
    QVariantMap map;
    map.insert(key1, value1);
    map.insert(key2, value2);
    return map;
}

// This text and the next become the `message()` of a `FileOperationException`, so they are wording
// for the user, not for a log.
const QString kFinderUnavailable = QStringLiteral("Not available here.");
const QString kTrashUnavailable = QStringLiteral("Moving to the Trash isn't available here.");

} // namespace

// --- NativeFileAccess ---------------------------------------------------

NativeFileAccess::NativeFileAccess(channel::BinaryMessenger *messenger) : m_channel(messenger, channels::fileAccess) {}

QCoro::Task<bool> NativeFileAccess::saveBookmark(QString id, QString path)
{
    MethodChannel channel = m_channel;
    const MethodReply reply = co_await channel.call(kSaveBookmark, twoEntryMap(kId, id, kPath, path));
    // The type is checked before `toBool()` because `QVariant` converts freely: a reply of 1 or
    // "true" would otherwise pass for a stored bookmark.
    co_return reply.isSuccess() && reply.value.userType() == QMetaType::Bool &&reply.value.toBool();
}

QCoro::Task<BookmarkResolution> NativeFileAccess::resolveBookmark(QString id)
{
    MethodChannel channel = m_channel;
    const MethodReply reply = co_await channel.call(kResolveBookmark, id);
    BookmarkResolution resolution;
    // Kept apart from the failure below so the caller can tell a host without bookmark support
    // ("unavailable") from a bookmark that did not resolve ("unresolvable").
    if (cannotAnswer(reply)) {
        resolution.error = kUnavailable;
        co_return resolution;
    }
    if (!reply.isSuccess()) {
        resolution.error = kUnresolvable;
        co_return resolution;
    }
    // A reply that is not a map converts to an empty one. Both lookups then give invalid values
    // and the result ends as "unresolvable".
    const QVariantMap map = reply.value.toMap();
    const QVariant path = map.value(kPath);
    const QVariant error = map.value(kError);
    // A string path wins even if the map also holds an error, so at most one of the two fields is
    // set.
    if (path.userType() == QMetaType::QString) {
        resolution.path = path.toString();
    } else if (error.isValid() && !error.isNull()) {
        // Codes from the host are passed on unchanged; `RecentFilesController::prepareOpen`
        // compares them as text.
        resolution.error = error.toString();
    } else {
        // Neither key was usable. Setting an error here keeps the rule that a resolution without a
        // path has a reason.
        resolution.error = kUnresolvable;
    }
    co_return resolution;
}

// The reply is dropped, so a host that fails to forget the bookmark is not reported to the caller.
QCoro::Task<> NativeFileAccess::forgetBookmark(QString id)
{
    MethodChannel channel = m_channel;
    co_await channel.call(kForgetBookmark, id);
}

// --- NativeFileOpen -----------------------------------------------------

namespace {

/// The paths of a channel value: a list of strings, or one string; other
/// values and entries that are not strings give nothing.
QStringList pathsOf(const QVariant &value)
{
    // A bare string becomes a list of one, so callers handle a single file and several files
    // alike.
    if (value.userType() == QMetaType::QString)
        return {value.toString()};
    QStringList paths;
    if (value.userType() == QMetaType::QVariantList || value.userType() == QMetaType::QStringList) {
        // Entries are filtered one by one and keep their order: a list of "/a", 5 and "/b" gives
        // "/a" and "/b".
        for (const QVariant &entry : value.toList()) {
            if (entry.userType() == QMetaType::QString)
                paths.append(entry.toString());
        }
    }
    return paths;
}

/// "openFiles" carries {paths, activationToken}; "openFile" one path.
std::optional<FileOpenRequest> requestOf(const MethodCall &call)
{
    if (call.method == QLatin1String("openFile")) {
        // A call whose argument has the wrong type gives no request at all, rather than one with
        // no paths, which would mean "bring Nobrel forward".
        if (call.arguments.userType() != QMetaType::QString)
            return std::nullopt;
        return FileOpenRequest{{call.arguments.toString()}, QString()};
    }
    if (call.method != QLatin1String("openFiles") || call.arguments.userType() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = call.arguments.toMap();
    const QVariant token = map.value(QStringLiteral("activationToken"));
    // A map with missing or unusable "paths" still gives a request, with an empty list. A token
    // that is not a string counts as no token.
    return FileOpenRequest{pathsOf(map.value(QStringLiteral("paths"))),
                           token.userType() == QMetaType::QString ? token.toString() : QString()};
}

} // namespace

NativeFileOpen::NativeFileOpen(channel::BinaryMessenger *messenger, OpenRequest open)
    : m_channel(messenger, channels::fileOpen), m_open(std::move(open))
{
    // The handler holds its own copy of the open operation, so a request
    // that is already queued stays harmless whatever happens to this client.
    OpenRequest handler = m_open;
    m_channel.setMethodCallHandler([handler](const MethodCall &call, const MethodResult &result) {
        // The host is answered before the call is decoded. It therefore does not wait for the
        // files to open, and an unknown or malformed call gets the same success reply.
        result.success();
        const std::optional<FileOpenRequest> request = requestOf(call);
        if (!request) {
            return;
        }
        // Fire and forget: the window registry reports its own failures.
        [](OpenRequest open, FileOpenRequest request) -> QCoro::Task<> {
            // The task is dropped, so no caller could receive an exception; it ends here. The
            // lambda captures nothing and takes the operation and the request as parameters,
            // because those are copied into the coroutine frame while a captured value would die
            // with the temporary lambda at the first suspension.
            try {
                co_await open(std::move(request));
            } catch (...) {
            }
        }(handler, *request);
    });
}

NativeFileOpen::NativeFileOpen(channel::BinaryMessenger *messenger, OpenFromFinder openFromFinder)
    : NativeFileOpen(messenger, [openFromFinder](FileOpenRequest request) -> QCoro::Task<> {
          // `request` is a by-value parameter and so lives as long as this coroutine. The captured
          // `openFromFinder` lives in the stored function, which both callers keep as a copy in
          // their own frame while they await it. The paths open strictly one after another, and an
          // exception from one skips those after it.
          for (const QString &path : request.paths) {
              co_await openFromFinder(path);
          }
      })
{}

NativeFileOpen::~NativeFileOpen()
{
    // An empty handler takes the one set in the constructor off the channel.
    m_channel.setMethodCallHandler({});
}

QCoro::Task<bool> NativeFileOpen::openInitialFileIfAny()
{
    MethodChannel channel = m_channel;
    // The open operation is copied along with the channel, since it is used after the suspension,
    // when this client may be gone.
    OpenRequest open = m_open;
    const MethodReply reply = co_await channel.call(kGetInitialFiles);
    // No conditional expression of temporaries here: GCC 12 destroys them
    // twice inside a coroutine.
    FileOpenRequest request;
    // A failed call leaves the list empty, so it is treated like a host with no files. The reply
    // carries paths only, and the activation token stays empty.
    if (reply.isSuccess()) {
        request.paths = pathsOf(reply.value);
    }
    if (request.paths.isEmpty()) {
        co_return false;
    }
    try {
        co_await open(std::move(request));
    } catch (...) {
    }
    co_return true;
}

// --- NativeFinder -------------------------------------------------------

NativeFinder::NativeFinder(channel::BinaryMessenger *messenger) : m_channel(messenger, channels::fileFinder) {}

// Any value in a success reply is ignored; the reply matters only for the failures that are
// thrown.
QCoro::Task<> NativeFinder::reveal(QString path)
{
    MethodChannel channel = m_channel;
    const MethodReply reply = co_await channel.call(kReveal, path);
    throwForUserOperation(reply, kFinderUnavailable);
}

QCoro::Task<QStringList> NativeFinder::tags(QString path)
{
    MethodChannel channel = m_channel;
    const MethodReply reply = co_await channel.call(kGetTags, path);
    // This must come before the value is read: otherwise a failure would look like a file without
    // tags.
    throwForUserOperation(reply, kFinderUnavailable);
    QStringList names;
    // A success reply that holds no list reads as no tags. Unlike in `pathsOf`, entries are
    // converted rather than filtered, so the result has as many names as the list has entries.
    const QVariantList list = reply.value.toList();
    for (const QVariant &name : list) {
        names.append(name.toString());
    }
    co_return names;
}

QCoro::Task<> NativeFinder::setTags(QString path, QStringList tags)
{
    MethodChannel channel = m_channel;
    // The tags go out as one whole list under "tags", beside the path that says which file they
    // belong to.
    const MethodReply reply = co_await channel.call(kSetTags, twoEntryMap(kPath, path, kTags, tags));
    throwForUserOperation(reply, kFinderUnavailable);
}

// --- NativeFolderBookmark -----------------------------------------------

NativeFolderBookmark::NativeFolderBookmark(channel::BinaryMessenger *messenger)
    : m_channel(messenger, channels::folderAccess)
{}

QCoro::Task<std::optional<QString>> NativeFolderBookmark::getBookmarkedFolder()
{
    MethodChannel channel = m_channel;
    const MethodReply reply = co_await channel.call(kGetBookmarkedFolder);
    // A host failure, a missing handler and a reply that is not a string all end as `nullopt`, so
    // the caller sees each of them as "no folder".
    if (reply.isSuccess() && reply.value.userType() == QMetaType::QString) {
        co_return reply.value.toString();
    }
    co_return std::nullopt;
}

// Nothing is returned and the reply is dropped; a caller that needs to know whether the bookmark
// exists has to ask `getBookmarkedFolder`.
QCoro::Task<> NativeFolderBookmark::bookmarkFolder(QString path)
{
    MethodChannel channel = m_channel;
    co_await channel.call(kBookmarkFolder, path);
}

// --- NativeTrash --------------------------------------------------------

NativeTrash::NativeTrash(channel::BinaryMessenger *messenger) : m_channel(messenger, channels::trash) {}

QCoro::Task<> NativeTrash::trash(QString path)
{
    MethodChannel channel = m_channel;
    const MethodReply reply = co_await channel.call(kTrashItem, path);
    // Normal completion means the host sent no failure reply; otherwise the caller gets an
    // exception with text to show.
    throwForUserOperation(reply, kTrashUnavailable);
}

// --- NativeUpdater ------------------------------------------------------

NativeUpdater::NativeUpdater(channel::BinaryMessenger *messenger) : m_channel(messenger, channels::updater) {}

QCoro::Task<> NativeUpdater::checkForUpdates()
{
    MethodChannel channel = m_channel;
    const QString method = kCheckForUpdates;
    const MethodReply reply = co_await channel.call(method);
    // Called for its exceptions; the value it returns is not used. The channel and method names
    // are handed over with the reply.
    channel::successValueOrThrow(reply, channel.name(), method);
}

// --- NativeWindowChrome -------------------------------------------------

NativeWindowChrome::NativeWindowChrome(channel::BinaryMessenger *messenger)
    : m_channel(messenger, channels::windowChrome)
{}

QCoro::Task<> NativeWindowChrome::startDrag()
{
    MethodChannel channel = m_channel;
    // The reply is awaited but not looked at, so a host without this gesture changes nothing for
    // the caller.
    co_await channel.call(kStartDrag);
}

QCoro::Task<> NativeWindowChrome::zoom()
{
    MethodChannel channel = m_channel;
    co_await channel.call(kZoom);
}

// --- NativeImageAccess --------------------------------------------------

NativeImageAccess::NativeImageAccess(channel::BinaryMessenger *messenger) : m_channel(messenger, channels::imageAccess)
{}

QCoro::Task<QStringList> NativeImageAccess::restoreGrants()
{
    MethodChannel channel = m_channel;
    const MethodReply reply = co_await channel.call(kRestoreGrants);
    QStringList folders;
    // An empty list stands for both "no grants" and "the host failed"; callers cannot tell the two
    // apart.
    if (!reply.isSuccess()) {
        co_return folders;
    }
    // A value that is not a list converts to an empty one, so an unexpected reply also gives no
    // folders.
    const QVariantList list = reply.value.toList();
    for (const QVariant &folder : list) {
        folders.append(folder.toString());
    }
    co_return folders;
}

// As in `forgetGrant`, the reply is dropped. `restoreGrants` is the call that shows which folders
// are readable.
QCoro::Task<> NativeImageAccess::saveGrant(QString path)
{
    MethodChannel channel = m_channel;
    co_await channel.call(kSaveGrant, path);
}

QCoro::Task<> NativeImageAccess::forgetGrant(QString path)
{
    MethodChannel channel = m_channel;
    co_await channel.call(kForgetGrant, path);
}

} // namespace nobrel::native
