// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// The sidebar panel driven with real clicks and keys, over a real controller
// on a temporary folder with the real host handlers (the Trash lives in the
// test's own data folder).
#include "folder_sidebar/folder_rename_field.h"
#include "folder_sidebar/folder_sidebar_controller.h"
#include "folder_sidebar/folder_sidebar_view.h"
#include "setup/editor_setup.h"

#include "../images/in_process_host.h"
#include "../support/await_task.h"
#include "../support/qt_printers.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace nobrel::folder_sidebar;
using nobrel::editor::createEditorController;
using nobrel::editor::EditorController;
using nobrel::testing::awaitTask;
using nobrel::testing::InProcessHost;

namespace {

// Each test writes its files through the host first, then calls show(), which builds a controller,
// waits for it and puts a visible panel on top of it. Mouse and key events go in through the
// helpers, and results are read back from the panel's rows, the controller's state, signal spies
// and the disk. Work that may finish after the event returns is awaited with waitFor(), so a check
// that follows an action directly also states that its effect is immediate. The panel works on the
// controller by reference and has to be gone before the controller is.
class FolderSidebarViewTest : public ::testing::Test
{
protected:
    FolderSidebarViewTest()
    {
        host.attach();
        notes = host.mkdir(QStringLiteral("notes"));
    }

    ~FolderSidebarViewTest() override
    {
        // The panel was built on a reference to the controller, so it goes first. The controller
        // is null when a test ends before show(), hence the check.
        view.reset();
        if (sidebar)
            sidebar->dispose();
    }

    /// A shown, active panel over a controller on `folder` (none: no folder).
    void show(const std::optional<QString> &folder)
    {
        // Messages and settings come from the in-process host. There are no other editor windows,
        // and the notice about a created file is ignored, so tests see new files through the rows,
        // the rename field or the disk.
        FolderSidebarCollaborators collaborators;
        collaborators.messenger = host.messenger();
        collaborators.settings = &host.settings;
        collaborators.editor = editor;
        collaborators.otherEditors = [] { return QList<std::shared_ptr<EditorController>>(); };
        collaborators.onFileCreated = [](const QString &) {};
        sidebar = std::make_unique<FolderSidebarController>(collaborators);
        // Start-up has to finish before a folder is opened. Without a folder argument the
        // controller keeps whatever start-up found in the settings, which the missing-folder case
        // relies on.
        awaitTask(sidebar->ready());
        if (folder)
            awaitTask(sidebar->openFolder(*folder));
        view = std::make_unique<FolderSidebarView>(*sidebar);
        // The width of 240 is the starting point of the drag test, and the height has to leave
        // room for every row a test clicks.
        view->resize(240, 400);
        view->show();
        // Focus and key events need an active window, and key() sends its events to whichever
        // widget holds the focus.
        QApplication::setActiveWindow(view.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
    }

    QListView *list() const { return view->list(); }

    // Finds the row anew on each call, because expanding, renaming and rescanning shift the rows.
    // An unknown path is recorded as a failure with the path in the message, but the test runs on.
    QModelIndex rowOf(const QString &path) const
    {
        const int row = view->rowPaths().indexOf(path);
        EXPECT_GE(row, 0) << path.toStdString();
        return list()->model()->index(row, 0);
    }

    // The event goes to the viewport, since that is the widget of a list view that receives the
    // mouse and visualRect() is given in its coordinates.
    void click(const QString &path, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, modifiers, list()->visualRect(rowOf(path)).center());
    }

