// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// The commands over one window of real controllers: the edit dispatcher,
// find, New, Save, New Window, the failures of Open Recent, and the
// dialogs of Insert Table and Insert Link.
#include "base/file_system_error.h"
#include "blocks/md_table_node.h"
#include "commands/app_commands.h"
#include "commands/insert_table_dialog.h"
#include "commands/link_edit_dialog.h"
#include "recent_files/recent_files_controller.h"

#include "../images/in_process_host.h"
#include "../support/await_task.h"
#include "../support/controller_test_support.h"
#include "fake_command_window.h"

#include <QApplication>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>

using namespace nobrel;
using namespace nobrel::commands;
using nobrel::commands::testing::FakeCommandWindow;
using nobrel::editor::testing::markdownOf;
using nobrel::editor::testing::readFile;
using nobrel::editor::testing::typeAtEnd;
using nobrel::editor::testing::writeFile;
using nobrel::testing::awaitTask;
namespace fw = nobrel::framework;

namespace {

// Runs the commands against a fake window that holds real editor, find and raw source controllers.
// The fixture hands AppCommands callbacks that read its own fields, so a test sets the window or
// the picked path and then calls a command. Results are read from the Markdown, the files on disk
// and the messages the fake window records. Asynchronous commands are awaited, except where a
// dialog has to be answered first: there the task is started, the dialog is driven from the
// keyboard, and only then is the task awaited.
struct Fixture
{
    // The callbacks capture this and read the fields when they are called, so a test can change
    // the window or the path after construction. For the same reason the fixture must not be
    // copied or moved.
    Fixture()
    {
        AppCommandsCollaborators c;
        c.activeWindow = [this]() -> std::shared_ptr<CommandWindow> { return active; };
        // The captures of a coroutine lambda live in the lambda object, not in the coroutine's
        // frame, so the stored function must outlive any pick in progress.
        c.savePicker = [this](QWidget *) -> QCoro::Task<std::optional<QString>> {
            // A copy: GCC 12 moves a member named in co_return.
            co_return std::optional<QString>(pickedPath);
        };
        // Opening and saving share one answer: the picked path serves both.
        c.openPicker = c.savePicker;
        commands = std::make_unique<AppCommands>(std::move(c));
    }

    FakeCommandWindow &window() { return *active; }
    editor::EditorController &editor() { return *active->editor(); }
    // Selects within one block, given by its index. Offsets count the displayed text, not the
    // Markdown, and equal offsets place a caret.
    void select(int block, int from, int to)
    {
        const QString id = editor().document().blockAt(block)->id();
        editor().editor().submit(fw::makeRequest(fw::SetSelectionRequest(
            fw::DocSelection({id, fw::NodePosition::text(from)}, {id, fw::NodePosition::text(to)}),
            fw::SelectionChangeKind::caretPlacement, fw::SelectionReasons::userInteraction)));
    }
    // Goes through a real file, always under the same name, so tests can compare the editor's path
    // with note.md. The load has finished when this returns.
    void open(const QString &markdown)
    {
        const QString path = dir.filePath(QStringLiteral("note.md"));
        writeFile(path, markdown.toUtf8());
        awaitTask(editor().openFile(path));
    }

    QTemporaryDir dir;
    std::shared_ptr<FakeCommandWindow> active = std::make_shared<FakeCommandWindow>();
    std::optional<QString> pickedPath;
    // Declared last, so it is destroyed first, while the window and path its callbacks read still
    // exist.
    std::unique_ptr<AppCommands> commands;
};

} // namespace

TEST(AppCommandsTest, EditItemsGoToTheFocusedTextFieldElseToTheDocument)
{
    Fixture f;
    f.open(QStringLiteral("hello world"));
    f.window().widget->show();
    // Focus within a window takes effect only once the window is active, and the edit commands are
    // routed by focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.window().widget.get()));

    f.window().field->setFocus();
    QTest::keyClicks(f.window().field, QStringLiteral("abc"));
    // Selects "hello" in the document while the field has the focus, so a bold sent to the wrong
    // place would show in the Markdown.
    f.select(0, 0, 5);
    f.commands->edit(EditAction::undo);
    EXPECT_EQ(f.window().field->text(), QString()) << "undo belongs to the field";
    f.commands->edit(EditAction::bold);
    EXPECT_EQ(markdownOf(f.editor()), QStringLiteral("hello world")) << "bold does nothing to a field";
    f.commands->edit(EditAction::redo);
    EXPECT_EQ(f.window().field->text(), QStringLiteral("abc"));

    // From here the focus is on a widget that is not a text field, and the same commands act on
    // the document, whose selection is still "hello".
    f.window().other->setFocus();
    f.commands->edit(EditAction::bold);
    EXPECT_EQ(markdownOf(f.editor()), QStringLiteral("**hello** world"));
    f.commands->edit(EditAction::undo);
    EXPECT_EQ(markdownOf(f.editor()), QStringLiteral("hello world"));
    // The document's undo must leave the field's text, and with it the field's own history, alone.
    EXPECT_EQ(f.window().field->text(), QStringLiteral("abc"));
}

