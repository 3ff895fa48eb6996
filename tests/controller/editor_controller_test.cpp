// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "../support/controller_test_support.h"
#include "setup/editor_setup.h"

#include "base/serial_queue.h"
#include "blocks/markdown_keys.h"
#include "blocks/md_table_node.h"
#include "code_blocks/code_highlighter.h"
#include "markdown/markdown_reader.h"
#include "storage/safe_file_write.h"
#include "storage/unfinished_save.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace nobrel::editor;
using namespace nobrel::editor::testing;
using namespace nobrel::framework;

namespace {

// Drives an EditorController against real files in a temporary directory and compares the bytes on
// disk, the controller's state and the document as markdown. The usual path is that openNote
// writes and opens a file, typeAtEnd edits it, and saveNow or the autosave timer brings the edit
// to disk. Controller work comes as coroutine tasks, which run() drives to their end and whose
// exceptions it passes on. Some tests swap in a controller built over ScriptedStore, which counts
// writes and can make a read fail while FileDocumentStore does the real work. SerialQueueTest
// needs no fixture and checks the ordering of queued tasks by itself.
class EditorControllerTest : public ::testing::Test
{
protected:
    // dispose() starts the write of pending edits and does not wait for it, so the wait follows
    // it. Both happen here, before the members are destroyed, while the directory still exists.
    // The pointer is null when a test has let go of the controller itself.
    void TearDown() override
    {
        if (controller) {
            controller->dispose();
            waitIdle(*controller);
        }
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    /// A file with `text`, opened in the controller.
    QString openNote(const QString &name, const QByteArray &text, bool readOnly = false)
    {
        const QString file = path(name);
        writeFile(file, text);
        run(controller->openFile(file, readOnly));
        return file;
    }

    // Declared before the controller on purpose: members are destroyed in reverse order, so the
    // directory is removed last.
    QTemporaryDir m_dir;
    std::shared_ptr<EditorController> controller = createEditorController();
};

// Waits on a timer and then logs its name. The name is a value, so it lives in the coroutine
// frame; the log is a bare pointer and must outlive the task.
QCoro::Task<void> delayed(int ms, QStringList *log, QString name, bool fail)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
    // Logged before the throw, so a failing job still shows its place in the order.
    log->append(name);
    if (fail)
        throw std::runtime_error("failed");
}

} // namespace

TEST(SerialQueueTest, RunsInSubmissionOrderAndAFailureDoesNotBlockTheNext)
{
    SerialQueue queue;
    QStringList log;
    // The first is the slowest: without the queue it would finish last.
    auto first = queue.run<void>([&] { return delayed(60, &log, "first", true); });
    // Run side by side, these would end as second (1 ms), third (20 ms), first (60 ms). The log
    // below can only match if a job starts after the one before it has ended.
    auto second = queue.run<void>([&] { return delayed(1, &log, "second", false); });
    auto third = queue.run<void>([&] { return delayed(20, &log, "third", false); });
    EXPECT_FALSE(queue.isIdle());
    // The failure comes out of the task of the job that threw, and the two tasks after it still
    // complete normally.
    EXPECT_THROW(run(std::move(first)), std::runtime_error);
    run(std::move(second));
    run(std::move(third));
    EXPECT_EQ(log, QStringList({"first", "second", "third"}));
    EXPECT_TRUE(queue.isIdle());
}

TEST_F(EditorControllerTest, OpenLoadsTheFileCleanWithItsVersion)
{
    const QString file = openNote("note.md", "# Title\n\nSome *text*");
    EXPECT_EQ(controller->path(), file);
    EXPECT_FALSE(controller->isDirty());
    // The blank line only separates blocks: the heading and the paragraph make two.
    EXPECT_EQ(controller->document().blockCount(), 2);
    EXPECT_EQ(controller->savedMarkdown(), QStringLiteral("# Title\n\nSome *text*"));
    EXPECT_EQ(controller->loadedVersion(), FileDocumentStore::versionOfBlocking(file));
    EXPECT_TRUE(controller->hasContent());
}

TEST_F(EditorControllerTest, CodeBlocksAreColouredOnLoadWithoutMakingTheDocumentDirty)
{
    openNote("code.md", "```cpp\nint main() { return 0; }\n```");
    const auto *block = controller->document().blockAt(0)->as<ParagraphBlock>();
    ASSERT_TRUE(block && block->isCodeBlock());
    // The spans are the colours added on load. They live in the block's text, so the next checks
    // make sure that they neither count as an edit nor leak into the markdown.
    EXPECT_TRUE(block->text().hasSpans());
    EXPECT_FALSE(controller->isDirty());
    EXPECT_EQ(markdownOf(*controller), QStringLiteral("```cpp\nint main() { return 0; }\n```"));
}