    // The key goes to the focused widget rather than straight to the list, so the same helper
    // types Return into an open rename field and Delete into the list.
    void key(int key, Qt::KeyboardModifiers modifiers = {})
    {
        // A closed dialog leaves no active window offscreen: the panel's
        // window takes the keys again, as it would on a desktop.
        if (!QApplication::focusWidget()) {
            QApplication::setActiveWindow(view.get());
            list()->setFocus();
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    }

    // Null while no row is being renamed, so tests check it before use and fetch it again for each
    // new rename.
    FolderRenameField *renameField() const { return view->renameField(); }

    // Runs the event loop until the predicate holds or five seconds pass. A timeout gives false,
    // so calls are wrapped in an assertion, and the predicate may run many times.
    template<typename Predicate>
    static bool waitFor(Predicate predicate)
    {
        return QTest::qWaitFor(predicate, 5000);
    }

    // Members are destroyed in reverse order, so the host is declared first and outlives the
    // controller that uses its messenger and settings.
    InProcessHost host;
    QString notes;
    // Shared by every controller a test makes, so a second show() meets the same editor again.
    std::shared_ptr<EditorController> editor = createEditorController();
    std::unique_ptr<FolderSidebarController> sidebar;
    std::unique_ptr<FolderSidebarView> view;
};

} // namespace

TEST_F(FolderSidebarViewTest, WithoutAFolderOrWithAMissingOneTheBodySaysSoAndNothingCanBeCreated)
{
    show(std::nullopt);
    auto *message = view->findChild<QLabel *>(QStringLiteral("folder-sidebar-message"));
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->text(), QStringLiteral("No folder open"));
    EXPECT_FALSE(view->findChild<QToolButton *>(QStringLiteral("folder-sidebar-new-file-button"))->isEnabled());
    EXPECT_FALSE(view->findChild<QToolButton *>(QStringLiteral("folder-sidebar-new-folder-button"))->isEnabled());

    // Opened while the panel is already on screen: the message must give way to the list and the
    // button must wake up without a new panel.
    awaitTask(sidebar->openFolder(notes));
    EXPECT_TRUE(list()->isVisible());
    EXPECT_TRUE(view->findChild<QToolButton *>(QStringLiteral("folder-sidebar-new-file-button"))->isEnabled());

    // The folder went away while the app was not looking.
    const QString gone = host.path(QStringLiteral("gone"));
    // Ends the first session by hand. The next show() replaces the controller before it replaces
    // the panel, so a panel left alive here would refer to a destroyed controller.
    view.reset();
    sidebar->dispose();
    // With the bookmark removed and the stored path naming a folder that was never created, the
    // next start has only that path to report.
    host.store.removeFolderBookmark();
    host.settings.setValue(FolderSidebarController::folderPathKey, gone);
    show(std::nullopt);
    EXPECT_EQ(view->findChild<QLabel *>(QStringLiteral("folder-sidebar-message"))->text(),
              QStringLiteral("Folder not found:\n") + gone + QStringLiteral("\n\nUse Open Folder to choose again."));
    EXPECT_FALSE(view->findChild<QToolButton *>(QStringLiteral("folder-sidebar-new-file-button"))->isEnabled());
}

TEST_F(FolderSidebarViewTest, ClicksOpenNotesExpandFoldersAndASecondQuickClickRenames)
{
    const QString a = host.write(QStringLiteral("notes/a.md"));
    const QString inner = host.write(QStringLiteral("notes/projects/inner.md"));
    const QString projects = notes + QStringLiteral("/projects");
    show(notes);
    // Folders come before files: "projects" is listed above "a.md" although it sorts after it by
    // name.
    EXPECT_EQ(view->rowPaths(), QStringList({projects, a}));

    QSignalSpy opened(view.get(), &FolderSidebarView::openRequested);
    QSignalSpy openedNew(view.get(), &FolderSidebarView::openInNewWindowRequested);
    // One click on a closed folder expands it, and its child appears directly below it, ahead of
    // the next top-level row.
    click(projects);
    EXPECT_EQ(view->rowPaths(), QStringList({projects, inner, a}));

    // Ctrl-click opens in a new window and is not the first of a double click.
    click(a, Qt::ControlModifier);
    // The size is asserted first, since reading entry 0 of an empty spy would be out of range.
    ASSERT_EQ(openedNew.size(), 1);
    EXPECT_EQ(openedNew.at(0).at(0).toString(), a);
    // This click follows the Ctrl-click at once on the same row. It has to count as a first click:
    // the note opens and no rename starts.
    click(a);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.at(0).at(0).toString(), a);
    EXPECT_FALSE(sidebar->renaming());
    // The second plain click falls within renameClickMs of the first, so it starts a rename. The
    // spy stays at one entry because this click must not open the note again.
    click(a);
    EXPECT_EQ(sidebar->renaming(), a);
    ASSERT_TRUE(renameField());
    EXPECT_EQ(opened.size(), 1);

    // Clicking another row ends the rename; two slow clicks are two clicks.
    QTest::qWait(FolderSidebarView::renameClickMs + 20);
    click(projects);
    EXPECT_FALSE(sidebar->renaming());
    // The folder was open, so the click that ended the rename also collapsed it, and the inner
    // note is gone from the rows.
    EXPECT_EQ(view->rowPaths(), QStringList({projects, a}));
}