TEST(AppCommandsTest, TableItemsOutsideATableChangeNothing)
{
    Fixture f;
    f.open(QStringLiteral("plain text"));
    f.select(0, 2, 2);
    for (EditAction action :
         {EditAction::insertRowAbove, EditAction::insertRowBelow, EditAction::insertColumnLeft,
          EditAction::insertColumnRight, EditAction::deleteRow, EditAction::deleteColumn, EditAction::deleteTable})
        f.commands->edit(action);
    EXPECT_EQ(markdownOf(f.editor()), QStringLiteral("plain text"));
    // Sent through edit(), the insertion asks nothing and gives two columns; the dialog belongs to
    // insertTable(), tested further down.
    f.commands->edit(EditAction::insertTable);
    EXPECT_TRUE(markdownOf(f.editor()).contains(QStringLiteral("| --- | --- |")));
}

TEST(AppCommandsTest, FindCommandsOpenTheBarMoveThroughMatchesAndSleepInRawSource)
{
    Fixture f;
    f.open(QStringLiteral("one two one"));
    editor::FindController &find = f.window().find();

    f.commands->findNext();
    EXPECT_TRUE(find.isOpen()) << "Find Next on a closed bar opens it";
    find.setQuery(QStringLiteral("one"));
    // The index is remembered, not assumed: with two matches, Next has to leave it and Previous
    // has to come back to it.
    const int first = find.currentIndex();
    f.commands->findNext();
    EXPECT_NE(find.currentIndex(), first);
    f.commands->findPrevious();
    EXPECT_EQ(find.currentIndex(), first);
    find.close();

    // Offsets 4 to 7 are the word "two".
    f.select(0, 4, 7);
    f.commands->useSelectionForFind();
    EXPECT_TRUE(find.isOpen());
    EXPECT_EQ(find.query(), QStringLiteral("two"));
    find.close();
    f.commands->replace();
    EXPECT_TRUE(find.showReplace());
    // The bar must be closed before raw source is entered, or the last check couldn't tell that
    // the commands left it shut.
    find.close();

    f.window().rawSource().enter();
    f.commands->find();
    f.commands->findNext();
    f.commands->replace();
    EXPECT_FALSE(find.isOpen()) << "raw source has no find bar";
}

TEST(AppCommandsTest, NewSavesPendingEditsThenShowsTheNewEmptyFileInTheSameWindow)
{
    Fixture f;
    f.open(QStringLiteral("first"));
    typeAtEnd(f.editor(), QStringLiteral(" edit"));
    const QString fresh = f.dir.filePath(QStringLiteral("fresh.md"));

    // An empty optional stands for a cancelled picker.
    f.pickedPath = std::nullopt;
    awaitTask(f.commands->newFile());
    EXPECT_EQ(f.editor().path(), f.dir.filePath(QStringLiteral("note.md"))) << "a cancelled picker changes nothing";

    f.pickedPath = fresh;
    // The picked file now counts as shown by another window, so this window has to keep its note.
    f.window().openElsewhere = QStringList{fresh};
    awaitTask(f.commands->newFile());
    EXPECT_EQ(f.editor().path(), f.dir.filePath(QStringLiteral("note.md"))) << "shown in another window";

    f.window().openElsewhere.clear();
    // Raw source is active when the command starts, so the checks below also show that New leaves
    // it before the new file is shown.
    f.window().rawSource().enter();
    awaitTask(f.commands->newFile());
    // The typed text was never saved by the test itself, so finding it in the old file shows that
    // New wrote it out before switching.
    EXPECT_EQ(readFile(f.dir.filePath(QStringLiteral("note.md"))), QByteArray("first edit"));
    EXPECT_EQ(f.editor().path(), fresh);
    EXPECT_EQ(readFile(fresh), QByteArray());
    EXPECT_FALSE(f.window().rawSource().isActive());
    EXPECT_TRUE(f.window().calls.contains(QStringLiteral("opened ") + fresh));
}

