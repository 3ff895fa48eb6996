// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// The sidebar controller on real folders, with real editors standing for the
// windows and the real host handlers behind the channels.
#include "folder_sidebar/folder_sidebar_controller.h"
#include "setup/editor_setup.h"

#include "../images/in_process_host.h"
#include "../support/await_task.h"
#include "../support/controller_test_support.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

using namespace nobrel::folder_sidebar;
using nobrel::editor::createEditorController;
using nobrel::editor::EditorController;
using nobrel::native::FileOperationException;
using nobrel::testing::awaitTask;
using nobrel::testing::InProcessHost;

namespace {

// The member editor stands for the sidebar's own window and otherEditors for the remaining
// windows. Tests keep their sidebars in local variables, so these are destroyed before the editor
// and the host they work with.
class FolderSidebarTest : public ::testing::Test
{
protected:
    FolderSidebarTest()
    {
        host.attach();
        notes = host.mkdir(QStringLiteral("notes"));
    }

    std::unique_ptr<FolderSidebarController> makeSidebar()
    {
        FolderSidebarCollaborators collaborators;
        collaborators.messenger = host.messenger();
        collaborators.settings = &host.settings;
        collaborators.editor = editor;
        // The list is read when the sidebar asks for it, so a test may fill otherEditors after the
        // sidebar has been made.
        collaborators.otherEditors = [this] { return otherEditors; };
        collaborators.onFileCreated = [this](const QString &path) { created.append(path); };
        auto sidebar = std::make_unique<FolderSidebarController>(collaborators);
        // The stored state is loaded asynchronously. Waiting here lets tests read the path, width
        // and tree straight away.
        awaitTask(sidebar->ready());
        return sidebar;
    }

    std::unique_ptr<FolderSidebarController> openedOn(const QString &folder)
    {
        auto sidebar = makeSidebar();
        awaitTask(sidebar->openFolder(folder));
        return sidebar;
    }

    /// The rows as the view would show them: indented names, expanded
    /// folders with their children.
    static QStringList rows(const FolderTreeNode &folder, const QString &indent = {})
    {
        QStringList result;
        // The folder's children must have been loaded, as the pointer is followed unchecked. A
        // folder gets a trailing slash, and a collapsed one shows no children: an expanded sub
        // holding a.md gives "sub/" and "  a.md".
        for (const FileTreeNodePtr &child : *folder.children) {
            const auto *sub = dynamic_cast<const FolderTreeNode *>(child.get());
            result.append(indent + child->name + (sub ? QStringLiteral("/") : QString()));
            if (sub && sub->expanded)
                result += rows(*sub, indent + QStringLiteral("  "));
        }
        return result;
    }

    FolderTreeNode *folderNode(FolderSidebarController &sidebar, const QString &path)
    {
        // A std::function because the lambda calls itself. The search goes depth first by full
        // path and sees only children already loaded, so a nested folder is found only once its
        // parents have been listed.
        std::function<FolderTreeNode *(FolderTreeNode &)> find = [&](FolderTreeNode &folder) -> FolderTreeNode * {
            if (folder.path == path)
                return &folder;
            if (!folder.children)
                return nullptr;
            // The node returned belongs to the sidebar's tree, so tests look it up afresh instead
            // of keeping it across steps that may rebuild the tree.
            for (const FileTreeNodePtr &child : *folder.children) {
                if (auto *sub = dynamic_cast<FolderTreeNode *>(child.get())) {
                    if (FolderTreeNode *found = find(*sub))
                        return found;
                }
            }
            return nullptr;
        };
        return sidebar.root() ? find(*sidebar.root()) : nullptr;
    }

    static QString failureOf(const std::function<void()> &operation)
    {
        try {
            operation();
        } catch (const FileOperationException &error) {
            return error.message();
        }
        // A text no real message uses, so an operation that wrongly succeeds fails the comparison.
        // Other exception types pass through to the test.
        return QStringLiteral("(no failure)");
    }

