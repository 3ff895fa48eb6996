// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// The document window, the raw source screen and the image access dialog,
// offscreen, with real clicks and keys.
#include "app/app_windows.h"
#include "app/document_window.h"
#include "app/editor_screen.h"
#include "app/image_access_dialogs.h"
#include "app/md_root.h"
#include "app/preferences.h"
#include "app/raw_source_screen.h"
#include "app/window_dialogs.h"
#include "controller/editor_controller.h"
#include "controller/raw_source_controller.h"
#include "find_bar/find_bar.h"
#include "folder_sidebar/folder_sidebar_view.h"
#include "framework/view/document_view.h"
#include "setup/editor_setup.h"
#include "storage/safe_file_write.h"
#include "top_strip/anchored_popover.h"
#include "top_strip/outline_panel.h"
#include "top_strip/top_strip.h"

#include "../images/in_process_host.h"
#include "../support/await_task.h"
#include "../support/controller_test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

using namespace nobrel;
using namespace nobrel::app;
using editor::testing::markdownOf;
using editor::testing::setModifiedTime;
using editor::testing::typeAtEnd;
using editor::testing::writeFile;
using nobrel::testing::awaitTask;

namespace {

/// Windows as the application makes them, without a host: a registry whose
/// sessions get real window handles, and a window for each on request.
class WindowFixture : public ::testing::Test
{
protected:
    // The registry is built from four parts: a factory that makes each session, an empty
    // file-opened callback, a coroutine that answers with savePath where a real run would ask the
    // user, and the real dialog prompts. The coroutine captures this, so the registry must not
    // outlive the fixture.
    WindowFixture()
    {
        windows = std::make_unique<AppWindows>(
            [](AppWindows &registry) {
                // The handle has to exist before the session that takes it over, yet its callbacks
                // need that session. This shared, still empty weak pointer bridges the gap: the
                // lambdas capture it now and it is filled once the session is made. Being weak, it
                // makes no cycle of session, handle and callback that would keep the session alive
                // for good.
                auto self = std::make_shared<std::weak_ptr<WindowSession>>();
                // Turns null when the registry is destroyed, so a callback that arrives late finds
                // either no session or no registry and does nothing.
                QPointer<AppWindows> guard = &registry;
                auto handle = std::make_unique<RegularWindowHandle>(
                    RegularWindowHandle::Delegate{[self, guard] {
                                                      if (auto session = self->lock(); session && guard)
                                                          guard->requestClose(session);
                                                  },
                                                  [self, guard] {
                                                      if (auto session = self->lock(); session && guard)
                                                          guard->windowDestroyed(session);
                                                  }});
                // The session takes the handle over here. Until the next statement fills the weak
                // pointer, both callbacks lock nothing and return without effect.
                auto session = std::make_shared<WindowSession>(editor::createEditorController(), std::move(handle));
                *self = session;
                return session;
            },
            AppWindows::OnFileOpened(), [this]() -> QCoro::Task<std::optional<QString>> { co_return savePath; },
            std::make_unique<DialogPrompts>());
    }
    ~WindowFixture() override
    {
        // The window was given a plain pointer to the registry, so it goes first, then the
        // sessions are disposed of. The QPointer is null if a test's window is gone already, and
        // deleting null does nothing. The final wait lets queued events run while the members they
        // may use still exist.
        delete window.data();
        windows->dispose();
        QTest::qWait(0);
    }
    // Adds a session and shows a window for it, leaving both in the fixture's members for the
    // test. A second call would replace them, and the destructor deletes just the window that the
    // member names then, so call it once per test.
    DocumentWindow *show(DocumentWindow::Preferences preferences = {})
    {
        session = windows->add();
        window = new DocumentWindow(session, windows.get(), preferences, nullptr);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return window;
    }

    /// Eight sections of a heading and eight lines each, in a shown window.
    void openSections()
    {
        // Each section becomes nine blocks, one heading and eight paragraphs, so section n starts
        // at block 9 * (n - 1): Section 5 is block 4 * 9 = 36. The raw source tests at the end
        // rely on this count, so changing the loop means changing their index too.
        QString markdown;
        for (int section = 1; section <= 8; ++section) {
            markdown += QStringLiteral("## Section %1\n\n").arg(section);
            for (int i = 0; i < 8; ++i)
                markdown += QStringLiteral("Words of section %1, line %2.\n\n").arg(section).arg(i);
        }
        const QString path = dir.filePath(QStringLiteral("sections.md"));
        editor::testing::writeFile(path, markdown.trimmed().toUtf8());
        show();
        // A small fixed size keeps the 72 blocks from fitting in the view, so there is something
        // to scroll whatever the platform's default window size is.
        window->resize(700, 500);
        nobrel::testing::awaitTask(windows->openFile(path, session));
    }

