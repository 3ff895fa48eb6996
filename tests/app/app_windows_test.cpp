// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// The window registry with windows that exist only as handles and questions
// answered from a script: which window shows which file, and what closing,
// quitting and conflicts do to the text on disk.
#include "app/app_windows.h"
#include "app/window_dialogs.h"
#include "controller/editor_controller.h"
#include "controller/raw_source_controller.h"
#include "setup/editor_setup.h"
#include "storage/rescued_notes.h"

#include "../support/await_task.h"
#include "../support/controller_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <random>

using namespace nobrel;
using namespace nobrel::app;
using editor::testing::markdownOf;
using editor::testing::readFile;
using editor::testing::setModifiedTime;
using editor::testing::typeAtEnd;
using editor::testing::writeFile;
using nobrel::testing::awaitTask;

namespace {

/// A window that is only a handle: shown, activated and destroyed on request.
class FakeWindow : public WindowHandle
{
public:
    // The callback is copied out and run by `destroy()`, once at most and from the event loop, so
    // a test has to let events run before the registry hears of it.
    explicit FakeWindow(std::function<void()> destroyed) : m_destroyed(std::move(destroyed)) {}
    void activate() override
    {
        // Gives this window focus but takes it from no other. A test with two windows has to clear
        // the other's flag by hand before it can rely on which one is active.
        ++activations;
        setFocused(true);
    }
    void destroy() override
    {
        // `std::exchange` sets the flag and tells whether it was already set, so a second
        // `destroy()` returns before scheduling a second callback.
        if (std::exchange(gone, true))
            return;
        // The lambda holds its own copy of the callback. It therefore stays valid when this object
        // is deleted before the timer fires.
        QTimer::singleShot(0, [callback = m_destroyed] { callback(); });
    }
    // An empty token is recorded as well, so the length of the list tells how often the window was
    // handed one.
    void setActivationToken(const QString &token) override { tokens.append(token); }
    void setTitle(const QString &) override {}
    bool isFullscreen() const override { return false; }
    // A destroyed window counts as inactive even while `focused` is still true, which is its state
    // between `destroy()` and the callback.
    bool isActivated() const override { return focused && !gone; }
    // The method is const but has to hand out a mutable widget, hence the cast. After `destroy()`
    // it answers null, although `m_navigator` lives on as a member.
    QWidget *navigator() const override { return gone ? nullptr : const_cast<QWidget *>(&m_navigator); }
    void setFocused(bool value)
    {
        // `changed` is emitted also when the value stays the same, so listeners have to cope with
        // repeated signals.
        focused = value;
        Q_EMIT changed();
    }

    int activations = 0;
    QStringList tokens;
    bool focused = false;
    bool gone = false;

private:
    std::function<void()> m_destroyed;
    QWidget m_navigator;
};

/// The file store, with writes that fail with the system's answer `error`
/// while it is set (what a read-only note or a full disk say).
class RefusingStore : public editor::FileDocumentStore
{
public:
    // An errno value such as EACCES or ENOSPC. With 0 every write goes through to the real store;
    // reading is not affected in either case.
    int error = 0;
    /// When set, only writes to this path are refused.
    QString only;

    QCoro::Task<editor::DocumentVersion> write(QString path, QString text) override
    {
        // The refusal comes before the real write starts, so the file on disk stays as it was.
        // Being thrown inside a coroutine, the exception reaches the caller when the task is
        // awaited.
        refuse(path);
        auto task = FileDocumentStore::write(path, text);
        co_return co_await task;
    }
    QCoro::Task<editor::DocumentVersion> writeWithLinks(QString path, QString text,
                                                        editor::WriteThroughLinks links) override
    {
        // Saving by way of links has to be refused as well, otherwise a save taking this path
        // would succeed while `error` is set.
        refuse(path);
        auto task = FileDocumentStore::writeWithLinks(path, text, links);
        co_return co_await task;
    }

private:
    void refuse(const QString &path) const
    {
        // An empty `only` means that all paths are refused. Otherwise the path is compared as
        // text, so another spelling of the same file, or a link to it, is not refused.
        if (error && (only.isEmpty() || only == path))
            throw editor::FileSystemError(qt_error_string(error), path, error);
    }
};

/// Answers every question from a queue and records what was asked.
class ScriptedPrompts : public WindowPrompts
{
public:
    QCoro::Task<UnsavedChoice> askUnsaved(SessionPtr) override
    {
        asked.push_back(texts::unsavedTitle());
        // An empty queue answers cancel. A question the test did not expect thus changes nothing,
        // and it still shows up in `asked`.
        const UnsavedChoice choice = unsaved.empty() ? UnsavedChoice::cancel : unsaved.front();
        if (!unsaved.empty())
            unsaved.pop_front();
        co_return choice;
    }
    QCoro::Task<ConflictChoice> askConflict(SessionPtr, QString name, QString text, bool cancellable) override
    {
        // An empty `text` stands for the ordinary conflict message built from `name`; a special
        // message arrives ready made. The suffix puts the `cancellable` flag into the record, so
        // one comparison checks both.
        asked.push_back((text.isEmpty() ? texts::conflictText(name) : text)
                        + (cancellable ? QStringLiteral(" [cancellable]") : QString()));
        const ConflictChoice choice = conflicts.empty() ? ConflictChoice::cancel : conflicts.front();
        if (!conflicts.empty())
            conflicts.pop_front();
        co_return choice;
    }
    QCoro::Task<> showSaveFailed(SessionPtr, QString title, QString) override
    {
        asked.push_back(title);
        co_return;
    }
    QCoro::Task<SaveFailedChoice> askSaveFailed(SessionPtr, QString title, QString message) override
    {
        asked.push_back(title);
        // Messages are recorded for this question alone, so `messages` can be shorter than `asked`
        // and the two do not match index by index.
        messages.push_back(message);
        const SaveFailedChoice choice = saveFailed.empty() ? SaveFailedChoice::cancel : saveFailed.front();
        if (!saveFailed.empty())
            saveFailed.pop_front();
        co_return choice;
    }
    // Plain messages go into the same list as questions, which lets a test check the order of the
    // two, as in a question followed by a refusal.
    void showMessage(SessionPtr, QString text) override { asked.push_back(text); }