    InProcessHost host;
    QString notes;
    std::shared_ptr<EditorController> editor = createEditorController();
    QList<std::shared_ptr<EditorController>> otherEditors;
    QStringList created;
};

} // namespace

TEST_F(FolderSidebarTest, StoredStateLoadsClampedAndTheBookmarkWins)
{
    {
        auto fresh = makeSidebar();
        EXPECT_FALSE(fresh->rootPath());
        EXPECT_FALSE(fresh->isVisible());
        EXPECT_EQ(fresh->width(), 240);
        EXPECT_FALSE(fresh->root());
        // Widths are kept within 160 to 480: 100 is stored as 160 here, and the 900 written to the
        // settings below is loaded as 480.
        fresh->setWidth(100);
        EXPECT_EQ(host.settings.value(QStringLiteral("sidebarWidth")).toDouble(), 160);
    }
    host.settings.setValue(QStringLiteral("sidebarWidth"), 900);
    // No folder has been chosen yet, so there is no bookmark and the stored path decides.
    host.settings.setValue(QStringLiteral("sidebarFolderPath"), notes);
    host.settings.setValue(QStringLiteral("sidebarVisible"), true);
    auto stored = makeSidebar();
    EXPECT_EQ(stored->width(), 480);
    EXPECT_TRUE(stored->isVisible());
    EXPECT_EQ(stored->rootPath(), notes);
    ASSERT_TRUE(stored->root());
    EXPECT_TRUE(stored->root()->expanded);
    EXPECT_EQ(stored->root()->name, QStringLiteral("notes"));

    // Choosing a folder bookmarks it; the bookmark follows the folder when it
    // is renamed, and wins over the stored path in the next window.
    const QString other = host.mkdir(QStringLiteral("other"));
    awaitTask(stored->openFolder(other));
    EXPECT_EQ(host.settings.value(QStringLiteral("sidebarFolderPath")).toString(), other);
    // Renamed behind the sidebar's back. The settings still hold the old path, so only the
    // bookmark can lead the next sidebar to "renamed".
    ASSERT_TRUE(QFile::rename(other, host.path(QStringLiteral("renamed"))));
    auto next = makeSidebar();
    EXPECT_EQ(next->rootPath(), host.path(QStringLiteral("renamed")));

    // A folder that is gone leaves no tree, and that is no error.
    host.store.removeFolderBookmark();
    // The bookmark had to be removed first, or it would win over this path. The missing folder's
    // path is still reported by rootPath(); only the tree is null.
    host.settings.setValue(QStringLiteral("sidebarFolderPath"), host.path(QStringLiteral("gone")));
    auto missing = makeSidebar();
    EXPECT_EQ(missing->rootPath(), host.path(QStringLiteral("gone")));
    EXPECT_FALSE(missing->root());
}

TEST_F(FolderSidebarTest, ANewWindowAdoptsTheFolderWithoutStoringAnything)
{
    const QString other = host.mkdir(QStringLiteral("other"));
    host.write(QStringLiteral("other/x.md"));
    auto first = openedOn(other);
    first->setWidth(300);
    // Written after first stored its 300, so the two values tell the sources apart: second loads
    // 200, takes 300 from first, and the setting must still read 200 afterwards.
    host.settings.setValue(QStringLiteral("sidebarWidth"), 200);
    auto second = makeSidebar();
    awaitTask(second->adoptFrom(*first));
    EXPECT_EQ(second->rootPath(), other);
    EXPECT_EQ(second->width(), 300);
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(rows(*second->root()), QStringList{"x.md"});
    EXPECT_EQ(host.settings.value(QStringLiteral("sidebarWidth")).toDouble(), 200);
}

