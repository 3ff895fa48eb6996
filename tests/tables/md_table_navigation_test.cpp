// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "../support/md_table_test_support.h"

#include <gtest/gtest.h>

using namespace nobrel::editor;
using namespace nobrel::editor::tabletest;
using namespace nobrel::framework;
using namespace nobrel::framework::testkit;

namespace {

// Drives the table editing rules from a caret or selection in a small document and compares the
// outcome with a text picture of the whole document. In that picture a table is its rows in square
// brackets, "p:" starts a paragraph and the bar is the caret. Input goes in as pressed keys, as
// delete requests submitted without a key, or as direct calls to single key rules, whose return
// value tells whether the key was taken. A caret bound for a row that was just appended gets there
// only when the next frame is drawn, so the key cases compare the picture twice.
struct KeyCase
{
    const char *what;
    std::function<TestDoc()> start;
    DocSelection selection;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString before; ///< right after the key, before the next frame
    QString afterFrame; ///< after the next frame (empty: same as before)
};

// The table is the whole document and so also its trailing block, which the arrow rules look for.
// Every cell holds two characters: offset 0 is its start, 1 lies inside the text and 2 is its end.
TestDoc tableOnly()
{
    return doc({table({{"ab", "cd"}, {"ef", "gh"}})});
}
// The paragraph after the table shows that deleting the table leaves its neighbour alone, and that
// Down is not taken when a block follows.
TestDoc tableThenText()
{
    return doc({table({{"ab", "cd"}, {"ef", "gh"}}), para("after")});
}
// Selects the table as a block, from its upstream edge to its downstream edge, rather than as a
// range of cell positions. The last two key cases cover both forms and expect the same outcome, an
// empty paragraph where the table was.
DocSelection wholeTable(const QString &id)
{
    return {{id, NodePosition::upstream()}, {id, NodePosition::downstream()}};
}

} // namespace

TEST(MdTableNavigationTest, KeysMoveLikeASpreadsheet)
{
    // caretIn takes the block id, then the row, the column and the offset in the cell. So ("b1",
    // 0, 1, 0) is the start of "cd"; Tab from there runs past the last column and lands in row 1,
    // column 0 at offset 2, shown as "ef|".
    const KeyCase cases[] = {
        {"tab goes to the end of the next cell",
         tableOnly,
         caretIn("b1", 0, 0, 1),
         Qt::Key_Tab,
         {},
         "table: [ab, cd|] [ef, gh]",
         {}},
        {"tab wraps to the next row",
         tableOnly,
         caretIn("b1", 0, 1, 0),
         Qt::Key_Tab,
         {},
         "table: [ab, cd] [ef|, gh]",
         {}},
        {"tab in the last cell appends a row, caret after the frame",
         tableOnly,
         caretIn("b1", 1, 1, 2),
         Qt::Key_Tab,
         {},
         "table: [ab, cd] [ef, gh|] [, ]",
         "table: [ab, cd] [ef, gh] [|, ]"},
        {"shift+tab in the first cell does nothing",
         tableOnly,
         caretIn("b1", 0, 0, 0),
         Qt::Key_Backtab,
         Qt::ShiftModifier,
         "table: [|ab, cd] [ef, gh]",
         {}},
        {"shift+tab wraps to the previous row",
         tableOnly,
         caretIn("b1", 1, 0, 0),
         Qt::Key_Backtab,
         Qt::ShiftModifier,
         "table: [ab, cd|] [ef, gh]",
         {}},
        {"tab collapses a selection inside the table",
         tableOnly,
         DocSelection{{"b1", cell(0, 0, 0)}, {"b1", cell(0, 1, 1)}},
         Qt::Key_Tab,
         {},
         "table: [ab, cd] [ef|, gh]",
         {}},
        {"enter in the header moves to the end of the cell below",
         tableOnly,
         caretIn("b1", 0, 1, 0),
         Qt::Key_Return,
         {},
         "table: [ab, cd] [ef, gh|]",
         {}},
        {"enter in the last row appends a row in the same column",
         tableOnly,
         caretIn("b1", 1, 1, 1),
         Qt::Key_Return,
         {},
         "table: [ab, cd] [ef, g|h] [, ]",
         "table: [ab, cd] [ef, gh] [, |]"},
        {"shift+enter breaks the line inside the cell",
         tableOnly,
         caretIn("b1", 0, 0, 1),
         Qt::Key_Return,
         Qt::ShiftModifier,
         "table: [a\\n|b, cd] [ef, gh]",
         {}},
        {"backspace at a cell start only moves",
         tableOnly,
         caretIn("b1", 1, 0, 0),
         Qt::Key_Backspace,
         {},
         "table: [ab, cd|] [ef, gh]",
         {}},
        {"backspace in the first cell does nothing",
         tableOnly,
         caretIn("b1", 0, 0, 0),
         Qt::Key_Backspace,
         {},
         "table: [|ab, cd] [ef, gh]",
         {}},
        {"backspace inside a cell deletes one character",
         tableOnly,
         caretIn("b1", 0, 1, 1),
         Qt::Key_Backspace,
         {},
         "table: [ab, |d] [ef, gh]",
         {}},
        {"delete at a cell end moves to the next cell",
         tableOnly,
         caretIn("b1", 0, 1, 2),
         Qt::Key_Delete,
         {},
         "table: [ab, cd] [|ef, gh]",
         {}},
        {"delete at the end of the last cell does nothing",
         tableOnly,
         caretIn("b1", 1, 1, 2),
         Qt::Key_Delete,
         {},
         "table: [ab, cd] [ef, gh|]",
         {}},
        {"arrow down in the last row of a trailing table adds a line",
         tableOnly,
         caretIn("b1", 1, 0, 1),
         Qt::Key_Down,
         {},
         "table: [ab, cd] [ef, gh]\np: |",
         {}},
        {"arrow right at the very end adds a line",
         tableOnly,
         caretIn("b1", 1, 1, 2),
         Qt::Key_Right,
         {},
         "table: [ab, cd] [ef, gh]\np: |",
         {}},
        {"delete with the table selected leaves an empty paragraph",
         tableThenText,
         wholeTable("b1"),
         Qt::Key_Delete,
         {},
         "p: |\np: after",
         {}},
        {"backspace over all cells leaves an empty paragraph",
         tableThenText,
         DocSelection{{"b1", cell(0, 0, 0)}, {"b1", cell(1, 1, 2)}},
         Qt::Key_Backspace,
         {},
         "p: |\np: after",
         {}},
    };
    for (const KeyCase &c : cases) {
        TableEditor ed(c.start(), c.selection);
        ed.press(c.key, c.modifiers);
        // This comparison has to come before frameDrawn. Tab in the last cell appends the row [, ]
        // at once while the caret still stands behind "gh"; the frame then moves it to [|, ].
        // Where afterFrame is empty, the second comparison shows that no late caret move was
        // pending.
        EXPECT_EQ(ed.show(), c.before) << c.what;
        ed.frames.frameDrawn();
        EXPECT_EQ(ed.show(), c.afterFrame.isEmpty() ? c.before : c.afterFrame) << c.what;
    }
}