    // Declared first and therefore destroyed last: the files outlive the registry and the sessions
    // that may still have them open.
    QTemporaryDir dir;
    // Read each time the registry asks for a path, so a test sets it before calling saveAs. Left
    // empty, it answers that no path was chosen.
    std::optional<QString> savePath;
    std::unique_ptr<AppWindows> windows;
    SessionPtr session;
    QPointer<DocumentWindow> window;
};

} // namespace

TEST_F(WindowFixture, TitleIsTheFileNameOrUntitledWithTheApplicationsName)
{
    show();
    QTest::qWait(0);
    // What the window manager shows.
    const auto shownTitle = [&] { return window->windowHandle()->title(); };
    EXPECT_EQ(shownTitle(), QStringLiteral("Untitled — Nobrel"));
    EXPECT_TRUE(window->windowId().startsWith(QStringLiteral("document-window-")));
    // Must be set before saveAs, which gets its path from the fixture's callback.
    savePath = dir.filePath(QStringLiteral("notes.md"));
    EXPECT_TRUE(awaitTask(windows->saveAs(session)));
    EXPECT_EQ(shownTitle(), QStringLiteral("notes.md — Nobrel"));
    // Marked while an edit waits for its save, and no longer once written.
    typeAtEnd(*session->editor, QStringLiteral("more"));
    EXPECT_EQ(shownTitle(), QStringLiteral("notes.md* — Nobrel"));
    awaitTask(session->editor->saveNow());
    // The title is polled here because the star may go a few event loop turns after the save task
    // has finished.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownTitle() == QStringLiteral("notes.md — Nobrel"); }, 2000))
        << shownTitle().toStdString();
    // The strip and the sidebar are in their places; the find bar shows only
    // while find is open.
    auto *strip = window->findChild<QWidget *>(QStringLiteral("top-strip"));
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->isVisible());
    // Holds in both directions: a sidebar view exists exactly when the session has a sidebar, so
    // the check fits either setup.
    EXPECT_EQ(window->findChild<nobrel::folder_sidebar::FolderSidebarView *>() != nullptr,
              session->sidebar() != nullptr);
    auto *findBar = window->findChild<nobrel::find_bar::FindBar *>();
    ASSERT_NE(findBar, nullptr);
    EXPECT_FALSE(findBar->isVisible());
    session->find().open();
    EXPECT_TRUE(findBar->isVisible());
    session->find().close();
    EXPECT_FALSE(findBar->isVisible());
}

TEST_F(WindowFixture, ClicksLookAtTheDiskAtMostEveryTwoSeconds)
{
    const QString path = dir.filePath(QStringLiteral("clicked.md"));
    writeFile(path, "First");
    show();
    awaitTask(windows->openFile(path, session));
    // The window settles the loaded note (title, caret, a view for the new
    // editor) on its next turn of the event loop: only then is the view the
    // one that will take the click.
    QTest::qWait(50);
    // A QPointer, since the reload caused by the click replaces the view and would leave a plain
    // pointer dangling.
    QPointer<QWidget> view = window->editorScreen()->view()->viewport();

    writeFile(path, "Second");
    // Setting the time by hand gives the two writes clearly different stamps, however coarsely the
    // file system records them.
    setModifiedTime(path, 1000000000);
    ASSERT_TRUE(view);
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(100, 20));
    EXPECT_TRUE(QTest::qWaitFor([&] { return markdownOf(*session->editor) == QStringLiteral("Second"); }, 5000));

    writeFile(path, "Third");
    setModifiedTime(path, 1000000100);
    QTest::qWait(50);
    view = window->editorScreen()->view()->viewport(); // the reload brought a new view
    ASSERT_TRUE(view);
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(100, 20));
    // There is no event to wait for when nothing should happen. 300 ms gives a wrongly started
    // reload time to show, and together with the 50 ms above it stays well inside the two seconds
    // after a first click that was handled promptly.
    QTest::qWait(300);
    EXPECT_EQ(markdownOf(*session->editor), QStringLiteral("Second")) << "a second click within 2 s does not look";
}

