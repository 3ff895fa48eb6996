// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// The host's handlers through the real channels, on real files in a
// temporary folder. Tests run as root, where permission bits never stop a
// read, a tag write or a move to the Trash; those failures go through the
// service seams instead. Unmounting is simulated with an injected mount table.
#include "channel/local_messenger.h"
#include "native/channel_names.h"
#include "native/native_clients.h"
#include "runner/file_open_relay.h"
#include "runner/host_logging.h"
#include "runner/native_channels.h"

#include "../support/await_task.h"
#include "../support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <cerrno>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace nobrel::runner;
using nobrel::channel::LocalMessengerLink;
using nobrel::channel::MethodChannel;
using nobrel::channel::MethodReply;
using nobrel::testing::awaitTask;
namespace channels = nobrel::native::channels;

namespace {

// Sends method calls over an in-process link to the host's handlers and checks the replies, the
// stored bookmarks, the held paths and the logged lines. A HostHandlersTest test first puts its
// fakes into `services`, then calls attach(), then talks to the host through call() or an
// application-side client such as NativeFinder. The mount table and some fakes read their state by
// reference, so a test can still change it after attaching. Host log lines land in the global list
// below, which the fixture clears for each test. The FileOpenRelay test stands apart with its own
// link and follows requests from before the channel exists until an application listens.
QStringList hostLog;

// Installed as Qt's message handler while a fixture lives. Messages of another category, or with
// none, are dropped and not passed on, so the tests that count log lines see the host's lines
// alone.
void captureHostLog(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (context.category && QLatin1String(context.category) == QLatin1String("nobrel.host")) {
        hostLog.append(message);
    }
}

class HostHandlersTest : public ::testing::Test
{
protected:
    // Starts from the real services and replaces two of them: the mount table, which reads
    // `mounted` on each query, and reveal, which records the path and opens nothing.
    HostHandlersTest() : store(dir.filePath(QStringLiteral("settings.ini")))
    {
        services = HostServices::system();
        services.mounts = MountTable([this] {
            // The lock covers a query from another thread while setMounted() swaps the list.
            std::lock_guard lock(mountsMutex);
            return mounted;
        });
        services.reveal = [this](const QString &path) { revealed.append(path); };
        // The list is global and outlives a fixture, so lines left by an earlier test must go
        // before this one starts counting.
        hostLog.clear();
        previousHandler = qInstallMessageHandler(captureHostLog);
    }
    // The handler is process-wide; putting the old one back keeps it from staying installed after
    // the fixture is gone.
    ~HostHandlersTest() override { qInstallMessageHandler(previousHandler); }

    /// Attaches every handler; call after adjusting `services`.
    void attach()
    {
        // A second attach() in one test acts as a restart: the new object shares `store`, so saved
        // bookmarks survive, but it starts with no held paths. The new object is built before the
        // old one is destroyed, and its handlers are attached after that.
        handlers = std::make_unique<NativeChannels>(&store, services);
        auto *messenger = link.host();
        handlers->attachFolderAccess(messenger);
        handlers->attachTrash(messenger);
        handlers->attachFinder(messenger);
        handlers->attachWindowChrome(messenger);
        handlers->attachImageAccess(messenger);
        handlers->attachFileAccess(messenger);
        handlers->attachUpdater(messenger);
    }

    // Makes the asynchronous channel look synchronous: it runs the event loop until the reply
    // arrives, for at most ten seconds. On a timeout the expectation fails and the caller gets a
    // missing-handler reply, so the test goes on without reading an empty optional.
    MethodReply call(const QString &channel, const QString &method, const QVariant &argument = {})
    {
        std::optional<MethodReply> reply;
        MethodChannel(link.application(), channel).invokeMethod(method, argument, [&](MethodReply r) { reply = r; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return reply.has_value(); }, 10000));
        return reply.value_or(MethodReply::missingHandler());
    }

    // Creates the parent folders, writes the file and returns its canonical path, which the tests
    // compare with the host's answers. The path is taken after the file is opened because
    // canonicalFilePath() gives an empty string for a file that does not exist.
    QString write(const QString &relative, const QByteArray &content = "# Note\n")
    {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return QFileInfo(path).canonicalFilePath();
    }