    // The answer queues are consumed from the front, one entry for each question. Leftover entries
    // would answer later questions, so tests assign a whole new queue before the next step.
    std::deque<UnsavedChoice> unsaved;
    std::deque<SaveFailedChoice> saveFailed;
    QStringList messages;
    std::deque<ConflictChoice> conflicts;
    QStringList asked;
};

// Builds a real registry and real editor sessions over a temporary folder, and replaces the outer
// edges: window handles, prompts, the save panel and the list of opened files. Members are
// destroyed in reverse order of declaration, so `windows` goes first and `dir`, with the files in
// it, goes last.
class AppWindowsTest : public ::testing::Test
{
protected:
    AppWindowsTest()
    {
        // Rescued texts go to a private data folder.
        m_dataHome = qgetenv("XDG_DATA_HOME");
        // Set before the registry exists, so that whatever is rescued during a test lands inside
        // `dir` and disappears with it.
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
        auto scripted = std::make_unique<ScriptedPrompts>();
        // The registry takes ownership of the prompts below. This raw pointer is how tests reach
        // them afterwards, and it is valid only as long as the registry keeps them.
        prompts = scripted.get();
        windows = std::make_unique<AppWindows>(
            [store = store](AppWindows &registry) {
                // The handle has to exist before the session that owns it, yet its callback needs
                // that session. The shared slot is empty at first and filled once the session is
                // made. It holds a weak pointer, because a strong one would form a cycle from
                // session to handle to callback and back.
                auto self = std::make_shared<std::weak_ptr<WindowSession>>();
                // The callback comes from a timer and may run after the registry is gone.
                // `QPointer` turns null in that case, and the callback then does nothing.
                QPointer<AppWindows> guard = &registry;
                auto handle = std::make_unique<FakeWindow>([self, guard] {
                    if (const SessionPtr session = self->lock(); session && guard)
                        guard->windowDestroyed(session);
                });
                // All sessions share one store, so setting `store->error` affects the saves of
                // every window in the test.
                auto session =
                    std::make_shared<WindowSession>(editor::createEditorController(store), std::move(handle));
                *self = session;
                return session;
            },
            [this](QString path) -> QCoro::Task<> {
                // Records the paths the registry reports as opened, in order. Tests compare this
                // list to see that refused files are left out and that a file is loaded once.
                opened.append(path);
                co_return;
            },
            [this]() -> QCoro::Task<std::optional<QString>> {
                // Plays the save panel: each call takes the next prepared path. Both an entry of
                // `std::nullopt` and an empty queue mean that the panel was cancelled.
                std::optional<QString> path = savePaths.empty() ? std::nullopt : savePaths.front();
                if (!savePaths.empty())
                    savePaths.pop_front();
                co_return path;
            },
            std::move(scripted));
    }
    ~AppWindowsTest() override
    {
        // Disposal and one turn of the event loop come before the environment is restored, so work
        // that is already due still runs with the registry alive and the private data folder in
        // place.
        windows->dispose();
        QTest::qWait(0);
        // A null value stands for a variable that was not set before the test. It is removed again
        // rather than left behind as an empty string.
        if (m_dataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_dataHome);
    }

    /// The texts in the rescue folder.
    QList<QByteArray> rescuedTexts() const
    {
        // An unreadable file is listed as an empty text instead of being skipped, so the number of
        // entries still equals the number of rescued files.
        QList<QByteArray> texts;
        for (const QString &path : editor::rescuedNotes())
            texts.append(readFile(path).value_or(QByteArray()));
        return texts;
    }

    // Writes a file below `dir`, creating missing folders on the way, so names such as
    // "notes/a.md" work. Returns the full path.
    QString note(const QString &name, const QByteArray &text)
    {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        writeFile(path, text);
        return path;
    }
    // The cast is valid because the factory given to the registry creates no other kind of handle
    // than `FakeWindow`.
    static FakeWindow &fake(const SessionPtr &session) { return static_cast<FakeWindow &>(session->window()); }
    /// Lets the registry's frame-later work (destruction, disposal) happen.
    static void settle() { QTest::qWait(20); }

    // Declared before the other members, so it exists when the constructor body builds paths from
    // it and is removed after all of them.
    QTemporaryDir dir;
    QByteArray m_dataHome;
    /// Every window's file store.
    std::shared_ptr<RefusingStore> store = std::make_shared<RefusingStore>();
    ScriptedPrompts *prompts = nullptr;
    QStringList opened;
    // Answers for the save panel, one for each time it is opened; `std::nullopt` is a cancelled
    // panel.
    std::deque<std::optional<QString>> savePaths;
    std::unique_ptr<AppWindows> windows;
};

} // namespace

// Checks that a file is identified by what its path leads to and not by the path's text, and that
// a file being loaded already counts as taken.
TEST_F(AppWindowsTest, OneWindowPerFileAlsoThroughALink)
{
    const QString a = note(QStringLiteral("a.md"), "Alpha");
    const QString b = note(QStringLiteral("b.md"), "Beta");
    ASSERT_TRUE(QFile::link(a, dir.filePath(QStringLiteral("link.md"))));
    const SessionPtr first = windows->add();
    awaitTask(windows->openFile(a, first));
    EXPECT_EQ(markdownOf(*first->editor), QStringLiteral("Alpha"));
    EXPECT_EQ(opened, QStringList{a});

    // A second window asking for the same file brings the first forward.
    const SessionPtr second = windows->add();
    fake(first).setFocused(false);
    // Asks by the link's path. The registry has to recognise the file behind it, so the second
    // window stays untitled and the first is activated.
    awaitTask(windows->openFile(dir.filePath(QStringLiteral("link.md")), second));
    EXPECT_FALSE(second->editor->path());
    EXPECT_EQ(fake(first).activations, 1);
    awaitTask(windows->openFileInNewWindow(a, second));
    EXPECT_EQ(windows->sessions().size(), 2) << "no third window for a file already shown";

    // Two quick opens of one file, from two windows, load it once: the
    // second finds the first's claim, or the window that shows it by then.
    auto one = windows->openFile(b, second);
    // Both calls are made before either is awaited. A QCoro task starts running when it is called,
    // so the two opens overlap here; awaiting the first before starting the second would test
    // something else.
    auto two = windows->openFile(b, first);
    awaitTask(std::move(one));
    awaitTask(std::move(two));
    EXPECT_EQ(opened.count(b), 1) << opened.join(QStringLiteral(", ")).toStdString();
    // The window named in the earlier call gets the file. The later caller, `first`, keeps the
    // note it had.
    EXPECT_EQ(windows->sessionShowing(b), second);
    EXPECT_EQ(first->editor->path(), a);
    // The answer depends on who asks: the same file is open elsewhere for `first` but not for
    // `second`, which shows it itself.
    EXPECT_TRUE(windows->isOpenElsewhere(b, first));
    EXPECT_FALSE(windows->isOpenElsewhere(b, second));
}

TEST_F(AppWindowsTest, AFileThatCannotBeReadInANewWindowTakesTheWindowAwayAgain)
{
    const SessionPtr first = windows->add();
    EXPECT_THROW(awaitTask(windows->openFileInNewWindow(dir.filePath(QStringLiteral("missing.md")), first)),
                 editor::FileSystemError);
    // The window made for the file is removed through the event loop, so the list of sessions is
    // checked after events have run.
    settle();
    EXPECT_EQ(windows->sessions(), QList<SessionPtr>{first});
    EXPECT_TRUE(opened.isEmpty());
}

