// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "storage/autosave_scheduler.h"
#include "storage/document_store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "../support/await_task.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace nobrel::editor;
using nobrel::testing::awaitTask;

namespace {

// Tries the document store on real files in a temporary directory and the autosave scheduler on
// real timers. The store tests lay files down as raw bytes or through the store, then compare the
// text, version or error that comes back; awaitTask drives each task to its result or its
// exception. The scheduler tests count the runs of a small coroutine while the event loop turns,
// so their waits are chosen around the scheduler's delays. The raw writer replaces what a file
// held and closes it on return, so the bytes are in place before the store looks.
void writeRaw(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Each test gets a fresh fixture and so a directory of its own, which is removed afterwards; file
// names may repeat between tests.
class DocumentStoreTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
    FileDocumentStore m_store;
};

} // namespace

TEST_F(DocumentStoreTest, ReadWriteAndVersionsAgree)
{
    const QString file = path("note.md");
    // A missing file is an empty optional here, whereas reading one throws.
    EXPECT_FALSE(awaitTask(m_store.versionOf(file)).has_value());

    const DocumentVersion written = awaitTask(m_store.write(file, QStringLiteral("# Héllo")));
    // The size counts UTF-8 bytes and not characters: "# Héllo" has 7 characters but 8 bytes, as é
    // takes two.
    EXPECT_EQ(written.size, QByteArray("# Héllo").size());
    const LoadedDocument loaded = awaitTask(m_store.read(file));
    EXPECT_EQ(loaded.text, QStringLiteral("# Héllo"));
    EXPECT_EQ(loaded.version, written);
    // Writing, reading and asking must give equal versions for an untouched file, or versions from
    // different calls could not be compared.
    EXPECT_EQ(awaitTask(m_store.versionOf(file)), written);
    EXPECT_TRUE(written.toString().startsWith("DocumentVersion("));
    EXPECT_TRUE(written.toString().endsWith(QStringLiteral(", %1 bytes)").arg(written.size)));
}

TEST_F(DocumentStoreTest, EmptyFileReadsAsEmptyTextOfSizeZero)
{
    writeRaw(path("empty.md"), {});
    const LoadedDocument loaded = awaitTask(m_store.read(path("empty.md")));
    EXPECT_TRUE(loaded.text.isEmpty());
    EXPECT_EQ(loaded.version.size, 0);
}

// A NUL byte is text like any other: what follows it must not be lost, or
// the next save would cut the file there.
TEST_F(DocumentStoreTest, TextAfterANulByteIsRead)
{
    // The length is given because the constructor would otherwise stop at the NUL and keep only
    // "a".
    const QByteArray bytes("a\0b\n| x |", 9);
    writeRaw(path("nul.md"), bytes);
    const LoadedDocument loaded = awaitTask(m_store.read(path("nul.md")));
    EXPECT_EQ(loaded.text.size(), 9);
    EXPECT_EQ(loaded.text.toUtf8(), bytes);
}

TEST_F(DocumentStoreTest, WriteKeepsTheFilesIdentity)
{
    const QString file = path("kept.md");
    // Longer than the new text, so that a write that failed to shorten the file would leave a
    // visible tail.
    writeRaw(file, "old text that is longer than the new one");
    QFile::link(file, path("alias.md")); // a symlink must keep pointing at the same file
    ASSERT_TRUE(QDir().exists(path("alias.md")));
    const QString hardLink = path("hard.md");
    // A hard link shares the file itself and not its name. Saving by renaming a new file over the
    // old one would leave the old text behind this link. QFile::link makes symbolic links, hence
    // the system call.
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(hardLink).constData()), 0);

    awaitTask(m_store.write(file, QStringLiteral("new")));
    EXPECT_EQ(awaitTask(m_store.read(hardLink)).text, QStringLiteral("new"));
    EXPECT_EQ(awaitTask(m_store.read(path("alias.md"))).text, QStringLiteral("new"));
}