    // Replaces the whole list of mount points, so "/" has to be named again in each call. It works
    // before or after attach().
    void setMounted(QStringList points)
    {
        std::lock_guard lock(mountsMutex);
        mounted = std::move(points);
    }

    // Declaration order matters: `store` is built from a path in `dir`, so `dir` comes first.
    // Destruction runs backwards, so the handlers go before the link, the mount list, its mutex
    // and the store they use, and the folder is deleted after them.
    QTemporaryDir dir;
    HostStore store;
    HostServices services;
    std::mutex mountsMutex;
    // Just the root is mounted unless a test says otherwise.
    QStringList mounted{QStringLiteral("/")};
    QStringList revealed;
    LocalMessengerLink link;
    std::unique_ptr<NativeChannels> handlers;
    QtMessageHandler previousHandler = nullptr;
};

// The shape of a successful resolveBookmark reply; errorAnswer() builds the shape of a failed one,
// which is still an ordinary reply value and not a channel error.
QVariantMap pathAnswer(const QString &path)
{
    return {{QStringLiteral("path"), path}};
}

QVariantMap errorAnswer(const QString &reason)
{
    return {{QStringLiteral("error"), reason}};
}

// The argument of saveBookmark. The path is a QVariant so that a test can pass a wrong type, such
// as the number 7.
QVariantMap idAndPath(const QString &id, const QVariant &path)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("path"), path}};
}

} // namespace

TEST_F(HostHandlersTest, FileBookmarksFollowRenamedMovedAndReplacedFiles)
{
    attach();
    const QString note = write(QStringLiteral("notes/a.md"));
    auto resolve = [&](const QString &id) {
        return call(channels::fileAccess, QStringLiteral("resolveBookmark"), id).value;
    };

    EXPECT_EQ(call(channels::fileAccess, QStringLiteral("saveBookmark"), idAndPath(QStringLiteral("r1"), note)).value,
              true);
    // Resolving also makes the host hold the path under its id, which the next check reads from
    // heldFileURLs().
    EXPECT_EQ(resolve(QStringLiteral("r1")), pathAnswer(note));
    EXPECT_EQ(handlers->heldFileURLs().value(QStringLiteral("r1")), note);

    // Renamed in place: found by inode, and the stale bookmark is refreshed.
    const QString renamed = dir.filePath(QStringLiteral("notes/b.md"));
    ASSERT_TRUE(QFile::rename(note, renamed));
    // Read after the rename and before the next resolve, so the difference checked below comes
    // from resolving and not from the rename itself.
    const QByteArray before = store.bookmarks(HostStore::recentFileBookmarksKey).value(QStringLiteral("r1"));
    EXPECT_EQ(resolve(QStringLiteral("r1")), pathAnswer(renamed));
    EXPECT_NE(store.bookmarks(HostStore::recentFileBookmarksKey).value(QStringLiteral("r1")), before);

    // Moved into a sibling folder.
    const QString moved = dir.filePath(QStringLiteral("archive/b.md"));
    QDir().mkpath(dir.filePath(QStringLiteral("archive")));
    ASSERT_TRUE(QFile::rename(renamed, moved));
    EXPECT_EQ(resolve(QStringLiteral("r1")), pathAnswer(moved));

    // Replaced by another program that saves by renaming a new file over it.
    const QString replacement = write(QStringLiteral("archive/.b.md.tmp"), "new text");
    // QFile::rename() does not overwrite, so the old file is removed first. The replacement was
    // written while the old file still existed, so the two cannot share an inode number; the
    // bookmark has to find the new file by the path it was last refreshed with.
    ASSERT_TRUE(QFile::remove(moved));
    ASSERT_TRUE(QFile::rename(replacement, moved));
    EXPECT_EQ(resolve(QStringLiteral("r1")), pathAnswer(moved));
    // Following a file through renames and a replacement is normal and logs nothing. It also means
    // that the single line counted below belongs to the deleted file.
    EXPECT_TRUE(hostLog.isEmpty()) << hostLog.join(QLatin1Char('\n')).toStdString();

    // Deleted; a new note that may reuse its inode number is not taken for it.
    ASSERT_TRUE(QFile::remove(moved));
    write(QStringLiteral("archive/other.md"));
    EXPECT_EQ(resolve(QStringLiteral("r1")), errorAnswer(QStringLiteral("notFound")));
    ASSERT_EQ(hostLog.size(), 1);
    // Just the start is compared; the reason after the colon is left open.
    EXPECT_TRUE(hostLog[0].startsWith(QStringLiteral("File access: could not resolve bookmark r1: ")))
        << hostLog[0].toStdString();

    // Forgotten, never saved, or asked with the wrong type.
    call(channels::fileAccess, QStringLiteral("forgetBookmark"), QStringLiteral("r1"));
    // The two errors differ: "notFound" means that the id has a bookmark whose file is gone,
    // "missing" that there is no bookmark under that id. The same deleted file therefore changes
    // from the first to the second once it is forgotten.
    EXPECT_EQ(resolve(QStringLiteral("r1")), errorAnswer(QStringLiteral("missing")));
    EXPECT_EQ(resolve(QStringLiteral("never")), errorAnswer(QStringLiteral("missing")));
    EXPECT_EQ(call(channels::fileAccess, QStringLiteral("resolveBookmark"), 5).value,
              errorAnswer(QStringLiteral("missing")));
}