// What is no note is refused on every way in, and the window keeps the note
// it shows; a new window for it never appears.
TEST_F(AppWindowsTest, FilesThatAreNotNotesAreRefusedAndTheWindowKeepsItsNote)
{
    const QString kept = note(QStringLiteral("kept.md"), "Kept");
    const QString huge = note(QStringLiteral("huge.md"), "");
    // Gives the file a length of 3 × 2^30 = 3,221,225,472 bytes without writing that much data.
    // The `LL` matters, since `3 << 30` does not fit a 32-bit int.
    ASSERT_EQ(::truncate(QFile::encodeName(huge).constData(), 3LL << 30), 0);
    const QString pipe = dir.filePath(QStringLiteral("pipe.md"));
    // Opening a pipe for reading blocks until somebody writes to it. The refusal therefore has to
    // come from the kind of file, before any attempt to open it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Neither text is valid UTF-8: the byte 0xE9 at the end lacks the bytes that must follow it,
    // and 0xFF does not occur in UTF-8 at all.
    const QStringList refused{note(QStringLiteral("latin1.md"), "caf\xe9"),
                              note(QStringLiteral("wide.md"), "\xFF\xFE#\0"), huge, pipe};
    const SessionPtr window = windows->add();
    // `openFromFinder` below uses the active window, so this one has to hold the focus for the
    // check that it keeps its note.
    fake(window).setFocused(true);
    awaitTask(windows->openFile(kept, window));
    // Refused by their kind and size before anything is read: no window at all.
    for (const QString &path : {huge, pipe}) {
        EXPECT_THROW(awaitTask(windows->openFileInNewWindow(path, window)), editor::FileSystemError);
        // Checked without `settle()`, unlike the loop below, because for these two files no window
        // may be waiting for removal.
        EXPECT_EQ(windows->sessions(), QList<SessionPtr>{window});
    }
    for (const QString &path : refused) {
        SCOPED_TRACE(path.toStdString());
        // The three ways in are an open into this window, an open from the file manager and an
        // open into a new window. Each has to throw and leave the shown note alone.
        EXPECT_THROW(awaitTask(windows->openFile(path, window)), editor::FileSystemError);
        EXPECT_THROW(awaitTask(windows->openFromFinder(path)), editor::FileSystemError);
        EXPECT_THROW(awaitTask(windows->openFileInNewWindow(path, window)), editor::FileSystemError);
        settle(); // text that is not UTF-8 is found by reading, in the new window, which then goes
        EXPECT_EQ(windows->sessions(), QList<SessionPtr>{window});
        EXPECT_EQ(window->editor->path(), kept);
        EXPECT_EQ(markdownOf(*window->editor), QStringLiteral("Kept"));
    }
    EXPECT_EQ(opened, QStringList{kept}) << "nothing refused enters Open Recent";
}

TEST_F(AppWindowsTest, FinderOpensIntoTheActiveWindowAndCreatesAMissingNote)
{
    const SessionPtr first = windows->add();
    const SessionPtr second = windows->add();
    // Focus is set on both windows explicitly, since activating one fake window does not take the
    // focus from another.
    fake(first).setFocused(false);
    fake(second).setFocused(true);
    EXPECT_EQ(windows->active(), second);
    const QString fresh = dir.filePath(QStringLiteral("fresh.md"));
    awaitTask(windows->openFromFinder(fresh));
    EXPECT_EQ(second->editor->path(), fresh);
    // The file exists on disk and is empty, so opening a missing path created it at once rather
    // than at the first save.
    EXPECT_EQ(readFile(fresh), QByteArray(""));

    // The active window goes: the most recent remaining one takes over.
    fake(second).setFocused(false);
    awaitTask(windows->requestClose(second));
    settle();
    EXPECT_EQ(windows->sessions(), QList<SessionPtr>{first});
    EXPECT_EQ(windows->active(), first);
}

// Five paths are asked for, one of them unreachable and one given twice, so three windows and a
// single failure must result.
TEST_F(AppWindowsTest, SeveralFilesAtOnceOpenBesideEachOtherAndEveryFailureIsCollected)
{
    const QString a = note(QStringLiteral("a.md"), "Alpha");
    const QString b = note(QStringLiteral("b.md"), "Beta");
    const QString c = note(QStringLiteral("c.md"), "Gamma");
    // A missing note would be created, as the test above shows. Here its folder is missing too, so
    // creating it fails and the path ends up among the failures.
    const QString unreachable = dir.filePath(QStringLiteral("no folder/x.md"));
    const SessionPtr first = windows->add();
    const QList<OpenFailure> failures =
        awaitTask(windows->openRequested({a, b, unreachable, c, a}, QStringLiteral("token")));
    // An assertion that ends the test, because `first()` below needs a list that is not empty.
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures.first().path, unreachable);
    EXPECT_FALSE(failures.first().message.isEmpty());
    settle();
    // The first file goes where a double click sends it, each other one into
    // a window of its own; the one asked for twice is shown once.
    ASSERT_EQ(windows->sessions().size(), 3);
    EXPECT_EQ(first->editor->path(), a);
    EXPECT_EQ(windows->sessions()[1]->editor->path(), b);
    EXPECT_EQ(windows->sessions()[2]->editor->path(), c);
    // The window of the last file comes forward with the desktop's token.
    EXPECT_EQ(fake(first).tokens, QStringList{QStringLiteral("token")});

    // A request without files brings the active window forward.
    fake(windows->sessions()[2]).setFocused(true);
    EXPECT_TRUE(awaitTask(windows->openRequested({}, QString())).isEmpty());
    // The list holds this one empty token, which also shows that the earlier request gave its
    // token to no window but the first.
    EXPECT_EQ(fake(windows->sessions()[2]).tokens, QStringList{QString()});
    EXPECT_EQ(windows->sessions().size(), 3);
}

TEST_F(AppWindowsTest, OpeningIntoUntitledTextAsksFirst)
{
    const QString a = note(QStringLiteral("a.md"), "Alpha");
    const QString kept = dir.filePath(QStringLiteral("kept.md"));
    struct Case
    {
        const char *name;
        std::deque<UnsavedChoice> answers;
        std::deque<std::optional<QString>> savePaths;
        bool opens;
    };
    const Case cases[] = {
        {"cancel keeps the text", {UnsavedChoice::cancel}, {}, false},
        {"save panel cancelled keeps the text", {UnsavedChoice::save}, {std::nullopt}, false},
        {"saved first", {UnsavedChoice::save}, {kept}, true},
        {"don't save", {UnsavedChoice::discard}, {}, true},
    };
    // Each round has to end with its window gone. A window left showing `a` would be brought
    // forward in the next round instead of the new window being asked about its text.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SessionPtr session = windows->add();
        typeAtEnd(*session->editor, QStringLiteral("Draft"));
        prompts->asked.clear();
        prompts->unsaved = c.answers;
        savePaths = c.savePaths;
        awaitTask(windows->openFromFinder(a));
        // Exactly one question in every case: cancelling the save panel neither repeats it nor
        // raises another message.
        EXPECT_EQ(prompts->asked, QStringList{texts::unsavedTitle()});
        if (c.opens) {
            EXPECT_EQ(session->editor->path(), a);
            awaitTask(windows->requestClose(session));
            settle();
        } else {
            EXPECT_FALSE(session->editor->path());
            EXPECT_EQ(markdownOf(*session->editor), QStringLiteral("Draft"));
            // The answers are used up by now, so `mayReplace` asks again and gets cancel from the
            // empty queue. Refusing once has not marked the text as free to replace.
            EXPECT_TRUE(awaitTask(windows->mayReplace(session)) == false);
            // Destroys the handle directly and so goes round the question about unsaved text that
            // `requestClose` would raise.
            fake(session).destroy();
            settle();
        }
    }
    // Written by the "saved first" case. The "don't save" case that follows it opened `a` without
    // touching this file.
    EXPECT_EQ(readFile(kept), QByteArray("Draft"));
    // Blank untitled text is nothing to lose: no question.
    const SessionPtr blank = windows->add();
    typeAtEnd(*blank->editor, QStringLiteral("  "));
    prompts->asked.clear();
    awaitTask(windows->openFromFinder(a));
    EXPECT_TRUE(prompts->asked.isEmpty());
    EXPECT_EQ(blank->editor->path(), a);
}

