// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "../support/controller_test_support.h"
#include "setup/editor_setup.h"

#include "controller/raw_source_controller.h"
#include "markdown/markdown_reader.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nobrel::editor;
using namespace nobrel::editor::testing;
using namespace nobrel::framework;

namespace {

// Takes a note loaded from a temporary file into the raw source view and out again, then checks
// what that did to the document, the undo history and the selection. load() opens the file in the
// editor controller, and `raw`, built on that same controller, is entered and left by the tests.
// Text set in the raw view is checked against the document only after exit(), the step that brings
// it back.
class RawSourceControllerTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // This runs while the fixture's members still exist, so work that is still pending after
        // dispose() can end before the controller and the folder go away.
        controller->dispose();
        waitIdle(*controller);
    }

    void load(const QByteArray &markdown, bool readOnly = false)
    {
        const QString file = m_dir.filePath(QStringLiteral("note.md"));
        writeFile(file, markdown);
        run(controller->openFile(file, readOnly));
    }

    void caretAt(int index) { controller->goToNode(controller->document().blockAt(index)->id()); }

    // Members are destroyed in reverse order: `raw` goes before the controller it was built on,
    // and the folder with the open note goes last.
    QTemporaryDir m_dir;
    std::shared_ptr<EditorController> controller = createEditorController();
    RawSourceController raw{*controller};
};

} // namespace

TEST_F(RawSourceControllerTest, EnteringAndLeavingWithoutTypingChangesNothing)
{
    load("# Title\n\nText");
    const BlockList before = controller->document().blocks();
    // The history size is compared as well as the blocks, since replacing the document by equal
    // content would look the same but leave an undo entry.
    const auto history = controller->editor().history().undoEntries().size();
    QSignalSpy changed(&raw, &RawSourceController::changed);
    raw.toggle();
    EXPECT_TRUE(raw.isActive());
    EXPECT_EQ(raw.textState().text, QStringLiteral("# Title\n\nText"));
    raw.toggle();
    EXPECT_FALSE(raw.isActive());
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(controller->document().blocks(), before);
    EXPECT_EQ(controller->editor().history().undoEntries().size(), history);
    EXPECT_FALSE(controller->isDirty());
}

TEST_F(RawSourceControllerTest, TheTextCaretStartsAtTheCaretsBlock)
{
    load("one\n\ntwo\n\nthree");
    raw.enter();
    EXPECT_EQ(raw.textState().extentOffset, 0); // no selection in the editor
    raw.exit();

    caretAt(2);
    raw.enter();
    EXPECT_EQ(raw.textState().baseOffset, raw.textState().extentOffset);
    EXPECT_EQ(raw.textState().text.left(raw.textState().extentOffset), QStringLiteral("one\n\ntwo"));
}

TEST_F(RawSourceControllerTest, LeavingWithEditedTextReplacesTheDocumentAsOneUndoableEdit)
{
    load("one\n\ntwo");
    raw.enter();
    const QString text = QStringLiteral("one\n\n## two\n\n- three");
    // The base is 13, at the dash, and the extent is 20, the end of the text. Both lie in the list
    // item, which is block 2 once the text is parsed.
    raw.setText(text, int(text.indexOf(QLatin1Char('-'))), int(text.size()));
    raw.exit();
    // The expected side goes through the reader and writer too, so differences in how Markdown is
    // written out do not count.
    EXPECT_EQ(markdownOf(*controller), documentToMarkdown(markdownToDocument(text)));
    EXPECT_EQ(controller->document().blockAt(2)->kind(), BlockKind::ListItem);
    EXPECT_TRUE(controller->isDirty());
    // The caret goes to the start of the block that held the text caret.
    const OptionalSelection &selection = controller->selection();
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->extent.blockId, controller->document().blockAt(2)->id());
    EXPECT_EQ(selection->extent.position, NodePosition::text(0));
    // A single undo has to bring back the whole old text, which shows that the replacement was one
    // history step.
    controller->undo();
    EXPECT_EQ(markdownOf(*controller), QStringLiteral("one\n\ntwo"));
}

TEST_F(RawSourceControllerTest, ReadOnlySourceCanBeReadButNotEdited)
{
    load("text", true);
    raw.enter();
    EXPECT_FALSE(raw.isEditable());
    raw.setText(QStringLiteral("changed"));
    EXPECT_EQ(raw.textState().text, QStringLiteral("text"));
    raw.exit();
    EXPECT_EQ(markdownOf(*controller), QStringLiteral("text"));
}