TEST_F(HostHandlersTest, SavingABookmarkAnswersFalseForMalformedArgumentsAndMissingFiles)
{
    attach();
    // In turn: no argument, a bare string, no path, a path that is not a string, and an id that is
    // not a string.
    const QList<QVariant> arguments = {
        QVariant(),
        QStringLiteral("/x.md"),
        QVariantMap{{QStringLiteral("id"), QStringLiteral("r")}},
        idAndPath(QStringLiteral("r"), 7),
        QVariantMap{{QStringLiteral("id"), 1}, {QStringLiteral("path"), QStringLiteral("/x")}},
    };
    for (const QVariant &argument : arguments) {
        EXPECT_EQ(call(channels::fileAccess, QStringLiteral("saveBookmark"), argument).value, false);
    }
    // A malformed argument is answered with false and no log line, while a well-formed one that
    // names a missing file is logged with the system's error text.
    EXPECT_TRUE(hostLog.isEmpty());
    const QString gone = dir.filePath(QStringLiteral("gone.md"));
    EXPECT_EQ(call(channels::fileAccess, QStringLiteral("saveBookmark"), idAndPath(QStringLiteral("r"), gone)).value,
              false);
    ASSERT_EQ(hostLog.size(), 1);
    EXPECT_EQ(hostLog[0], QStringLiteral("File access: could not bookmark %1: No such file or directory").arg(gone));
    // A failed save leaves no entry behind, so a later resolve would not find a half-made
    // bookmark.
    EXPECT_TRUE(store.bookmarks(HostStore::recentFileBookmarksKey).isEmpty());
}

TEST_F(HostHandlersTest, AFileOnAnUnmountedDiskIsUnavailableWithoutALogLine)
{
    // The volume is an ordinary folder inside the temporary one; it counts as a disk because the
    // injected mount list names it. It is listed before the bookmark is saved, as a mounted disk
    // would be.
    const QString volume = QFileInfo(dir.path()).canonicalFilePath() + QStringLiteral("/volume");
    setMounted({QStringLiteral("/"), volume});
    attach();
    const QString note = write(QStringLiteral("volume/a.md"));
    ASSERT_EQ(call(channels::fileAccess, QStringLiteral("saveBookmark"), idAndPath(QStringLiteral("v"), note)).value,
              true);

    // Taken away: the mount is gone and with it the file.
    ASSERT_TRUE(QFile::remove(note));
    setMounted({QStringLiteral("/")});
    EXPECT_EQ(call(channels::fileAccess, QStringLiteral("resolveBookmark"), QStringLiteral("v")).value,
              errorAnswer(QStringLiteral("volumeUnavailable")));
    EXPECT_TRUE(hostLog.isEmpty());

    // Back again, but the file was deleted meanwhile.
    setMounted({QStringLiteral("/"), volume});
    // The file is just as absent as in the step before; the mount list alone turns
    // "volumeUnavailable" into "notFound".
    EXPECT_EQ(call(channels::fileAccess, QStringLiteral("resolveBookmark"), QStringLiteral("v")).value,
              errorAnswer(QStringLiteral("notFound")));
}