// Each case types into a fresh untitled window and closes it, then checks three things: whether
// the window went, what was asked and in which order, and whether the text survived a refused
// close.
TEST_F(AppWindowsTest, ClosingAskOnlyForUntitledText)
{
    struct Case
    {
        const char *name;
        QString text; // typed into an untitled window
        std::deque<UnsavedChoice> answers;
        std::deque<std::optional<QString>> savePaths;
        bool closes;
        QStringList asked;
    };
    const QString target = dir.filePath(QStringLiteral("saved.md"));
    const QString other = note(QStringLiteral("other.md"), "Other");
    const Case cases[] = {
        {"blank lines only", QStringLiteral("   "), {}, {}, true, {}},
        {"don't save", QStringLiteral("Draft"), {UnsavedChoice::discard}, {}, true, {texts::unsavedTitle()}},
        {"cancel", QStringLiteral("Draft"), {UnsavedChoice::cancel}, {}, false, {texts::unsavedTitle()}},
        {"save panel cancelled",
         QStringLiteral("Draft"),
         {UnsavedChoice::save},
         {std::nullopt},
         false,
         {texts::unsavedTitle()}},
        {"saved where another window shows a file",
         QStringLiteral("Draft"),
         {UnsavedChoice::save},
         {other},
         false,
         {texts::unsavedTitle(), texts::openElsewhere(QStringLiteral("other.md"))}},
        {"saved", QStringLiteral("Draft"), {UnsavedChoice::save}, {target}, true, {texts::unsavedTitle()}},
    };
    // This window stays open through all cases, so that saving onto "other.md" meets a file
    // already shown elsewhere.
    const SessionPtr showsOther = windows->add();
    awaitTask(windows->openFile(other, showsOther));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SessionPtr session = windows->add();
        typeAtEnd(*session->editor, c.text);
        prompts->asked.clear();
        prompts->unsaved = c.answers;
        savePaths = c.savePaths;
        awaitTask(windows->requestClose(session));
        settle();
        // Membership and `closes` must be opposites: a window that closes leaves the list, and one
        // that stays is still in it.
        EXPECT_EQ(windows->sessions().contains(session), !c.closes);
        EXPECT_EQ(prompts->asked, c.asked);
        // The closing mark has to be cleared after a refused close as well. If it stayed set, the
        // window would remain open but still count as closing.
        EXPECT_FALSE(windows->isClosing(session));
        if (!c.closes) {
            EXPECT_EQ(markdownOf(*session->editor), c.text) << "the text stays in the open window";
        }
    }
    EXPECT_EQ(readFile(target), QByteArray("Draft"));
    // The refused save left the other window's file untouched, so the clash is noticed before
    // anything is written.
    EXPECT_EQ(readFile(other), QByteArray("Other"));
}

TEST_F(AppWindowsTest, ClosingWritesPendingEditsOrStaysOpenSayingWhyNot)
{
    const QString path = note(QStringLiteral("notes/note.md"), "Hello");
    const SessionPtr session = windows->add();
    awaitTask(windows->openFile(path, session));

    // The folder is gone: the save fails, the window stays with its text.
    typeAtEnd(*session->editor, QStringLiteral(" world"));
    const QString aside = dir.filePath(QStringLiteral("aside"));
    // Moving the folder away makes the save fail while keeping the file, so the second half of the
    // test can bring it back and save to the same path.
    ASSERT_TRUE(QDir().rename(dir.filePath(QStringLiteral("notes")), aside));
    awaitTask(windows->requestClose(session));
    settle();
    // No answer is queued, so the question about the failed save gets cancel and the window stays.
    EXPECT_EQ(prompts->asked, QStringList{texts::saveFailedBeforeClosing()});
    EXPECT_TRUE(windows->sessions().contains(session));
    EXPECT_EQ(markdownOf(*session->editor), QStringLiteral("Hello world"));

    // Back again: closing writes the edits without a question.
    ASSERT_TRUE(QDir().rename(aside, dir.filePath(QStringLiteral("notes"))));
    prompts->asked.clear();
    awaitTask(windows->requestClose(session));
    settle();
    EXPECT_TRUE(prompts->asked.isEmpty());
    EXPECT_FALSE(windows->sessions().contains(session));
    EXPECT_EQ(readFile(path), QByteArray("Hello world"));
}

// Runs one clash four times, typing " mine" after "Hello" while the disk gets "Theirs". It then
// compares the disk, the window, the pending conflict and the copy kept beside the note with what
// each choice promises.
TEST_F(AppWindowsTest, ConflictChoicesLeaveTheChosenTextOnDisk)
{
    struct Case
    {
        const char *name;
        ConflictChoice choice;
        bool resolved;
        QByteArray disk;
        QString window;
        // Has a default, so only the "keep both" case needs to name it.
        bool copyKept = false;
    };
    const Case cases[] = {
        {"keep mine", ConflictChoice::keepMine, true, "Hello mine", QStringLiteral("Hello mine")},
        {"use disk", ConflictChoice::useDisk, true, "Theirs", QStringLiteral("Theirs")},
        {"keep both", ConflictChoice::keepBoth, true, "Theirs", QStringLiteral("Theirs"), true},
        {"cancel", ConflictChoice::cancel, false, "Theirs", QStringLiteral("Hello mine")},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each round gets a file of its own, c0.md to c3.md. The windows of earlier rounds stay
        // open, and the search for copies below finds those of this round alone.
        const QString path = note(QStringLiteral("c%1.md").arg(n++), "Hello");
        const SessionPtr session = windows->add();
        awaitTask(windows->openFile(path, session));
        typeAtEnd(*session->editor, QStringLiteral(" mine"));
        writeFile(path, "Theirs");
        // The fixed time in the past differs from the one seen at loading. Without it, a write so
        // soon after the load could carry the same timestamp and pass for no change.
        setModifiedTime(path, 1000000000);
        awaitTask(windows->checkForExternalChange(session));
        ASSERT_TRUE(session->editor->conflict());
        prompts->asked.clear();
        prompts->conflicts = {c.choice};
        EXPECT_EQ(awaitTask(windows->resolveConflict(session, true)), c.resolved);
        EXPECT_EQ(prompts->asked, QStringList{texts::conflictText(QFileInfo(path).fileName()) + " [cancellable]"});
        EXPECT_EQ(readFile(path), c.disk);
        EXPECT_EQ(markdownOf(*session->editor), c.window);
        // After cancel the conflict has to remain pending. If it were dropped, a later save could
        // write over the other text without a question.
        EXPECT_EQ(bool(session->editor->conflict()), !c.resolved);
        // For c2.md the pattern is "c2 (conflict *).md". The star covers the changing part of the
        // copy's name.
        const QStringList copies =
            QDir(dir.path()).entryList({QFileInfo(path).completeBaseName() + QStringLiteral(" (conflict *).md")});
        ASSERT_EQ(copies.size(), c.copyKept ? 1 : 0);
        if (c.copyKept) {
            // The copy holds this window's text, while the note itself and the window now both
            // hold the text from disk.
            EXPECT_EQ(readFile(dir.filePath(copies.first())), QByteArray("Hello mine"));
            EXPECT_TRUE(opened.contains(dir.filePath(copies.first()))) << "Open Recent finds the copy";
        }
    }
}