TEST(MdTableNavigationTest, KeyRulesOnlyTakeTheirKeys)
{
    TableEditor ed(tableOnly(), caretIn("b1", 0, 0, 0));
    // Shift+Tab in the first cell is consumed, so list indentation never sees it.
    EXPECT_EQ(ed.press(Qt::Key_Backtab, Qt::ShiftModifier), KeyResult::handled);
    // From here on single rules are called directly, with a context made of the editor's own
    // pipeline and operations. The result is then that of one rule, not of the whole chain a
    // pressed key runs through.
    KeyboardContext context{ed.pipeline, ed.operations};
    KeyInput release;
    release.key = Qt::Key_Tab;
    release.type = KeyInput::Type::Release;
    // The caret still stands in the first cell, where a Tab press would move it on, so only the
    // release type makes the rule pass. If it took releases too, one stroke of the key would move
    // two cells.
    EXPECT_EQ(moveTableCellSelectionOnTab(ed.frames).handle(context, release), KeyResult::notHandled);

    // Arrows leave the table's last row to the caret movement unless they would leave a trailing table.
    const struct
    {
        std::function<TestDoc()> start;
        DocSelection caret;
        int key;
        Qt::KeyboardModifiers modifiers;
    } passedOn[] = {
        {tableOnly, caretIn("b1", 1, 1, 1), Qt::Key_Right, {}}, // mid-text
        {tableOnly, caretIn("b1", 1, 0, 2), Qt::Key_Right, {}}, // not the last column
        {tableOnly, caretIn("b1", 0, 0, 0), Qt::Key_Down, {}}, // not the last row
        {tableOnly, caretIn("b1", 1, 1, 2), Qt::Key_Down, Qt::ShiftModifier},
        {tableThenText, caretIn("b1", 1, 1, 2), Qt::Key_Down, {}}, // a block follows
    };
    // Two of these cases differ in one detail from a key that is taken: Right at offset 1 of the
    // last cell is one character short of the end, and Down with Shift is in the last row of a
    // trailing table, where plain Down adds a line.
    for (const auto &c : passedOn) {
        TableEditor arrows(c.start(), c.caret);
        KeyboardContext arrowContext{arrows.pipeline, arrows.operations};
        KeyInput input;
        input.key = c.key;
        input.modifiers = c.modifiers;
        EXPECT_EQ(addLineBelowTrailingTableOnArrow().handle(arrowContext, input), KeyResult::notHandled);
        // A rule could report notHandled and still have added its line, so the block count is
        // compared with that of a newly built start document.
        EXPECT_EQ(arrows.document.blockCount(), c.start().blocks.size());
    }
    // Outside a table the rules pass every key on.
    TableEditor text(doc({para("a|b")}));
    KeyboardContext textContext{text.pipeline, text.operations};
    for (const KeyboardAction &action : tableKeyboardActions(text.frames)) {
        for (int key : {Qt::Key_Tab, Qt::Key_Return, Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Down}) {
            KeyInput input;
            input.key = key;
            EXPECT_EQ(action.handle(textContext, input), KeyResult::notHandled) << action.name.toStdString();
        }
    }
    // One editor served all the calls above, so a lasting change by any rule to the text or the
    // caret would show here.
    EXPECT_EQ(text.show(), "p: a|b");
}