TEST_F(HostHandlersTest, AnUnreadableFileIsDenied)
{
    QString unreadable;
    // The seam returns an errno value, with 0 for success. It captures `unreadable` by reference,
    // so the path can be filled in after attach(), once write() has made the file.
    services.openForReading = [&](const QString &path) { return path == unreadable ? EACCES : 0; };
    attach();
    unreadable = write(QStringLiteral("secret.md"));
    // Saving succeeds although opening is refused; the refusal shows when the bookmark is
    // resolved.
    ASSERT_EQ(
        call(channels::fileAccess, QStringLiteral("saveBookmark"), idAndPath(QStringLiteral("s"), unreadable)).value,
        true);
    EXPECT_EQ(call(channels::fileAccess, QStringLiteral("resolveBookmark"), QStringLiteral("s")).value,
              errorAnswer(QStringLiteral("denied")));
    EXPECT_EQ(hostLog,
              QStringList{QStringLiteral("File access: could not start access for s; readable without scope: false")});
    // A path that could not be opened must not be listed as held, even though its bookmark exists.
    EXPECT_FALSE(handlers->heldFileURLs().contains(QStringLiteral("s")));
}

TEST_F(HostHandlersTest, TheSidebarFolderBookmark)
{
    attach();
    // With no folder saved the answer is a null value, not an error.
    EXPECT_EQ(call(channels::folderAccess, QStringLiteral("getBookmarkedFolder")).value, QVariant());
    const QString folder = QFileInfo(dir.path()).canonicalFilePath() + QStringLiteral("/notes");
    QDir().mkpath(folder);
    EXPECT_EQ(call(channels::folderAccess, QStringLiteral("bookmarkFolder"), folder).kind, MethodReply::Kind::Success);
    EXPECT_EQ(call(channels::folderAccess, QStringLiteral("getBookmarkedFolder")).value, folder);

    const MethodReply failed =
        call(channels::folderAccess, QStringLiteral("bookmarkFolder"), folder + QStringLiteral("/gone"));
    // Unlike saveBookmark on the file channel, which answers false, a failure here is a channel
    // error with a code and the system's text.
    EXPECT_EQ(failed.kind, MethodReply::Kind::Error);
    EXPECT_EQ(failed.code, QStringLiteral("bookmark_failed"));
    EXPECT_EQ(failed.message, QStringLiteral("No such file or directory"));
    // The failed call also clears the earlier choice: the folder answered a moment ago is no
    // longer returned.
    EXPECT_EQ(call(channels::folderAccess, QStringLiteral("getBookmarkedFolder")).value, QVariant());
    EXPECT_EQ(call(channels::folderAccess, QStringLiteral("bookmarkFolder"), 3).kind,
              MethodReply::Kind::NotImplemented);
}

TEST_F(HostHandlersTest, ImageGrantsAreKeyedByTheCanonicalFolder)
{
    attach();
    const QString real = QFileInfo(dir.path()).canonicalFilePath() + QStringLiteral("/pictures");
    QDir().mkpath(real);
    // A symbolic link to the real folder. Saving "shortcut/./" and forgetting "shortcut" must both
    // end at the key of "pictures", or the forget would leave the grant behind.
    const QString link = dir.filePath(QStringLiteral("shortcut"));
    ASSERT_TRUE(QFile::link(real, link));

    call(channels::imageAccess, QStringLiteral("saveGrant"), link + QStringLiteral("/./"));
    EXPECT_EQ(store.bookmarks(HostStore::imageGrantBookmarksKey).keys(), QStringList{real});
    EXPECT_EQ(handlers->imageGrantURLs().keys(), QStringList{real});

    call(channels::imageAccess, QStringLiteral("forgetGrant"), link);
    EXPECT_TRUE(store.bookmarks(HostStore::imageGrantBookmarksKey).isEmpty());
    EXPECT_TRUE(handlers->imageGrantURLs().isEmpty());

    call(channels::imageAccess, QStringLiteral("saveGrant"), dir.filePath(QStringLiteral("nowhere")));
    EXPECT_EQ(hostLog.size(), 1);
    // value(0) yields an empty string when the list is empty, so a failed count above does not
    // become an out-of-range access here.
    EXPECT_TRUE(hostLog.value(0).startsWith(QStringLiteral("Image access: could not bookmark ")));
    for (const QString &method : {QStringLiteral("saveGrant"), QStringLiteral("forgetGrant")}) {
        // A list is not a path, yet both methods answer success with null, where the folder and
        // Finder channels answer not implemented to a wrong type.
        const MethodReply reply = call(channels::imageAccess, method, QVariantList{1});
        EXPECT_EQ(reply.kind, MethodReply::Kind::Success);
        EXPECT_TRUE(reply.value.isNull());
    }
}