// Checks that a save looks at what now lies at the path and not just at its text, and that the
// question names what happened: a link in the note's place, or another file.
TEST_F(AppWindowsTest, ANoteSwappedForALinkOrAnotherFileIsAConflictThatSaysSo)
{
    const QString path = note(QStringLiteral("swap.md"), "Mine");
    const QString target = note(QStringLiteral("target.md"), "Target");
    const SessionPtr session = windows->add();
    awaitTask(windows->openFile(path, session));
    typeAtEnd(*session->editor, QStringLiteral(" typed"));

    // Another program puts a link in the note's place.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::link(target, path));
    // The link leads to an ordinary, writable file, so a plain write would succeed and change
    // "target.md". The save has to notice the link and throw instead.
    EXPECT_THROW(awaitTask(session->editor->saveNow()), editor::DocumentConflictException);
    EXPECT_EQ(readFile(target), QByteArray("Target")) << "the save never goes through the new link";
    prompts->conflicts = {ConflictChoice::keepMine};
    // Resolved with `false`, so the recorded question carries no "[cancellable]" suffix.
    EXPECT_TRUE(awaitTask(windows->resolveConflict(session, false)));
    EXPECT_EQ(prompts->asked, QStringList{texts::conflictNowALink(QStringLiteral("swap.md"), target)});
    EXPECT_FALSE(QFileInfo(path).isSymLink()) << "keeping this window's version puts a regular file there";
    EXPECT_EQ(readFile(path), QByteArray("Mine typed"));
    EXPECT_EQ(readFile(target), QByteArray("Target"));

    // Another file renamed over the note: with the text last saved it is
    // the note rewritten; with another text it is a conflict.
    const QString same = note(QStringLiteral("same.md"), "Mine typed");
    // `QFile::rename` does not replace an existing file, so the note is removed first.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(same, path));
    typeAtEnd(*session->editor, QStringLiteral("!"));
    // It is another file now, but its text equals the last saved "Mine typed". The save accepts it
    // and adds the typed "!" without raising a conflict.
    awaitTask(session->editor->saveNow());
    EXPECT_EQ(readFile(path), QByteArray("Mine typed!"));

    const QString other = note(QStringLiteral("other.md"), "Other text");
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(other, path));
    typeAtEnd(*session->editor, QStringLiteral("?"));
    prompts->asked.clear();
    // The same swap with a different text has to throw, because saving would destroy words this
    // window has not seen.
    EXPECT_THROW(awaitTask(session->editor->saveNow()), editor::DocumentConflictException);
    prompts->conflicts = {ConflictChoice::cancel};
    awaitTask(windows->resolveConflict(session, true));
    EXPECT_EQ(prompts->asked, QStringList{texts::conflictReplaced(QStringLiteral("swap.md")) + " [cancellable]"});
    EXPECT_EQ(readFile(path), QByteArray("Other text"));
}

// The counterpart of the swapped link above: here the path was a link when the note was opened, so
// saving through it is what the user expects.
TEST_F(AppWindowsTest, ANoteOpenedThroughALinkIsSavedThroughIt)
{
    const QString target = note(QStringLiteral("real.md"), "Real");
    const QString link = dir.filePath(QStringLiteral("link.md"));
    ASSERT_TRUE(QFile::link(target, link));
    const SessionPtr session = windows->add();
    awaitTask(windows->openFile(link, session));
    typeAtEnd(*session->editor, QStringLiteral(" edited"));
    awaitTask(session->editor->saveNow());
    // Replacing the file at the link's own path would turn the link into a regular file. The link
    // has to stay, and the new text has to arrive in the file it leads to.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readFile(target), QByteArray("Real edited"));
}

TEST_F(AppWindowsTest, QuitAsksEachUntitledWindowInTurnAndResolvesConflicts)
{
    const SessionPtr first = windows->add();
    const SessionPtr second = windows->add();
    typeAtEnd(*first->editor, QStringLiteral("One"));
    typeAtEnd(*second->editor, QStringLiteral("Two"));

    // Cancel on the first stops the quit before the second is asked.
    prompts->unsaved = {UnsavedChoice::cancel};
    // One recorded question proves that the quit stopped at the first window, and the closing
    // marks of both windows have to be clear again.
    EXPECT_FALSE(awaitTask(windows->confirmQuit()));
    EXPECT_EQ(prompts->asked, QStringList{texts::unsavedTitle()});
    EXPECT_FALSE(windows->isClosing(first));
    EXPECT_FALSE(windows->isClosing(second));

    // A file changed on disk under the second window's edits.
    const QString path = note(QStringLiteral("q.md"), "Hello");
    prompts->unsaved = {UnsavedChoice::discard}; // the untitled "Two" it replaces
    awaitTask(windows->openFile(path, second));
    typeAtEnd(*second->editor, QStringLiteral(" mine"));
    writeFile(path, "Theirs");
    setModifiedTime(path, 1000000000);
    prompts->asked.clear();
    prompts->unsaved = {UnsavedChoice::discard};
    prompts->conflicts = {ConflictChoice::keepMine};
    // The untitled "One" is discarded and the conflict is settled by keeping this window's text.
    // No question is left open, so the quit may go ahead.
    EXPECT_TRUE(awaitTask(windows->confirmQuit()));
    EXPECT_EQ(prompts->asked,
              (QStringList{texts::unsavedTitle(), texts::conflictText(QStringLiteral("q.md")) + " [cancellable]"}));
    EXPECT_EQ(readFile(path), QByteArray("Hello mine"));
}