TEST_F(WindowFixture, AnUnfinishedSaveFromAnEarlierSessionIsKeptAndNamedUntilDismissed)
{
    const QString path = dir.filePath(QStringLiteral("cut.md"));
    writeFile(path, "Short");
    // A bare sidecar of an older version holds more than the note.
    writeFile(editor::sidecarPathFor(path), "Short and the rest that never arrived");
    // Both files are in place before the note is opened, because opening is what finds the sidecar
    // and sets its text aside under the recovered name.
    show();
    awaitTask(windows->openFile(path, session));
    // The notice is a child of the window even while hidden, so finding it proves nothing by
    // itself; the tests go by its visibility.
    auto *notice = window->findChild<QWidget *>(QStringLiteral("recovered-save-notice"));
    ASSERT_NE(notice, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return notice->isVisible(); }, 2000));
    const QString text = notice->findChild<QLabel *>()->text();
    EXPECT_TRUE(text.contains(QStringLiteral(".cut.md.nobrel-recovered"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("“cut.md”"))) << text.toStdString();
    EXPECT_EQ(editor::testing::readFile(dir.filePath(QStringLiteral(".cut.md.nobrel-recovered"))),
              QByteArray("Short and the rest that never arrived"));

    // Opened again (a later start), it is offered again.
    awaitTask(session->editor->closeFile());
    // Closing the note hides the notice, so seeing it after the next open proves a fresh offer and
    // not a leftover.
    EXPECT_FALSE(notice->isVisible());
    awaitTask(windows->openFile(path, session));
    ASSERT_TRUE(QTest::qWaitFor([&] { return notice->isVisible(); }, 2000));

    QTest::mouseClick(notice->findChild<QPushButton *>(QStringLiteral("recovered-dismiss")), Qt::LeftButton);
    EXPECT_FALSE(notice->isVisible());
    // Typing on does not bring it back, and neither does the next open.
    editor::testing::typeAtEnd(*session->editor, QStringLiteral("!"));
    EXPECT_FALSE(notice->isVisible());
    // The same close and reopen brought the notice back before it was dismissed. That it now stays
    // hidden shows the dismissal is remembered beyond the open note, while the recovered file
    // itself remains on disk.
    awaitTask(session->editor->closeFile());
    awaitTask(windows->openFile(path, session));
    EXPECT_FALSE(notice->isVisible());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral(".cut.md.nobrel-recovered")))) << "nothing deleted";
}

TEST_F(WindowFixture, ANoteCompletedFromItsJournalSaysSoAndShowsThePreviousText)
{
    const QString path = dir.filePath(QStringLiteral("torn.md"));
    // Stands for a write cut off midway: the start is new and the end still old. Both texts are 22
    // characters long, so their length could not tell them apart. The sidecar is in journal form,
    // and unlike the bare one in the test above its text is put into the note instead of being set
    // aside.
    writeFile(path, "New beginning, old enx");
    writeFile(editor::sidecarPathFor(path), editor::journalOf("New beginning, new end"));
    show();
    awaitTask(windows->openFile(path, session));
    auto *notice = window->findChild<QWidget *>(QStringLiteral("repaired-save-notice"));
    ASSERT_NE(notice, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return notice->isVisible(); }, 2000));
    EXPECT_TRUE(notice->findChild<QLabel *>()->text().contains(QStringLiteral("“torn.md”")));
    EXPECT_EQ(markdownOf(*session->editor), QStringLiteral("New beginning, new end"));

    QTest::mouseClick(notice->findChild<QPushButton *>(QStringLiteral("repaired-show-previous")), Qt::LeftButton);
    // The previous text opens in a session of its own, taking the count from one to two, and the
    // repaired note stays open beside it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows->sessions().size() == 2; }, 5000));
    const SessionPtr previous = windows->sessions().last();
    // The session is registered before its file has been loaded, so its text can be compared only
    // once it has a path.
    ASSERT_TRUE(QTest::qWaitFor([&] { return previous->editor->path().has_value(); }, 5000));
    EXPECT_EQ(markdownOf(*previous->editor), QStringLiteral("New beginning, old enx"));
}

