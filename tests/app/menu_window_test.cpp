// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// The menu bar on a real window of the application root, driven through its
// keys (and its actions, for the items without keys), with the desktop's
// pickers and URL opener replaced.
#include "root_fixture.h"

#include "app/document_window.h"
#include "app/editor_screen.h"
#include "app/md_root.h"
#include "app/preferences.h"
#include "commands/app_commands.h"
#include "commands/insert_table_dialog.h"
#include "commands/link_edit_dialog.h"
#include "commands/link_gestures.h"
#include "controller/editor_controller.h"
#include "controller/raw_source_controller.h"
#include "folder_sidebar/folder_sidebar_controller.h"
#include "framework/view/document_view.h"
#include "tables/md_table_component.h"

#include "../images/in_process_host.h"
#include "../support/await_task.h"
#include "../support/controller_test_support.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace nobrel;
using namespace nobrel::app;
using nobrel::editor::testing::markdownOf;
using nobrel::editor::testing::readFile;
using nobrel::testing::awaitTask;
namespace fw = nobrel::framework;

using nobrel::app::testing::RootFixture;

namespace {

// Counts newlines plus one, so "| a |\n| --- |\n| c |" gives 3: the delimiter row counts as a
// line, and so would the lines of a block beside the table. An empty document gives 1. The number
// is therefore only useful as a difference from an earlier count of the same note.
int tableRows(const editor::EditorController &editor)
{
    return int(markdownOf(editor).count(QLatin1Char('\n'))) + 1;
}

} // namespace

TEST(MenuWindowTest, NoTwoActionsOfAWindowShareAKey)
{
    RootFixture f;
    QHash<QKeySequence, QString> owners;
    // findChildren searches the whole tree below the window, so actions inside nested menus are
    // found too. An action without shortcuts adds nothing, as the inner loop has no round for it.
    for (QAction *action : f.window()->findChildren<QAction *>()) {
        for (const QKeySequence &key : action->shortcuts()) {
            // A non-fatal check lets the loop run on, so one run reports each clash. The message
            // names the earlier owner, which is why the lookup comes before the insert: insert
            // replaces the value of a key that is already there.
            EXPECT_FALSE(owners.contains(key))
                << key.toString().toStdString() << ": " << owners.value(key).toStdString() << " and "
                << action->objectName().toStdString();
            owners.insert(key, action->objectName());
        }
    }
    // Keeps the loop from passing on nothing. If no actions had been found, the lookup would give
    // an empty name and fail here.
    EXPECT_EQ(owners.value(QKeySequence(int(Qt::CTRL) | Qt::Key_Q)), QStringLiteral("menu-quit"));
}