// Checks that one failing save makes the quit fail as a whole but does not keep the remaining
// windows from being saved.
TEST_F(AppWindowsTest, QuitWithAFailingSaveIsCancelledAndTheOtherWindowIsStillSaved)
{
    const QString broken = note(QStringLiteral("gone/a.md"), "A");
    const QString fine = note(QStringLiteral("b.md"), "B");
    const SessionPtr first = windows->add();
    const SessionPtr second = windows->add();
    awaitTask(windows->openFile(broken, first));
    awaitTask(windows->openFile(fine, second));
    typeAtEnd(*first->editor, QStringLiteral("1"));
    typeAtEnd(*second->editor, QStringLiteral("2"));
    ASSERT_TRUE(QDir().rename(dir.filePath(QStringLiteral("gone")), dir.filePath(QStringLiteral("elsewhere"))));
    // The queue for failed saves is empty, so the question is answered with cancel, and that
    // answer calls off the quit.
    EXPECT_FALSE(awaitTask(windows->confirmQuit()));
    EXPECT_EQ(prompts->asked, QStringList{texts::saveFailedBeforeQuitting()});
    EXPECT_EQ(readFile(fine), QByteArray("B2"));
    EXPECT_EQ(windows->sessions().size(), 2);
    EXPECT_FALSE(windows->isClosing(first));
}

TEST_F(AppWindowsTest, SoakEveryTypedCharacterIsOnDiskOrInAnOpenWindow)
{
    // Two windows, two notes, and another program writing to them, while the
    // user types, closes, quits and clicks in any order. Every character
    // typed must end up in a file or in a window that is still open.
    std::mt19937 random(20261216);
    const QString paths[] = {note(QStringLiteral("s0.md"), "S0"), note(QStringLiteral("s1.md"), "S1")};
    // For each note, the characters typed that must still be found somewhere. It is cleared
    // whenever they are knowingly given up or a window is opened anew.
    QString typedInto[2];
    SessionPtr sessions[2];
    const auto open = [&](int i) {
        sessions[i] = windows->add();
        awaitTask(windows->openFile(paths[i], sessions[i]));
    };
    open(0);
    open(1);
    // Numbers the outside writes, so that every one has a new text and a new modification time:
    // "X1" at 1000000001, then "X2" at 1000000002 and so on.
    int external = 0;
    for (int step = 0; step < 200; ++step) {
        const int i = int(random() % 2);
        SessionPtr &session = sessions[i];
        if (!session || !windows->sessions().contains(session)) {
            // Its window was closed: everything typed must be on disk.
            const QString disk = QString::fromUtf8(readFile(paths[i]).value_or(QByteArray()));
            // Compares by letter, not by count: a letter typed twice passes when it occurs once.
            for (const QChar c : std::as_const(typedInto[i]))
                ASSERT_TRUE(disk.contains(c)) << "lost " << QString(c).toStdString() << " from " << i;
            typedInto[i].clear();
            open(i);
            continue;
        }
        // Assigned afresh in every step, so an answer left over from an earlier step cannot decide
        // this one.
        prompts->conflicts = {random() % 2 ? ConflictChoice::keepMine : ConflictChoice::useDisk};
        switch (random() % 6) {
        case 0:
        case 1: {
            // Lower-case letters only. The starting texts "S0" and "S1" and the outside texts
            // "X1", "X2" and so on contain none, so a letter that is found must come from typing.
            const QChar c(QLatin1Char(char('a' + random() % 26)));
            typeAtEnd(*session->editor, QString(c));
            typedInto[i] += c;
            break;
        }
        case 2: {
            // Another program replaces the file; what it removes was not ours
            // to keep unless the window keeps its version.
            const QByteArray text = "X" + QByteArray::number(++external);
            writeFile(paths[i], text);
            setModifiedTime(paths[i], 1000000000 + external);
            // An outside write is checked and settled within the same step. Later closes, saves
            // and quits thus do not start with a conflict left pending from here.
            awaitTask(windows->checkForExternalChange(session));
            if (session->editor->conflict()) {
                // Read before resolving, because asking the question removes the answer from the
                // queue and `front()` would then be invalid.
                const bool kept = prompts->conflicts.front() == ConflictChoice::keepMine;
                awaitTask(windows->resolveConflict(session, false));
                if (!kept)
                    typedInto[i].clear(); // the user chose to drop them
            } else {
                typedInto[i].clear(); // nothing unsaved: the reload is all there is
            }
            break;
        }
        case 3:
            awaitTask(windows->requestClose(session));
            // Closing finishes in the event loop. After this the next step sees the window as gone
            // and takes the branch that looks at the disk.
            settle();
            break;
        case 4: awaitTask(windows->saveAll()); break;
        case 5:
            // A confirmed quit promises that the process may end now, so both notes are compared
            // with the disk although their windows may still be open. A refused quit promises
            // nothing.
            if (awaitTask(windows->confirmQuit())) {
                for (int k = 0; k < 2; ++k) {
                    if (!sessions[k])
                        continue;
                    const QString disk = QString::fromUtf8(readFile(paths[k]).value_or(QByteArray()));
                    for (const QChar c : std::as_const(typedInto[k]))
                        ASSERT_TRUE(disk.contains(c)) << "quit lost " << QString(c).toStdString();
                }
            }
            break;
        }
        // What is neither on disk nor in the window is lost.
        if (windows->sessions().contains(session)) {
            // After every kind of step the window that was acted on, if still open, has to show
            // all the characters not given up.
            const QString shown = markdownOf(*session->editor);
            for (const QChar c : std::as_const(typedInto[i]))
                ASSERT_TRUE(shown.contains(c)) << "window " << i << " lost " << QString(c).toStdString();
        }
    }
}