TEST_F(FolderSidebarViewTest, TheRenameFieldSelectsTheBaseNameAndShowsWhyANameIsRefused)
{
    const QString a = host.write(QStringLiteral("notes/a.md"));
    host.write(QStringLiteral("notes/b.md"));
    show(notes);
    // F2 acts on the list's current row, so the list needs both the focus and a current index
    // before the key is sent.
    list()->setFocus();
    list()->setCurrentIndex(rowOf(a));
    key(Qt::Key_F2);
    // The pointer is kept through both refusals below, because a refused name leaves the same
    // field in place.
    FolderRenameField *field = renameField();
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->edit()->hasFocus());
    // Only the stem of "a.md" is selected, so typing replaces the "a" and the extension is not
    // part of what the user edits by default.
    EXPECT_EQ(field->edit()->selectedText(), QStringLiteral("a"));

    // A refused name keeps the field, with the reason under it.
    QTest::keyClicks(field->edit(), QStringLiteral("x/y"));
    key(Qt::Key_Return);
    // The refusal may arrive after the key event has returned, so the reason is waited for rather
    // than read at once.
    ASSERT_TRUE(waitFor([&] { return !field->errorText().isEmpty(); }));
    EXPECT_EQ(field->errorText(), QStringLiteral("Name can’t contain “/” or “:”."));
    EXPECT_TRUE(field->edit()->hasFocus());
    EXPECT_EQ(sidebar->renaming(), a);

    // The refused text is still in the field, so it has to be selected for the next name to
    // replace it.
    field->edit()->selectAll();
    QTest::keyClicks(field->edit(), QStringLiteral("b"));
    key(Qt::Key_Return);
    // Waits for the new message by its start. A check for any text could be met by the reason left
    // over from the first refusal. The typed "b" is reported as "b.md", so the extension was added
    // before the clash was found.
    ASSERT_TRUE(waitFor([&] { return field->errorText().startsWith(QStringLiteral("“b.md”")); }));
    EXPECT_EQ(field->errorText(), QStringLiteral("“b.md” already exists in this folder."));

    field->edit()->selectAll();
    QTest::keyClicks(field->edit(), QStringLiteral("Ideas"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !sidebar->renaming(); }));
    EXPECT_TRUE(QFileInfo::exists(notes + QStringLiteral("/Ideas.md")));
    EXPECT_FALSE(QFileInfo::exists(a));
    // The file on disk and the rows change separately, so the new row is awaited even though the
    // rename is already over.
    ASSERT_TRUE(waitFor([&] { return view->rowPaths().contains(notes + QStringLiteral("/Ideas.md")); }));
    // Passes whether the field has been removed or only hidden.
    EXPECT_FALSE(renameField() && renameField()->isVisible());
}

