// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "../support/md_table_test_support.h"

#include <gtest/gtest.h>

using namespace nobrel::editor;
using namespace nobrel::editor::tabletest;
using namespace nobrel::framework;
using namespace nobrel::framework::testkit;

namespace {

// Submits requests that insert or remove rows and columns in a table of three rows and two
// columns, then checks the cells, the caret, the column alignments and the undo history. A caret
// is stored as row, column and offset, so a change ahead of it has to shift those numbers to keep
// it at the same text. In the text picture the bar is the caret and "^" the fixed end of an
// expanded selection. The one cell with three characters, "bb0", allows an offset that the other
// cells have to clamp.
TestDoc grid3x2()
{
    return doc({table({{"h0", "h1"}, {"a0", "a1"}, {"bb0", "b1"}},
                      {{MdTableKeys::tableAlignments, QStringList{"left", "right"}}})});
}

} // namespace

TEST(MdTableStructureTest, CaretFollowsRowsAndColumns)
{
    // An insert index is the place the new row or column will take: 1 goes above the old row 1,
    // and 3, the row count, appends. The caret waits for the frame in the two cases where its new
    // index lies outside the old grid. Inserting at row 2 with the caret at row 2, offset 3 first
    // shows it in the new empty cell, clamped to offset 0; after the frame it is in row 3 at
    // offset 3, again behind "bb0".
    const struct
    {
        const char *what;
        DocSelection selection;
        EditRequestPtr request;
        QString before; ///< right after the request (a caret waiting for the frame stays at its old index, clamped)
        QString after; ///< after the next frame (empty: same)
    } cases[] = {
        {"row above the caret moves it down with its offset",
         caretIn("b1", 1, 0, 1),
         makeRequest(InsertTableRowRequest("b1", 1)),
         "table: [h0, h1] [, ] [a|0, a1] [bb0, b1]",
         {}},
        {"row below the last row leaves the caret",
         caretIn("b1", 2, 1, 1),
         makeRequest(InsertTableRowRequest("b1", 3)),
         "table: [h0, h1] [a0, a1] [bb0, b|1] [, ]",
         {}},
        {"row above the last row moves the caret after the frame", caretIn("b1", 2, 0, 3),
         makeRequest(InsertTableRowRequest("b1", 2)), "table: [h0, h1] [a0, a1] [|, ] [bb0, b1]",
         "table: [h0, h1] [a0, a1] [, ] [bb0|, b1]"},
        {"a new header row pushes the old one down",
         caretIn("b1", 0, 1, 2),
         makeRequest(InsertTableRowRequest("b1", 0)),
         "table: [, ] [h0, h1|] [a0, a1] [bb0, b1]",
         {}},
        {"removing the caret's row puts it at the end of the cell above",
         caretIn("b1", 2, 0, 1),
         makeRequest(RemoveTableRowRequest("b1", 2)),
         "table: [h0, h1] [a0|, a1]",
         {}},
        {"removing a row above moves the caret up",
         caretIn("b1", 2, 1, 1),
         makeRequest(RemoveTableRowRequest("b1", 1)),
         "table: [h0, h1] [bb0, b|1]",
         {}},
        {"column left of the caret moves it after the frame", caretIn("b1", 1, 1, 1),
         makeRequest(InsertTableColumnRequest("b1", 1)), "table: [h0, , h1] [a0, |, a1] [bb0, , b1]",
         "table: [h0, , h1] [a0, , a|1] [bb0, , b1]"},
        {"column right of the caret leaves it",
         caretIn("b1", 1, 0, 2),
         makeRequest(InsertTableColumnRequest("b1", 1)),
         "table: [h0, , h1] [a0|, , a1] [bb0, , b1]",
         {}},
        {"removing column 0 under the caret goes to the end of the new column 0",
         caretIn("b1", 1, 0, 0),
         makeRequest(RemoveTableColumnRequest("b1", 0)),
         "table: [h1] [a1|] [b1]",
         {}},
        {"removing the caret's column goes to the end of the column before",
         caretIn("b1", 2, 1, 0),
         makeRequest(RemoveTableColumnRequest("b1", 1)),
         "table: [h0] [a0] [bb0|]",
         {}},
        {"an expanded selection moves only the end past the new row",
         DocSelection{{"b1", cell(0, 0, 1)}, {"b1", cell(1, 1, 2)}},
         makeRequest(InsertTableRowRequest("b1", 1)),
         "table: [h^0, h1] [, ] [a0, a1|] [bb0, b1]",
         {}},
    };
    for (const auto &c : cases) {
        TableEditor ed(grid3x2(), c.selection);
        ed.submit(c.request);
        EXPECT_EQ(ed.show(), c.before) << c.what;
        ed.frames.frameDrawn();
        EXPECT_EQ(ed.show(), c.after.isEmpty() ? c.before : c.after) << c.what;
    }
}