TEST_F(HostHandlersTest, RestoringGrantsDropsDeletedFoldersAndKeepsOnesOnUnmountedDisks)
{
    const QString base = QFileInfo(dir.path()).canonicalFilePath();
    const QString volume = base + QStringLiteral("/volume");
    setMounted({QStringLiteral("/"), volume});
    // The two semaphores stop the worker at a known point: it releases `resolving` when it reaches
    // the hook, then waits on `proceed` until the test lets it go on.
    QSemaphore resolving;
    QSemaphore proceed;
    // The hook passes straight through until this is set. It is set before restoreGrants is sent,
    // so the worker sees it, and nothing run earlier can block on `proceed`.
    bool pause = false;
    services.beforeResolvingGrants = [&] {
        if (pause) {
            resolving.release();
            proceed.acquire();
        }
    };
    attach();
    for (const QString &name : {QStringLiteral("kept"), QStringLiteral("deleted"), QStringLiteral("volume/away"),
                                QStringLiteral("regranted")}) {
        QDir().mkpath(base + QLatin1Char('/') + name);
        call(channels::imageAccess, QStringLiteral("saveGrant"), base + QLatin1Char('/') + name);
    }
    ASSERT_EQ(store.bookmarks(HostStore::imageGrantBookmarksKey).size(), 4);
    // The removed folders stay open until the end: the file system would
    // otherwise hand a freed inode number to the folder made again below,
    // and an old grant would resolve to it, as if it had been moved there.
    std::vector<int> heldOpen;
    // Closes the descriptors on any way out, including the early return of a failed ASSERT.
    const auto closeHeld = qScopeGuard([&] {
        for (int fd : heldOpen)
            ::close(fd);
    });
    for (const QString &name :
         {QStringLiteral("deleted"), QStringLiteral("regranted"), QStringLiteral("volume/away")}) {
        // Opened before the removal: on a Unix file system a removed folder keeps its inode while
        // a descriptor refers to it.
        const int fd = ::open(QFile::encodeName(base + QLatin1Char('/') + name).constData(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(fd, 0);
        heldOpen.push_back(fd);
        QDir(base + QLatin1Char('/') + name).removeRecursively();
    }
    // From here "volume/away" is missing because its disk is gone, while "deleted" is missing from
    // a disk that is still mounted.
    setMounted({QStringLiteral("/")});

    // A fresh host (a new launch) holds nothing yet.
    attach();
    pause = true;
    std::optional<MethodReply> reply;
    MethodChannel(link.application(), channels::imageAccess)
        .invokeMethod(QStringLiteral("restoreGrants"), {}, [&](MethodReply r) { reply = r; });
    // Polling available() keeps the event loop running; a blocking acquire() here would stop the
    // link from delivering the call.
    ASSERT_TRUE(QTest::qWaitFor([&] { return resolving.available() > 0; }, 10000));
    // The user grants a folder again while the worker resolves the old one.
    QDir().mkpath(base + QStringLiteral("/regranted"));
    // The reply arrives while the worker is still held, so this grant is stored before the old
    // ones are resolved.
    call(channels::imageAccess, QStringLiteral("saveGrant"), base + QStringLiteral("/regranted"));
    proceed.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reply.has_value(); }, 10000));

    // Of the four grants, "kept" resolves and is the one path returned. "deleted" is dropped from
    // the store. "volume/away" stays stored for when its disk returns. The old grant for
    // "regranted" no longer resolves, but the new one saved meanwhile must not be removed with it,
    // so it is stored though not in the reply.
    EXPECT_EQ(reply->value, QVariant(QVariantList{base + QStringLiteral("/kept")}));
    EXPECT_EQ(store.bookmarks(HostStore::imageGrantBookmarksKey).keys(),
              (QStringList{base + QStringLiteral("/kept"), base + QStringLiteral("/regranted"),
                           base + QStringLiteral("/volume/away")}));
}