TEST_F(FolderSidebarViewTest, LeavingTheFieldWithARefusedNameKeepsTheOldNameAndEscapeCancels)
{
    const QString a = host.write(QStringLiteral("notes/a.md"));
    show(notes);
    // Started through the controller, without a key or click: the panel has to follow the
    // controller's state and put up the field itself.
    sidebar->startRename(a);
    FolderRenameField *field = renameField();
    ASSERT_TRUE(field);
    QTest::keyClicks(field->edit(), QStringLiteral(".hidden"));
    // Clicking elsewhere takes the focus from the field.
    list()->setFocus(Qt::MouseFocusReason);
    // Return keeps the field open on a refused name, but losing the focus ends the rename. The
    // name is dropped and the file stays as it was.
    ASSERT_TRUE(waitFor([&] { return !sidebar->renaming(); }));
    EXPECT_TRUE(QFileInfo::exists(a));

    sidebar->startRename(a);
    // The list took the focus a moment ago, so the keys must wait until the new field has it.
    // Otherwise they would go to the list.
    ASSERT_TRUE(waitFor([&] { return renameField() && renameField()->edit()->hasFocus(); }));
    // An acceptable name this time, so the unchanged file shows that Escape cancels the rename and
    // not that the name was refused.
    QTest::keyClicks(renameField()->edit(), QStringLiteral("other"));
    key(Qt::Key_Escape);
    EXPECT_FALSE(sidebar->renaming());
    EXPECT_TRUE(QFileInfo::exists(a));
}

TEST_F(FolderSidebarViewTest, KeysMoveThroughTheTreeOpenAndTrashWithConfirmation)
{
    const QString a = host.write(QStringLiteral("notes/a.md"));
    const QString inner = host.write(QStringLiteral("notes/sub/inner.md"));
    const QString sub = notes + QStringLiteral("/sub");
    show(notes);
    QSignalSpy opened(view.get(), &FolderSidebarView::openRequested);
    list()->setFocus();
    list()->setCurrentIndex(rowOf(sub));

    // The folder starts closed with rows sub, a. Right opens it, giving sub, inner, a, so the
    // following Down lands on the inner note.
    key(Qt::Key_Right);
    EXPECT_EQ(view->rowPaths(), QStringList({sub, inner, a}));
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.at(0).at(0).toString(), inner);
    key(Qt::Key_Left); // to the parent folder
    EXPECT_EQ(list()->currentIndex().row(), 0);
    key(Qt::Key_Left); // and it collapses
    EXPECT_EQ(view->rowPaths(), QStringList({sub, a}));

    // Delete asks first; Cancel keeps the note.
    key(Qt::Key_Down);
    // The folder is closed again, so one Down from it reached "a.md" and the question is about
    // that note.
    key(Qt::Key_Delete);
    // The key event returns while the question is still open, which lets the test find the box by
    // its object name and answer it.
    auto *box = view->findChild<QMessageBox *>(QStringLiteral("delete-confirm-dialog"));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("Move “a.md” to the Trash?"));
    EXPECT_EQ(box->informativeText(), QStringLiteral("You can restore it from the Trash."));
    box->reject();
    // Gives a move started by mistake a chance to run before the file is checked.
    QTest::qWait(10);
    EXPECT_TRUE(QFileInfo::exists(a));

    key(Qt::Key_Delete);
    box = view->findChild<QMessageBox *>(QStringLiteral("delete-confirm-dialog"));
    ASSERT_TRUE(box);
    QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("delete-confirm-button")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !QFileInfo::exists(a); }));
    // The Trash keeps its files in a "files" folder under the data location, so the note must turn
    // up there under its own name and not simply be deleted.
    EXPECT_TRUE(QFileInfo::exists(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                                  + QStringLiteral("/Trash/files/a.md")));
    ASSERT_TRUE(waitFor([&] { return view->rowPaths() == QStringList({sub}); }));
}