TEST(MdTableStructureTest, RejectedRequestsChangeNothing)
{
    // The indexes lie just past the allowed range. With three rows, 3 is the first row that cannot
    // be removed, while an insert still accepts 3 and is refused from 4 on.
    const struct
    {
        const char *what;
        std::function<TestDoc()> start;
        EditRequestPtr request;
    } cases[] = {
        {"header row", grid3x2, makeRequest(RemoveTableRowRequest("b1", 0))},
        {"only row",
         [] {
             return doc({table({{"a", "b"}})});
         },
         makeRequest(RemoveTableRowRequest("b1", 1))},
        {"only column",
         [] {
             return doc({table({{"a"}, {"b"}})});
         },
         makeRequest(RemoveTableColumnRequest("b1", 0))},
        {"row outside", grid3x2, makeRequest(RemoveTableRowRequest("b1", 3))},
        {"column outside", grid3x2, makeRequest(RemoveTableColumnRequest("b1", -1))},
        {"insert past the end", grid3x2, makeRequest(InsertTableRowRequest("b1", 4))},
        {"missing table", grid3x2, makeRequest(InsertTableColumnRequest("nope", 0))},
        {"not a table", [] { return doc({para("x")}); }, makeRequest(RemoveTableColumnRequest("b1", 0))},
    };
    for (const auto &c : cases) {
        TableEditor ed(c.start());
        const QString before = ed.show();
        ed.submit(c.request);
        EXPECT_EQ(ed.show(), before) << c.what;
        // An equal picture is not enough: a refused request that still recorded a step would leave
        // the user with an undo that does nothing.
        EXPECT_FALSE(ed.pipeline.history().canUndo()) << c.what;
    }
}

TEST(MdTableStructureTest, ColumnChangesCarryAlignmentsAndUndo)
{
    TableEditor ed(grid3x2(), caretIn("b1", 1, 1, 0));
    // The new column takes index 1, so its "none" goes between the two entries and "right" moves
    // to index 2 along with its column "h1".
    ed.submit(InsertTableColumnRequest("b1", 1));
    EXPECT_EQ(ed.table()->metadataValue(MdTableKeys::tableAlignments).toStringList(),
              (QStringList{"left", "none", "right"}));
    // Removing column 0 takes "left" with it, and the inserted column, now the first, keeps
    // "none". Dropping the last entry instead would leave "h1" with the wrong alignment.
    ed.submit(RemoveTableColumnRequest("b1", 0));
    EXPECT_EQ(ed.table()->metadataValue(MdTableKeys::tableAlignments).toStringList(), (QStringList{"none", "right"}));
    // Each request is a step of its own, hence two undos. Cells and alignments are stored apart,
    // so both are compared with the start.
    ed.pipeline.undo();
    ed.pipeline.undo();
    EXPECT_EQ(gridOf(*ed.table()), (QVector<QStringList>{{"h0", "h1"}, {"a0", "a1"}, {"bb0", "b1"}}));
    EXPECT_EQ(ed.table()->metadataValue(MdTableKeys::tableAlignments).toStringList(), (QStringList{"left", "right"}));
}