TEST_F(WindowFixture, TurningDarkFadesTheOldColoursOutOverTheNewOnes)
{
    // The theme is stored in a file in the temporary folder, which keeps the test away from the
    // user's own settings.
    QSettings settings(dir.filePath(QStringLiteral("theme.conf")), QSettings::IniFormat);
    ThemeController theme(&settings, nullptr);
    // Set before the window is shown, so that the later switch to dark is a real change whatever
    // mode the controller starts in.
    theme.setThemeMode(ThemeMode::light);
    DocumentWindow::Preferences preferences;
    preferences.theme = &theme;
    show(preferences);
    theme.setThemeMode(ThemeMode::dark);
    auto *cover = window->findChild<QLabel *>(QStringLiteral("theme-cross-fade"));
    ASSERT_NE(cover, nullptr);
    // Checked without running the event loop: the cover must be up as soon as the mode changes, or
    // a frame of the new colours could show before the fade.
    EXPECT_TRUE(cover->isVisible());
    EXPECT_EQ(cover->geometry(), window->centralWidget()->rect());
    // The label is looked up by name on each try because it is deleted when the fade ends, and a
    // kept pointer would then dangle. Five times the fade's length leaves room for a slow machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->findChild<QLabel *>(QStringLiteral("theme-cross-fade")); },
                                5 * DocumentWindow::themeFadeMs));
    // The application's palette is shared by every test.
    theme.setThemeMode(ThemeMode::light);
}

TEST_F(WindowFixture, AFailedAutosaveIsShownAtOnceAndGoesWhenASaveWorks)
{
    // The note gets a folder of its own, so that renaming the folder makes its path unwritable
    // without disturbing the temporary directory.
    QDir().mkpath(dir.filePath(QStringLiteral("notes")));
    const QString path = dir.filePath(QStringLiteral("notes/n.md"));
    writeFile(path, "Text");
    show();
    awaitTask(windows->openFile(path, session));
    auto *notice = window->findChild<QWidget *>(QStringLiteral("save-failed-notice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->isVisible());

    ASSERT_TRUE(QDir().rename(dir.filePath(QStringLiteral("notes")), dir.filePath(QStringLiteral("gone"))));
    editor::testing::typeAtEnd(*session->editor, QStringLiteral("!"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return notice->isVisible(); }, 5000)) << "autosave's failure is shown";
    ASSERT_TRUE(QDir().rename(dir.filePath(QStringLiteral("gone")), dir.filePath(QStringLiteral("notes"))));
    // The folder is back by now, so the retry can succeed. The notice must go, and the file must
    // hold the edit made while saving was impossible.
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("save-retry")), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !notice->isVisible(); }, 5000));
    EXPECT_EQ(editor::testing::readFile(path), QByteArray("Text!"));
}

TEST_F(WindowFixture, RawSourceEditsTheMarkdownAndIsReadOnlyWithTheNote)
{
    const QString path = dir.filePath(QStringLiteral("raw.md"));
    writeFile(path, "# Title\n\nBody");
    show();
    awaitTask(windows->openFile(path, session));
    session->rawSource().enter();
    RawSourceScreen *raw = window->rawSourceScreen();
    ASSERT_TRUE(raw->isVisible());
    EXPECT_EQ(raw->toPlainText(), QStringLiteral("# Title\n\nBody"));
    EXPECT_EQ(raw->font().family(), QStringLiteral("JetBrains Mono"));
    EXPECT_EQ(raw->document()->documentMargin(), 16);
    EXPECT_TRUE(raw->hasFocus());
    // The source opens with its caret where the note's caret was, so without this move the typing
    // would not land after "Body".
    raw->moveCursor(QTextCursor::End);
    QTest::keyClicks(raw, QStringLiteral(" more"));
    // Leaving raw mode puts the edited source into the document, which is why the Markdown is
    // compared after this call and not before.
    session->rawSource().exit();
    EXPECT_EQ(markdownOf(*session->editor), QStringLiteral("# Title\n\nBody more"));
    EXPECT_TRUE(window->editorScreen()->isVisible());

    session->editor->setReadOnly(true);
    session->rawSource().enter();
    // The raw screen is the same widget as on the first visit, so its read-only state has to
    // follow the note on each entry and not just when it is created.
    EXPECT_TRUE(raw->isReadOnly());
    EXPECT_TRUE(window->findChild<QWidget *>(QStringLiteral("read-only-notice"))->isVisible());
}