TEST_F(HostHandlersTest, ProbeTellsReadableDeniedAndMissing)
{
    // Fixed before attach() because the seam compares against it; the same string is sent as the
    // argument below.
    const QString secret = dir.filePath(QStringLiteral("secret.png"));
    // `real` copies the system function before the assignment replaces it. Calling
    // services.openForReading inside the lambda instead could lead back to the lambda itself.
    services.openForReading = [&, real = services.openForReading](const QString &path) {
        return path == secret ? EACCES : real(path);
    };
    attach();
    const QString image = write(QStringLiteral("a.png"), "png");
    write(QStringLiteral("secret.png"), "png");
    // No argument and a number both count as "missing", so the caller gets one of the three words
    // even for a wrong type.
    const QList<std::pair<QVariant, QString>> cases = {
        {image, QStringLiteral("readable")},
        {secret, QStringLiteral("denied")},
        {dir.filePath(QStringLiteral("none.png")), QStringLiteral("missing")},
        {QVariant(), QStringLiteral("missing")},
        {42, QStringLiteral("missing")},
    };
    for (const auto &[argument, expected] : cases) {
        EXPECT_EQ(call(channels::imageAccess, QStringLiteral("probe"), argument).value, expected);
    }
}

TEST_F(HostHandlersTest, TagsLiveInTheExtendedAttribute)
{
    attach();
    const QString note = write(QStringLiteral("tagged.md"));
    // The application-side client; using it with raw calls checks both ends of the channel.
    nobrel::native::NativeFinder finder(link.application());
    EXPECT_EQ(awaitTask(finder.tags(note)), QStringList());
    awaitTask(finder.setTags(note, {QStringLiteral("Work"), QStringLiteral("Red")}));
    EXPECT_EQ(awaitTask(finder.tags(note)), (QStringList{QStringLiteral("Work"), QStringLiteral("Red")}));
    awaitTask(finder.setTags(note, {}));
    // Asked raw to see the value on the channel: cleared tags come back as an empty list, not as
    // null.
    EXPECT_EQ(call(channels::fileFinder, QStringLiteral("getTags"), note).value, QVariant(QVariantList()));

    const MethodReply missing =
        call(channels::fileFinder, QStringLiteral("getTags"), dir.filePath(QStringLiteral("no.md")));
    EXPECT_EQ(missing.code, QStringLiteral("finder_failed"));
    // The message names the file without its folder.
    EXPECT_EQ(missing.message, QStringLiteral("The file “no.md” couldn’t be opened because there is no such file."));

    // In turn: no argument, a bare string, no tags, a tag that is not a string, and a path that is
    // not a string. None of them may reach the tag writer, so the map is checked whole, down to
    // the list's elements.
    const QList<QVariant> malformed = {
        QVariant(),
        QStringLiteral("/x"),
        QVariantMap{{QStringLiteral("path"), note}},
        QVariantMap{{QStringLiteral("path"), note}, {QStringLiteral("tags"), QVariantList{1}}},
        QVariantMap{{QStringLiteral("path"), 1}, {QStringLiteral("tags"), QVariantList()}},
    };
    for (const QVariant &argument : malformed) {
        EXPECT_EQ(call(channels::fileFinder, QStringLiteral("setTags"), argument).kind,
                  MethodReply::Kind::NotImplemented);
    }
    EXPECT_EQ(call(channels::fileFinder, QStringLiteral("getTags"), 1).kind, MethodReply::Kind::NotImplemented);
}

TEST_F(HostHandlersTest, TagsOnAFileInAReadOnlyFolderFail)
{
    // Root ignores the folder's mode, so the refusal comes from the seam.
    services.writeTags = [](const QString &path, const QStringList &) -> ServiceError {
        return describeFileError(path, EACCES);
    };
    attach();
    const QString note = write(QStringLiteral("locked/a.md"));
    const MethodReply reply =
        call(channels::fileFinder, QStringLiteral("setTags"),
             QVariantMap{{QStringLiteral("path"), note}, {QStringLiteral("tags"), QStringList{QStringLiteral("x")}}});
    // The code is the same as for a missing file; the message is what tells the two apart.
    EXPECT_EQ(reply.code, QStringLiteral("finder_failed"));
    EXPECT_EQ(reply.message,
              QStringLiteral("The file “a.md” couldn’t be changed because you don’t have permission to access it."));
}

