// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
//
// The editor controller under failing disks and under other programs that
// change its file at any moment: the user's text must never be lost
// silently.
#include "../support/controller_test_support.h"
#include "setup/editor_setup.h"

#include "base/thread_pool_task.h"
#include "controller/markdown_merge.h"
#include "storage/safe_file_write.h"
#include "storage/unfinished_save.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <random>

using namespace nobrel::editor;
using namespace nobrel::editor::testing;
using namespace nobrel::framework;

namespace {

/// The system layer with one planned fault at the call numbered `faultAt`
/// (counting every call of a save from 0).
class FaultyFileLayer : public FileLayer
{
public:
    // Fail hits whatever call has the planned number. NoSpace, FailedFlush and FailedRemoval only
    // act when that call is of the matching kind; otherwise the call goes through and the save
    // meets no fault. The two short-write kinds are carried out in write(), not in fails().
    enum class Fault {
        None,
        Fail,
        ShortWrite,
        NoSpace,
        ShortWriteThenNoSpace,
        FailedFlush,
        FailedRemoval
    };
    enum class Call {
        Open,
        Read,
        Write,
        Fsync,
        Ftruncate,
        Fstat,
        Close,
        Unlink,
        Lstat
    };

    // Restarts the call count, so `at` is relative to the next call after arming. Calls are
    // numbered from 0, which makes -1 match none: the layer then only counts. Must not run while a
    // save is under way, since the calls come from a thread pool thread and most of these fields
    // are plain.
    void arm(Fault fault, int at)
    {
        m_fault = fault;
        m_faultAt = at;
        m_calls = 0;
        m_noSpaceNext = false;
        m_fired = false;
    }
    int calls() const { return m_calls; }
    bool fired() const { return m_fired; }

    int open(const QByteArray &path, int flags, mode_t mode) override
    {
        return fails(Call::Open) ? -1 : real().open(path, flags, mode);
    }
    ssize_t read(int fd, void *buffer, size_t size) override
    {
        return fails(Call::Read) ? -1 : real().read(fd, buffer, size);
    }
    ssize_t write(int fd, const void *data, size_t size) override
    {
        // Second half of ShortWriteThenNoSpace: the write after the shortened one finds the disk
        // full. The exchange clears the flag, so this happens once per arming. The call is counted
        // by hand because this path skips fails().
        if (std::exchange(m_noSpaceNext, false)) {
            ++m_calls;
            errno = ENOSPC;
            return -1;
        }
        // Taken before fails() raises the counter, so that it can still be compared with m_faultAt
        // below.
        const int call = m_calls;
        if (fails(Call::Write))
            return -1;
        // For the short-write kinds fails() counted the call but returned false, so the planned
        // call arrives here. A 70-byte write is passed on as 35 bytes; the lower bound of 1 keeps
        // a 1-byte write from turning into a write of nothing, which would give the caller no
        // progress.
        if (call == m_faultAt && (m_fault == Fault::ShortWrite || m_fault == Fault::ShortWriteThenNoSpace)) {
            m_fired = true;
            m_noSpaceNext = m_fault == Fault::ShortWriteThenNoSpace;
            return real().write(fd, data, qMax<size_t>(1, size / 2));
        }
        return real().write(fd, data, size);
    }
    int fsync(int fd) override { return fails(Call::Fsync) ? -1 : real().fsync(fd); }
    int ftruncate(int fd, off_t length) override { return fails(Call::Ftruncate) ? -1 : real().ftruncate(fd, length); }
    int fstat(int fd, struct stat *status) override { return fails(Call::Fstat) ? -1 : real().fstat(fd, status); }
    int close(int fd) override
    {
        if (fails(Call::Close)) {
            real().close(fd); // the descriptor is gone either way, as with a real EIO
            return -1;
        }
        return real().close(fd);
    }
    int unlink(const QByteArray &path) override { return fails(Call::Unlink) ? -1 : real().unlink(path); }
    int lstat(const QByteArray &path, struct stat *status) override
    {
        return fails(Call::Lstat) ? -1 : real().lstat(path, status);
    }
    // Counted as a Write call, so NoSpace can strike here as well as in write(). The short-write
    // kinds leave a reservation whole, as only write() shortens anything.
    int reserve(int fd, off_t length) override
    {
        // A reservation that finds no room fails as a write would.
        return fails(Call::Write) ? -1 : real().reserve(fd, length);
    }

private:
    static FileLayer &real() { return FileLayer::system(); }