TEST_F(FolderSidebarTest, NewNotesAndFoldersTakeTheFirstFreeName)
{
    auto sidebar = openedOn(notes);
    // Made after the folder was opened, so the sidebar has to create files in a folder its tree
    // may not show yet.
    const QString sub = host.mkdir(QStringLiteral("notes/sub"));
    host.mkdir(QStringLiteral("notes/sub/Untitled.md")); // a folder blocks the file name too

    // Numbering starts at 2: "Untitled.md" is taken by the folder, so the first note becomes
    // "Untitled 2.md" and the next "Untitled 3.md".
    EXPECT_EQ(awaitTask(sidebar->createFile(sub)), sub + QStringLiteral("/Untitled 2.md"));
    EXPECT_EQ(awaitTask(sidebar->createFile(sub)), sub + QStringLiteral("/Untitled 3.md"));
    EXPECT_EQ(created, (QStringList{sub + "/Untitled 2.md", sub + "/Untitled 3.md"}));
    // The newest entry is left in rename mode, ready for a name, and is also the document open in
    // the editor.
    EXPECT_EQ(sidebar->renaming(), sub + QStringLiteral("/Untitled 3.md"));
    EXPECT_EQ(editor->path(), sub + QStringLiteral("/Untitled 3.md"));
    // The folder that received them is shown expanded.
    EXPECT_EQ(rows(*sidebar->root()), (QStringList{"sub/", "  Untitled.md/", "  Untitled 2.md", "  Untitled 3.md"}));

    EXPECT_EQ(awaitTask(sidebar->createFolder(notes)), notes + QStringLiteral("/New Folder"));
    EXPECT_EQ(awaitTask(sidebar->createFolder(notes)), notes + QStringLiteral("/New Folder 2"));
    EXPECT_EQ(sidebar->renaming(), notes + QStringLiteral("/New Folder 2"));
    EXPECT_TRUE(QFileInfo(notes + QStringLiteral("/New Folder 2")).isDir());
}

TEST_F(FolderSidebarTest, ANewNoteTakesTheTextOfAnUntitledDocument)
{
    auto sidebar = openedOn(notes);
    // The editor has no file yet, so this text exists only in memory. createFile() must give it
    // the new path and save it there instead of opening an empty file over it.
    nobrel::editor::testing::typeAtEnd(*editor, QStringLiteral("draft text"));
    const QString path = awaitTask(sidebar->createFile(notes));
    EXPECT_EQ(editor->path(), path);
    EXPECT_EQ(nobrel::editor::testing::readFile(path), QByteArray("draft text"));

    // An empty untitled document: the new empty file is simply opened.
    awaitTask(editor->closeFile());
    // closeFile() left the editor untitled and empty again, so there is no draft to carry over and
    // the file stays at zero bytes.
    const QString second = awaitTask(sidebar->createFile(notes));
    EXPECT_EQ(editor->path(), second);
    EXPECT_EQ(nobrel::editor::testing::readFile(second), QByteArray());
}