TEST_F(HostHandlersTest, RevealGoesToTheFileManager)
{
    attach();
    const QString note = write(QStringLiteral("a.md"));
    EXPECT_EQ(call(channels::fileFinder, QStringLiteral("reveal"), note).kind, MethodReply::Kind::Success);
    // The path arrives unchanged at the injected function, and once.
    EXPECT_EQ(revealed, QStringList{note});
    EXPECT_EQ(call(channels::fileFinder, QStringLiteral("reveal"), QVariantList()).kind,
              MethodReply::Kind::NotImplemented);
}

TEST_F(HostHandlersTest, TrashMovesToTheFreedesktopTrash)
{
    attach();
    const QString note = write(QStringLiteral("old.md"));
    nobrel::native::NativeTrash trash(link.application());
    awaitTask(trash.trash(note));
    // Both halves matter: the file has left its folder and lies under its own name in the trash of
    // the user's data folder.
    EXPECT_FALSE(QFile::exists(note));
    EXPECT_TRUE(QFile::exists(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                              + QStringLiteral("/Trash/files/old.md")));

    // The client turns the host's error reply into an exception that carries the message, so a
    // missing file shows up here as a throw and not as a result.
    try {
        awaitTask(trash.trash(note));
        FAIL() << "trashing a missing file must fail";
    } catch (const nobrel::native::FileOperationException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("The file “old.md” couldn’t be opened because there is no such file."));
    }
    EXPECT_EQ(call(channels::trash, QStringLiteral("trashItem"), 1).kind, MethodReply::Kind::NotImplemented);
}

TEST_F(HostHandlersTest, TrashFailuresFromAReadOnlyFolderAreReported)
{
    services.moveToTrash = [](const QString &path) -> ServiceError { return describeFileError(path, EACCES); };
    attach();
    // write() runs while the argument is built, so the file exists before the host is asked to
    // move it.
    const MethodReply reply = call(channels::trash, QStringLiteral("trashItem"), write(QStringLiteral("ro/a.md")));
    EXPECT_EQ(reply.kind, MethodReply::Kind::Error);
    EXPECT_EQ(reply.code, QStringLiteral("trash_failed"));
    EXPECT_TRUE(reply.details.isNull());
}

TEST_F(HostHandlersTest, WindowGesturesAndTheUpdater)
{
    attach();
    // No window has focus: both gestures answer null and do nothing.
    for (const QString &method : {QStringLiteral("startDrag"), QStringLiteral("zoom")}) {
        // Neither gesture passes a window; the host works on the focused one.
        const MethodReply reply = call(channels::windowChrome, method);
        EXPECT_EQ(reply.kind, MethodReply::Kind::Success);
        EXPECT_TRUE(reply.value.isNull());
    }
    QWindow window;
    window.resize(300, 200);
    window.show();
    window.requestActivate();
    // A platform may not give a test window focus. The zoom checks are then skipped and do not
    // fail.
    if (QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == &window; }, 2000)) {
        call(channels::windowChrome, QStringLiteral("zoom"));
        EXPECT_TRUE(window.windowStates() & Qt::WindowMaximized);
        // Zoom is a toggle: the first call maximizes the window and this one restores it.
        call(channels::windowChrome, QStringLiteral("zoom"));
        EXPECT_FALSE(window.windowStates() & Qt::WindowMaximized);
    }

    const MethodReply updater = call(channels::updater, QStringLiteral("checkForUpdates"));
    EXPECT_EQ(updater.code, QStringLiteral("unavailable"));
    EXPECT_EQ(updater.message, QStringLiteral("This build has no updater"));
}

TEST_F(HostHandlersTest, UnknownMethodsGetTheNotImplementedReply)
{
    attach();
    // The seven channels that attach() sets up.
    for (const QString &channel : {channels::fileAccess, channels::folderAccess, channels::imageAccess,
                                   channels::fileFinder, channels::trash, channels::updater, channels::windowChrome}) {
        // The argument is a plain string, which several real methods accept, so the refusal is due
        // to the method name.
        EXPECT_EQ(call(channel, QStringLiteral("noSuchMethod"), QStringLiteral("/x")).kind,
                  MethodReply::Kind::NotImplemented)
            << channel.toStdString();
    }
    nobrel::native::NativeFileAccess fileAccess(link.application());
    // Takes the place of the handler attached above with one that refuses everything, to see what
    // the client makes of it: saveBookmark() answers false and does not throw.
    MethodChannel(link.host(), channels::fileAccess).setMethodCallHandler([](const auto &, const auto &result) {
        result.notImplemented();
    });
    EXPECT_FALSE(awaitTask(fileAccess.saveBookmark(QStringLiteral("id"), QStringLiteral("/x"))));
}