TEST(MenuWindowTest, EditAndFormatKeysActOnTheDocument)
{
    RootFixture f;
    f.openNote(QStringLiteral("alpha beta"));
    f.select(0, 0, 5);
    f.key(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(markdownOf(f.editor()), QStringLiteral("**alpha** beta"));
    f.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(markdownOf(f.editor()), QStringLiteral("alpha beta"));
    f.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(markdownOf(f.editor()), QStringLiteral("**alpha** beta")) << "redo";
    // Back to the plain text, so that Ctrl+Y has a step to redo. The undo after that check
    // restores the plain text once more, and offsets 6 to 10 below then cover "beta".
    f.key(Qt::Key_Z, Qt::ControlModifier);
    f.key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(markdownOf(f.editor()), QStringLiteral("**alpha** beta")) << "Ctrl+Y redoes too";
    f.key(Qt::Key_Z, Qt::ControlModifier);

    f.select(0, 6, 10);
    f.key(Qt::Key_I, Qt::ControlModifier);
    // Strikethrough is applied without selecting again, so the selection has to outlive the italic
    // command. The marks then nest around the same four letters.
    f.key(Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(markdownOf(f.editor()), QStringLiteral("alpha *~beta~*"));
    f.key(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(markdownOf(f.editor()).startsWith(QStringLiteral("- [ ] alpha")));

    // Copy and paste through the keys: the Markdown travels.
    f.key(Qt::Key_A, Qt::ControlModifier);
    f.key(Qt::Key_C, Qt::ControlModifier);
    // Reads the Markdown flavour rather than the plain text. Were that flavour absent, data()
    // would return an empty array and the comparison with the non-empty note would fail.
    const QString copied = QString::fromUtf8(QApplication::clipboard()->mimeData()->data("text/markdown"));
    EXPECT_EQ(copied, markdownOf(f.editor()));
    // Cut works on the selection that Ctrl+A made, since copying leaves it in place. The paste
    // below then has to rebuild the same Markdown from what the cut put on the clipboard.
    f.key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_FALSE(markdownOf(f.editor()).contains(QStringLiteral("alpha")));
    f.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(markdownOf(f.editor()), copied);
}

TEST(MenuWindowTest, TableKeysWorkInATableAndNowhereElse)
{
    RootFixture f;
    f.openNote(QStringLiteral("text"));
    f.select(0, 2, 2);
    // Alt+Shift with an arrow inserts a row or column, and Ctrl+Shift with Backspace or Delete
    // removes a row or column, as the second half of the test shows. The caret is in a plain
    // paragraph here, so all six presses must leave the text alone.
    for (int key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right})
        f.key(key, Qt::AltModifier | Qt::ShiftModifier);
    f.key(Qt::Key_Backspace, Qt::ControlModifier | Qt::ShiftModifier);
    f.key(Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(markdownOf(f.editor()), QStringLiteral("text")) << "outside a table the table items do nothing";

    f.key(Qt::Key_T, Qt::AltModifier | Qt::ShiftModifier);
    // Insert Table… asks for the size first; Return takes the 2 × 2 it offers.
    commands::InsertTableDialog *dialog = nullptr;
    // The assignment inside the predicate is intended: the wait runs the event loop until
    // findChild returns a dialog, and the pointer stays set for the lines below. The check is
    // fatal because the dialog is dereferenced next.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = f.window()->findChild<commands::InsertTableDialog *>()); }));
    QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.editor().caretInTable(); }));
    // Qt matches window shortcuts against the active window, and the dialog had the keyboard until
    // now, so the note window is activated before more keys are sent.
    f.activate();
    // The starting count for the steps below. With r lines here, the row above gives r + 1, adding
    // and removing a column changes nothing, the row below gives r + 2, and deleting a row returns
    // to r + 1.
    const int rows = tableRows(f.editor());
    f.key(Qt::Key_Up, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(tableRows(f.editor()), rows + 1) << "a row above the header row";
    f.key(Qt::Key_Right, Qt::AltModifier | Qt::ShiftModifier);
    // Three delimiter cells in a row appear only once the 2 × 2 table has gained a column, so the
    // same search proves both the insertion and, after the next key, the deletion.
    EXPECT_TRUE(markdownOf(f.editor()).contains(QStringLiteral("| --- | --- | --- |")));
    f.key(Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(markdownOf(f.editor()).contains(QStringLiteral("| --- | --- | --- |")));
    f.key(Qt::Key_Down, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(tableRows(f.editor()), rows + 2);
    f.key(Qt::Key_Backspace, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(tableRows(f.editor()), rows + 1);
    f.action(QStringLiteral("menu-delete-table"))->trigger();
    // The paragraph "text" has no dashes, so a document without "---" has lost its delimiter row
    // and with it the table.
    EXPECT_FALSE(markdownOf(f.editor()).contains(QStringLiteral("---")));
}

TEST(MenuWindowTest, HeadingInlineCodeLinkAndFullScreenKeys)
{
    RootFixture f;
    f.openNote(QStringLiteral("alpha beta"));
    // Only a caret, no selection: the heading keys act on the whole block. The levels replace one
    // another, so Ctrl+6 after Ctrl+2 gives six marks and not eight, and Ctrl+0 takes them all
    // away.
    f.select(0, 2, 2);
    f.key(Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(markdownOf(f.editor()), QStringLiteral("## alpha beta"));
    f.key(Qt::Key_6, Qt::ControlModifier);
    EXPECT_EQ(markdownOf(f.editor()), QStringLiteral("###### alpha beta"));
    f.key(Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(markdownOf(f.editor()), QStringLiteral("alpha beta"));

    f.select(0, 6, 10);
    f.key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(markdownOf(f.editor()), QStringLiteral("alpha `beta`"));

    // Ctrl+K asks for the address of the selected text.
    f.select(0, 0, 5);
    f.key(Qt::Key_K, Qt::ControlModifier);
    commands::LinkEditDialog *dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = f.window()->findChild<commands::LinkEditDialog *>()); }));
    // The text field is filled from the selection, offsets 0 to 5, so only the address has to be
    // typed.
    EXPECT_EQ(dialog->textField()->text(), QStringLiteral("alpha"));
    QTest::keyClicks(dialog->urlField(), QStringLiteral("https://example.org/"));
    QTest::keyClick(dialog->urlField(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return markdownOf(f.editor()) == QStringLiteral("[alpha](https://example.org/) `beta`"); }));

    f.activate();
    // The state at the start is the reference, so the test holds whether the window opens full
    // screen or not. Window state changes go through the window system and can arrive late, which
    // is why both checks wait.
    const bool full = f.window()->isFullScreen();
    f.key(Qt::Key_F11);
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.window()->isFullScreen() != full; }));
    f.key(Qt::Key_F11);
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.window()->isFullScreen() == full; }));

    // Focus Mode is a preference every window follows.
    f.action(QStringLiteral("menu-focus-mode"))->trigger();
    // The action toggles, so this expects the mode to be off at the start. The second trigger puts
    // the preference back.
    EXPECT_TRUE(f.window()->editorScreen()->view()->focusMode());
    f.action(QStringLiteral("menu-focus-mode"))->trigger();
    EXPECT_FALSE(f.window()->editorScreen()->view()->focusMode());
}

