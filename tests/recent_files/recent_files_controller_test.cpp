// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// Open Recent with the real host's bookmarks on real files: moved, renamed,
// trashed and unmounted files, and a restart in between.
#include "base/file_system_error.h"
#include "recent_files/recent_files_controller.h"

#include "../images/in_process_host.h"
#include "../support/await_task.h"
#include "../support/qt_printers.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cerrno>
#include <mutex>

using namespace nobrel::recent_files;
using nobrel::runner::HostStore;
using nobrel::testing::awaitTask;
using nobrel::testing::InProcessHost;

namespace {

// Global because a Qt message handler is a plain function pointer and can't carry the fixture with
// it. The fixture's constructor empties it for each test.
QStringList recentLog;

// Keeps messages of the one category and drops the rest without passing them to the previous
// handler. The category pointer is checked first because it may be null.
void captureRecentLog(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (context.category && QLatin1String(context.category) == QLatin1String("nobrel.recent"))
        recentLog.append(message);
}

class RecentFilesTest : public ::testing::Test
{
protected:
    RecentFilesTest()
    {
        // The table gets a callback rather than a fixed list, so a test can unplug a drive later
        // by changing mounted. The tests take the same mutex when they write it.
        host.services.mounts = nobrel::runner::MountTable([this] {
            std::lock_guard lock(mountsMutex);
            return mounted;
        });
        // Root reads everything; the refusal comes through the seam.
        host.services.openForReading = [this](const QString &path) { return path == unreadable ? EACCES : 0; };
        // Attached after the two services are replaced, so the host starts with the test's mounts
        // and read check in place.
        host.attach();
        recentLog.clear();
        previousHandler = qInstallMessageHandler(captureRecentLog);
    }
    // The handler is process-wide, so it must be put back or it would stay in force for later
    // tests.
    ~RecentFilesTest() override { qInstallMessageHandler(previousHandler); }

    // Each call builds a new controller over the same settings and host, which is how a test plays
    // a restart. The predicate turns down the welcome note.
    std::unique_ptr<RecentFilesController> makeController()
    {
        return std::make_unique<RecentFilesController>(host.messenger(), &host.settings,
                                                       [this](const QString &path) { return path != welcome; });
    }

    QStringList names(const RecentFilesController &controller) const
    {
        QStringList result;
        for (const RecentNote &note : controller.entries())
            result.append(note.name);
        return result;
    }

    // Read from the host's store and not from the controller, so the tests can compare the two
    // sides and notice a bookmark left behind.
    QStringList storedBookmarkIds() const { return host.store.bookmarks(HostStore::recentFileBookmarksKey).keys(); }

    InProcessHost host;
    // The initializer calls host.path(), so host must stay declared above this member.
    QString welcome = host.path(QStringLiteral("Documents/Welcome to Nobrel.md"));
    // Empty until a test names a file, which then gets EACCES from the read check above.
    QString unreadable;
    std::mutex mountsMutex;
    QStringList mounted{QStringLiteral("/")};
    QtMessageHandler previousHandler = nullptr;
};

} // namespace