TEST(FileOpenRelay, KeepsEveryEarlyRequestForOneGetInitialFiles)
{
    LocalMessengerLink link;
    FileOpenRelay relay;
    // An empty request before the channel exists leaves nothing pending.
    relay.openFiles({});
    EXPECT_FALSE(relay.pendingFilePath());
    // A second start while this one is still starting adds its files; none
    // is lost, none is kept twice.
    relay.openFiles({QStringLiteral("/n/one.md"), QStringLiteral("/n/two.md"), QStringLiteral("/n/three.md")});
    // "two.md" is already waiting, so only "later.md" is added, at the end: the order becomes one,
    // two, three, later.
    relay.openFiles({QStringLiteral("/n/later.md"), QStringLiteral("/n/two.md")});
    relay.attachFileOpenChannel(link.host());

    MethodChannel app(link.application(), channels::fileOpen);
    // Like the fixture's call(), but tied to the file-open channel and with a five-second limit.
    auto ask = [&](const QString &method) {
        std::optional<MethodReply> reply;
        app.invokeMethod(method, {}, [&](MethodReply r) { reply = r; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return reply.has_value(); }, 5000));
        return reply.value_or(MethodReply::missingHandler());
    };
    EXPECT_EQ(ask(QStringLiteral("getInitialFiles")).value.toStringList(),
              (QStringList{QStringLiteral("/n/one.md"), QStringLiteral("/n/two.md"), QStringLiteral("/n/three.md"),
                           QStringLiteral("/n/later.md")}));
    // The first answer emptied the queue, so a file is not handed out twice.
    EXPECT_EQ(ask(QStringLiteral("getInitialFiles")).value.toStringList(), QStringList());
    // With no application listening yet, the request waits too.
    relay.openFiles({QStringLiteral("/n/single.md"), QStringLiteral("/n/other.md")});
    // The channel is attached by now, so the files may become pending only after the event loop
    // has run; hence a wait and not a plain check.
    EXPECT_TRUE(QTest::qWaitFor([&] { return relay.pendingFilePath().has_value(); }, 5000));
    // The first pending file for a client that opens one; the rest go with it.
    EXPECT_EQ(ask(QStringLiteral("getInitialFile")).value, QStringLiteral("/n/single.md"));
    // Asking for one file took "single.md" and discarded "other.md" with it, so the second
    // question finds nothing.
    EXPECT_EQ(ask(QStringLiteral("getInitialFile")).value, QVariant());
    EXPECT_EQ(ask(QStringLiteral("openFile")).kind, MethodReply::Kind::NotImplemented);

    // Once the channel exists, a request goes straight to the application,
    // every file, with the token; an empty one too (bring Nobrel forward).
    QList<nobrel::native::FileOpenRequest> requests;
    // Constructing the client makes the application listen. From here requests are delivered to
    // this coroutine and no longer wait for a question.
    nobrel::native::NativeFileOpen fileOpen(link.application(),
                                            [&](nobrel::native::FileOpenRequest request) -> QCoro::Task<> {
                                                requests.append(request);
                                                co_return;
                                            });
    relay.openFiles({QStringLiteral("/n/a.md"), QStringLiteral("/n/b.md")}, QStringLiteral("token-1"));
    // Unlike the empty request at the start, this one is delivered: it has no files, but its token
    // still matters.
    relay.openFiles({}, QStringLiteral("token-2"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return requests.size() == 2; }, 5000));
    // ASSERT stops the test here, since the indexing below needs both entries.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].paths, (QStringList{QStringLiteral("/n/a.md"), QStringLiteral("/n/b.md")}));
    EXPECT_EQ(requests[0].activationToken, QStringLiteral("token-1"));
    EXPECT_TRUE(requests[1].paths.isEmpty());
    EXPECT_EQ(requests[1].activationToken, QStringLiteral("token-2"));
    // Requests that the application took must not stay pending as well, or a later getInitialFiles
    // would open them again.
    EXPECT_FALSE(relay.pendingFilePath());
}