TEST(AppCommandsTest, SaveWritesANamedFileAndAsksWhereForAnUntitledOne)
{
    Fixture f;
    // Nothing was opened, so the editor has text but no path, which is what makes Save ask.
    typeAtEnd(f.editor(), QStringLiteral("draft"));
    f.pickedPath = std::nullopt;
    awaitTask(f.commands->save());
    // After a cancelled picker the note is still untitled; the second save can therefore ask
    // again.
    EXPECT_FALSE(f.editor().path());

    const QString target = f.dir.filePath(QStringLiteral("draft.md"));
    f.pickedPath = target;
    awaitTask(f.commands->save());
    EXPECT_EQ(f.editor().path(), target);
    EXPECT_EQ(readFile(target), QByteArray("draft"));
    EXPECT_TRUE(f.window().calls.contains(QStringLiteral("opened ") + target));

    // Raw edits reach the file: leaving raw source comes first.
    f.window().rawSource().enter();
    f.window().rawSource().setText(QStringLiteral("# changed"));
    awaitTask(f.commands->save());
    EXPECT_EQ(readFile(target), QByteArray("# changed"));
}

TEST(AppCommandsTest, ANewWindowThatFailsIsToldInTheActiveWindow)
{
    Fixture f;
    f.window().newWindowFails = true;
    awaitTask(f.commands->newWindow());
    ASSERT_EQ(f.window().messages.size(), 1);
    // The first part of a message is its title, the second its detail, which stays empty here.
    EXPECT_EQ(f.window().messages[0].first, QStringLiteral("Couldn’t open a new window"));
    EXPECT_EQ(f.window().messages[0].second, QString());
}

// Open… used to drop the failure on the floor: the window now says which
// file and why, and keeps the note it shows.
TEST(AppCommandsTest, OpenRefusesAFileThatIsNotUtf8AndSaysWhy)
{
    Fixture f;
    f.open(QStringLiteral("Kept"));
    const QString wide = f.dir.filePath(QStringLiteral("wide.md"));
    // The length is given because the data contains zero bytes, and a plain C string would end at
    // the first. The eight bytes are a little-endian byte order mark followed by "# x" in UTF-16.
    writeFile(wide, QByteArray("\xFF\xFE#\0 \0x\0", 8));
    f.pickedPath = wide;
    awaitTask(f.commands->openFile());
    ASSERT_EQ(f.window().messages.size(), 1);
    EXPECT_EQ(f.window().messages[0].first, QStringLiteral("Can’t open “wide.md”"));
    EXPECT_EQ(f.window().messages[0].second,
              QStringLiteral("“wide.md” is not UTF-8 text: it looks like UTF-16; Nobrel reads UTF-8"));
    EXPECT_EQ(f.editor().path(), f.dir.filePath(QStringLiteral("note.md")));
}

TEST(AppCommandsTest, CommandsWithoutAWindowDoNothing)
{
    Fixture f;
    // From here on the fixture's window() and editor() would dereference null, so the test may
    // only call commands. It passes if they all return.
    f.active.reset();
    f.pickedPath = QStringLiteral("/nowhere.md");
    awaitTask(f.commands->newFile());
    awaitTask(f.commands->save());
    awaitTask(f.commands->openRecent(QStringLiteral("x")));
    f.commands->edit(EditAction::paste);
    f.commands->find();
    f.commands->toggleRawSource();
    SUCCEED();
}

namespace {

// Adds a real recent files controller on an in-process host. Since the commands take their
// collaborators at construction, they have to be built a second time to learn about it.
struct RecentFixture : Fixture
{
    RecentFixture()
    {
        // The host is attached before the controller is built on its messenger.
        host.attach();
        recent = std::make_unique<recent_files::RecentFilesController>(host.messenger(), &host.settings);
        // This is a copy of the collaborators, so it stays usable when the assignment below
        // destroys the old commands.
        AppCommandsCollaborators c = commands->collaborators();
        c.recentFiles = recent.get();
        commands = std::make_unique<AppCommands>(std::move(c));
    }
    // Creates the file, records it as opened and returns its id. It relies on the entry recorded
    // last being the first in the list.
    QString record(const QString &name)
    {
        const QString path = host.write(name, "# Kept");
        awaitTask(recent->recordOpened(path));
        return recent->entries().first().id;
    }