TEST_F(FolderSidebarTest, RenamesFollowTheNamingRules)
{
    auto sidebar = openedOn(notes);
    // The file the two clashing names run into. Its own content lets the last check tell whether a
    // rename overwrote it.
    host.write(QStringLiteral("notes/taken.md"), "taken");
    host.mkdir(QStringLiteral("notes/Folder"));
    // Each case renames from to the typed name. Spaces around it are trimmed, and ".md" is added
    // to a note unless it is there in whatever case: "ideas.MD" stays, "notes.txt" becomes
    // "notes.txt.md". Folders get no extension. Clashes ignore case, so "TAKEN.md" is refused
    // because of "taken.md", yet "a.md" may become "A.md", since that is the same file.
    const struct
    {
        QString from;
        QString name;
        QString expected; // the new last component, or the message
    } cases[] = {
        {"a.md", "Ideas", "Ideas.md"},
        {"a.md", "  ideas.MD ", "ideas.MD"},
        {"a.md", "notes.txt", "notes.txt.md"},
        {"a.md", "A.md", "A.md"},
        {"a.md", "a", "a.md"},
        {"Folder", "Archive.txt", "Archive.txt"},
        {"a.md", "TAKEN.md", "“TAKEN.md” already exists in this folder."},
        {"a.md", "taken", "“taken.md” already exists in this folder."},
        {"a.md", "   ", "Name can't be empty."},
        {"a.md", "x/y", "Name can’t contain “/” or “:”."},
        {"a.md", "x:y", "Name can’t contain “/” or “:”."},
        {"a.md", ".secret", "Name can’t start with “.” — it would be hidden."},
    };
    for (const auto &c : cases) {
        // The source is made anew for each case, so a case does not depend on how the one before
        // it ended.
        const QString from = c.from == QLatin1String("Folder") ? host.mkdir(QStringLiteral("notes/Folder"))
                                                               : host.write(QStringLiteral("notes/") + c.from, "mine");
        QString outcome;
        try {
            const QString target = awaitTask(sidebar->rename(from, c.name));
            outcome = QFileInfo(target).fileName();
            EXPECT_TRUE(QFileInfo::exists(target));
            // Skipped for "a", which becomes "a.md" again and so moves nothing.
            if (target != from) {
                // The listing is compared with exact case, so renaming "a.md" to "A.md" is checked
                // properly even on a file system where both names would be found.
                EXPECT_TRUE(QDir(notes).entryList().contains(outcome));
                EXPECT_FALSE(QDir(notes).entryList().contains(c.from)) << c.name.toStdString();
                // Moved back, so that a leftover such as "A.md" does not get in the way of the
                // next case.
                QFile::rename(target, from);
            }
        } catch (const FileOperationException &error) {
            // A refusal lands in the same variable as a new name, so one comparison serves both
            // kinds of case.
            outcome = error.message();
        }
        EXPECT_EQ(outcome, c.expected) << c.name.toStdString();
    }
    // Nothing was overwritten.
    EXPECT_EQ(nobrel::editor::testing::readFile(notes + QStringLiteral("/taken.md")), QByteArray("taken"));
}

TEST_F(FolderSidebarTest, RenamingToTheSameNameOnlyEndsTheRename)
{
    auto sidebar = openedOn(notes);
    const QString note = host.write(QStringLiteral("notes/same.md"));
    sidebar->startRename(note);
    // "same" turns into "same.md", the note's own path. It must not count as a clash with itself,
    // and rename mode must still end.
    EXPECT_EQ(awaitTask(sidebar->rename(note, QStringLiteral("same"))), note);
    EXPECT_FALSE(sidebar->renaming());
}

TEST_F(FolderSidebarTest, RenamingAnExpandedFolderKeepsItOpenAndMovesItsDocuments)
{
    const QString inner = host.write(QStringLiteral("notes/project/deep/inner.md"), "inner");
    const QString top = host.write(QStringLiteral("notes/project/top.md"), "top");
    auto sidebar = openedOn(notes);
    // The outer folder goes first: folderNode() can find "deep" only after the children of
    // "project" are loaded.
    sidebar->toggleExpanded(*folderNode(*sidebar, notes + QStringLiteral("/project")));
    sidebar->toggleExpanded(*folderNode(*sidebar, notes + QStringLiteral("/project/deep")));
    EXPECT_EQ(rows(*sidebar->root()), (QStringList{"project/", "  deep/", "    inner.md", "  top.md"}));

    awaitTask(editor->openFile(top));
    auto other = createEditorController();
    otherEditors = QList<std::shared_ptr<EditorController>>{other};
    awaitTask(other->openFile(inner));
    // Left unsaved on purpose: the rename has to write this edit to disk before the folder moves.
    nobrel::editor::testing::typeAtEnd(*other, QStringLiteral(" edited"));

    const QString renamed = awaitTask(sidebar->rename(notes + QStringLiteral("/project"), QStringLiteral("Plans")));
    EXPECT_EQ(renamed, notes + QStringLiteral("/Plans"));
    // Both folders are still open although their paths have changed, so expansion must be carried
    // over from the old paths to the new ones.
    EXPECT_EQ(rows(*sidebar->root()), (QStringList{"Plans/", "  deep/", "    inner.md", "  top.md"}));
    EXPECT_EQ(editor->path(), notes + QStringLiteral("/Plans/top.md"));
    EXPECT_EQ(other->path(), notes + QStringLiteral("/Plans/deep/inner.md"));
    // The other window's edits were saved before the move.
    EXPECT_EQ(nobrel::editor::testing::readFile(notes + QStringLiteral("/Plans/deep/inner.md")),
              QByteArray("inner edited"));
    EXPECT_FALSE(QFileInfo::exists(notes + QStringLiteral("/project")));
}