TEST(MenuWindowTest, FindAndRawSourceKeys)
{
    RootFixture f;
    f.openNote(QStringLiteral("one two one"));
    f.key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(f.session()->find().isOpen());
    // Find is closed between the two keys, so Ctrl+H is tested from a closed find and not from the
    // one Ctrl+F left open.
    f.session()->find().close();
    f.key(Qt::Key_H, Qt::ControlModifier);
    EXPECT_TRUE(f.session()->find().showReplace());
    f.session()->find().close();

    f.activate();
    f.key(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    // Fatal, because the Ctrl+F check below says something only while raw source is showing. Find
    // is closed at this point, so a find that is still closed afterwards means the key did
    // nothing.
    ASSERT_TRUE(f.session()->rawSource().isActive());
    f.key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_FALSE(f.session()->find().isOpen()) << "raw source has no find";
    f.key(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(f.session()->rawSource().isActive());
}

TEST(MenuWindowTest, FileKeysWithThePickersReplaced)
{
    RootFixture f;
    f.openNote(QStringLiteral("first"));
    // Copied out while the first note is open, since the editor's path changes as soon as another
    // file takes its place. The dereference relies on openNote having given the note a path.
    const QString note = *f.editor().path();
    const QString fresh = f.host.path(QStringLiteral("notes/fresh.md"));
    // The replaced picker answers with this path, so it has to be set before the key that asks for
    // a file. The same goes for Ctrl+O below.
    f.picked = fresh;
    f.key(Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.editor().path() == fresh; }, 5000));
    // The window shows the new path at once; the empty file follows from the
    // thread pool.
    EXPECT_TRUE(QTest::qWaitFor([&] { return readFile(fresh) == QByteArray(); }, 5000));

    f.picked = note;
    f.key(Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.editor().path() == note; }, 5000));
    // Makes the note differ from its file: "first" becomes "first saved" in the editor, and the
    // file can match only after Ctrl+S has written it.
    nobrel::editor::testing::typeAtEnd(f.editor(), QStringLiteral(" saved"));
    f.key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return readFile(note) == QByteArray("first saved"); }, 5000));

    f.key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.root->appWindows().sessions().size() == 2; }, 5000));
    // value(1) gives a null session instead of reading past the end if the second one did not
    // appear. The wait above is an EXPECT, so the test reaches this line even then.
    const SessionPtr second = f.root->appWindows().sessions().value(1);
    DocumentWindow *secondWindow = f.root->windowOf(second);
    ASSERT_TRUE(secondWindow);
    secondWindow->activateWindow();
    // Activation is asynchronous and Ctrl+W closes the window it reaches, so the key waits until
    // the second window is active. A count of 1 afterwards shows that one window went and one
    // stayed.
    ASSERT_TRUE(QTest::qWaitForWindowActive(secondWindow));
    QTest::keyClick(secondWindow, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.root->appWindows().sessions().size() == 1; }, 5000));
}