TEST(GrantImageAccessDialogTest, AsksForTheFoldersAndAnswersOnce)
{
    EXPECT_EQ(GrantImageAccessDialog::introText(1), QStringLiteral("This document references images in this folder:"));
    EXPECT_EQ(GrantImageAccessDialog::introText(2),
              QStringLiteral("This document references images in these folders:"));
    EXPECT_EQ(
        GrantImageAccessDialog::grantText(2),
        QStringLiteral("To display the images inline in the document, you need to grant access to these folders."));

    auto dismiss = std::make_shared<images::DismissFlag>();
    GrantImageAccessDialog dialog(nullptr, {QStringLiteral("/pictures"), QStringLiteral("/more")}, dismiss);
    EXPECT_EQ(dialog.width(), 460);
    EXPECT_EQ(dialog.findChildren<QLabel *>(QStringLiteral("grant-folder")).size(), 2);
    dialog.findChild<QCheckBox *>(QStringLiteral("grant-dont-ask"))->setChecked(true);
    // The dialog was never shown: QTest delivers the click straight to the button, and the answer
    // is read from choice() without running the dialog.
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("grant-not-now")), Qt::LeftButton);
    ASSERT_TRUE(dialog.choice());
    EXPECT_FALSE(dialog.choice()->grant);
    EXPECT_TRUE(dialog.choice()->dontAskAgain);
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("grant-access")), Qt::LeftButton);
    EXPECT_FALSE(dialog.choice()->grant) << "the first answer stands";

    // The document changed under an open dialog: it closes with no answer.
    GrantImageAccessDialog other(nullptr, {QStringLiteral("/pictures")},
                                 dismiss = std::make_shared<images::DismissFlag>());
    // The flag was replaced inside the argument list above, so dismiss now names this dialog's
    // flag and setting it does not reach the first dialog.
    other.show();
    dismiss->set();
    EXPECT_FALSE(other.isVisible());
    EXPECT_FALSE(other.choice());
}

TEST(MdRootTest, StartsUntitledThenOffersTheWelcomeNoteOnlyOnTheFirstLaunch)
{
    nobrel::testing::InProcessHost host;
    host.attach();
    // HOME and the configuration folder are pointed into the host's temporary folder before the
    // application root exists, so the welcome note is written there and not into the user's own
    // Documents. HOME is put back at the end because the environment is shared by the whole
    // process.
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(host.path(QStringLiteral("home"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(host.path(QStringLiteral("home/config"))));
    const QString welcome = host.path(QStringLiteral("home/Documents/Welcome to Nobrel.md"));
    {
        // Each block is one launch: the root is destroyed at its end, while host.settings lives on
        // and carries the memory of the first launch into the second.
        MdRoot root(host.messenger(), &host.settings);
        root.start();
        ASSERT_EQ(root.appWindows().sessions().size(), 1);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // Looked up anew on each try, and value(0) yields a null session if the list is
                // empty, so an early try simply fails and is repeated.
                const SessionPtr first = root.appWindows().sessions().value(0);
                return first && root.windowOf(first) && first->editor->path() == welcome;
            },
            10000));
        // The two paths share a file name and differ in their folder: the welcome note is left out
        // of the recent files by its full path, and a user's file of the same name is still
        // recorded.
        EXPECT_FALSE(root.shouldRecordRecent(welcome));
        EXPECT_TRUE(root.shouldRecordRecent(host.path(QStringLiteral("elsewhere/Welcome to Nobrel.md"))));
        EXPECT_EQ(root.windowOf(root.appWindows().sessions().first())->windowTitleText(),
                  QStringLiteral("Welcome to Nobrel.md"));
    }
    {
        MdRoot root(host.messenger(), &host.settings);
        root.start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return root.isReady(); }, 10000));
        const SessionPtr first = root.appWindows().sessions().value(0);
        ASSERT_TRUE(first);
        // Being ready does not prove that no note will follow, so a wrongly offered welcome note
        // gets 300 ms to appear before its absence is checked.
        QTest::qWait(300);
        EXPECT_FALSE(first->editor->path()) << "the second launch stays untitled";
        EXPECT_EQ(root.windowOf(first)->windowTitleText(), QStringLiteral("Untitled"));
    }
    qputenv("HOME", oldHome);
}