    nobrel::testing::InProcessHost host;
    std::unique_ptr<recent_files::RecentFilesController> recent;
};

} // namespace

TEST(AppCommandsTest, OpenRecentOpensTheEntryAndExplainsEachFailure)
{
    RecentFixture f;
    const QString ready = f.record(QStringLiteral("ready.md"));
    awaitTask(f.commands->openRecent(ready));
    EXPECT_EQ(f.editor().path(), f.host.path(QStringLiteral("ready.md")));
    EXPECT_TRUE(f.window().messages.isEmpty());

    const QString moved =
        QStringLiteral("The file may have been moved or deleted. It has been removed from this list.");
    struct Case
    {
        // Each case names a file, a way to spoil it once it is recorded, the detail expected in
        // the message, and whether the entry leaves the list.
        const char *name;
        std::function<void(const QString &path)> arrange;
        QString message;
        bool removed;
    };
    // The first file is already gone from disk. The second is still there but opening it reports
    // ENOENT, as when it disappears at the last moment; both count as moved and lose their entry.
    // The third fails with EACCES, which may pass, so its entry stays and the error's own text is
    // shown.
    const QList<Case> cases{
        {"gone.md", [](const QString &path) { QFile::remove(path); }, moved, true},
        {"vanishing.md",
         [&f](const QString &path) {
             f.window().openFailure = [path] {
                 throw editor::FileSystemError(QStringLiteral("No such file or directory"), path, ENOENT);
             };
         },
         moved, true},
        {"locked.md",
         [&f](const QString &path) {
             f.window().openFailure = [path] {
                 throw editor::FileSystemError(QStringLiteral("Permission denied"), path, EACCES);
             };
         },
         QStringLiteral("Permission denied"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without the messages or the failure of the one before, so exactly one
        // message can be expected.
        f.window().messages.clear();
        f.window().openFailure = nullptr;
        const QString id = f.record(QString::fromLatin1(c.name));
        // Arranged only after recording, because the entry has to exist before its file is
        // spoiled.
        c.arrange(f.host.path(QString::fromLatin1(c.name)));
        awaitTask(f.commands->openRecent(id));
        ASSERT_EQ(f.window().messages.size(), 1);
        EXPECT_EQ(f.window().messages[0].first, QStringLiteral("Can’t open “%1”").arg(QString::fromLatin1(c.name)));
        EXPECT_EQ(f.window().messages[0].second, c.message);
        bool listed = false;
        for (const auto &entry : f.recent->entries())
            listed = listed || entry.id == id;
        EXPECT_EQ(listed, !c.removed);
    }
}

namespace {

/// The dialog of `Dialog` type over `window` once it shows, else null.
template<typename Dialog>
Dialog *dialogOver(QWidget *window)
{
    Dialog *found = nullptr;
    // Runs the event loop until the dialog is visible or the wait times out. A dialog that exists
    // but never shows gives null as well, so callers must check the result.
    const bool shown = QTest::qWaitFor([&] {
        found = window->findChild<Dialog *>();
        return found && found->isVisible();
    });
    return shown ? found : nullptr;
}

} // namespace

TEST(AppCommandsTest, InsertTableAsksForColumnsAndRowsFromTheKeyboard)
{
    Fixture f;
    f.open(QStringLiteral("text"));
    f.window().widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.window().widget.get()));
    f.window().other->setFocus();
    f.select(0, 4, 4);

    // The task is kept, not awaited: it stays suspended until the dialog is answered, and the test
    // has to do that itself.
    QCoro::Task<> inserting = f.commands->insertTable();
    auto *dialog = dialogOver<InsertTableDialog>(f.window().widget.get());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->columnsField()->value(), 2);
    EXPECT_EQ(dialog->rowsField()->value(), 2);
    // Columns first, its value selected: typing replaces it. The keys go to
    // the field the dialog has focused, as a user's would.
    ASSERT_EQ(dialog->focusWidget(), dialog->columnsField());
    QTest::keyClicks(dialog->focusWidget(), QStringLiteral("3"));
    QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(dialog->focusWidget(), dialog->rowsField());
    // Selects the shown 2 so that the typed 4 replaces it; otherwise the value could become 24 or
    // 42.
    QTest::keyClick(dialog->focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(dialog->focusWidget(), QStringLiteral("4"));
    QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
    awaitTask(std::move(inserting));
    // The paragraph "text" remains block 0, and the table follows it as block 1.
    const auto *table = f.editor().document().blockAt(1)->as<editor::MdTableNode>();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->columnCount(), 3);
    EXPECT_EQ(table->rowCount(), 4);

    // Escape leaves the note alone; in a table nothing is asked.
    f.select(2, 0, 0);
    const QString before = markdownOf(f.editor());
    inserting = f.commands->insertTable();
    dialog = dialogOver<InsertTableDialog>(f.window().widget.get());
    ASSERT_TRUE(dialog);
    QTest::keyClick(dialog->focusWidget(), Qt::Key_Escape);
    awaitTask(std::move(inserting));
    EXPECT_EQ(markdownOf(f.editor()), before);
    // A closed dialog may still await its deferred deletion. It is deleted now, so that the search
    // at the end of the test can find only a dialog that was newly opened.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    f.editor().editor().submit(fw::makeRequest(
        fw::SetSelectionRequest(fw::DocSelection::collapsed({table->id(), editor::cellNodePosition(1, 1, 0)}),
                                fw::SelectionChangeKind::caretPlacement, fw::SelectionReasons::userInteraction)));
    // Awaited directly, because with the caret in a cell there should be no dialog to answer.
    awaitTask(f.commands->insertTable());
    EXPECT_FALSE(f.window().widget->findChild<InsertTableDialog *>());
}