TEST(MenuWindowTest, ItemsWithoutKeysRunFromTheirActions)
{
    RootFixture f;
    f.activate();
    f.action(QStringLiteral("menu-appearance-dark"))->trigger();
    EXPECT_EQ(f.root->theme().mode(), ThemeMode::dark);
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.action(QStringLiteral("menu-appearance-dark"))->isChecked(); }));
    // The theme sets the palette of the whole application, which later tests in the same process
    // share, so the dark mode is not left in place.
    f.action(QStringLiteral("menu-appearance-system"))->trigger();

    ASSERT_TRUE(f.session()->sidebar());
    // Compared with the visibility before the trigger, so it does not matter whether the sidebar
    // starts shown or hidden.
    const bool visible = f.session()->sidebar()->isVisible();
    f.action(QStringLiteral("menu-toggle-sidebar"))->trigger();
    EXPECT_NE(f.session()->sidebar()->isVisible(), visible);

    f.action(QStringLiteral("menu-support"))->trigger();
    // The replaced opener collects addresses in f.opened instead of handing them to the desktop.
    // The size check is fatal because the list is indexed on the next line.
    ASSERT_EQ(f.opened.size(), 1);
    EXPECT_EQ(f.opened[0].scheme(), QStringLiteral("https"));
    f.action(QStringLiteral("menu-show-application-support-folder"))->trigger();
    ASSERT_EQ(f.opened.size(), 2);
    EXPECT_TRUE(f.opened[1].isLocalFile());

    f.action(QStringLiteral("menu-welcome-note"))->trigger();
    // The path is optional. value_or turns a missing one into an empty string, so the predicate
    // can be polled at any moment while the note is being opened.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return f.editor().path().value_or(QString()).endsWith(QStringLiteral("Welcome to Nobrel.md")); }, 5000));

    f.action(QStringLiteral("menu-about"))->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.window()->findChild<QWidget *>(QStringLiteral("about-dialog")); }));
}

