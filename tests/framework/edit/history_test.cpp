// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "doc_builder.h"

#include <gtest/gtest.h>

using namespace nobrel::framework;
using namespace nobrel::framework::testkit;

namespace {
// Stands in for a mouse click. It goes through the pipeline as a request, so the caret move is
// recorded in the history like an edit and can be undone.
void click(TestEditor &ed, const QString &id, int offset)
{
    ed.submit(SetSelectionRequest(DocSelection::collapsed({id, NodePosition::text(offset)}),
                                  SelectionChangeKind::caretPlacement, SelectionReasons::userInteraction));
}
} // namespace

TEST(EditHistoryTest, TypingInOneBlockIsUndoneAWordOrAPauseAtATime)
{
    TestEditor ed(doc({para("|"), para("x")}));
    ed.type(QStringLiteral("hello world,"), 100);
    ed.now += 5000; // a pause starts a new group, even inside a word
    ed.type(QStringLiteral(" again"), 100);
    // The four entries are "hello ", "world,", " " and "again". A space stays with the word before
    // it, as in "hello ", and the next word opens a new entry. Only the pause parts the second
    // space from "world,".
    EXPECT_EQ(ed.pipeline.history().undoEntries().size(), 4);
    // The states are listed newest first, each one being what a further undo leaves.
    for (const char *state : {"p: hello world, |\np: x", "p: hello world,|\np: x", "p: hello |\np: x", "p: |\np: x"}) {
        ed.pipeline.undo();
        EXPECT_EQ(ed.describe(), state);
    }
    // All entries are used up, and undo reports that by returning false.
    EXPECT_FALSE(ed.pipeline.undo());
    for (int i = 0; i < 4; ++i)
        ed.pipeline.redo();
    EXPECT_EQ(ed.describe(), "p: hello world, again|\np: x");
}

// Five entries arise here: "ab", the click, "cd", the Backspace and "e". The deletion separates
// "cd" from "e" although both are typed in the same block without a pause.
TEST(EditHistoryTest, TypingIntoAnotherBlockOrAfterADeletionStartsANewEntry)
{
    TestEditor ed(doc({para("|"), para("")}));
    ed.type(QStringLiteral("ab"));
    click(ed, "b2", 0);
    ed.type(QStringLiteral("cd"));
    ed.submit(DeleteBackwardRequest());
    ed.type(QStringLiteral("e"));
    ed.pipeline.undo(); // "e"
    EXPECT_EQ(ed.describe(), "p: ab\np: c|");
    ed.pipeline.undo(); // the Backspace
    EXPECT_EQ(ed.describe(), "p: ab\np: cd|");
    ed.pipeline.undo(); // "cd"
    EXPECT_EQ(ed.describe(), "p: ab\np: |");
    ed.pipeline.undo(); // the click
    // Undoing the click moves the caret back to "b1" and leaves the text alone.
    EXPECT_EQ(ed.describe(), "p: ab|\np: ");
}

TEST(EditHistoryTest, RepeatedSelectionChangesMergeAndHoldNoDocumentEdit)
{
    TestEditor ed(doc({para("abc|")}));
    ed.type(QStringLiteral("d"));
    click(ed, "b1", 0);
    click(ed, "b1", 1);
    click(ed, "b1", 2);
    // The typed "d" is one entry and the three clicks together are the other. ASSERT guards the
    // lastEntry() and first() calls that follow.
    ASSERT_EQ(ed.pipeline.history().undoEntries().size(), 2);
    EXPECT_FALSE(ed.pipeline.history().lastEntry()->containsDocumentEdit());
    EXPECT_TRUE(ed.pipeline.history().undoEntries().first().containsDocumentEdit());
    ed.pipeline.undo();
    // The merged entry keeps the selection from before the first click, so one undo returns to
    // offset 4 rather than to offset 1.
    EXPECT_EQ(ed.describe(), "p: abcd|");
}

// Undoing "ab" leaves something to redo. Placing the caret must not throw that away, but typing
// "x" starts a different course of edits that the old redo no longer fits.
TEST(EditHistoryTest, NewEditClearsRedoButASelectionChangeDoesNot)
{
    TestEditor ed(doc({para("|")}));
    ed.type(QStringLiteral("ab"));
    ed.pipeline.undo();
    click(ed, "b1", 0);
    EXPECT_TRUE(ed.pipeline.history().canRedo());
    ed.type(QStringLiteral("x"));
    EXPECT_FALSE(ed.pipeline.history().canRedo());
}

TEST(EditHistoryTest, UndoRestoresStructureAndSelectionAcrossSplitsJoinsAndRangeDeletion)
{
    // The steps run as follows: the deletion gives "twree" in the bullet, Enter splits it into
    // "tw" and "ree", and the range deletion joins "o" from "one" with "ur" from "four".
    TestEditor ed(doc({para("one"), bullet("tw^o"), task(false, "th|ree"), image("x.png"), para("four")}));
    const QString start = ed.describe();
    QStringList states{start};
    ed.submit(DeleteBackwardRequest());
    states << ed.describe();
    ed.submit(NewlineAtCaretRequest(QStringLiteral("n1")));
    states << ed.describe();
    ed.submit(DeleteRangeRequest({{"b1", NodePosition::text(1)}, {"b5", NodePosition::text(2)}}));
    states << ed.describe();
    // Each submit must be exactly one undo entry, or the states and the undo steps would drift
    // apart. Index 0 is left to the check after the loop.
    for (int i = states.size() - 1; i > 0; --i) {
        EXPECT_EQ(ed.describe(), states[i]);
        ed.pipeline.undo();
    }
    EXPECT_EQ(ed.describe(), start);
    // Redo returns false once nothing is left, which ends the loop.
    while (ed.pipeline.redo()) {
    }
    EXPECT_EQ(ed.describe(), states.last());
}

TEST(EditHistoryTest, AnEntrysSizeDoesNotGrowWithTheDocument)
{
    // A long typing run in the middle of a large document stays a couple of
    // steps that hold only the one block it touched.
    QVector<BlockSpec> specs;
    BlockList blocks;
    for (int i = 0; i < 20000; ++i)
        blocks.append(ParagraphBlock::make(QStringLiteral("p%1").arg(i), StyledText(QStringLiteral("text"))));
    TestEditor ed(TestDoc{blocks, DocSelection::collapsed({"p10000", NodePosition::text(2)})});
    ed.type(QStringLiteral("alongwordtypedinonego"), 100);
    // The typed run has no spaces or pauses, so it is a single entry.
    ASSERT_EQ(ed.pipeline.history().undoEntries().size(), 1);
    const HistoryEntry &entry = ed.pipeline.history().undoEntries().first();
    // The bound is independent of the number of characters typed, so the steps of one run have to
    // be merged as they are added.
    EXPECT_LE(entry.steps.size(), 2);
    for (const HistoryStep &step : entry.steps) {
        // Only document steps are checked for a block, since a selection step concerns no block's
        // content.
        if (step.isDocumentStep()) {
            EXPECT_EQ(step.before->id(), "p10000");
        }
    }
}