TEST(MdTableNavigationTest, DeletionRequestsAtCellBoundariesAndEdges)
{
    const struct
    {
        const char *what;
        std::function<TestDoc()> start;
        DocSelection selection;
        // Picks the request: DeleteBackwardRequest when true, DeleteForwardRequest when false. No
        // key is involved, so the cell boundaries must hold in the handling of the requests
        // themselves.
        bool backward;
        QString expected;
    } cases[] = {
        {"backspace request at a cell start moves to the previous cell", tableOnly, caretIn("b1", 1, 0, 0), true,
         "table: [ab, cd|] [ef, gh]"},
        {"backspace request in the first cell changes nothing", tableOnly, caretIn("b1", 0, 0, 0), true,
         "table: [|ab, cd] [ef, gh]"},
        {"delete request at a cell end moves to the next cell", tableOnly, caretIn("b1", 0, 0, 2), false,
         "table: [ab, |cd] [ef, gh]"},
        {"delete request in the last cell changes nothing", tableOnly, caretIn("b1", 1, 1, 2), false,
         "table: [ab, cd] [ef, gh|]"},
        {"backspace just before the table joins nothing",
         [] {
             // Ids follow the order of the blocks, so the table is b2 here. The caret is on its
             // upstream edge with "x" right before it; two paragraphs would be joined at this
             // point, but a table has no text to join with.
             return doc({para("x"), table({{"a"}})});
         },
         DocSelection::collapsed({"b2", NodePosition::upstream()}), true, "p: x\n|table: [a]"},
        {"delete just after the table joins nothing",
         [] {
             return doc({table({{"a"}}), para("x")});
         },
         DocSelection::collapsed({"b1", NodePosition::downstream()}), false, "table: [a]|\np: x"},
        {"backspace just after the table empties it",
         [] {
             // The caret is on the same edge as in the case before, but now the deletion points at
             // the table instead of away from it. The table gives way to an empty paragraph that
             // takes the caret, and "x" stays a block of its own.
             return doc({table({{"a"}}), para("x")});
         },
         DocSelection::collapsed({"b1", NodePosition::downstream()}), true, "p: |\np: x"},
    };
    for (const auto &c : cases) {
        TableEditor ed(c.start(), c.selection);
        if (c.backward)
            ed.submit(DeleteBackwardRequest());
        else
            ed.submit(DeleteForwardRequest());
        EXPECT_EQ(ed.show(), c.expected) << c.what;
    }
}

TEST(MdTableNavigationTest, DeletingATableKeepsItsPlaceAndUndoBringsItBack)
{
    TableEditor ed(doc({para("before"), table({{"h"}, {"b"}}), para("after")}));
    // No caret is set up first: the table is named by its id, and the call itself puts the caret
    // into the paragraph that replaces it.
    deleteTableAndPlaceCaret(ed.pipeline, "b2");
    EXPECT_EQ(ed.show(), "p: before\np: |\np: after");
    // A single undo has to be enough, so replacing the block and placing the caret must form one
    // step in the history. The restored picture has no caret, just as at the start.
    ed.pipeline.undo();
    EXPECT_EQ(ed.show(), "p: before\ntable: [h] [b]\np: after");
}