TEST(MenuWindowTest, ALinkInATableCellOffersOpenCopyAndEditLink)
{
    RootFixture f;
    f.host.write(QStringLiteral("notes/sub/a.md"), "# A");
    f.openNote(QStringLiteral("| Name | Note |\n| --- | --- |\n| see [docs](sub/a.md) | x |"));
    fw::DocumentView *view = f.window()->editorScreen()->view();
    const QString tableId = f.editor().document().blockAt(0)->id();
    // A real right click on "docs", in the viewport.
    const auto rightClickOnLink = [&]() -> QMenu * {
        // The component is looked up by block id on each call, since the table is edited between
        // calls and a pointer kept from before might no longer be the one shown. The unchecked
        // cast relies on block 0 being the table, which is the whole note.
        auto *table = static_cast<editor::MdTableComponent *>(view->componentFor(tableId));
        // Row 0 is the header and the delimiter line is not counted, so row 1, column 0 is "see
        // docs". Offsets count the shown text: "docs" covers 4 to 8, and 6 is in its middle.
        const QRectF onLink = table->rectForPosition(editor::cellNodePosition(1, 0, 6));
        // The block's corner plus the centre inside the component gives a place in the document.
        // Subtracting the scroll offset turns it into the viewport coordinates the event needs.
        const QPoint point = (view->blockRect(tableId)->topLeft() + onLink.center()).toPoint()
                             - QPoint(0, view->verticalScrollBar()->value());
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, view->viewport()->mapToGlobal(point));
        // sendEvent delivers at once, so the menu can be searched for directly afterwards. Without
        // a menu the result is null, and the callers assert on it.
        QApplication::sendEvent(view->viewport(), &event);
        return view->viewport()->findChild<QMenu *>(QStringLiteral("md-table-context-menu"));
    };
    // Matches the complete item text, so it suits items that carry no key after a tab. It returns
    // right after the trigger and does not walk the list further. Running the event loop once
    // gives the closed menu a chance to go away, as a leftover of the same name could be what the
    // next findChild returns.
    const auto choose = [](QMenu *menu, const QString &text) {
        for (QAction *action : menu->actions()) {
            if (action->text() == text) {
                action->trigger();
                menu->close();
                QTest::qWait(0);
                return;
            }
        }
        ADD_FAILURE() << "no menu item " << text.toStdString();
    };

    QMenu *menu = rightClickOnLink();
    ASSERT_TRUE(menu);
    QStringList titles;
    for (QAction *action : menu->actions())
        titles << (action->isSeparator() ? QStringLiteral("--") : action->text().section(u'\t', 0, 0));
    // Only the first twelve entries are compared: the clipboard and link items and the first table
    // item. Table items further down can change without touching this test.
    EXPECT_EQ(titles.mid(0, 12), (QStringList{"Cut", "Copy", "Paste", "Paste as Plain Text", "--", "Select All", "--",
                                              "Open Link", "Copy Link", "Edit Link…", "--", "Insert row above"}));
    choose(menu, QStringLiteral("Copy Link"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("sub/a.md")) << "a relative address is a link too";

    menu = rightClickOnLink();
    ASSERT_TRUE(menu);
    choose(menu, QStringLiteral("Edit Link…"));
    commands::LinkEditDialog *dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = f.window()->findChild<commands::LinkEditDialog *>()); }));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Edit Link"));
    EXPECT_EQ(dialog->urlField()->text(), QStringLiteral("sub/a.md"));
    EXPECT_EQ(dialog->textField()->text(), QStringLiteral("docs"));
    dialog->urlField()->setText(QStringLiteral("sub/b.md"));
    dialog->textField()->setText(QStringLiteral("the notes"));
    dialog->saveButton()->click();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return markdownOf(f.editor()).contains(QStringLiteral("[the notes](sub/b.md)")); }));
    // The wait above looks for the link alone. This one compares the whole row, so the word before
    // the link and the cell beside it must have stayed as they were.
    EXPECT_TRUE(markdownOf(f.editor()).contains(QStringLiteral("| see [the notes](sub/b.md) | x |")))
        << "only the link changed: " << markdownOf(f.editor()).toStdString();

    // The edited link opens the note it names, beside this one.
    f.host.write(QStringLiteral("notes/sub/b.md"), "# B");
    QTest::qWait(0);
    // The click position still hits the link after the edit: in "see the notes" the link text
    // starts at offset 4, so offset 6 is inside it.
    menu = rightClickOnLink();
    ASSERT_TRUE(menu);
    choose(menu, QStringLiteral("Open Link"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.root->appWindows().sessions().size() == 2; }, 5000));
    const SessionPtr second = f.root->appWindows().sessions().value(1);
    ASSERT_TRUE(second);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return second->editor->path() == f.host.path(QStringLiteral("notes/sub/b.md")); }, 5000));
}

TEST(MenuWindowTest, LinksOpenWithCtrlClickAndOfferTheirMenu)
{
    RootFixture f;
    f.host.write(QStringLiteral("notes/other.md"), "# Other");
    f.openNote(QStringLiteral("see [docs](other.md) here"));
    fw::DocumentView *view = f.window()->editorScreen()->view();
    const QString id = f.editor().document().blockAt(0)->id();
    // The caret rectangle stands at the left edge of the character at the offset, and two pixels
    // more land on the character itself. In "see docs here", 5 and 6 are inside the link, while 1
    // is in "see".
    const auto pointAt = [&](int offset) {
        const auto left = view->caretRectFor({id, fw::NodePosition::text(offset)});
        return QPoint(int(left->left()) + 2, int(left->center().y()));
    };
    // Reads the open menu and closes it, so each call needs a right click before it. Without a
    // menu the list is empty, which makes the comparison fail instead of crashing.
    const auto menuTitles = [&] {
        QStringList titles;
        if (auto *menu = view->viewport()->findChild<QMenu *>(QStringLiteral("link-context-menu"))) {
            for (QAction *action : menu->actions()) {
                // The clipboard items come first; their own test looks at them.
                if (!action->objectName().startsWith(QLatin1String("context-")) && !action->isSeparator())
                    titles << action->text();
            }
            menu->close();
        }
        return titles;
    };

    QContextMenuEvent onLink(QContextMenuEvent::Mouse, pointAt(5), view->viewport()->mapToGlobal(pointAt(5)));
    QApplication::sendEvent(view->viewport(), &onLink);
    EXPECT_EQ(menuTitles(), (QStringList{"Open Link", "Copy Link", "Edit Link…"}));
    QTest::qWait(0);

    // Selects "see", so the right click at offset 1 falls on selected plain text. The menu then
    // offers to make a link where it offered the three link items before.
    f.select(0, 0, 3);
    QContextMenuEvent onText(QContextMenuEvent::Mouse, pointAt(1), view->viewport()->mapToGlobal(pointAt(1)));
    QApplication::sendEvent(view->viewport(), &onText);
    EXPECT_EQ(menuTitles(), QStringList{"Insert Link…"});
    QTest::qWait(0);

    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, pointAt(6));
    EXPECT_EQ(f.root->appWindows().sessions().size(), 1) << "a plain click only places the caret";
    // Shows that the point lies on the link, so the single session after the plain click is not
    // down to a missed target. The Ctrl+click below uses the same point and differs only in the
    // modifier.
    ASSERT_TRUE(commands::linkUnderPoint(*view, pointAt(6)));
    EXPECT_EQ(commands::linkUnderPoint(*view, pointAt(6))->address, QStringLiteral("other.md"));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, pointAt(6));
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.root->appWindows().sessions().size() == 2; }, 5000));
    const SessionPtr second = f.root->appWindows().sessions().value(1);
    ASSERT_TRUE(second);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return second->editor->path() == f.host.path(QStringLiteral("notes/other.md")); }, 5000));
}