TEST_F(FolderSidebarViewTest, TheContextMenuOffersWhatTheRowIsAndFailuresShowADialog)
{
    const QString a = host.write(QStringLiteral("notes/a.md"));
    const QString sub = host.mkdir(QStringLiteral("notes/sub"));
    show(notes);
    // Sends a context menu event to the middle of a row and returns the open popup with its entry
    // texts, separators shown as "-". The menu stays open afterwards, so the caller closes it or
    // triggers an entry.
    auto menuFor = [&](const QString &path) {
        const QPoint at = list()->visualRect(rowOf(path)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list()->viewport(), &event);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QStringList entries;
        for (QAction *action : menu ? menu->actions() : QList<QAction *>())
            entries.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        return std::make_pair(menu, entries);
    };
    auto [fileMenu, fileEntries] = menuFor(a);
    EXPECT_EQ(fileEntries, QStringList({"Open in New Window", "-", "Rename", "Move to Trash"}));
    // Closed so that the next lookup of the active popup finds the folder's menu and not this one.
    fileMenu->close();
    auto [folderMenu, folderEntries] = menuFor(sub);
    // Creating is offered on folders and opening in a new window on files; renaming and trashing
    // are common to both.
    EXPECT_EQ(folderEntries, QStringList({"New File Here", "New Folder Here", "-", "Rename", "Move to Trash"}));
    // New File Here creates in that folder and starts renaming the new note.
    folderMenu->actions().at(0)->trigger();
    const QString untitled = sub + QStringLiteral("/Untitled.md");
    // Two waits, because the controller first names the path being renamed and the panel then
    // shows a field for it.
    ASSERT_TRUE(waitFor([&] { return sidebar->renaming() == untitled; }));
    EXPECT_TRUE(QFileInfo::exists(untitled));
    ASSERT_TRUE(waitFor([&] { return renameField() && renameField()->path() == untitled; }));
    key(Qt::Key_Escape);

    // A failing Trash is reported in a dialog titled after the item.
    host.services.moveToTrash = [](const QString &) {
        return nobrel::runner::ServiceError(QStringLiteral("Disk full"));
    };
    // Attached again once the failing service is in place, and before Delete is pressed, so that
    // the request meets the failure.
    host.attach();
    list()->setFocus();
    list()->setCurrentIndex(rowOf(a));
    key(Qt::Key_Delete);
    QTest::mouseClick(view->findChild<QPushButton *>(QStringLiteral("delete-confirm-button")), Qt::LeftButton);
    // Declared outside the predicate, which stores the dialog it finds here for the checks that
    // follow.
    QMessageBox *error = nullptr;
    ASSERT_TRUE(waitFor([&] {
        return (error = view->findChild<QMessageBox *>(QStringLiteral("folder-sidebar-error-dialog"))) != nullptr;
    }));
    EXPECT_EQ(error->text(), QStringLiteral("Couldn’t move “a.md” to the Trash"));
    EXPECT_EQ(error->informativeText(), QStringLiteral("Disk full"));
    EXPECT_TRUE(QFileInfo::exists(a));
}

TEST_F(FolderSidebarViewTest, TheToolbarCreatesHidesAndTheEdgeDragsTheWidth)
{
    show(notes);
    QTest::mouseClick(view->findChild<QToolButton *>(QStringLiteral("folder-sidebar-new-file-button")), Qt::LeftButton);
    const QString untitled = notes + QStringLiteral("/Untitled.md");
    // Nothing was selected, so the note is created in the open folder itself.
    ASSERT_TRUE(waitFor([&] { return renameField() && renameField()->path() == untitled; }));
    EXPECT_EQ(renameField()->edit()->selectedText(), QStringLiteral("Untitled"));
    QTest::keyClicks(renameField()->edit(), QStringLiteral("Plans"));
    key(Qt::Key_Return);
    // The rename must have reached the disk before the next item is created, since that starts a
    // rename of its own.
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(notes + QStringLiteral("/Plans.md")); }));

    QTest::mouseClick(view->findChild<QToolButton *>(QStringLiteral("folder-sidebar-new-folder-button")),
                      Qt::LeftButton);
    ASSERT_TRUE(
        waitFor([&] { return renameField() && renameField()->path() == notes + QStringLiteral("/New Folder"); }));
    // A folder has no extension to protect, so its whole name is selected, space included.
    EXPECT_EQ(renameField()->edit()->selectedText(), QStringLiteral("New Folder"));
    key(Qt::Key_Escape);

    QWidget *handle = view->findChild<QWidget *>(QStringLiteral("folder-sidebar-resize-handle"));
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->cursor().shape(), Qt::SizeHorCursor);
    // Pressed at x 4 and moved to x 64, the handle travels 60 pixels, which takes the panel from
    // 240 to 300.
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(4, 100));
    // Built by hand so that the event carries the held left button along with matching local and
    // global positions; without the button it would be a hover, not a drag.
    QMouseEvent move(QEvent::MouseMove, QPoint(64, 100), handle->mapToGlobal(QPoint(64, 100)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(64, 100));
    // The width is checked in the controller and in the widget, since the drag has to change both.
    EXPECT_EQ(sidebar->width(), 300);
    EXPECT_EQ(view->width(), 300);

    // Compared with the value from before the click, so the check does not depend on how the
    // controller starts.
    const bool visible = sidebar->isVisible();
    QTest::mouseClick(view->findChild<QToolButton *>(QStringLiteral("folder-sidebar-hide-button")), Qt::LeftButton);
    EXPECT_NE(sidebar->isVisible(), visible);
}