    /// Counts the call; true (errno set) when the planned fault hits it.
    bool fails(Call call)
    {
        // Every call takes a number, whether or not it is hit; the step numbers of the sweep
        // depend on that.
        const int index = m_calls++;
        if (index != m_faultAt)
            return false;
        // Zero means that the planned fault does not apply to this kind of call. With NoSpace
        // planned for call 0 and call 0 an open, the error stays 0 and the open goes through.
        int error = 0;
        switch (m_fault) {
        case Fault::Fail: error = EIO; break;
        case Fault::NoSpace: error = call == Call::Write ? ENOSPC : 0; break;
        case Fault::FailedFlush: error = call == Call::Fsync ? EIO : 0; break;
        case Fault::FailedRemoval: error = call == Call::Unlink ? EACCES : 0; break;
        default: break;
        }
        if (!error)
            return false;
        m_fired = true;
        // Set last, right before returning, because callers read errno after seeing the -1.
        errno = error;
        return true;
    }

    std::atomic<Fault> m_fault{Fault::None};
    int m_faultAt = -1;
    int m_calls = 0;
    bool m_noSpaceNext = false;
    bool m_fired = false;
};

/// The file store with its writes going through a fault-injecting layer.
class FaultyStore : public DocumentStore
{
public:
    FaultyFileLayer layer;

    // Reading, version checks and repair go to the plain file store. Only write() uses the faulty
    // layer, so the call numbers cover the steps of a save and nothing else.
    QCoro::Task<LoadedDocument> read(QString path) override
    {
        auto task = m_files.read(path);
        co_return co_await task;
    }
    QCoro::Task<DocumentVersion> write(QString path, QString text) override
    {
        // The task runs on another thread and holds a bare pointer into this store, so the store
        // must outlive the write. The path and text are copied into the lambda instead.
        FaultyFileLayer *faulty = &layer;
        auto task = runOnThreadPool([path, text, faulty] {
            safeWriteFile(path, text.toUtf8(), LeftoverSidecar::KeepIfDifferent, *faulty);
            // Read in the same pool task but past the faulty layer, so it neither takes a call
            // number nor can be hit by the fault.
            const auto version = FileDocumentStore::versionOfBlocking(path);
            if (!version)
                throw FileSystemError(QStringLiteral("File disappeared right after it was accessed"), path);
            return *version;
        });
        co_return co_await task;
    }
    QCoro::Task<std::optional<DocumentVersion>> versionOf(QString path) override
    {
        auto task = m_files.versionOf(path);
        co_return co_await task;
    }
    QCoro::Task<UnfinishedSaveRepair> repairUnfinishedSave(QString path) override
    {
        auto task = m_files.repairUnfinishedSave(path);
        co_return co_await task;
    }

private:
    FileDocumentStore m_files;
};

QString faultName(FaultyFileLayer::Fault fault)
{
    using Fault = FaultyFileLayer::Fault;
    switch (fault) {
    case Fault::Fail: return "failing call";
    case Fault::ShortWrite: return "short write";
    case Fault::NoSpace: return "no space left";
    case Fault::ShortWriteThenNoSpace: return "short write, then no space left";
    case Fault::FailedFlush: return "failed flush";
    case Fault::FailedRemoval: return "failed removal of the sidecar";
    // There is no default case, so a compiler that checks switches over enums can point out a new
    // fault kind without a name.
    case Fault::None: break;
    }
    return "none";
}

} // namespace