TEST_F(EditorControllerTest, TypingMarksDirtyPingsAndAutosavesHalfASecondLater)
{
    const QString file = openNote("note.md", "Hello");
    // Created after the open, so that only pings caused by the typing are counted.
    QSignalSpy pings(controller.get(), &EditorController::formattingStateChanges);
    typeAtEnd(*controller, " world");
    EXPECT_TRUE(controller->isDirty());
    EXPECT_GE(pings.count(), 2); // the caret placement and the typing
    // Typing alone writes nothing: the file still has its old bytes until the timer fires.
    EXPECT_EQ(readFile(file), QByteArray("Hello"));
    // Waits for idle as well as clean, so that no write is still under way when the file is read.
    // The 3000 ms are an upper limit; the wait ends as soon as both hold.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->isDirty() && controller->isIdle(); }, 3000));
    EXPECT_EQ(readFile(file), QByteArray("Hello world"));
    EXPECT_EQ(controller->loadedVersion(), FileDocumentStore::versionOfBlocking(file));
}

// With the preference on, a save copies what was not edited as the file
// wrote it (its markers, spacing and line endings), even when the code in it
// was coloured on load; off, the note is written in the normal form.
TEST_F(EditorControllerTest, KeepingUntouchedMarkdownChangesOnlyTheEditedBlock)
{
    // Underlined heading, plus bullets, underscore bold and CRLF all differ from the normal form,
    // so a rewrite of any of these blocks would show in the bytes.
    const QByteArray original = "Title\r\n=====\r\n\r\n+ a\r\n+ __b__\r\n\r\n```cpp\r\nint x;\r\n```\r\n\r\nlast\r\n";
    const QString file = openNote("kept.md", original);
    // Switched on after the open: the save can still reproduce the source of a note that was
    // loaded before.
    controller->setKeepUntouchedMarkdown(true);
    typeAtEnd(*controller, "!");
    run(controller->saveNow());
    QByteArray expected = original;
    // The word occurs once, so this changes the last paragraph and leaves the line ending behind
    // it in place.
    expected.replace("last", "last!");
    EXPECT_EQ(readFile(file), expected);

    controller->setKeepUntouchedMarkdown(false);
    typeAtEnd(*controller, "?");
    run(controller->saveNow());
    // Now the whole note is normalised, edited or not: the underline becomes a hash, the plus
    // bullets become indented stars, underscores become stars, CRLF becomes LF and the final line
    // break goes. The question mark follows the exclamation mark of the first save.
    EXPECT_EQ(readFile(file), QByteArray("# Title\n\n  * a\n  * **b**\n\n```cpp\nint x;\n```\n\nlast!?"));
}

// A paragraph whose normal form would read back with a line break more
// (the writer cannot spell it yet) is kept as the file wrote it, while the
// edited paragraph after it is written in the normal form. The code block
// shows that its colours are no part of the check.
TEST_F(EditorControllerTest, AnUntouchedBlockWhoseNormalFormWouldReadOtherwiseIsSavedAsWritten)
{
    const QByteArray unspellable = "*x****x*\nx***";
    const QString file = openNote("odd.md", unspellable + "\n\n```cpp\nint x;\n```\n\nlast");
    // The preference is not set in this test: keeping the odd paragraph does not depend on a call
    // to setKeepUntouchedMarkdown.
    typeAtEnd(*controller, "!");
    run(controller->saveNow());
    EXPECT_EQ(readFile(file), unspellable + "\n\n```cpp\nint x;\n```\n\nlast!");
    EXPECT_FALSE(controller->isDirty());
    // Falling back to the source text counts as a successful save, so no error is left for the
    // user.
    EXPECT_FALSE(controller->saveError());
}

TEST_F(EditorControllerTest, SaveNowWritesAtOnceAndCancelsTheTimer)
{
    const QString file = openNote("note.md", "Hello");
    typeAtEnd(*controller, "!");
    run(controller->saveNow());
    EXPECT_EQ(readFile(file), QByteArray("Hello!"));
    EXPECT_FALSE(controller->isDirty());
    EXPECT_EQ(controller->savedMarkdown(), QStringLiteral("Hello!"));
}

TEST_F(EditorControllerTest, AFileTouchedWithoutAChangeOfTextIsAdoptedOnSave)
{
    const QString file = openNote("note.md", "Hello");
    writeFile(file, "Hello");
    // The time is set explicitly, so the file differs from the loaded version even if both writes
    // fall within one clock tick.
    setModifiedTime(file, 1000000000);
    typeAtEnd(*controller, "!");
    run(controller->saveNow());
    // A changed version alone does not stop the save. The text on disk is still the text that was
    // loaded, so writing over it loses nobody's work.
    EXPECT_EQ(readFile(file), QByteArray("Hello!"));
    EXPECT_FALSE(controller->conflict());
    EXPECT_EQ(controller->loadedVersion(), FileDocumentStore::versionOfBlocking(file));
}