// Makes saving impossible in five ways and checks that ending the process then leaves the full
// text in the rescue folder, one new file for each window, and that a saved window adds none.
TEST_F(AppWindowsTest, TheEndOfTheProcessRescuesTextThatCannotReachItsNote)
{
    struct Case
    {
        const char *name;
        std::function<void(const QString &path)> makeUnsavable;
    };
    const Case cases[] = {
        {"conflict pending",
         [](const QString &path) {
             writeFile(path, "Theirs");
             setModifiedTime(path, 1000000000);
         }},
        {"read-only note", [this](const QString &) { store->error = EACCES; }},
        {"folder gone", [](const QString &path) { QDir(QFileInfo(path).path()).removeRecursively(); }},
        {"note replaced by a folder",
         [](const QString &path) {
             // A folder cannot be created where a file of that name lies, so the note goes first.
             QFile::remove(path);
             QDir().mkpath(path);
         }},
        {"disk full", [this](const QString &) { store->error = ENOSPC; }},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        store->error = 0;
        // Every case has a folder of its own, f0 to f4, since "folder gone" deletes the whole
        // folder around the note.
        const QString path = note(QStringLiteral("f%1/note.md").arg(n++), "Hello");
        const SessionPtr session = windows->add();
        awaitTask(windows->openFile(path, session));
        typeAtEnd(*session->editor, QStringLiteral(" unsaved words"));
        c.makeUnsavable(path);
        // Rescued texts pile up over the cases, so each round compares with the state just before
        // it instead of with a fixed number.
        const QList<QByteArray> before = rescuedTexts();

        awaitTask(windows->saveAll());
        // `saveAll` returns without throwing although the text was not saved. This shows that the
        // obstacle worked and there is something to rescue.
        ASSERT_TRUE(windows->hasUnsavedText(session));
        windows->rescueUnsaved();

        const QList<QByteArray> after = rescuedTexts();
        ASSERT_EQ(after.size(), before.size() + 1);
        EXPECT_EQ(after.last(), QByteArray("Hello unsaved words"));
        // Lifted at the end of the round so that the destroyed window and the saves after the loop
        // meet a working store.
        store->error = 0;
        session->window().destroy();
        settle();
    }
    // The saved windows need nothing.
    const QString fine = note(QStringLiteral("fine.md"), "Fine");
    const SessionPtr saved = windows->add();
    awaitTask(windows->openFile(fine, saved));
    typeAtEnd(*saved->editor, QStringLiteral("!"));
    awaitTask(windows->saveAll());
    // The earlier cases left their texts in the folder, so the check for the saved window is that
    // the count does not grow.
    const qsizetype count = rescuedTexts().size();
    windows->rescueUnsaved();
    EXPECT_EQ(rescuedTexts().size(), count);
}

TEST_F(AppWindowsTest, AFailedSaveAtCloseOffersSaveAsOrClosingWithARescueCopy)
{
    const QString path = note(QStringLiteral("locked.md"), "Hello");
    const SessionPtr session = windows->add();
    awaitTask(windows->openFile(path, session));
    typeAtEnd(*session->editor, QStringLiteral(" there"));
    // Opening came before this and is not affected by it; from here on each save fails as it would
    // for a file without write permission.
    store->error = EACCES;

    // Cancel: the window stays with its text; the message names the note.
    awaitTask(windows->requestClose(session));
    settle();
    EXPECT_EQ(prompts->asked, QStringList{texts::saveFailedBeforeClosing()});
    // The message joins the note's name with the system's own words for the error, which
    // `RefusingStore` put into the exception.
    EXPECT_EQ(prompts->messages,
              QStringList{texts::saveFailedText(QStringLiteral("locked.md"), qt_error_string(EACCES))});
    EXPECT_TRUE(windows->sessions().contains(session));

    // Undoing every edit still may not trap the window: close without saving.
    session->editor->undo();
    prompts->saveFailed = {SaveFailedChoice::closeWithoutSaving};
    awaitTask(windows->requestClose(session));
    settle();
    EXPECT_FALSE(windows->sessions().contains(session));
    // Closing without saving still leaves a copy in the rescue folder, and the note itself keeps
    // its old text.
    EXPECT_EQ(rescuedTexts().size(), 1);
    EXPECT_EQ(readFile(path), QByteArray("Hello"));

    // Save As writes the text elsewhere and closes.
    const SessionPtr other = windows->add();
    awaitTask(windows->openFile(path, other));
    typeAtEnd(*other->editor, QStringLiteral(" again"));
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.md"));
    prompts->saveFailed = {SaveFailedChoice::saveAs};
    savePaths = {elsewhere};
    // The error is still set. Limiting it to the locked note lets the write to "elsewhere.md"
    // succeed; otherwise Save As would be refused too.
    store->only = path;
    awaitTask(windows->requestClose(other));
    settle();
    EXPECT_FALSE(windows->sessions().contains(other));
    EXPECT_EQ(readFile(elsewhere), QByteArray("Hello again"));
}

TEST_F(AppWindowsTest, QuitWithAFailingSaveCanEndWithARescueCopy)
{
    const QString path = note(QStringLiteral("gone/a.md"), "A");
    const SessionPtr session = windows->add();
    awaitTask(windows->openFile(path, session));
    typeAtEnd(*session->editor, QStringLiteral("1"));
    ASSERT_TRUE(QDir(dir.filePath(QStringLiteral("gone"))).removeRecursively());
    prompts->saveFailed = {SaveFailedChoice::closeWithoutSaving};
    // Unlike the cancelled quit above, this answer lets the quit go ahead, and the text "A1" has
    // to be in the rescue folder by the time the call returns.
    EXPECT_TRUE(awaitTask(windows->confirmQuit()));
    EXPECT_EQ(prompts->asked, QStringList{texts::saveFailedBeforeQuitting()});
    EXPECT_EQ(rescuedTexts(), QList<QByteArray>{QByteArray("A1")});
}

TEST_F(AppWindowsTest, ClosingADeletedNoteAsksEvenWithoutEdits)
{
    const QString path = note(QStringLiteral("deleted.md"), "Only copy");
    const SessionPtr session = windows->add();
    awaitTask(windows->openFile(path, session));
    ASSERT_TRUE(QFile::remove(path));
    awaitTask(windows->checkForExternalChange(session));
    // Nothing was typed, so there are no edits to save. The window asks because the note is gone
    // and its text exists nowhere else.
    ASSERT_TRUE(session->editor->isNoteGone());

    awaitTask(windows->requestClose(session));
    settle();
    EXPECT_EQ(prompts->asked, QStringList{texts::saveFailedBeforeClosing()});
    EXPECT_TRUE(windows->sessions().contains(session)) << "Cancel keeps the only copy open";

    prompts->saveFailed = {SaveFailedChoice::closeWithoutSaving};
    awaitTask(windows->requestClose(session));
    settle();
    EXPECT_FALSE(windows->sessions().contains(session));
    EXPECT_EQ(rescuedTexts(), QList<QByteArray>{QByteArray("Only copy")});
    EXPECT_FALSE(QFile::exists(path)) << "the deletion stands";

    // Quitting asks too.
    const QString other = note(QStringLiteral("deleted2.md"), "Another only copy");
    const SessionPtr second = windows->add();
    awaitTask(windows->openFile(other, second));
    ASSERT_TRUE(QFile::remove(other));
    awaitTask(windows->checkForExternalChange(second));
    prompts->asked.clear();
    // The one prepared answer was used when the first window closed, so this question gets cancel
    // and the quit is refused.
    EXPECT_FALSE(awaitTask(windows->confirmQuit()));
    EXPECT_EQ(prompts->asked, QStringList{texts::saveFailedBeforeQuitting()});
}