TEST(MenuWindowTest, EditLinkKeepsAndEditsTheTitleInFieldsNamedTextAddressAndTitle)
{
    RootFixture f;
    f.openNote(QStringLiteral("see [docs](other.md \"The other note\") here"));
    fw::DocumentView *view = f.window()->editorScreen()->view();
    const QString id = f.editor().document().blockAt(0)->id();
    const auto on = view->caretRectFor({id, fw::NodePosition::text(5)});
    const QPoint point(int(on->left()) + 2, int(on->center().y()));
    QContextMenuEvent click(QContextMenuEvent::Mouse, point, view->viewport()->mapToGlobal(point));
    QApplication::sendEvent(view->viewport(), &click);
    auto *menu = view->viewport()->findChild<QMenu *>(QStringLiteral("link-context-menu"));
    ASSERT_TRUE(menu);
    // A missing item is not reported here. No dialog would open then, and the wait below would
    // fail.
    for (QAction *action : menu->actions()) {
        if (action->text() == QStringLiteral("Edit Link…"))
            action->trigger();
    }
    menu->close();
    commands::LinkEditDialog *dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = f.window()->findChild<commands::LinkEditDialog *>()); }));
    auto *form = dialog->findChild<QFormLayout *>();
    ASSERT_TRUE(form);
    QStringList labels;
    // Each label is asked for by its field, so a label beside the wrong field would be noticed
    // even if all three words were present.
    for (QLineEdit *field : {dialog->textField(), dialog->urlField(), dialog->titleField()})
        labels << qobject_cast<QLabel *>(form->labelForField(field))->text();
    EXPECT_EQ(labels, (QStringList{"Text", "Address", "Title"}));
    EXPECT_EQ(dialog->titleField()->text(), QStringLiteral("The other note"));
    // Changing the text alone keeps the title.
    dialog->textField()->selectAll();
    // Typing replaces the selected text, so the field ends as "notes" and not as "docs" with
    // letters added.
    QTest::keyClicks(dialog->textField(), QStringLiteral("notes"));
    dialog->saveButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return markdownOf(f.editor()) == QStringLiteral("see [notes](other.md \"The other note\") here");
    })) << markdownOf(f.editor()).toStdString();
}