TEST_F(RecentFilesTest, KeepsTheFiveNewestWithABookmarkEach)
{
    auto controller = makeController();
    QSignalSpy changed(controller.get(), &RecentFilesController::changed);
    QStringList files;
    for (int i = 1; i <= 6; ++i)
        files.append(host.write(QStringLiteral("n/%1.md").arg(i)));
    awaitTask(controller->recordOpened(files[0]));
    // Taken while 1.md is the sole entry, because the sixth file pushes it off the list and its
    // bookmark must go too.
    const QString firstId = controller->entries().first().id;
    for (int i = 1; i < 6; ++i)
        awaitTask(controller->recordOpened(files[i]));
    EXPECT_EQ(names(*controller), (QStringList{"6.md", "5.md", "4.md", "3.md", "2.md"}));
    QStringList ids;
    for (const RecentNote &note : controller->entries())
        ids.append(note.id);
    // The entries run from newest to oldest while the store's keys come in key order, so the ids
    // are sorted before the two are compared.
    ids.sort();
    EXPECT_EQ(storedBookmarkIds(), ids);
    EXPECT_FALSE(storedBookmarkIds().contains(firstId));

    // Opening a listed file again moves it up, same id, same bookmark.
    const QString id = controller->entries().last().id;
    const QByteArray bookmark = host.store.bookmarks(HostStore::recentFileBookmarksKey).value(id);
    // files[1] is 2.md, the oldest of the five that are left, so its move to the top is visible.
    awaitTask(controller->recordOpened(files[1]));
    EXPECT_EQ(controller->entries().first().id, id);
    EXPECT_EQ(host.store.bookmarks(HostStore::recentFileBookmarksKey).value(id), bookmark);
    // Six new files and one move make seven signals. Dropping 1.md adds none of its own.
    EXPECT_EQ(changed.count(), 7);

    // The welcome note is never recorded.
    host.write(QStringLiteral("Documents/Welcome to Nobrel.md"));
    // The note exists on disk by now, so it is the predicate that keeps it out and not a failed
    // bookmark.
    awaitTask(controller->recordOpened(welcome));
    EXPECT_EQ(controller->entries().size(), 5);
    EXPECT_EQ(changed.count(), 7);

    awaitTask(controller->clear());
    EXPECT_TRUE(controller->entries().isEmpty());
    EXPECT_TRUE(storedBookmarkIds().isEmpty());
}

TEST_F(RecentFilesTest, AFileThatCannotBeBookmarkedIsNotKept)
{
    auto controller = makeController();
    awaitTask(controller->recordOpened(host.path(QStringLiteral("never-written.md"))));
    EXPECT_TRUE(controller->entries().isEmpty());
    // A file that can't be bookmarked is an ordinary outcome and must not write to the
    // "nobrel.recent" log.
    EXPECT_TRUE(recentLog.isEmpty());
}