TEST_F(WindowFixture, KeysWorkInANoteOpenedIntoAShownUntitledWindow)
{
    // The note's editor may take the freed place of the untitled one; the
    // view must still be made anew for it, or keys reach freed objects.
    const QString path = dir.filePath(QStringLiteral("later.md"));
    show();
    // Closing the note at the end of a round brings the window back to untitled, so each round is
    // another chance for a new editor to land at a freed address.
    for (int round = 0; round < 3; ++round) {
        // Written afresh each time, since the last round's "!" may have been saved. Without this
        // the text could become "Two!!", which does not end with "Two!".
        writeFile(path, "One\n\nTwo");
        awaitTask(windows->openFile(path, session));
        // Fetched again in each round: a view kept from the round before belongs to an editor that
        // has been closed.
        QWidget *view = window->editorScreen()->view();
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(view, QStringLiteral("!"));
        EXPECT_TRUE(markdownOf(*session->editor).endsWith(QStringLiteral("Two!")));
        awaitTask(session->editor->closeFile());
    }
}

TEST_F(WindowFixture, AConflictDialogTakesNoKeysTypedAsItAppearsAndOffersKeepingBoth)
{
    show();
    std::optional<ConflictChoice> choice;
    DialogPrompts prompts;
    // The window is the context object, so the answer is dropped if the window goes first and the
    // lambda does not write to a local that no longer exists.
    QCoro::connect(prompts.askConflict(session, QStringLiteral("typed.md"), QString(), false), window.data(),
                   [&](ConflictChoice answer) { choice = answer; });
    ChoiceDialog *dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            dialog = window->findChild<ChoiceDialog *>(QStringLiteral("conflict-dialog"));
            return dialog && dialog->isVisible();
        },
        2000));
    QWidget *focused = dialog->focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->objectName(), QStringLiteral("conflict-keep-both"))
        << "the focus is on the choice that loses nothing";

    // The next keystrokes of the typing that was going on.
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Tab, Qt::Key_Space})
        QTest::keyClick(dialog->focusWidget(), key);
    // Sent to the dialog itself and not to a button, which is the way a default button would be
    // triggered.
    QTest::keyClick(dialog, Qt::Key_Return);
    // One turn of the event loop lets an answer that was wrongly accepted travel through the
    // coroutine before the check that there is none.
    QTest::qWait(0);
    EXPECT_FALSE(choice);
    EXPECT_TRUE(dialog->isVisible());

    // Just past the guard, so the same kind of key now counts. Space presses whichever button has
    // the focus; had the earlier Tab moved it, the answer below would not be keepBoth.
    QTest::qWait(ChoiceDialog::typingGuardMs + 50);
    QTest::keyClick(dialog->focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return choice.has_value(); }, 2000));
    EXPECT_EQ(*choice, ConflictChoice::keepBoth);
}

TEST_F(WindowFixture, ADeletedNoteSaysSoAndCanBeSavedAgain)
{
    const QString path = dir.filePath(QStringLiteral("gone.md"));
    writeFile(path, "Still here");
    show();
    awaitTask(windows->openFile(path, session));
    ASSERT_TRUE(QFile::remove(path));
    // Asked for directly, so the test depends neither on a click nor on the two-second limit
    // between looks at the disk.
    awaitTask(windows->checkForExternalChange(session));
    auto *notice = window->findChild<QWidget *>(QStringLiteral("deleted-notice"));
    ASSERT_NE(notice, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return notice->isVisible(); }, 2000));
    EXPECT_EQ(notice->findChild<QLabel *>()->text(), QStringLiteral("“gone.md” was deleted"));
    EXPECT_NE(notice->findChild<QPushButton *>(QStringLiteral("deleted-save-as")), nullptr);

    QTest::mouseClick(notice->findChild<QPushButton *>(QStringLiteral("deleted-save-again")), Qt::LeftButton);
    // The text was not edited since it was loaded, so this also shows that saving again writes the
    // file even when no change is pending.
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor::testing::readFile(path) == QByteArray("Still here"); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !notice->isVisible(); }, 2000));
}