// Nothing is read or written silently wrong: each failure names the path and
// carries the system's reason.
TEST_F(DocumentStoreTest, FailuresNameThePath)
{
    // The byte E9 opens a three-byte sequence in UTF-8, and nothing follows it.
    writeRaw(path("latin1.md"), QByteArray("caf\xe9"));
    QDir(m_dir.path()).mkdir("folder.md");
    const struct
    {
        QString file;
        QString message;
    } cases[] = {
        {path("missing.md"), QStringLiteral("No such file or directory")},
        {path("folder.md"), QStringLiteral("Is a directory")},
        {path("latin1.md"), QStringLiteral("is not UTF-8 text")},
    };
    for (const auto &c : cases) {
        try {
            awaitTask(m_store.read(c.file));
            // Reached only when the read did not throw. It records the failure without ending the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << "no error for " << c.file.toStdString();
        } catch (const FileSystemError &error) {
            EXPECT_EQ(error.path(), c.file);
            EXPECT_TRUE(error.message().contains(c.message)) << error.message().toStdString();
        }
    }
    EXPECT_EQ(QFile(path("latin1.md")).size(), 4) << "a failed read never writes";
}

TEST(AutosaveSchedulerTest, DebouncesToOneRunAfterTheLastChange)
{
    AutosaveScheduler scheduler;
    int runs = 0;
    QElapsedTimer sinceLast;
    qint64 waited = 0;
    auto action = [&]() -> QCoro::Task<void> {
        ++runs;
        // Measured from the second schedule call, because the clock is started just before it.
        waited = sinceLast.elapsed();
        co_return;
    };
    scheduler.schedule(action);
    // Shorter than the 500 ms delay, so the first request is still pending when the second one
    // replaces it.
    QTest::qWait(300);
    sinceLast.start();
    scheduler.schedule(action);
    QTest::qWait(50);
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs > 0; }, 5000));
    // Time for a wrong second run to show up.
    QTest::qWait(100);
    EXPECT_EQ(runs, 1);
    // Had the first call's timer stayed in force, the run would have come about 200 ms after the
    // second call.
    EXPECT_GE(waited, 500);
}

TEST(AutosaveSchedulerTest, TypingThatNeverPausesIsStillSavedAtTheLongestWait)
{
    // Times scaled down from 500 ms and 5 s: a change every 20 ms never lets
    // the debounce expire, yet saves keep coming.
    AutosaveScheduler scheduler(std::chrono::milliseconds(100), std::chrono::milliseconds(300));
    int runs = 0;
    auto action = [&]() -> QCoro::Task<void> {
        ++runs;
        co_return;
    };
    QElapsedTimer typing;
    typing.start();
    while (typing.elapsed() < 1000) {
        scheduler.schedule(action);
        QTest::qWait(20);
    }
    // One second has room for three waits of 300 ms; asking for two leaves slack for a slow
    // machine.
    EXPECT_GE(runs, 2) << "a save at least every longest wait while changes keep coming";
    // The last change of the loop is still waiting to be saved, so exactly one more run must
    // follow.
    const int whileTyping = runs;
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs > whileTyping; }, 5000)) << "and one after the pause";
    // Longer than both the 100 ms delay and the 300 ms limit, so any leftover timer would have
    // fired.
    QTest::qWait(400);
    EXPECT_EQ(runs, whileTyping + 1) << "nothing more once saved";
}

TEST(AutosaveSchedulerTest, FlushRunsAtOnceAndCancelForgets)
{
    AutosaveScheduler scheduler;
    int runs = 0;
    auto action = [&]() -> QCoro::Task<void> {
        ++runs;
        co_return;
    };
    awaitTask(scheduler.flush(action));
    EXPECT_EQ(runs, 1) << "flush runs even with nothing pending";

    scheduler.schedule(action);
    scheduler.cancel();
    // Longer than the default delay of 500 ms, so a run that was not cancelled would be counted.
    QTest::qWait(700);
    EXPECT_EQ(runs, 1);

    // The co_return is never reached, but it makes the lambda a coroutine. Without it the
    // exception would leave the call itself and not travel in the task.
    auto failing = []() -> QCoro::Task<void> {
        throw FileSystemError("No space left on device", "/x");
        co_return;
    };
    // The failure of the action passes through flush to whoever awaits it.
    EXPECT_THROW(awaitTask(scheduler.flush(failing)), FileSystemError);
}