TEST(MenuWindowTest, InsertedRowsAndColumnsTakeTheCaretAndTableItemsAreOffOutsideATable)
{
    RootFixture f;
    f.openNote(QStringLiteral("intro\n\n| a | b |\n| --- | --- |\n| c | d |"));
    QMenu *table = f.window()->menuBar()->findChild<QMenu *>(QStringLiteral("menu-table"));
    ASSERT_TRUE(table);
    // Emits the menu's signals by hand, so nothing pops up, and reads the state between them. That
    // makes the answer the state a user sees while the menu is open.
    const auto enabledWhenShown = [&](const QString &name) {
        Q_EMIT table->aboutToShow();
        const bool enabled = f.action(name)->isEnabled();
        Q_EMIT table->aboutToHide();
        return enabled;
    };
    f.select(0, 2, 2);
    for (const char *name :
         {"menu-insert-row-above", "menu-insert-column-right", "menu-delete-row", "menu-delete-table"})
        EXPECT_FALSE(enabledWhenShown(QString::fromLatin1(name))) << name;
    EXPECT_TRUE(enabledWhenShown(QStringLiteral("menu-insert-table")));

    // The caret in cell "c" (row 1, column 0).
    const QString tableId = f.editor().document().blockAt(1)->id();
    // Both ends are the same position, so this is a caret, placed behind the one letter of the
    // cell. The table is block 1 because "intro" is block 0.
    f.editor().editor().submit(fw::makeRequest(
        fw::SetSelectionRequest(fw::DocSelection::collapsed({tableId, editor::cellNodePosition(1, 0, 1)}),
                                fw::SelectionChangeKind::caretPlacement, fw::SelectionReasons::userInteraction)));
    EXPECT_TRUE(enabledWhenShown(QStringLiteral("menu-insert-row-above")));
    f.key(Qt::Key_Down, Qt::AltModifier | Qt::ShiftModifier);
    QTest::qWait(20); // a new last row takes the caret after it is drawn
    f.key(Qt::Key_X);
    f.key(Qt::Key_Right, Qt::AltModifier | Qt::ShiftModifier);
    QTest::qWait(20);
    f.key(Qt::Key_Y);
    // From row 1, column 0, the new row takes the caret to row 2, column 0, where x goes. The new
    // column to the right takes it to row 2, column 1, where y goes. A caret left behind would
    // have put the letters into other cells.
    EXPECT_EQ(markdownOf(f.editor()),
              QStringLiteral("intro\n\n| a |  | b |\n| --- | --- | --- |\n| c |  | d |\n| x | y |  |"));
}