TEST(AppCommandsTest, InsertLinkEditsTheLinkAtTheSelectionOrMakesOne)
{
    Fixture f;
    f.open(QStringLiteral("see [docs](https://a.example/) and more"));
    f.window().widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.window().widget.get()));
    f.window().other->setFocus();

    // The cases build on each other: each one starts from the Markdown the previous one left, so
    // their order matters. In the displayed text "see docs and more", the link covers 4 to 8 and
    // "more" covers 13 to 17.
    struct Case
    {
        int from;
        int to;
        QString shownText;
        QString shownAddress;
        QString typedAddress;
        QString markdown;
    } cases[] = {
        // A caret in a link, and one just after it, edit that link.
        {6, 6, "docs", "https://a.example/", "https://b.example/", "see [docs](https://b.example/) and more"},
        {8, 8, "docs", "https://b.example/", "https://c.example/", "see [docs](https://c.example/) and more"},
        // Selected text becomes the text of a new link.
        {13, 17, "more", "", "https://d.example/", "see [docs](https://c.example/) and [more](https://d.example/)"},
    };
    for (const Case &c : cases) {
        f.select(0, c.from, c.to);
        QCoro::Task<> editing = f.commands->editLink();
        auto *dialog = dialogOver<LinkEditDialog>(f.window().widget.get());
        ASSERT_TRUE(dialog) << c.from;
        EXPECT_EQ(dialog->textField()->text(), c.shownText);
        EXPECT_EQ(dialog->urlField()->text(), c.shownAddress);
        // Selects the shown address so that typing replaces it.
        dialog->urlField()->selectAll();
        QTest::keyClicks(dialog->urlField(), c.typedAddress);
        QTest::keyClick(dialog->urlField(), Qt::Key_Return);
        // Return must have accepted the dialog before the task is awaited, since an open dialog
        // would keep it suspended.
        ASSERT_TRUE(dialog->result()) << c.from;
        awaitTask(std::move(editing));
        EXPECT_EQ(markdownOf(f.editor()), c.markdown) << c.from;
        // Deletes the finished dialog, so that the next round's search finds the new one and not
        // this one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // In a text field the key means nothing to the note.
    f.window().widget->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.window().widget.get()));
    f.window().field->setFocus();
    // The focus is checked first, because with it elsewhere the command would open a dialog that
    // nobody answers.
    ASSERT_EQ(QApplication::focusWidget(), f.window().field);
    awaitTask(f.commands->editLink());
    EXPECT_FALSE(f.window().widget->findChild<LinkEditDialog *>());
}