TEST_F(RecentFilesTest, AFileRenamedWhileClosedOpensUnderItsNewNameAfterARestart)
{
    const QString note = host.write(QStringLiteral("n/plan.md"));
    QString id;
    {
        auto controller = makeController();
        awaitTask(controller->recordOpened(host.write(QStringLiteral("n/other.md"))));
        awaitTask(controller->recordOpened(note));
        awaitTask(controller->recordOpened(host.write(QStringLiteral("n/newest.md"))));
        // Newest first, the list is newest.md, plan.md, other.md, so index 1 is the note. The
        // middle place makes its later move to the front show. The controller ends with this
        // block, before the rename, so it can't have noticed the change.
        id = controller->entries().at(1).id;
    }
    const QString renamed = host.path(QStringLiteral("n/final plan.md"));
    ASSERT_TRUE(QFile::rename(note, renamed));

    host.attach(); // a new host process over the same store
    auto controller = makeController();
    QSignalSpy changed(controller.get(), &RecentFilesController::changed);
    // The id is all the caller passes. The new path has to come from the stored bookmark, since
    // the saved entry still has the old name.
    const RecentPrepareResult result = awaitTask(controller->prepareOpen(id));
    EXPECT_EQ(result.outcome, RecentOpenOutcome::ready);
    EXPECT_EQ(result.path, renamed);
    EXPECT_FALSE(result.failure);
    EXPECT_EQ(controller->entries().first().id, id);
    EXPECT_EQ(names(*controller), (QStringList{"final plan.md", "newest.md", "other.md"}));
    // The new name and the move to the front are announced together. The spy was attached after
    // construction, so signals from loading the list wouldn't count.
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(RecentFilesTest, GoneAndTrashedFilesAreDroppedAndUnmountedOnesStay)
{
    // An ordinary folder that plays a drive once its path is in the mount table.
    const QString drive = host.path(QStringLiteral("drive"));
    {
        std::lock_guard lock(mountsMutex);
        mounted = QStringList{QStringLiteral("/"), drive};
    }
    auto controller = makeController();
    const QString onDrive = host.write(QStringLiteral("drive/a.md"));
    const QString deleted = host.write(QStringLiteral("n/deleted.md"));
    const QString trashed = host.write(QStringLiteral("n/trashed.md"));
    const QString secret = host.write(QStringLiteral("n/secret.md"));
    for (const QString &file : {onDrive, deleted, trashed, secret})
        awaitTask(controller->recordOpened(file));
    // Looks up ids by file name. They are collected before the first prepareOpen(), because
    // entries leave the list as the test goes on.
    auto idOf = [&](const QString &name) {
        for (const RecentNote &note : controller->entries()) {
            if (note.name == name)
                return note.id;
        }
        return QString();
    };
    const QString driveId = idOf(QStringLiteral("a.md"));
    const QString deletedId = idOf(QStringLiteral("deleted.md"));
    const QString trashedId = idOf(QStringLiteral("trashed.md"));
    const QString secretId = idOf(QStringLiteral("secret.md"));

    // Unplugged: the drive and its files are gone until it comes back.
    ASSERT_TRUE(QFile::remove(onDrive));
    {
        // The file is missing in this case and in the deleted one below. What differs is that its
        // mount is gone as well, which makes the result volumeUnavailable and keeps the entry.
        std::lock_guard lock(mountsMutex);
        mounted = QStringList{QStringLiteral("/")};
    }
    RecentPrepareResult result = awaitTask(controller->prepareOpen(driveId));
    EXPECT_EQ(result.outcome, RecentOpenOutcome::unavailable);
    EXPECT_EQ(result.failure, RecentFailure::volumeUnavailable);
    EXPECT_EQ(controller->entries().size(), 4);

    unreadable = secret;
    result = awaitTask(controller->prepareOpen(secretId));
    EXPECT_EQ(result.failure, RecentFailure::accessDenied);
    // Refused access drops the entry, unlike a missing drive, so four become three.
    EXPECT_EQ(controller->entries().size(), 3);

    ASSERT_TRUE(QFile::remove(deleted));
    result = awaitTask(controller->prepareOpen(deletedId));
    EXPECT_EQ(result.failure, RecentFailure::gone);
    EXPECT_FALSE(storedBookmarkIds().contains(deletedId));

    // The file is moved here, not deleted, so a bookmark could still lead to it. It must count as
    // gone all the same.
    ASSERT_EQ(host.services.moveToTrash(trashed), std::nullopt); // the product's own way to the Trash
    result = awaitTask(controller->prepareOpen(trashedId));
    EXPECT_EQ(result.outcome, RecentOpenOutcome::unavailable);
    EXPECT_EQ(result.failure, RecentFailure::gone);
    EXPECT_EQ(names(*controller), QStringList{"a.md"});

    // An id that isn't in the list gives the outcome removed, where a listed file that can't be
    // opened gives unavailable.
    EXPECT_EQ(awaitTask(controller->prepareOpen(QStringLiteral("no-such-id"))).outcome, RecentOpenOutcome::removed);
    EXPECT_EQ(recentFailureMessage(RecentFailure::volumeUnavailable),
              QStringLiteral("The drive or folder this file is on isn’t available right now. It stays in this list: "
                             "reconnect it and choose the file again."));
}

TEST_F(RecentFilesTest, WithoutAHostNothingIsRecorded)
{
    // This link has no host handlers, so no bookmark can be made, though the settings are usable
    // and the file exists.
    nobrel::channel::LocalMessengerLink bare;
    RecentFilesController controller(bare.application(), &host.settings);
    awaitTask(controller.recordOpened(host.write(QStringLiteral("n/a.md"))));
    EXPECT_TRUE(controller.entries().isEmpty());
}

TEST(RecentMenuLabelsTest, ShortFoldersUnlessTwoLabelsWouldBeAlike)
{
    auto note = [](const QString &id, const QString &target) {
        return RecentNote{id, QFileInfo(target).fileName(), target, QDateTime::currentDateTime()};
    };
    // In the first case the long folder is cut to its last two parts. In the second both would be
    // cut to the same "…/p/q", so the full folders are shown. In the third "~" may appear twice
    // because the file names differ, and both /Users/me and /home/me count as home.
    const struct
    {
        QList<RecentNote> entries;
        QStringList labels;
    } cases[] = {
        {{note("1", "/Users/me/Notes/a.md"), note("2", "/Volumes/Data/Projects/Deep/Work/a.md")},
         {"a.md — ~/Notes", "a.md — …/Deep/Work"}},
        {{note("1", "/Users/me/x/p/q/a.md"), note("2", "/Users/me/y/p/q/a.md")}, {"a.md — ~/x/p/q", "a.md — ~/y/p/q"}},
        {{note("1", "/a.md"), note("2", "/Users/me/b.md"), note("3", "/home/me/c.md"), note("4", "/srv/notes/d.md")},
         {"a.md — /", "b.md — ~", "c.md — ~", "d.md — /srv/notes"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RecentFilesController::recentMenuLabels(c.entries, {}), c.labels);
    // The second argument holds the ids of entries to mark as not available. The mark goes after
    // the folder.
    EXPECT_EQ(RecentFilesController::recentMenuLabels({note("1", "/srv/a.md")}, {QStringLiteral("1")}),
              QStringList{"a.md — /srv (not available)"});
}

TEST(RecentMenuLabelsTest, TimedOutOpensGetAMessageByWhereTheFileLives)
{
    // The message depends on the error number: ETIMEDOUT gets one, while the ENOENT error below
    // gets none even for a path on a drive.
    const nobrel::editor::FileSystemError timedOut(QStringLiteral("Connection timed out"), QStringLiteral("/x"),
                                                   ETIMEDOUT);
    const nobrel::editor::FileSystemError other(QStringLiteral("No such file"), QStringLiteral("/x"), ENOENT);
    EXPECT_EQ(
        RecentFilesController::timedOutOpenMessage(timedOut, QStringLiteral("/Users/me/Library/CloudStorage/x.md")),
        QStringLiteral("This file is stored in the cloud and couldn’t be downloaded right now. Check your "
                       "internet connection and try again. It stays in this list."));
    EXPECT_EQ(RecentFilesController::timedOutOpenMessage(timedOut, QStringLiteral("/Volumes/USB/x.md")),
              QStringLiteral("The drive this file is on isn’t responding. Check that it is connected and try again. "
                             "It stays in this list."));
    // Without a path the location is unknown, so the text names neither a drive nor the cloud.
    EXPECT_EQ(RecentFilesController::timedOutOpenMessage(timedOut, std::nullopt),
              QStringLiteral("The file couldn’t be opened in time (the operation timed out). Try again in a moment. "
                             "It stays in this list."));
    EXPECT_FALSE(RecentFilesController::timedOutOpenMessage(other, QStringLiteral("/Volumes/USB/x.md")));
    EXPECT_EQ(RecentFilesController::fileLocationOf(QStringLiteral("/home/me/Dropbox/x.md")), FileLocation::cloud);
    EXPECT_EQ(RecentFilesController::fileLocationOf(QStringLiteral("/home/me/OneDrive - Work/x.md")),
              FileLocation::cloud);
    // A cloud folder may have a suffix, as in "OneDrive - Work", but a longer word that merely
    // starts with the same letters doesn't count, so a bare prefix test would fail here.
    EXPECT_EQ(RecentFilesController::fileLocationOf(QStringLiteral("/home/me/Dropboxes/x.md")), FileLocation::other);
}