TEST(EditorControllerFaultTest, EverySaveStepFailingLeavesTheFullOldOrNewTextOnDisk)
{
    using Fault = FaultyFileLayer::Fault;
    const QByteArray oldText = "# Old\n\nThe text that was there before, long enough to need a few writes.";
    int failures = 0;
    int callsOfASave = 0;
    // None must come first: its fault-free save measures callsOfASave, which sets how many steps
    // the other kinds sweep.
    for (const Fault fault : {Fault::None, Fault::Fail, Fault::ShortWrite, Fault::NoSpace, Fault::ShortWriteThenNoSpace,
                              Fault::FailedFlush, Fault::FailedRemoval}) {
        // The last step is included, one past the calls of a plain save: with 12 calls the steps
        // are 0 to 12. A short write can lengthen a save, so a number beyond the plain count may
        // still be reached.
        const int lastStep = fault == Fault::None ? 0 : callsOfASave;
        for (int step = 0; step <= lastStep; ++step) {
            SCOPED_TRACE(QStringLiteral("%1 at call %2").arg(faultName(fault)).arg(step).toStdString());
            // A new directory for each step, so that a sidecar left by one failed save cannot
            // influence the next.
            QTemporaryDir dir;
            const QString file = dir.filePath("note.md");
            writeFile(file, oldText);
            auto store = std::make_shared<FaultyStore>();
            auto controller = createEditorController(store);
            run(controller->openFile(file));
            typeAtEnd(*controller, " And the new words typed since.");
            const QByteArray newText = markdownOf(*controller).toUtf8();

            // Armed only after the file was opened and edited, so that call 0 is the first call of
            // the save itself.
            store->layer.arm(fault, fault == Fault::None ? -1 : step);
            bool failed = false;
            try {
                run(controller->saveNow());
            } catch (const FileSystemError &) {
                failed = true;
                ++failures;
            }
            if (fault == Fault::None)
                callsOfASave = store->layer.calls();

            const auto onDisk = readFile(file);
            // Only a whole sidecar counts as a copy of the text; a partly written one would not
            // bring the user's words back.
            std::optional<QByteArray> sidecar;
            if (leftoverSidecarFor(file)) {
                const SidecarContent content = readSidecar(sidecarPathFor(file));
                if (content.kind == SidecarContent::Whole)
                    sidecar = content.text;
            }
            // A half-written file is acceptable only while the sidecar holds the complete new
            // text. A sidecar with the old text is not enough, because the words typed since would
            // then be on disk nowhere.
            EXPECT_TRUE(onDisk == oldText || onDisk == newText || sidecar == newText)
                << "file: " << onDisk.value_or("<none>").toStdString();
            if (failed) {
                // After a reported failure the text must still count as unsaved, or nothing would
                // show that the disk lacks it.
                EXPECT_TRUE(controller->isDirty());
            } else {
                // A save may get over a fault, such as a short write, without throwing. It then
                // has to meet the full promise of a successful one.
                EXPECT_EQ(onDisk, newText);
                EXPECT_FALSE(controller->isDirty());
            }

            // The disk recovers: the next save writes the new text and no
            // earlier text is destroyed on the way.
            store->layer.arm(Fault::None, -1);
            // The extra character gives the second save something to write even where the first
            // succeeded, and makes its text differ from newText, so a recovered copy can be told
            // apart from the file.
            typeAtEnd(*controller, "!");
            run(controller->saveNow());
            EXPECT_EQ(readFile(file), newText + "!");
            EXPECT_FALSE(leftoverSidecarFor(file));
            // Only some steps leave a recovered copy. Where one exists it must hold the complete
            // text of the interrupted save.
            if (const auto recovered = readFile(recoveredSidecarPathFor(file, 1))) {
                EXPECT_EQ(*recovered, newText);
            }
            // Ends the controller's work before the store and the temporary directory are
            // destroyed at the end of the iteration.
            controller->dispose();
            waitIdle(*controller);
        }
    }
    // Guards against an empty sweep: if saves bypassed the layer, callsOfASave would be 0 and the
    // loops above would prove little.
    EXPECT_GT(callsOfASave, 8);
    // Failing each call once gives at most about one failure per call, so a higher total shows
    // that the other fault kinds caused failures too.
    EXPECT_GT(failures, callsOfASave);
}