TEST_F(EditorControllerTest, ExternalChangeReloadsWhenCleanAndAdoptsTheSameText)
{
    const QString file = openNote("note.md", "Hello");
    writeFile(file, "Hello");
    setModifiedTime(file, 1000000000);
    // The check sees a new version with the same text and reports nothing. It also takes over the
    // new version, which the next line verifies.
    EXPECT_EQ(run(controller->checkForExternalChange()), ExternalChange::none);
    EXPECT_EQ(controller->loadedVersion(), FileDocumentStore::versionOfBlocking(file));

    writeFile(file, "Changed elsewhere");
    // Another time than the one set above, so that this write is again seen as a new version.
    setModifiedTime(file, 1000000100);
    // Created only now, so the count covers the reload and not the open or the adoption before it.
    QSignalSpy changed(controller.get(), &EditorController::changed);
    EXPECT_EQ(run(controller->checkForExternalChange()), ExternalChange::reloaded);
    EXPECT_EQ(markdownOf(*controller), QStringLiteral("Changed elsewhere"));
    EXPECT_FALSE(controller->isDirty());
    EXPECT_EQ(changed.count(), 1);
    // The reload also took over the version of the file; otherwise this second check would reload
    // the same text again.
    EXPECT_EQ(run(controller->checkForExternalChange()), ExternalChange::none);
}

TEST_F(EditorControllerTest, ExternalChangeUnderUnsavedEditsIsAConflictShownOnce)
{
    const QString file = openNote("note.md", "Hello");
    typeAtEnd(*controller, " mine");
    writeFile(file, "Theirs");
    setModifiedTime(file, 1000000000);
    QSignalSpy conflicts(controller.get(), &EditorController::conflictChanged);

    EXPECT_EQ(run(controller->checkForExternalChange()), ExternalChange::conflict);
    // The conflict is still reported to the caller, but it is already set, so conflictChanged does
    // not fire a second time.
    EXPECT_EQ(run(controller->checkForExternalChange()), ExternalChange::conflict);
    ASSERT_TRUE(controller->conflict());
    EXPECT_EQ(controller->conflict()->path, file);
    EXPECT_EQ(conflicts.count(), 1);

    // Saves keep failing with the conflict, and nothing is written over theirs.
    try {
        // Uses try and catch instead of EXPECT_THROW because the text of the error is checked too.
        run(controller->saveNow());
        FAIL() << "saveNow wrote over a changed file";
    } catch (const DocumentConflictException &error) {
        EXPECT_EQ(error.toString(), QStringLiteral("DocumentConflictException: %1 changed on disk").arg(file));
    }
    // The same save fails inside the tick, which catches the error, so run() returns normally. The
    // edits stay dirty and can still be saved later.
    run(controller->autosaveTick()); // swallowed
    EXPECT_EQ(readFile(file), QByteArray("Theirs"));
    EXPECT_TRUE(controller->isDirty());
    EXPECT_EQ(conflicts.count(), 1);
}