TEST_F(FolderSidebarTest, TrashingAFolderClosesItsDocumentsInEveryWindowFirst)
{
    const QString note = host.write(QStringLiteral("notes/old/a.md"), "a");
    auto sidebar = openedOn(notes);
    auto other = createEditorController();
    otherEditors = QList<std::shared_ptr<EditorController>>{other};
    awaitTask(other->openFile(note));
    // A rename is under way on a note inside the folder, so deleting the folder has to end it as
    // well, though the deleted path is the parent's.
    sidebar->startRename(note);

    awaitTask(sidebar->deleteEntry(notes + QStringLiteral("/old")));
    EXPECT_FALSE(other->path());
    EXPECT_FALSE(QFileInfo::exists(notes + QStringLiteral("/old")));
    EXPECT_FALSE(sidebar->renaming());
    EXPECT_TRUE(rows(*sidebar->root()).isEmpty());
    // The desktop trash keeps its entries under Trash/files in the user's data directory. The
    // folder arrives there whole, with the note inside.
    EXPECT_TRUE(QFileInfo::exists(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                                  + QStringLiteral("/Trash/files/old/a.md")));
}

TEST_F(FolderSidebarTest, AConflictingDocumentStopsTheTrashAndNamesTheFolder)
{
    const QString note = host.write(QStringLiteral("notes/old/a.md"), "a");
    auto sidebar = openedOn(notes);
    auto other = createEditorController();
    otherEditors = QList<std::shared_ptr<EditorController>>{other};
    awaitTask(other->openFile(note));
    // The window now has an unsaved edit, and the next line changes the same file on disk, so
    // closing the document would lose one of the two versions.
    nobrel::editor::testing::typeAtEnd(*other, QStringLiteral(" mine"));
    nobrel::editor::testing::writeFile(note, "theirs, changed on disk");
    // The time is set explicitly, so the change on disk does not depend on the clock having moved
    // on between two quick writes.
    nobrel::editor::testing::setModifiedTime(note, 1000);

    // The message names "old", the entry the user asked to delete, and not the note a.md in which
    // the conflict arose.
    EXPECT_EQ(failureOf([&] { awaitTask(sidebar->deleteEntry(notes + QStringLiteral("/old"))); }),
              QStringLiteral("“old” changed outside this window while it had unsaved edits — choose which version "
                             "to keep first."));
    EXPECT_EQ(nobrel::editor::testing::readFile(note), QByteArray("theirs, changed on disk"));
    // The refusal leaves both versions in place: the file on disk untouched, and the document
    // still open and dirty with its edit.
    EXPECT_EQ(other->path(), note);
    EXPECT_TRUE(other->isDirty());
}

TEST_F(FolderSidebarTest, TrashFailuresReachTheUser)
{
    host.services.moveToTrash = [](const QString &) {
        return nobrel::runner::ServiceError(QStringLiteral("Disk full"));
    };
    // The constructor has already attached the host, so it is attached again after the trash
    // service is replaced.
    host.attach();
    const QString note = host.write(QStringLiteral("notes/a.md"));
    auto sidebar = openedOn(notes);
    // The service's own text must come through the channel unchanged as the exception's message,
    // and the note must stay where it was.
    EXPECT_EQ(failureOf([&] { awaitTask(sidebar->deleteEntry(note)); }), QStringLiteral("Disk full"));
    EXPECT_TRUE(QFileInfo::exists(note));
}