namespace {

/// What a soak step did, for the invariants.
enum class StepKind {
    // Every step that is neither of the other two, including saves, checks and useDiskVersion.
    // Such a step may not overwrite another program's text.
    Editing,
    // The test itself changes the disk here, so the overwrite check does not apply.
    External,
    // The user chose this window's version, so overwriting the other program's text is allowed.
    KeepMine
};

QString randomWord(std::mt19937 &random)
{
    // Some words are not ASCII, so their length in characters differs from their length in UTF-8
    // bytes.
    static const QStringList words = {"note", "tea", "river", "Zoë", "list", "draft", "x", "über", "42", "idea"};
    return words.at(int(random() % words.size()));
}

/// Texts other programs write: in the normal form, so that a reload shows
/// exactly the text on disk.
QByteArray externalText(std::mt19937 &random, int counter)
{
    // The rising counter makes each text unique, so an external change cannot match an earlier one
    // by chance.
    QString text = QStringLiteral("External %1").arg(counter);
    const int paragraphs = int(random() % 3);
    for (int i = 0; i < paragraphs; ++i)
        text += QStringLiteral("\n\n") + randomWord(random) + QLatin1Char(' ') + randomWord(random);
    return text.toUtf8();
}

} // namespace

TEST(EditorControllerSoakTest, NoVersionOfTheUsersTextIsLostSilently)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("soak.md");
    writeFile(file, "Start");
    auto controller = createEditorController();
    run(controller->openFile(file));

    // A fixed seed, with plain remainders instead of the library's distributions, whose results
    // differ between implementations, keeps the rolls the same everywhere.
    std::mt19937 random(20260601);
    qint64 fakeClock = 2000000000; // other programs' writes get distinct, later time stamps
    int externalCounter = 0;
    // True from an outside change until disk and editor hold the same text again; it excuses a
    // difference the editor has not answered yet.
    bool externalSinceSync = false;
    QMap<QString, int> counts;
    const int steps = 3000;

    for (int step = 0; step < steps; ++step) {
        // Both snapshots are taken before the action: what was on disk, and what the editor
        // believed was there. The overwrite check below compares them.
        const std::optional<QByteArray> diskBefore = readFile(file);
        const std::optional<QString> savedBefore = controller->savedMarkdown();
        StepKind kind = StepKind::Editing;
        const int roll = int(random() % 100);
        QString action;
        try {
            if (roll < 35) {
                action = "type";
                const EditorDocument &document = controller->document();
                const BlockPtr block = document.blockAt(int(random() % document.blockCount()));
                const auto *text = block->as<TextBlock>();
                if (!text)
                    continue;
                // The +1 makes the end of the text reachable, offsets 0 to 5 for five characters,
                // and avoids a remainder by zero in an empty block.
                const int offset = int(random() % (text->text().length() + 1));
                // The edits below act at the caret, so it has to be placed first.
                controller->editor().submit(makeRequest(
                    SetSelectionRequest(DocSelection::collapsed({block->id(), NodePosition::text(offset)}),
                                        SelectionChangeKind::caretPlacement, SelectionReasons::userInteraction)));
                const int how = int(random() % 10);
                if (how == 0)
                    controller->editor().submit(makeRequest(NewlineAtCaretRequest(QString())));
                else if (how == 1)
                    controller->editor().submit(makeRequest(DeleteBackwardRequest()));
                else
                    controller->editor().submit(makeRequest(InsertTextAtCaretRequest(randomWord(random) + " ")));
            } else if (roll < 44) {
                action = "tick";
                run(controller->autosaveTick());
            } else if (roll < 51) {
                action = "save";
                run(controller->saveNow());
            } else if (roll < 62) {
                // Set before the disk is touched, so the checks see the right kind even if the
                // action throws. The same goes for keepMine.
                kind = StepKind::External;
                const int what = int(random() % 6);
                const bool isDirectory = QFileInfo(file).isDir();
                // A directory left by an earlier step has to go before a file can be written under
                // its name. Such a step then writes new text even for a roll of 4 or 5, so the
                // path becomes a file again.
                if (isDirectory)
                    QDir(file).removeRecursively();
                if (what <= 1 && diskBefore) {
                    action = "external same text";
                    writeFile(file, *diskBefore);
                } else if (what <= 3 || isDirectory) {
                    action = "external other text";
                    writeFile(file, externalText(random, ++externalCounter));
                } else if (what == 4) {
                    action = "external delete";
                    QFile::remove(file);
                } else {
                    action = "external directory";
                    QFile::remove(file);
                    QDir(dir.path()).mkdir("soak.md");
                }
                // A growing time stamp marks even a rewrite with the same text as a change,
                // however quickly the steps follow each other. After a deletion, or with a
                // directory in place, there is no file to stamp.
                if (QFileInfo(file).isFile())
                    setModifiedTime(file, ++fakeClock);
                externalSinceSync = true;
            } else if (roll < 75) {
                action = "check";
                run(controller->checkForExternalChange());
            } else if (roll < 86) {
                // Without a conflict there is nothing to answer; the step is skipped and not
                // counted.
                if (!controller->conflict())
                    continue;
                const int how = int(random() % 3);
                if (how == 0) {
                    action = "keepMine";
                    kind = StepKind::KeepMine;
                    run(controller->keepMine());
                } else if (how == 1) {
                    action = "useDiskVersion";
                    run(controller->useDiskVersion());
                } else {
                    action = "dismissConflict";
                    controller->dismissConflict();
                }
            } else if (roll < 95) {
                action = random() % 2 ? "undo" : "redo";
                if (action == "undo")
                    controller->undo();
                else
                    controller->redo();
            } else if (roll < 96 && random() % 8 == 0) {
                action = "timer";
                // Kept rare because it really waits: one roll in 100 and then one in 8, so about 4
                // times in 3000 steps.
                QTest::qWait(550); // the real autosave timer fires
            } else {
                action = "events";
                QCoreApplication::processEvents();
            }
        } catch (const FileSystemError &) {
            // Reported to the caller; the invariants below say what must hold.
        } catch (const DocumentConflictException &) {
        }
        // Saves and checks started by the action or by a timer must finish first, or the disk
        // could change between the reads below.
        waitIdle(*controller);
        // Counts attempts: an action that threw is included.
        ++counts[action];

        const std::optional<QByteArray> diskAfter = readFile(file);
        const QByteArray userText = markdownOf(*controller).toUtf8();
        if (diskAfter == userText)
            externalSinceSync = false;
        SCOPED_TRACE(QStringLiteral("step %1: %2").arg(step).arg(action).toStdString());

        // The user's text is on disk, or kept in the editor as unsaved, or a
        // conflict asks the user; or another program changed the file and
        // the editor has not answered that yet.
        ASSERT_TRUE(controller->isDirty() || controller->conflict() || diskAfter == userText || externalSinceSync)
            << "disk: " << diskAfter.value_or("<none>").toStdString() << "\neditor: " << userText.toStdString();

        // The editor writes only over its own last text (or a missing file);
        // anything else another program wrote survives until the user
        // chooses to keep this window's version.
        const bool merged =
            controller->hasMergedOutsideChange() && savedBefore && diskBefore && diskBefore != savedBefore->toUtf8();
        // Applies only if the disk had moved away from the editor's last saved text and this step
        // wrote the file.
        if (merged && diskAfter != diskBefore) {
            // A merge keeps every block the other program changed.
            ++counts["merged"];
            const auto before = markdownUnits(QString::fromUtf8(*diskBefore));
            const auto base = markdownUnits(*savedBefore);
            const auto after = markdownUnits(QString::fromUtf8(diskAfter.value_or(QByteArray())));
            ASSERT_TRUE(before && base && after);
            for (const QString &unit : *before) {
                // With A and B saved last and A and C on disk, C came from the other program and
                // must survive. A was in the common base, so the user may have changed or deleted
                // it.
                if (!base->contains(unit)) {
                    ASSERT_TRUE(after->contains(unit)) << "the merge lost: " << unit.toStdString();
                }
            }
        } else if (kind == StepKind::Editing && diskAfter != diskBefore && diskBefore) {
            // Saving is fine if the disk still held the editor's last saved text. A missing file
            // is exempt through diskBefore, as there was nothing to destroy.
            ASSERT_TRUE(savedBefore && diskBefore == savedBefore->toUtf8())
                << "overwrote: " << diskBefore->toStdString()
                << "\nwith: " << diskAfter.value_or("<none>").toStdString();
        }
    }
    // The invariants say little about actions that did not occur. If the percentages or the number
    // of steps change, this names the action that is no longer reached.
    for (const char *action : {"type", "tick", "save", "check", "keepMine", "useDiskVersion", "dismissConflict",
                               "external other text", "external same text", "external delete", "external directory"})
        EXPECT_GT(counts.value(action), 0) << action;
    controller->dispose();
    waitIdle(*controller);
}