TEST(MenuWindowTest, TaskListKeyTurnsEveryParagraphOfTheSelectionIntoATaskAndBack)
{
    RootFixture f;
    f.openNote(QStringLiteral("one\n\ntwo\n\nthree"));
    const QString first = f.editor().document().blockAt(0)->id();
    const QString last = f.editor().document().blockAt(2)->id();
    // Starts inside "one" and ends inside "three", so the first and last paragraphs are only
    // partly selected. They must become tasks as a whole all the same, and the selection must
    // survive the first press for the second to undo all three.
    f.editor().editor().submit(fw::makeRequest(
        fw::SetSelectionRequest(fw::DocSelection({first, fw::NodePosition::text(1)}, {last, fw::NodePosition::text(2)}),
                                fw::SelectionChangeKind::selectionExpansion, fw::SelectionReasons::userInteraction)));
    f.key(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(markdownOf(f.editor()), QStringLiteral("- [ ] one\n- [ ] two\n- [ ] three"));
    f.key(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(markdownOf(f.editor()), QStringLiteral("one\n\ntwo\n\nthree"));
}

TEST(MenuWindowTest, TheTextMenuOffersTheClipboardItemsWhereTheyCanAct)
{
    RootFixture f;
    f.openNote(QStringLiteral("alpha beta"));
    fw::DocumentView *view = f.window()->editorScreen()->view();
    const QString id = f.editor().document().blockAt(0)->id();
    // Worked out once, while there is text to measure. Later right clicks reuse the point, also
    // after Cut has emptied the note.
    const QPoint point = view->caretRectFor({id, fw::NodePosition::text(2)})->center().toPoint();
    // Right-clicks on the text; answers each item's title (without its
    // keys) and whether it is enabled, and leaves the menu open.
    QMenu *menu = nullptr;
    const auto rightClick = [&] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, view->viewport()->mapToGlobal(point));
        QApplication::sendEvent(view->viewport(), &event);
        menu = view->viewport()->findChild<QMenu *>(QStringLiteral("link-context-menu"));
        QStringList items;
        for (QAction *action : menu ? menu->actions() : QList<QAction *>()) {
            items << (action->isSeparator() ? QStringLiteral("--")
                                            : action->text().section(u'\t', 0, 0)
                                                  + (action->isEnabled() ? QString() : QStringLiteral(" (off)")));
        }
        return items;
    };
    // Finds the item by object name, as its text carries the key after a tab. A failed ASSERT
    // leaves only this lambda; the test itself goes on and reports what follows.
    const auto choose = [&](const QString &name) {
        ASSERT_TRUE(menu);
        auto *action = menu->findChild<QAction *>(name);
        ASSERT_TRUE(action);
        action->trigger();
        menu->close();
        QTest::qWait(0);
    };

    // The clipboard belongs to the whole process, so text left by an earlier test would turn Paste
    // on.
    QApplication::clipboard()->clear();
    f.select(0, 2, 2);
    EXPECT_EQ(rightClick(), (QStringList{"Cut (off)", "Copy (off)", "Paste (off)", "Paste as Plain Text (off)", "--",
                                         "Select All", "--", "Insert Link…"}));
    ASSERT_TRUE(menu->findChild<QAction *>(QStringLiteral("context-copy"))->text().endsWith(QLatin1String("\tCtrl+C")));
    choose(QStringLiteral("context-select-all"));

    // Select All gives Cut and Copy something to act on. Both Paste items stay off because the
    // clipboard is still empty.
    EXPECT_EQ(rightClick().mid(0, 4), (QStringList{"Cut", "Copy", "Paste (off)", "Paste as Plain Text (off)"}));
    choose(QStringLiteral("context-cut"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("alpha beta"));
    EXPECT_EQ(markdownOf(f.editor()), QString());

    QApplication::clipboard()->setText(QStringLiteral("**x**"));
    EXPECT_EQ(rightClick().mid(0, 4), (QStringList{"Cut (off)", "Copy (off)", "Paste", "Paste as Plain Text"}));
    choose(QStringLiteral("context-paste-plain-text"));
    // The pasted asterisks are escaped in the Markdown, which reads \*\*x\*\*, so they stand for
    // themselves and do not make x bold.
    EXPECT_EQ(markdownOf(f.editor()), QStringLiteral("\\*\\*x\\*\\*"));

    // A read-only note can be copied from, nothing more.
    f.editor().setReadOnly(true);
    QTest::qWait(0);
    f.select(0, 0, 2);
    // The clipboard still holds "**x**" and two characters are selected, so Paste and Cut are off
    // because of the read-only note and nothing else. The item for inserting a link is gone too.
    EXPECT_EQ(rightClick(),
              (QStringList{"Cut (off)", "Copy", "Paste (off)", "Paste as Plain Text (off)", "--", "Select All"}));
    menu->close();
}

TEST(MenuWindowTest, ZoomKeysAndCtrlWheelChangeTheTextSizeOfEveryWindow)
{
    RootFixture f;
    f.activate();
    const qreal before = f.root->noteFont().noteFont().pixelSize;
    f.key(Qt::Key_Equal, Qt::ControlModifier);
    // The zoom is a percentage that moves in steps of ten: 100 to 110 here, then two steps down to
    // 90. The pixel size is compared with a tolerance because the scaling is in floating point.
    EXPECT_EQ(f.root->noteFont().zoom(), 110);
    EXPECT_NEAR(f.root->noteFont().noteFont().pixelSize, before * 1.1, 0.01);
    f.key(Qt::Key_Minus, Qt::ControlModifier);
    f.key(Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(f.root->noteFont().zoom(), 90);
    // Actual Size has no key: Ctrl+0 makes a paragraph, beside Ctrl+1 to 6.
    f.action(QStringLiteral("menu-zoom-reset"))->trigger();
    EXPECT_EQ(f.root->noteFont().zoom(), 100);
    QWidget *viewport = f.window()->editorScreen()->view()->viewport();
    // An angle delta of 120 is one notch of a common mouse wheel, so one event means one zoom
    // step. It goes to the viewport, where a scroll area receives its wheel events.
    QWheelEvent up(QPointF(50, 50), QPointF(viewport->mapToGlobal(QPoint(50, 50))), QPoint(), QPoint(0, 120),
                   Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &up);
    EXPECT_EQ(f.root->noteFont().zoom(), 110);
    EXPECT_EQ(f.host.settings.value(QStringLiteral("textZoom")).toInt(), 110) << "remembered";

    // Ctrl+, opens the one preferences window.
    f.key(Qt::Key_Comma, Qt::ControlModifier);
    QWidget *shown = nullptr;
    // The preferences window is looked for among the top-level widgets, not below the note window.
    // Hidden ones are passed over, so the window must really be showing.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->objectName() == QStringLiteral("preferences-window") && top->isVisible())
            shown = top;
    }
    ASSERT_NE(shown, nullptr);
    shown->close();
}