TEST_F(FolderSidebarTest, ChangesByOtherProgramsShowAfterTheDebounce)
{
    const QString note = host.write(QStringLiteral("notes/sub/note.md"));
    auto sidebar = openedOn(notes);
    sidebar->toggleExpanded(*folderNode(*sidebar, notes + QStringLiteral("/sub")));
    awaitTask(editor->openFile(note));
    QSignalSpy changed(sidebar.get(), &FolderSidebarController::changed);

    // Renamed by the file manager inside an expanded folder, then moved up.
    ASSERT_TRUE(QFile::rename(note, notes + QStringLiteral("/sub/renamed.md")));
    // The new name arrives through the file watcher and a delayed rescan, so the rows are polled
    // for up to five seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows(*sidebar->root()).contains(QStringLiteral("  renamed.md")); }, 5000));
    ASSERT_TRUE(QFile::rename(notes + QStringLiteral("/sub/renamed.md"), notes + QStringLiteral("/moved.md")));
    host.write(QStringLiteral("notes/another.md"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // The whole list is compared: the folder comes first, then the files by name, and sub
            // is expanded but now empty, so no indented row follows it.
            return rows(*sidebar->root()) == QStringList{"sub/", "another.md", "moved.md"};
        },
        5000));
    // The sub-folder stayed expanded across the rescans.
    EXPECT_TRUE(folderNode(*sidebar, notes + QStringLiteral("/sub"))->expanded);

    // A burst of changes is one rescan after the burst, not one per change.
    changed.clear();
    for (int i = 0; i < 20; ++i)
        host.write(QStringLiteral("notes/burst %1.md").arg(i));
    // 20 new notes plus sub/, another.md and moved.md make 23 rows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows(*sidebar->root()).size() == 23; }, 5000));
    // One signal per file would give at least 20, so a lower count shows that changes were
    // gathered.
    EXPECT_LT(changed.count(), 20);

    sidebar->dispose();
    host.write(QStringLiteral("notes/late.md"));
    // Waits 200 ms longer than the debounce, so a rescan still pending after dispose() would have
    // run by now. The tree stays readable, but the late file must not be in it.
    QTest::qWait(FolderSidebarController::debounceMs + 200);
    EXPECT_FALSE(rows(*sidebar->root()).contains(QStringLiteral("late.md")));
}

TEST_F(FolderSidebarTest, AFolderThatCannotBeListedStaysCollapsed)
{
    auto sidebar = openedOn(notes);
    const QString sub = host.mkdir(QStringLiteral("notes/sub"));
    // The folder was made after opening, so a rescan is needed before it has a node.
    awaitTask(sidebar->rescan());
    FolderTreeNode *node = folderNode(*sidebar, sub);
    ASSERT_TRUE(node);
    // Gone from disk while its node is still in the tree. The toggle follows at once, so it has to
    // list a folder that no longer exists.
    QDir(sub).removeRecursively();
    sidebar->toggleExpanded(*node);
    EXPECT_FALSE(node->expanded);
}

TEST_F(FolderSidebarTest, AFolderExpandedWhileARescanRunsStaysExpanded)
{
    host.write(QStringLiteral("notes/sub/inner.md"));
    host.write(QStringLiteral("notes/open/x.md"));
    auto sidebar = openedOn(notes);
    sidebar->toggleExpanded(*folderNode(*sidebar, notes + QStringLiteral("/open")));

    // The task is kept and not awaited yet, so both toggles below happen between the start of the
    // rescan and its end.
    QCoro::Task<> scanning = sidebar->rescan();
    sidebar->toggleExpanded(*folderNode(*sidebar, notes + QStringLiteral("/sub")));
    // This one was open, so the toggle collapses it. The rescan must respect changes in both
    // directions and not restore the state it found when it began.
    sidebar->toggleExpanded(*folderNode(*sidebar, notes + QStringLiteral("/open")));
    // A QCoro task can be moved but not copied, so it is handed over to the wait.
    awaitTask(std::move(scanning));
    EXPECT_EQ(rows(*sidebar->root()), (QStringList{"open/", "sub/", "  inner.md"}));
}