TEST_F(EditorControllerTest, ConflictResolutions)
{
    // One way out of the same conflict, with the state expected right after it: the bytes on disk,
    // the markdown in the editor and whether saving is still blocked.
    struct Case
    {
        const char *name;
        // Takes the controller as an argument because each case runs against a new one.
        std::function<QCoro::Task<void>(EditorController &)> resolve;
        QByteArray disk;
        QString editor;
        // Also serves as the expected dirty flag. In these cases a note is left dirty exactly when
        // the difference from the disk was put off and not settled.
        bool nextSaveConflicts;
    };
    const Case cases[] = {
        {"keepMine", [](EditorController &c) { return c.keepMine(); }, "Hello mine", "Hello mine", false},
        {"useDiskVersion", [](EditorController &c) { return c.useDiskVersion(); }, "Theirs", "Theirs", false},
        {"dismissConflict",
         [](EditorController &c) -> QCoro::Task<void> {
             // dismissConflict is called as a plain function here, so a small coroutine wraps it
             // to fit the type of the other two.
             c.dismissConflict();
             co_return;
         },
         "Theirs", "Hello mine", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        controller = createEditorController();
        const QString file = openNote("note.md", "Hello");
        typeAtEnd(*controller, " mine");
        writeFile(file, "Theirs");
        setModifiedTime(file, 1000000000);
        ASSERT_EQ(run(controller->checkForExternalChange()), ExternalChange::conflict);

        run(c.resolve(*controller));
        EXPECT_FALSE(controller->conflict());
        EXPECT_EQ(readFile(file), c.disk);
        EXPECT_EQ(markdownOf(*controller), c.editor);
        // Keeping mine writes it and loading theirs replaces the text, so both end clean.
        // Dismissing only hides the conflict and leaves the edits unsaved.
        EXPECT_EQ(controller->isDirty(), c.nextSaveConflicts);

        // Gives the next save something to write. After keepMine the file goes from "Hello mine"
        // to "Hello mine+"; after dismissConflict the save throws, the conflict is set again and
        // the file stays "Theirs".
        typeAtEnd(*controller, "+");
        if (c.nextSaveConflicts) {
            EXPECT_THROW(run(controller->saveNow()), DocumentConflictException);
            EXPECT_TRUE(controller->conflict());
            EXPECT_EQ(readFile(file), c.disk);
        } else {
            run(controller->saveNow());
            EXPECT_EQ(readFile(file), c.disk + "+");
        }
        // The next round writes the same file name, so this controller has to finish first or a
        // late write could land in the new note. TearDown disposes the last one a second time, so
        // dispose() must bear being called twice.
        controller->dispose();
        waitIdle(*controller);
    }
}

TEST_F(EditorControllerTest, ReadOnlyDocumentTakesSelectionButNoEdits)
{
    const QString file = openNote("note.md", "Hello\n\nWorld", true);
    const QString first = controller->document().blockAt(0)->id();
    // Placing the caret is no edit, so it works while read-only, and it gives the requests below a
    // place to act on.
    controller->goToNode(first);
    ASSERT_TRUE(controller->selection());
    EXPECT_EQ(controller->selection()->extent, (DocPosition{first, NodePosition::text(0)}));

    auto &editor = controller->editor();
    // The requests go straight to the editor, past any window, so read-only has to be enforced at
    // this level. Typing, deleting, pasting, splitting and undo are tried because they are
    // different requests.
    editor.submit(makeRequest(InsertTextAtCaretRequest("typed")));
    editor.submit(makeRequest(DeleteForwardRequest()));
    editor.submit(makeRequest(PasteRequest({first, NodePosition::text(0)}, "pasted")));
    editor.submit(makeRequest(NewlineAtCaretRequest("new-id")));
    controller->undo();
    EXPECT_EQ(markdownOf(*controller), QStringLiteral("Hello\n\nWorld"));
    EXPECT_FALSE(controller->isDirty());

    controller->setReadOnly(false);
    // The caret is still at offset 0, where goToNode put it: the refused requests moved nothing,
    // so the text lands before "Hello". No reopening is needed to start editing.
    editor.submit(makeRequest(InsertTextAtCaretRequest("Oh, ")));
    EXPECT_EQ(markdownOf(*controller), QStringLiteral("Oh, Hello\n\nWorld"));
    EXPECT_TRUE(controller->isDirty());
}

TEST_F(EditorControllerTest, UndoingASelectionChangeDoesNotMakeTheDocumentDirty)
{
    openNote("note.md", "Hello\n\nWorld");
    controller->goToNode(controller->document().blockAt(1)->id());
    controller->undo();
    EXPECT_FALSE(controller->isDirty());
    // Longer than the autosave delay of half a second, so a save scheduled by mistake would have
    // started by now.
    QTest::qWait(700);
    EXPECT_TRUE(controller->isIdle());
    EXPECT_FALSE(controller->isDirty());

    typeAtEnd(*controller, "!");
    run(controller->saveNow());
    // Undo steps back past the save. The text then differs from the file again, so the document
    // must become dirty.
    controller->undo();
    EXPECT_EQ(markdownOf(*controller), QStringLiteral("Hello\n\nWorld"));
    EXPECT_TRUE(controller->isDirty());
    controller->redo();
    EXPECT_EQ(markdownOf(*controller), QStringLiteral("Hello\n\nWorld!"));
}

TEST_F(EditorControllerTest, NewFileExistsOnDiskBeforeAnyTyping)
{
    const QString file = path("new.md");
    QSignalSpy changed(controller.get(), &EditorController::changed);
    run(controller->newFile(file));
    // readFile gives no value for a file that does not exist, so this tells an empty file from a
    // missing one.
    EXPECT_EQ(readFile(file), QByteArray());
    EXPECT_EQ(controller->path(), file);
    EXPECT_FALSE(controller->isDirty());
    EXPECT_FALSE(controller->hasContent());
    // An empty text, not an absent one: the new file counts as saved with nothing in it.
    EXPECT_EQ(controller->savedMarkdown(), QString());
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(EditorControllerTest, ClosingWritesPendingEditsBeforeDroppingTheDocument)
{
    const QString file = openNote("note.md", "Hello");
    typeAtEnd(*controller, "!");
    // An explicit close does not wait for the autosave timer; the pending edit is written as part
    // of it.
    run(controller->closeFile());
    EXPECT_EQ(readFile(file), QByteArray("Hello!"));
    EXPECT_FALSE(controller->path());
    EXPECT_FALSE(controller->hasContent());
    EXPECT_FALSE(controller->isDirty());
}

TEST_F(EditorControllerTest, SaveAsMovesTheDocumentToTheNewPath)
{
    // Opened read-only on purpose: saving under another name has to work all the same and leaves
    // an editable document.
    const QString file = openNote("note.md", "Hello", true);
    const QString copy = path("copy.md");
    run(controller->saveAs(copy));
    EXPECT_EQ(readFile(copy), QByteArray("Hello"));
    EXPECT_EQ(controller->path(), copy);
    EXPECT_FALSE(controller->isReadOnly());
    typeAtEnd(*controller, "!");
    run(controller->saveNow());
    EXPECT_EQ(readFile(copy), QByteArray("Hello!"));
    // Later saves follow the new path, so the first file keeps the text it had when it was opened.
    EXPECT_EQ(readFile(file), QByteArray("Hello"));
}

TEST_F(EditorControllerTest, ANoteDeletedWhileOpenIsKeptUntilTheUserSavesItAgain)
{
    const QString file = openNote("note.md", "Hello");
    QFile::remove(file);
    // A deletion is neither a reload nor a conflict. The result is none, and isNoteGone carries
    // the news.
    EXPECT_EQ(run(controller->checkForExternalChange()), ExternalChange::none);
    EXPECT_EQ(controller->path(), file);
    EXPECT_TRUE(controller->isNoteGone());

    // Writing it back unasked would undo the deletion: the save says why not.
    typeAtEnd(*controller, "!");
    try {
        run(controller->saveNow());
        ADD_FAILURE() << "the deleted note was written again unasked";
    } catch (const FileSystemError &error) {
        EXPECT_EQ(error.message(), DocumentSession::noteGoneMessage());
    }
    // No value means that there is no file: the refused save did not leave even an empty one
    // behind.
    EXPECT_FALSE(readFile(file));
    EXPECT_TRUE(controller->isDirty());

    // The explicit request of the user: it creates the file again and ends the gone state, so that
    // plain saves work afterwards.
    run(controller->saveAgain());
    EXPECT_EQ(readFile(file), QByteArray("Hello!"));
    EXPECT_FALSE(controller->isNoteGone());
    typeAtEnd(*controller, "?");
    run(controller->saveNow());
    EXPECT_EQ(readFile(file), QByteArray("Hello!?"));
}

TEST_F(EditorControllerTest, ANoteRenamedWhileOpenIsFollowedToItsNewName)
{
    const QString file = openNote("draft.md", "Hello");
    const QString renamed = path("final.md");
    ASSERT_TRUE(QFile::rename(file, renamed));
    typeAtEnd(*controller, " there");
    // The save finds the note under its new name and writes there. Writing to the remembered path
    // would have left two notes.
    run(controller->saveNow());
    EXPECT_EQ(controller->path(), renamed);
    EXPECT_EQ(readFile(renamed), QByteArray("Hello there"));
    EXPECT_FALSE(readFile(file)) << "no copy under the old name";

    // Found by a check as well, without an edit.
    const QString again = path("again.md");
    ASSERT_TRUE(QFile::rename(renamed, again));
    EXPECT_EQ(run(controller->checkForExternalChange()), ExternalChange::none);
    EXPECT_EQ(controller->path(), again);
    EXPECT_FALSE(controller->isNoteGone());
}

TEST_F(EditorControllerTest, DisposeWritesPendingEditsEvenWhenTheOwnerLetsGo)
{
    const QString file = openNote("note.md", "Hello");
    typeAtEnd(*controller, "!");
    std::weak_ptr<EditorController> weak = controller;
    controller->dispose();
    // Drops the last reference held by the test while the write may still be pending, so the work
    // itself has to keep the controller alive until it is done.
    controller.reset();
    // Expiry shows that the controller is let go in the end, and the file is read only after that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return weak.expired(); }, 3000));
    EXPECT_EQ(readFile(file), QByteArray("Hello!"));
}

TEST_F(EditorControllerTest, WorkThatEndsAfterDisposeChangesNothing)
{
    const QString file = openNote("note.md", "Hello");
    const QString other = path("other.md");
    writeFile(other, "Other");
    auto opening = controller->openFile(other);
    // Tasks run eagerly: on a busy machine the pool may have read and parsed
    // the tiny file before the first await, leaving nothing in flight.
    const bool openedBeforeDispose = controller->path() == other;
    controller->dispose();
    // The open still has to run to its end without an error, even though its result may be
    // discarded.
    run(std::move(opening));
    if (!openedBeforeDispose) {
        EXPECT_EQ(controller->path(), file);
        EXPECT_EQ(markdownOf(*controller), QStringLiteral("Hello"));
    }
    // A disposed document takes no more edits.
    const QString before = markdownOf(*controller);
    typeAtEnd(*controller, "!");
    EXPECT_EQ(markdownOf(*controller), before);
}

namespace {

/// A store that fails the way the system would in cases a test run as root
/// cannot produce, or that need exact timing.
class ScriptedStore : public DocumentStore
{
public:
    // Runs just before the real read, with the path about to be read. It may change the disk or
    // throw; a throw becomes the failure of the read task.
    std::function<void(const QString &)> beforeRead;

    QCoro::Task<LoadedDocument> read(QString path) override
    {
        // Calling an empty std::function throws, so a test that sets no hook skips this.
        if (beforeRead)
            beforeRead(path);
        auto task = m_files.read(path);
        co_return co_await task;
    }
    QCoro::Task<DocumentVersion> write(QString path, QString text) override
    {
        // Counted before the write is passed on, so a failed attempt counts too.
        ++writes;
        auto task = m_files.write(path, text);
        co_return co_await task;
    }
    QCoro::Task<std::optional<DocumentVersion>> versionOf(QString path) override
    {
        auto task = m_files.versionOf(path);
        co_return co_await task;
    }

    int writes = 0;

private:
    FileDocumentStore m_files;
};

} // namespace

TEST_F(EditorControllerTest, BadFilesFailWithTheSystemMessageAndLeaveTheOpenDocumentAlone)
{
    auto store = std::make_shared<ScriptedStore>();
    // Replaces the controller of the fixture, which has no note open yet. The test keeps its own
    // pointer to the store to set the hook and read the counter.
    controller = createEditorController(store);
    const QString open = openNote("open.md", "Kept");
    typeAtEnd(*controller, " and typed");
    run(controller->saveNow());
    // Left unsaved on purpose: the first open below has to write it before it fails.
    typeAtEnd(*controller, " more");
    const int writesBefore = store->writes;

    QDir(m_dir.path()).mkdir("folder.md");
    // The last byte would start a longer sequence in UTF-8, and nothing follows it, so the file
    // cannot be decoded.
    writeFile(path("latin1.md"), "caf\xe9");
    writeFile(path("locked.md"), "secret");
    writeFile(path("vanishing.md"), "here");
    // The permission error is thrown by hand because root may read any file. The vanishing file is
    // really deleted, so its error comes from the actual read.
    store->beforeRead = [&](const QString &p) {
        if (p.endsWith("locked.md"))
            throw FileSystemError(QString::fromLocal8Bit(std::strerror(EACCES)), p, EACCES);
        if (p.endsWith("vanishing.md"))
            QFile::remove(p);
    };
    // The expected messages come from strerror, as the system words them on the machine that runs
    // the test, not from fixed English texts.
    const struct
    {
        const char *name;
        QString message;
    } cases[] = {
        {"missing.md", QString::fromLocal8Bit(std::strerror(ENOENT))},
        {"folder.md", QString::fromLocal8Bit(std::strerror(EISDIR))},
        {"latin1.md", "“latin1.md” is not UTF-8 text"},
        {"locked.md", QString::fromLocal8Bit(std::strerror(EACCES))},
        {"vanishing.md", QString::fromLocal8Bit(std::strerror(ENOENT))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = path(c.name);
        // Has no value for the missing file, so the comparison below also checks that the failed
        // open did not create it.
        const auto bytesBefore = readFile(target);
        try {
            run(controller->openFile(target));
            ADD_FAILURE() << "opened";
        } catch (const FileSystemError &error) {
            EXPECT_EQ(error.path(), target);
            EXPECT_EQ(error.message(), c.message);
        }
        // After each failure the earlier note is still open with its edits: the document is
        // replaced only once the new file has been read.
        EXPECT_EQ(controller->path(), open);
        EXPECT_EQ(markdownOf(*controller), QStringLiteral("Kept and typed more"));
        if (QString(c.name) != "vanishing.md") { // gone by design of the case
            EXPECT_EQ(readFile(target), bytesBefore);
        }
    }
    // Each open saved pending edits first; only the first found any.
    EXPECT_EQ(store->writes, writesBefore + 1);
    EXPECT_EQ(readFile(open), QByteArray("Kept and typed more"));
}

TEST_F(EditorControllerTest, AFileThatDisappearsRightAfterItIsReadIsReported)
{
    const QString file = path("gone.md");
    writeFile(file, "here");
    // The text is read; the file is gone before its version is taken, as
    // the file store does it.
    class VanishAfterRead : public ScriptedStore
    {
    public:
        // Replaces the read completely, so the beforeRead hook plays no part here.
        QCoro::Task<LoadedDocument> read(QString path) override
        {
            QByteArray bytes = *readFile(path);
            QFile::remove(path);
            // The file was deleted one line above, so there is no version to pair with the bytes
            // already read. Returning them anyway would give a document without a version to
            // compare with on save.
            auto version = FileDocumentStore::versionOfBlocking(path);
            if (!version)
                throw FileSystemError("File disappeared right after it was accessed", path);
            // Not reached in this test, but co_return makes the function a coroutine, so the throw
            // above is kept in the task and reaches whoever awaits it.
            co_return LoadedDocument{QString::fromUtf8(bytes), *version};
        }
    };
    controller = createEditorController(std::make_shared<VanishAfterRead>());
    try {
        run(controller->openFile(file));
        FAIL() << "opened";
    } catch (const FileSystemError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("File disappeared right after it was accessed"));
        EXPECT_EQ(error.path(), file);
    }
    // Nothing was open before, and the failed open leaves no path behind.
    EXPECT_FALSE(controller->path());
}

TEST_F(EditorControllerTest, AnUnfinishedSaveFoundOnOpenIsCompletedOrKeptAndSavingGoesOn)
{
    // A save cut off while it rewrote the note: the editor shows the whole
    // text of its journal, never the torn note, and keeps what was there.
    const QString file = path("note.md");
    // Torn on purpose: the beginning of the new text with the tail of something else behind it.
    writeFile(file, "The complete tIMMED");
    writeFile(sidecarPathFor(file), journalOf("The complete text of the interrupted save"));
    run(controller->openFile(file));
    EXPECT_EQ(controller->savedMarkdown(), QStringLiteral("The complete text of the interrupted save"));
    EXPECT_EQ(readFile(file), QByteArray("The complete text of the interrupted save"));
    // The journal replaced the bytes of the note, so the torn ones are kept in a file of their
    // own, whose path is given here.
    ASSERT_TRUE(controller->unfinishedSaveRepair().previousText);
    EXPECT_EQ(readFile(*controller->unfinishedSaveRepair().previousText), QByteArray("The complete tIMMED"));
    EXPECT_TRUE(controller->unfinishedSaveRepair().recoveredCopies.isEmpty());
    // The journal is used up; left in place, it would be taken for an unfinished save again at the
    // next open.
    EXPECT_FALSE(leftoverSidecarFor(file));

    // A bare sidecar of an older version is kept aside and offered.
    const QString other = path("other.md");
    writeFile(other, "Trunc");
    // Written without journalOf, so it is only a bare text. It does not replace the note, which
    // stays "Trunc", and becomes a recovered copy instead.
    writeFile(sidecarPathFor(other), "The complete text of an older save");
    run(controller->openFile(other));
    ASSERT_EQ(controller->unfinishedSaveRepair().recoveredCopies.size(), 1);
    const QString recovered = controller->unfinishedSaveRepair().recoveredCopies.first();
    EXPECT_EQ(readFile(recovered), QByteArray("The complete text of an older save"));
    // The repair belongs to the note opened last: the previous text of the first note is no longer
    // reported.
    EXPECT_FALSE(controller->unfinishedSaveRepair().previousText);

    // "Trunc" and "ated" give "Truncated", which shows that the edit went into the note's own text
    // and not into the recovered one.
    typeAtEnd(*controller, "ated");
    run(controller->saveNow());
    EXPECT_EQ(readFile(other), QByteArray("Truncated"));
    EXPECT_EQ(readFile(recovered), QByteArray("The complete text of an older save"));
}

TEST_F(EditorControllerTest, GoToNodePlacesTheCaretAtTheStartOfTextAndEdgeBlocks)
{
    openNote("note.md", "Text\n\n---\n\n![alt](a.png)");
    const EditorDocument &document = controller->document();
    ASSERT_EQ(document.blockCount(), 3);
    controller->goToNode(document.blockAt(0)->id());
    EXPECT_EQ(controller->selection()->extent.position, NodePosition::text(0));
    controller->goToNode(document.blockAt(2)->id());
    // An image has no text offsets, so its start is the upstream edge.
    EXPECT_EQ(controller->selection()->extent, (DocPosition{document.blockAt(2)->id(), NodePosition::upstream()}));
    EXPECT_TRUE(controller->selection()->isCollapsed());
    // An unknown id is ignored: the caret stays on the image and is not cleared.
    controller->goToNode("no-such-block");
    EXPECT_EQ(controller->selection()->extent.blockId, document.blockAt(2)->id());
}

TEST_F(EditorControllerTest, TableSizeOverridesGoWhenTheTableChangesShape)
{
    openNote("table.md", "| a | b |\n| --- | --- |\n| 1 | 2 |\n\nAfter");
    // Keeps the block alive for the whole test. The edits below replace it in the document, while
    // the bare table pointer still points into this one.
    const BlockPtr block = controller->document().blockAt(0);
    const auto *table = block->as<MdTableNode>();
    ASSERT_TRUE(table);
    QSignalSpy changed(controller.get(), &EditorController::changed);
    controller->setTableColumnWidth(table->id(), 1, 120);
    controller->setTableRowHeight(table->id(), 0, 30);
    EXPECT_EQ(changed.count(), 2);
    ASSERT_TRUE(controller->tableSizeOverrides().contains(table->id()));
    const TableSizeOverrides &overrides = controller->tableSizeOverrides()[table->id()];
    // The header counts as a row and the line of dashes does not, so the table is 2 by 2. This
    // shape is stored with the sizes to tell later whether they still fit.
    EXPECT_EQ(overrides.capturedRowCount, 2);
    EXPECT_EQ(overrides.capturedColumnCount, 2);
    EXPECT_EQ(overrides.columnWidths.value(1), 120);

    // Same shape, other text: the widths still fit.
    QVector<MdTableRow> rows = table->rows();
    // Row 1 is the body row, since the header is row 0. The cast is needed because withText
    // returns a more general block pointer than the row holds.
    rows[1][0] = std::static_pointer_cast<const TextBlock>(rows[1][0]->withText(StyledText("one")));
    controller->editor().submit(makeRequest(ReplaceBlockRequest(table->id(), table->withRows(rows))));
    EXPECT_TRUE(controller->tableSizeOverrides().contains(table->id()));

    // A new row: the row indices no longer mean the same rows.
    rows.append(rows[1]);
    // The table now has 3 rows against the 2 captured, so its sizes are dropped, although the
    // block keeps its id.
    controller->editor().submit(makeRequest(ReplaceBlockRequest(table->id(), table->withRows(rows))));
    EXPECT_FALSE(controller->tableSizeOverrides().contains(table->id()));

    // A table that is not one any more, and an id that never was one.
    controller->setTableColumnWidth("not-a-table", 0, 10);
    // With no table of that id there is no shape to capture, so the row count stays empty.
    EXPECT_FALSE(controller->tableSizeOverrides()["not-a-table"].capturedRowCount);
}

TEST_F(EditorControllerTest, FormattingPingsOnSelectionAndDocumentChanges)
{
    openNote("note.md", "Hello");
    QSignalSpy pings(controller.get(), &EditorController::formattingStateChanges);
    controller->goToNode(controller->document().blockAt(0)->id());
    EXPECT_EQ(pings.count(), 1);
    controller->editor().submit(makeRequest(InsertTextAtCaretRequest("a")));
    // Only a lower limit: an insertion changes the text and also moves the caret, which may ping
    // more than once.
    EXPECT_GE(pings.count(), 2);
}

// The table rules stand in the controller's lists: typing in a cell edits
// that cell (not the text around the table), and the save writes the table.
TEST_F(EditorControllerTest, TypingInATableCellEditsTheCellAndSavesTheTable)
{
    using namespace nobrel::framework;
    const QString file = openNote("table.md", "| A | B |\n| --- | ---: |\n| 1 | 2 |");
    const BlockPtr table = controller->document().blockAt(0);
    ASSERT_TRUE(table->as<MdTableNode>());
    // Row 1, column 1, offset 1: just behind the "2" in the body row.
    const NodePosition inCell(std::make_shared<const MdTableCellPosition>(1, 1, TextOffsetPosition{1}));
    controller->editor().submit(
        makeRequest(SetSelectionRequest(DocSelection::collapsed({table->id(), inCell}),
                                        SelectionChangeKind::caretPlacement, SelectionReasons::userInteraction)));
    // The second character is the one that separates cells in the file, so the save has to treat
    // it as text.
    controller->editor().submit(makeRequest(InsertTextAtCaretRequest("0|")));
    run(controller->saveNow());
    // "2" and "0|" give the cell "20|", written with a backslash so that it does not read back as
    // one more column. The alignment in the line of dashes is kept.
    EXPECT_EQ(readFile(file), QByteArray("| A | B |\n| --- | ---: |\n| 1 | 20\\| |"));
}

// Code colours follow every edit of a code block in the same transaction:
// typing keeps them equal to a full highlight, and dropping the language
// drops them.
TEST_F(EditorControllerTest, CodeBlockColoursFollowTypingAndTheLanguage)
{
    using namespace nobrel::framework;
    openNote("code.md", "```js\nvar x = 1;\n```");
    // Looks the block up anew at each use, because an edit puts a new block in its place and an
    // old pointer could dangle.
    const auto codeBlock = [&] { return controller->document().blockAt(0)->as<ParagraphBlock>(); };
    ASSERT_TRUE(codeBlock() && codeBlock()->isCodeBlock());
    const QString id = codeBlock()->id();
    controller->editor().submit(
        makeRequest(SetSelectionRequest(DocSelection::collapsed({id, NodePosition::text(0)}),
                                        SelectionChangeKind::caretPlacement, SelectionReasons::userInteraction)));
    // Typed one by one at the start of the line, since each key can recolour text behind the
    // caret: the second slash turns "var x = 1;" into a comment, and the line break makes it code
    // again.
    for (const QString &typed : {QStringLiteral("/"), QStringLiteral("/"), QStringLiteral(" "), QStringLiteral("\n")})
        controller->editor().submit(makeRequest(InsertTextAtCaretRequest(typed)));
    // Compares spans as well as characters, so colours left over from an earlier step would fail
    // here.
    EXPECT_EQ(codeBlock()->text(), highlightCode(codeBlock()->text().text(), "js"));
    EXPECT_TRUE(codeBlock()->text().hasSpans());

    // An empty language leaves the text as it is, but there are no rules left to colour it by.
    controller->editor().submit(
        makeRequest(ReplaceBlockRequest(id, codeBlock()->withMetadataValue(MarkdownKeys::codeLanguage, QString()))));
    EXPECT_FALSE(codeBlock()->text().hasSpans());
}

TEST_F(EditorControllerTest, AutosaveFailureIsKeptUntilAWriteSucceeds)
{
    // Autosave swallows the error, so the window can only learn of it here.
    QDir folder(path(QStringLiteral("notes")));
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    const QString file = folder.filePath(QStringLiteral("note.md"));
    writeFile(file, "Hello");
    run(controller->openFile(file));
    typeAtEnd(*controller, " world");
    QSignalSpy errors(controller.get(), &EditorController::saveErrorChanged);

    const QString aside = path(QStringLiteral("moved"));
    ASSERT_TRUE(QDir().rename(folder.path(), aside));
    // Runs the autosave directly, without waiting for the timer. It returns normally, and the
    // failure shows only in saveError.
    run(controller->autosaveTick());
    ASSERT_TRUE(controller->saveError());
    EXPECT_FALSE(controller->saveError()->isEmpty());
    // The failed write keeps the edits pending, which is why the later saveNow still has something
    // to write.
    EXPECT_TRUE(controller->isDirty());
    EXPECT_EQ(errors.count(), 1);

    // The folder has to be back under its old name before the next save, which goes to the same
    // path as before.
    ASSERT_TRUE(QDir().rename(aside, folder.path()));
    run(controller->saveNow());
    EXPECT_FALSE(controller->saveError());
    EXPECT_EQ(readFile(file), QByteArray("Hello world"));
    // One signal for setting the error and one for clearing it.
    EXPECT_EQ(errors.count(), 2);
}