TEST_F(AppWindowsTest, AnOutsideChangeToOtherBlocksIsMergedWithoutAQuestion)
{
    const QString path = note(QStringLiteral("merge.md"), "# Plan\n\nFirst paragraph.\n\nLast paragraph.");
    const SessionPtr session = windows->add();
    awaitTask(windows->openFile(path, session));
    // This edit is in the last block and the outside one in the first paragraph. No block is
    // changed on both sides, so the two can be joined without a question.
    typeAtEnd(*session->editor, QStringLiteral(" Typed here."));
    // A sync tool brings another device's edit of the first paragraph.
    writeFile(path, "# Plan\n\nFirst paragraph, edited elsewhere.\n\nLast paragraph.");
    setModifiedTime(path, 1000000000);

    awaitTask(windows->checkForExternalChange(session));
    EXPECT_FALSE(session->editor->conflict());
    EXPECT_TRUE(prompts->asked.isEmpty());
    EXPECT_TRUE(session->editor->hasMergedOutsideChange());
    const QByteArray merged = "# Plan\n\nFirst paragraph, edited elsewhere.\n\nLast paragraph. Typed here.";
    // The check wrote the merged text to disk itself. Disk and window agree, which is why the
    // editor is not dirty afterwards.
    EXPECT_EQ(readFile(path), merged);
    EXPECT_EQ(markdownOf(*session->editor), QString::fromUtf8(merged));
    EXPECT_FALSE(session->editor->isDirty());
    // Typing goes on where it was.
    const auto &caret = session->editor->selection();
    ASSERT_TRUE(caret);
    const editor::EditorController &controller = *session->editor;
    // The block is looked up in the document as it is after the merge, so a caret still pointing
    // at a block that was replaced would fail here.
    EXPECT_EQ(caret->extent.blockId, controller.document().blockAt(controller.document().blockCount() - 1)->id());
    EXPECT_EQ(caret->extent.position,
              framework::NodePosition::text(int(QStringLiteral("Last paragraph. Typed here.").size())));

    // Undo puts this window's version back and asks, losing nothing.
    session->editor->undoMerge();
    // The window loses the outside change and keeps its own typing. The disk keeps the merged
    // text, so the two differ and a conflict is pending.
    EXPECT_EQ(markdownOf(*session->editor),
              QStringLiteral("# Plan\n\nFirst paragraph.\n\nLast paragraph. Typed here."));
    ASSERT_TRUE(session->editor->conflict());
    EXPECT_EQ(readFile(path), merged);

    // Found by the save too, while typing goes on.
    prompts->conflicts = {ConflictChoice::keepMine};
    awaitTask(windows->resolveConflict(session, false));
    writeFile(path, "# Plan, renamed\n\nFirst paragraph.\n\nLast paragraph. Typed here.");
    // A time other than the one used before, so this second outside write also counts as a change.
    setModifiedTime(path, 1000000100);
    typeAtEnd(*session->editor, QStringLiteral(" More."));
    // The test does not ask for a check here. The save finds the changed heading by itself, merges
    // it with the typed words and writes the result without throwing.
    awaitTask(session->editor->saveNow());
    EXPECT_EQ(readFile(path), QByteArray("# Plan, renamed\n\nFirst paragraph.\n\nLast paragraph. Typed here. More."));
}

TEST_F(AppWindowsTest, TypingWhileAMergeIsMadeIsNeverLost)
{
    const QString path = note(QStringLiteral("late.md"), "Top.\n\nBottom.");
    const SessionPtr session = windows->add();
    awaitTask(windows->openFile(path, session));
    typeAtEnd(*session->editor, QStringLiteral(" Early."));
    writeFile(path, "Top, from elsewhere.\n\nBottom.");
    setModifiedTime(path, 1000000000);

    // Keystrokes land at every turn of the event loop while the check reads
    // and merges on the pool.
    bool done = false;
    // Runs the check without blocking. `awaitTask` would hold the test until the end, while here
    // the loop below can type between the turns of the event loop.
    QCoro::connect(windows->checkForExternalChange(session), windows.get(), [&] { done = true; });
    QString typed;
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Types after each turn, the last one included, so at least one character lands even when
        // the check finishes in the first turn.
        typeAtEnd(*session->editor, QStringLiteral("x"));
        typed += QLatin1Char('x');
    }
    awaitTask(session->editor->saveNow());
    // The outside change is in the top block and all typing is at the end of the bottom one, so
    // the result holds both, with each "x" exactly once.
    const QString expected = QStringLiteral("Top, from elsewhere.\n\nBottom. Early.") + typed;
    EXPECT_EQ(readFile(path), expected.toUtf8());
    EXPECT_EQ(markdownOf(*session->editor), expected);
    EXPECT_FALSE(session->editor->conflict());
}

TEST_F(AppWindowsTest, FileDialogsStartInTheNotesFolderWithItsName)
{
    const QString a = note(QStringLiteral("notes/a.md"), "Alpha");
    const SessionPtr session = windows->add();
    const PickerStart untitled = pickerStartFor(*session);
    EXPECT_TRUE(untitled.folder.isEmpty()) << "no note, no sidebar: the Documents folder";
    EXPECT_EQ(untitled.name, QStringLiteral("Untitled.md"));
    awaitTask(windows->openFile(a, session));
    const PickerStart shown = pickerStartFor(*session);
    EXPECT_EQ(shown.folder, QFileInfo(a).absolutePath());
    EXPECT_EQ(shown.name, QStringLiteral("a.md"));

    // The folder chooser says what it is for and starts there too.
    QWidget parent;
    // Kept as a task and not awaited yet: it finishes when the dialog is closed, and that happens
    // further down in this same function.
    auto pick = pickFolderToOpen(&parent, shown);
    QFileDialog *dialog = nullptr;
    // Waits up to two seconds for the dialog to appear below `parent`. The lambda also stores the
    // pointer it finds, which the lines after it use.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = parent.findChild<QFileDialog *>()) != nullptr; }, 2000));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Open Folder"));
    // Both sides are made canonical, because the temporary folder may itself be reached through a
    // link and the two spellings could differ.
    EXPECT_EQ(QFileInfo(dialog->directory().absolutePath()).canonicalFilePath(),
              QFileInfo(shown.folder).canonicalFilePath());
    // Rejecting the dialog lets the waiting task finish, and it then has no folder to return.
    dialog->reject();
    EXPECT_FALSE(awaitTask(std::move(pick)));
}

// "Save" and "Skip" begin with the same letter, and "Skip" brings its own mark on the k. The
// dialog has to mark the remaining labels so that no two buttons answer to one key.
TEST(ChoiceDialogTest, EveryButtonHasItsOwnAltLetter)
{
    QWidget parent;
    ChoiceDialog dialog(&parent, QStringLiteral("Save changes?"), QString(),
                        {{QStringLiteral("Don’t Save"), 1},
                         {QStringLiteral("Cancel"), 2},
                         {QStringLiteral("Save"), 3},
                         {QStringLiteral("S&kip"), 4}},
                        2);
    QSet<QChar> letters;
    for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
        const int at = button->text().indexOf(QLatin1Char('&'));
        // Ends the test when a label has no mark, since the next line reads the character after
        // it.
        ASSERT_GE(at, 0) << button->text().toStdString();
        // Compared in lower case, because Alt with a letter does not tell "S" from "s".
        const QChar letter = button->text().at(at + 1).toLower();
        EXPECT_FALSE(letters.contains(letter)) << button->text().toStdString();
        letters.insert(letter);
    }
    EXPECT_EQ(letters.size(), 4);
}