TEST_F(WindowFixture, AHeadingChosenInTheOutlineComesToTheTopAndTheNoteKeepsTheKeyboard)
{
    QString markdown = QStringLiteral("# Start\n\n");
    // These become blocks 1 to 60 after the "# Start" heading at 0, which puts "## Later" at block
    // 61, the index used further down.
    for (int i = 0; i < 60; ++i)
        markdown += QStringLiteral("Line %1 of the note.\n\n").arg(i);
    markdown += QStringLiteral("## Later");
    // The paragraphs after the heading give the view enough to scroll past it. With too little
    // below, the scroll bar would reach its end before the heading came to the top.
    for (int i = 0; i < 30; ++i)
        markdown += QStringLiteral("\n\nMore %1.").arg(i);
    const QString path = dir.filePath(QStringLiteral("long.md"));
    writeFile(path, markdown.toUtf8());
    show();
    window->resize(700, 500);
    awaitTask(windows->openFile(path, session));
    QTest::qWait(20);
    auto *strip = window->findChild<top_strip::TopStrip *>();
    ASSERT_NE(strip, nullptr);
    top_strip::AnchoredPopover *popover = strip->outlineButton()->openPanel();
    ASSERT_NE(popover, nullptr);
    auto *panel = qobject_cast<top_strip::OutlinePanel *>(popover->content());
    ASSERT_NE(panel, nullptr);
    QListView *list = panel->list();
    // The panel takes the keyboard some time after it opens, and keys sent earlier might be missed
    // by the list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == list; }, 2000));
    // The outline has two entries, so one step down from "Start" reaches "Later", and Return
    // chooses it.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    QTest::qWait(20);

    framework::DocumentView *view = window->editorScreen()->view();
    const QString later = session->editor->document().blockAt(61)->id();
    // The rectangle is in document coordinates. Subtracting the scroll position gives the
    // heading's distance from the top of the view, which may be off by two pixels.
    const std::optional<QRectF> rect = view->blockRect(later);
    ASSERT_TRUE(rect);
    // At the top like the headings above the view, not half seen at the
    // bottom edge.
    EXPECT_NEAR(rect->top() - view->verticalScrollBar()->value(), 0, 2);
    // Typing goes on in the note.
    EXPECT_EQ(QApplication::focusWidget(), view);
}

TEST_F(WindowFixture, RawSourceOpensAtThePlaceOfTheCaret)
{
    openSections();
    // The caret at Section 5.
    session->editor->goToNode(session->editor->document().blockAt(4 * 9)->id());
    session->rawSource().toggle();
    QTest::qWait(20);
    RawSourceScreen *raw = window->rawSourceScreen();
    ASSERT_TRUE(raw->isVisible());
    EXPECT_GT(raw->verticalScrollBar()->value(), 0) << "not the top of the source";
    EXPECT_TRUE(raw->viewport()->rect().contains(raw->cursorRect().center()));
    // Section 5's heading is on screen, where the caret was.
    const QTextCursor heading = raw->document()->find(QStringLiteral("## Section 5"));
    // A search without a match returns a null cursor. The leading "## " matters, since the body
    // lines also contain "section 5" and the search ignores case by default.
    ASSERT_FALSE(heading.isNull());
    EXPECT_TRUE(raw->viewport()->rect().contains(raw->cursorRect(heading).center()));
}

TEST_F(WindowFixture, RawSourceOpensAtWhatWasOnScreenWhenTheCaretIsElsewhere)
{
    openSections();
    QTest::qWait(20);
    // Scrolled down to Section 5 with the wheel; the caret stays at the top.
    framework::DocumentView *view = window->editorScreen()->view();
    const QString section5 = session->editor->document().blockAt(4 * 9)->id();
    // The rectangle is asked for again each round, so if scrolling changes the layout above the
    // heading, the next round corrects the position.
    for (int round = 0; round < 3; ++round)
        view->verticalScrollBar()->setValue(qRound(view->blockRect(section5)->top()));
    // The caret has not moved from the top, so following it as in the test above would open the
    // source at its first line. The place has to come from the scroll position instead.
    session->rawSource().toggle();
    QTest::qWait(20);
    RawSourceScreen *raw = window->rawSourceScreen();
    const QTextCursor heading = raw->document()->find(QStringLiteral("## Section 5"));
    ASSERT_FALSE(heading.isNull());
    EXPECT_TRUE(raw->viewport()->rect().contains(raw->cursorRect(heading).center()))
        << "the source opens where the note was, not at its top";
}