TEST_F(FolderSidebarViewTest, TheOpenNoteIsTheKeyboardsRowAndStaysSoAcrossRescans)
{
    host.write(QStringLiteral("notes/a.md"));
    const QString b = host.write(QStringLiteral("notes/b.md"));
    show(notes);
    view->setCurrentPath(b);
    EXPECT_EQ(list()->currentIndex(), rowOf(b));
    // "0.md" sorts ahead of the others, so "b.md" moves from row 1 to row 2. A current index kept
    // by row number would now point at "a.md".
    host.write(QStringLiteral("notes/0.md"));
    awaitTask(sidebar->rescan());
    EXPECT_EQ(list()->currentIndex(), rowOf(b));
}

TEST_F(FolderSidebarViewTest, F2RenameKeepsTheKeyboardOnTheRenamedRowAndNewFileGoesIntoTheSelectedFolder)
{
    const QString a = host.write(QStringLiteral("notes/a.md"));
    const QString b = host.write(QStringLiteral("notes/b.md"));
    const QString sub = host.mkdir(QStringLiteral("notes/sub"));
    show(notes);
    list()->setFocus();
    list()->setCurrentIndex(rowOf(a));
    key(Qt::Key_F2);
    ASSERT_TRUE(waitFor([&] { return renameField() != nullptr; }));
    QTest::keyClicks(renameField()->edit(), QStringLiteral("zeta"));
    key(Qt::Key_Return);
    const QString zeta = notes + QStringLiteral("/zeta.md");
    // Waits for the file and for the field to go, since the focus checks below only make sense
    // once the rename is over.
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(zeta) && !renameField(); }));
    // The next key still goes to the sidebar, to the renamed row: Delete
    // asks about zeta.md instead of acting on a note's text.
    EXPECT_TRUE(list()->hasFocus());
    // "zeta.md" sorts after "b.md", so the renamed note moves from row 1 to row 2 and the current
    // index has to follow it.
    EXPECT_EQ(list()->currentIndex(), rowOf(zeta));
    key(Qt::Key_Delete);
    auto *box = view->findChild<QMessageBox *>(QStringLiteral("delete-confirm-dialog"));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("Move “zeta.md” to the Trash?"));
    QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("delete-confirm-button")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !QFileInfo::exists(zeta); }));
    // The row that took its place is selected (here the last one left).
    ASSERT_TRUE(waitFor([&] { return view->rowPaths() == QStringList({sub, b}); }));
    EXPECT_EQ(list()->currentIndex(), rowOf(b));

    // The toolbar's New File creates in the selected folder, as the context
    // menu's New File Here does.
    list()->setCurrentIndex(rowOf(sub));
    // A click on the toolbar must leave the list's selection alone, because the selection decides
    // where the note is created.
    QTest::mouseClick(view->findChild<QToolButton *>(QStringLiteral("folder-sidebar-new-file-button")), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return QFileInfo::exists(sub + QStringLiteral("/Untitled.md")); }));
    // The open folder itself must not have received the note, or a second one.
    EXPECT_FALSE(QFileInfo::exists(notes + QStringLiteral("/Untitled.md")));
}
