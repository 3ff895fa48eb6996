// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "../support/md_table_test_support.h"

#include <gtest/gtest.h>

using namespace nobrel::editor;
using namespace nobrel::editor::tabletest;
using namespace nobrel::framework;

namespace {

// Checks a table block made of rows of text cells: copies with rows or columns changed, the order
// of positions, selections, copying, deletion and the mapping to a flat input-method text. A test
// builds a small table, calls a method that hands back a new block or a result, and reads that
// back as a grid of strings or as a caret position. Edits leave the source table as it was, so one
// table can serve several independent checks in a test. Misuse is turned into a string first, so
// that the exact message can be compared like other values.
template<typename F>
QString invalidArgumentMessage(F &&f)
{
    // Only std::invalid_argument is caught here. An exception of another type passes through and
    // fails the calling test.
    try {
        f();
    } catch (const std::invalid_argument &error) {
        return QString::fromStdString(error.what());
    }
    // A call that does not throw yields this marker, so a missing error shows up as a plain string
    // mismatch instead of passing unnoticed.
    return QStringLiteral("<no error>");
}

// Builds n fresh empty cells. The same list type serves as a new row and as a new column, so n has
// to match the column count in the first case and the row count in the second; the misuse test
// passes wrong counts on purpose.
MdTableRow cells(int n)
{
    MdTableRow row;
    for (int i = 0; i < n; ++i)
        row.append(newTableCell());
    return row;
}

// Every text is different and the lengths vary, so an expected result shows which cell a cut fell
// in and at which offset: "bb01" from offset 2 leaves "01".
const QVector<QStringList> grid3x3 = {{"a0", "bb01", "c02"}, {"d10", "e11", "f12"}, {"g20x", "h21", "i22"}};

} // namespace

TEST(MdTableStructureCopyTest, MisuseRaisesItsFixedMessage)
{
    // Each table is as small as its rule allows: two by two for wrong cell counts, a single row
    // for the last-row rule and a single column for the last-column rule.
    const auto table = makeTable({{"h1", "h2"}, {"a", "b"}});
    const auto headerOnly = makeTable({{"h1", "h2"}});
    const auto oneColumn = makeTable({{"h"}, {"a"}});
    // The cases also pin the order of the checks. Removing row 0 of a one-row table reports the
    // header rule, not the only-row rule. Removing row 1 of that table, an index it does not have,
    // reports the only-row rule.
    const struct
    {
        const char *what;
        std::function<void()> call;
        QString message;
    } cases[] = {
        {"row too short", [&] { table->withInsertedRow(1, cells(1)); }, "A new row must have exactly 2 cells, got 1"},
        {"row too long", [&] { table->withInsertedRow(2, cells(3)); }, "A new row must have exactly 2 cells, got 3"},
        {"header row", [&] { table->withRemovedRow(0); },
         "Row 0 is the header row and cannot be removed -- delete the whole table instead"},
        {"header of a one-row table", [&] { headerOnly->withRemovedRow(0); },
         "Row 0 is the header row and cannot be removed -- delete the whole table instead"},
        {"only row", [&] { headerOnly->withRemovedRow(1); }, "Cannot remove the only row in a table"},
        {"column too short", [&] { table->withInsertedColumn(0, cells(1)); },
         "A new column must have exactly 2 cells, got 1"},
        {"only column", [&] { oneColumn->withRemovedColumn(0); }, "Cannot remove the only column in a table"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(invalidArgumentMessage(c.call), c.message) << c.what;
}

// The alignment list is adjusted together with the columns only if it has one entry per column. A
// list of another length is carried over untouched.
TEST(MdTableStructureCopyTest, RowsAndColumnsKeepIdAndAlignmentsFollowOnlyWhenWellFormed)
{
    // Two entries for two columns, so this list is well formed.
    const Metadata aligned{{MdTableKeys::tableAlignments, QStringList{"left", "right"}}};
    // One entry for two columns, so no entry can be matched to a column with certainty.
    const Metadata wrong{{MdTableKeys::tableAlignments, QStringList{"center"}}};
    const auto table = makeTable({{"h1", "h2"}, {"a", "b"}}, "t", aligned);

    // An index equal to the row count appends: the table has rows 0 and 1, and the new one becomes
    // row 2.
    const auto appended = table->withInsertedRow(2, cells(2));
    EXPECT_EQ(appended->id(), "t");
    EXPECT_EQ(gridOf(*appended), (QVector<QStringList>{{"h1", "h2"}, {"a", "b"}, {"", ""}}));
    // Inserting at 0 is allowed although removing row 0 is not; the empty row then stands first,
    // in the header's place.
    EXPECT_EQ(gridOf(*table->withInsertedRow(0, cells(2))).first(), (QStringList{"", ""}));
    EXPECT_EQ(gridOf(*appended->withRemovedRow(1)), (QVector<QStringList>{{"h1", "h2"}, {"", ""}}));

    // Inserting at column 1 puts an empty cell between the two old ones in each row, and the
    // alignment list gets "none" at the same index, so "right" still belongs to "h2".
    const auto widened = table->withInsertedColumn(1, cells(2));
    EXPECT_EQ(gridOf(*widened), (QVector<QStringList>{{"h1", "", "h2"}, {"a", "", "b"}}));
    EXPECT_EQ(widened->metadataValue(MdTableKeys::tableAlignments).toStringList(),
              (QStringList{"left", "none", "right"}));
    // Removing column 0 drops "left" as well. If the list kept both entries, the remaining column
    // would take over the alignment of the removed one.
    const auto narrowed = table->withRemovedColumn(0);
    EXPECT_EQ(gridOf(*narrowed), (QVector<QStringList>{{"h2"}, {"b"}}));
    EXPECT_EQ(narrowed->metadataValue(MdTableKeys::tableAlignments).toStringList(), (QStringList{"right"}));

    // With the mismatched list, both inserting and removing a column leave "center" as the single
    // entry.
    const auto odd = makeTable({{"h1", "h2"}, {"a", "b"}}, "t", wrong);
    EXPECT_EQ(odd->withInsertedColumn(0, cells(2))->metadataValue(MdTableKeys::tableAlignments).toStringList(),
              QStringList{"center"});
    EXPECT_EQ(odd->withRemovedColumn(1)->metadataValue(MdTableKeys::tableAlignments).toStringList(),
              QStringList{"center"});
    // The original never changes.
    EXPECT_EQ(gridOf(*table), (QVector<QStringList>{{"h1", "h2"}, {"a", "b"}}));
}

TEST(MdTableCellPositionTest, OrderEqualityAndTextForm)
{
    // Both positions name row 1, column 2, offset 3 and differ in affinity alone. That is enough
    // to make them unequal and to give them different hashes, while sameOffsetAs ignores it.
    const MdTableCellPosition a(1, 2, {3, TextAffinity::Downstream});
    const MdTableCellPosition upstream(1, 2, {3, TextAffinity::Upstream});
    EXPECT_TRUE(a.sameOffsetAs(upstream));
    EXPECT_FALSE(a == upstream);
    EXPECT_NE(a.hash(), upstream.hash());
    // The row decides first, then the column, then the offset. (0, 5, 9) comes before (1, 2, 3)
    // despite its larger column and offset, and (1, 1, 9) comes before it despite its larger
    // offset.
    EXPECT_LT(MdTableCellPosition(0, 5, {9}).compareTo(a), 0);
    EXPECT_LT(MdTableCellPosition(1, 1, {9}).compareTo(a), 0);
    EXPECT_GT(MdTableCellPosition(1, 2, {4}).compareTo(a), 0);
    EXPECT_EQ(a.toString(),
              "MdTableCellPosition(row: 1, column: 2, cell: [TextOffsetPosition] - 3, affinity: downstream)");

    // The base lies below the extent. start() and end() sort the two ends, whereas the text form
    // further down still names the base in row 2 first.
    const MdTableCellSelection backwards(MdTableCellPosition(2, 0), MdTableCellPosition(0, 1, {1}));
    EXPECT_EQ(backwards.start().row(), 0);
    EXPECT_EQ(backwards.end().row(), 2);
    EXPECT_FALSE(backwards.isCollapsed());
    // Being collapsed depends on the offset only, so two ends that differ just in affinity still
    // count as a caret.
    EXPECT_TRUE(MdTableCellSelection(a, upstream).isCollapsed());
    EXPECT_TRUE(QString(backwards.toString()).startsWith("[MdTableCellSelection] - base: MdTableCellPosition(row: 2"));
}

TEST(MdTableEditableBlockTest, BoundsOrderAndSelections)
{
    // The second row starts with an empty cell and ends with "xyz", so the last position is offset
    // 3 in cell (1, 1). An offset equal to the text length is still inside a cell; one more is
    // not.
    const auto table = makeTable({{"ab", "c"}, {"", "xyz"}});
    EXPECT_TRUE(table->firstPosition() == cell(0, 0, 0));
    EXPECT_TRUE(table->lastPosition() == cell(1, 1, 3));
    EXPECT_TRUE(table->contains(NodePosition::upstream()));
    EXPECT_TRUE(table->contains(cell(1, 1, 3)));
    EXPECT_FALSE(table->contains(cell(1, 1, 4)));
    EXPECT_FALSE(table->contains(cell(2, 0, 0)));
    EXPECT_FALSE(table->contains(cell(0, -1, 0)));
    EXPECT_FALSE(table->contains(NodePosition::text(0)));

    // The two edges stand for the places before and after the whole block. They sort around all
    // cells: upstream comes before cell (0, 0, 0), and downstream comes after it.
    const NodePosition up = NodePosition::upstream(), down = NodePosition::downstream();
    EXPECT_TRUE(table->earlierOf(cell(1, 0, 0), cell(0, 1, 1)) == cell(0, 1, 1));
    EXPECT_TRUE(table->earlierOf(down, up) == up);
    EXPECT_TRUE(table->earlierOf(down, cell(0, 0, 0)) == cell(0, 0, 0));
    EXPECT_TRUE(table->earlierOf(cell(0, 0, 0), up) == up);
    EXPECT_TRUE(table->laterOf(cell(0, 0, 0), down) == down);

    EXPECT_TRUE(table->selectionBetween(cell(0, 0, 1), cell(1, 1, 2))->as<MdTableCellSelection>());
    // A cell paired with an edge cannot be kept as a range of cells. It widens to the whole block,
    // from upstream to downstream, and the cell position is given up.
    const auto mixed = table->selectionBetween(cell(0, 0, 1), down);
    ASSERT_TRUE(mixed->as<EdgeSelection>());
    EXPECT_TRUE(mixed->base() == up);
    EXPECT_TRUE(mixed->extent() == down);

    // Foreign position types are refused with a message that names the types in argument order.
    // For deletions it names the offending parameter: in the range case the base is valid, so
    // "extent" is reported.
    EXPECT_EQ(invalidArgumentMessage([&] { table->earlierOf(NodePosition::text(0), cell(0, 0, 0)); }),
              "Expected MdTableCellPositions or EdgePositions in a table, but received a TextOffsetPosition and a "
              "MdTableCellPosition");
    EXPECT_EQ(invalidArgumentMessage([&] { table->deleteBackward(NodePosition::text(1)); }),
              "Expected an MdTableCellPosition for position but received a TextOffsetPosition");
    EXPECT_EQ(invalidArgumentMessage([&] { table->deleteRange(cell(0, 0, 0), NodePosition::text(1)); }),
              "Expected an MdTableCellPosition for extent but received a TextOffsetPosition");
    // A table cannot be split, so callers have to ask canSplitAt first; splitAt throws instead of
    // returning an unchanged block.
    EXPECT_FALSE(table->canSplitAt(cell(0, 0, 1)));
    EXPECT_THROW(table->splitAt(cell(0, 0, 1), "x"), UnsupportedOperationError);
}

TEST(MdTableEditableBlockTest, WholeTableTest)
{
    const auto table = makeTable({{"ab", "c"}, {"", "xyz"}});
    const NodePosition up = NodePosition::upstream(), down = NodePosition::downstream();
    // The order of the two positions does not matter, but both outer ends must be reached exactly.
    // A text position gives false here, where earlierOf would throw.
    const struct
    {
        NodePosition a, b;
        bool covers;
    } cases[] = {
        {cell(0, 0, 0), cell(1, 1, 3), true},
        {cell(1, 1, 3), cell(0, 0, 0), true},
        {cell(0, 0, 0), cell(1, 1, 2), false}, // one character short
        {cell(0, 0, 1), cell(1, 1, 3), false},
        {cell(0, 0, 0), cell(0, 0, 0), false},
        {up, down, true},
        {up, up, false},
        {up, cell(0, 1, 0), true}, // a mixed pair is the block as a whole
        {NodePosition::text(0), cell(1, 1, 3), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(table->coversWholeTable(c.a, c.b), c.covers)
            << c.a.toString().toStdString() << " .. " << c.b.toString().toStdString();

    // At document level the answer is the id of the covered table, or nothing. Both ends must lie
    // in the same block, so the pair with "other" gives nothing although its two edges would cover
    // a table.
    EditorDocument document({table});
    EXPECT_EQ(selectionCoversWholeTable(document, DocSelection{{"t", up}, {"t", down}}), QString("t"));
    EXPECT_EQ(selectionCoversWholeTable(document, DocSelection{{"t", cell(1, 1, 3)}, {"t", cell(0, 0, 0)}}),
              QString("t"));
    EXPECT_FALSE(selectionCoversWholeTable(document, DocSelection{{"t", cell(0, 0, 0)}, {"t", cell(1, 1, 2)}}));
    EXPECT_FALSE(selectionCoversWholeTable(document, std::nullopt));
    EXPECT_FALSE(selectionCoversWholeTable(document, DocSelection{{"t", up}, {"other", down}}));
}

TEST(MdTableEditableBlockTest, CopiesInReadingOrder)
{
    // Cells of a row are joined by tabs and rows by line breaks. The first and last cell are cut
    // at the selection's ends, and the cells between them are copied whole.
    const auto table = makeTable(grid3x3);
    auto copied = [&](NodePosition base, NodePosition extent) {
        return table->plainTextOf(*table->selectionBetween(base, extent));
    };
    EXPECT_EQ(copied(cell(0, 1, 2), cell(2, 0, 2)), QString("01\tc02\nd10\te11\tf12\ng2"));
    // The same range selected backwards gives the same text, because reading order counts and not
    // the direction of the selection.
    EXPECT_EQ(copied(cell(2, 0, 2), cell(0, 1, 2)), QString("01\tc02\nd10\te11\tf12\ng2"));
    EXPECT_EQ(copied(cell(0, 1, 1), cell(0, 1, 3)), QString("b0"));
    EXPECT_EQ(copied(NodePosition::upstream(), NodePosition::downstream()),
              QString("a0\tbb01\tc02\nd10\te11\tf12\ng20x\th21\ti22"));
    // A collapsed selection gives no text at all rather than an empty string, in a cell as well as
    // at an edge.
    EXPECT_EQ(copied(cell(1, 1, 1), cell(1, 1, 1)), std::nullopt);
    EXPECT_EQ(copied(NodePosition::downstream(), NodePosition::downstream()), std::nullopt);
}

TEST(MdTableEditableBlockTest, RangeDeletionEmptiesCellsButKeepsTheGrid)
{
    const auto table = makeTable(grid3x3);
    // The base lies after the extent here. "bb01" keeps "bb", "g20x" keeps "0x", everything
    // between them is emptied, and the caret goes to the earlier end, (0, 1, 2).
    const BlockEditResult partial = table->deleteRange(cell(2, 0, 2), cell(0, 1, 2));
    const auto *after = partial.block->as<MdTableNode>();
    ASSERT_TRUE(after);
    EXPECT_EQ(gridOf(*after), (QVector<QStringList>{{"a0", "bb", ""}, {"", "", ""}, {"0x", "h21", "i22"}}));
    EXPECT_TRUE(partial.position == cell(0, 1, 2));
    // Untouched cells keep their very block; touched ones keep their id.
    EXPECT_EQ(after->cellAt(0, 0), table->cellAt(0, 0));
    EXPECT_EQ(after->cellAt(1, 1)->id(), table->cellAt(1, 1)->id());

    // If the range covers the table, or one end is an edge, the grid is not kept: the block
    // becomes an empty paragraph. It keeps the id "t", so positions that name the block by id
    // still find it.
    for (const auto &[a, b] :
         {std::pair{cell(0, 0, 0), cell(2, 2, 3)}, std::pair{NodePosition::upstream(), cell(1, 1, 1)}}) {
        const BlockEditResult whole = table->deleteRange(a, b);
        ASSERT_TRUE(whole.block->as<ParagraphBlock>());
        EXPECT_EQ(whole.block->id(), "t");
        EXPECT_TRUE(whole.block->as<ParagraphBlock>()->text().isEmpty());
        EXPECT_TRUE(whole.position == NodePosition::text(0));
    }
    // An empty range hands back the very same block, which lets a caller see that nothing was
    // edited.
    const BlockEditResult nothing = table->deleteRange(cell(1, 1, 1), cell(1, 1, 1));
    EXPECT_EQ(nothing.block, table);
}

TEST(MdTableEditableBlockTest, CharacterDeletionNeverMergesCells)
{
    // "👍🏽" is one grapheme cluster of four UTF-16 code units.
    const QString thumbs = QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");
    const auto table = makeTable({{"ab", thumbs + "x"}, {"c", "d"}});
    const struct
    {
        const char *what;
        bool backward;
        NodePosition at;
        QString cellText; ///< text of the cell afterwards
        NodePosition caret;
        // False means that the very same block must come back, not merely one with equal text.
        bool changed;
    } cases[] = {
        {"backspace inside", true, cell(0, 0, 2), "a", cell(0, 0, 1), true},
        {"backspace at a cell start", true, cell(0, 1, 0), thumbs + "x", cell(0, 1, 0), false},
        {"backspace at the first cell", true, cell(0, 0, 0), "ab", cell(0, 0, 0), false},
        {"backspace over a cluster", true, cell(0, 1, 4), "x", cell(0, 1, 0), true},
        {"delete over a cluster", false, cell(0, 1, 0), "x", cell(0, 1, 0), true},
        {"delete at a cell end", false, cell(0, 0, 2), "ab", cell(0, 0, 2), false},
        {"delete at the last position", false, cell(1, 1, 1), "d", cell(1, 1, 1), false},
    };
    // Backspace from offset 4 over the cluster lands on 0, since all four code units go together.
    // At the start or end of a cell the key does nothing, even where a neighbouring cell exists.
    for (const auto &c : cases) {
        const BlockEditResult result = c.backward ? table->deleteBackward(c.at) : table->deleteForward(c.at);
        const auto *after = result.block->as<MdTableNode>();
        ASSERT_TRUE(after) << c.what;
        // The row and column are taken from the starting position. This finds the right cell
        // afterwards because these deletions never change the grid or move the caret to another
        // cell.
        const auto *at = cellPositionOf(c.at);
        EXPECT_EQ(after->cellAt(at->row(), at->column())->text().text(), c.cellText) << c.what;
        EXPECT_TRUE(result.position == c.caret) << c.what;
        EXPECT_EQ(result.block == table, !c.changed) << c.what;
    }
    // From the outside edge that faces the deletion, the table becomes an empty paragraph.
    EXPECT_TRUE(table->deleteBackward(NodePosition::downstream()).block->as<ParagraphBlock>());
    EXPECT_TRUE(table->deleteForward(NodePosition::upstream()).block->as<ParagraphBlock>());
    // At the edge facing away from the deletion there is nothing of the table to remove, so the
    // same block comes back.
    EXPECT_EQ(table->deleteBackward(NodePosition::upstream()).block, table);
    EXPECT_EQ(table->deleteForward(NodePosition::downstream()).block, table);
}

TEST(MdTableEditableBlockTest, InputMethodMapping)
{
    const auto table = makeTable({{"ab", ""}, {"c", "de"}});
    // Both characters are from Unicode's private use area. The first separates cells within a row,
    // the second separates rows.
    const QString e0 = QString(QChar(0xE000)), e1 = QString(QChar(0xE001));
    EXPECT_EQ(table->imeText(), "ab" + e0 + e1 + "c" + e0 + "de");
    // Each pair is checked in both directions. The flat text is eight units long: "ab" takes 0 and
    // 1, the separators sit at 2, 3 and 5, "c" is at 4 and "de" at 6 and 7. Offset 3 lies between
    // two separators and therefore means the empty cell.
    const struct
    {
        int imeOffset;
        NodePosition position;
    } cases[] = {
        {0, cell(0, 0, 0)}, {2, cell(0, 0, 2)}, // just before the separator: end of the cell
        {3, cell(0, 1, 0)}, {4, cell(1, 0, 0)}, // the empty cell takes only its separator
        {5, cell(1, 0, 1)}, {8, cell(1, 1, 2)},
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(table->positionFromImeOffset(c.imeOffset) == c.position) << c.imeOffset;
        EXPECT_EQ(table->imeOffsetOf(c.position), c.imeOffset);
    }
    // Offsets outside the text are clamped to the first or last position, while the opposite
    // direction throws for a cell the table does not have.
    EXPECT_TRUE(table->positionFromImeOffset(-4) == cell(0, 0, 0));
    EXPECT_TRUE(table->positionFromImeOffset(99) == table->lastPosition());
    EXPECT_EQ(table->imeOffsetOf(NodePosition::upstream()), 0);
    EXPECT_EQ(table->imeOffsetOf(NodePosition::downstream()), 8);
    EXPECT_EQ(invalidArgumentMessage([&] { table->imeOffsetOf(cell(2, 0, 0)); }),
              "MdTableCellPosition addresses a cell that does not exist in this table: "
              "MdTableCellPosition(row: 2, column: 0, cell: [TextOffsetPosition] - 0, affinity: downstream)");
    EXPECT_EQ(invalidArgumentMessage([&] { table->imeOffsetOf(NodePosition::text(1)); }),
              "Expected an MdTableCellPosition but was given: TextOffsetPosition");
}

TEST(MdTableNodeTest, EqualityIgnoresMetadataAndCellIds)
{
    // This local helper hides the position helper of the same name and builds a text cell with a
    // chosen id.
    auto cell = [](const QString &id, const QString &text) {
        return std::make_shared<TextBlock>(id, StyledText(text));
    };
    const MdTableNode a("t", {{cell("1", "A")}, {cell("2", "b")}},
                        {{MdTableKeys::tableAlignments, QStringList{"left"}}});
    // Same block id and texts as the table above, but with other cell ids and no alignments. Only
    // the block id differs in the check that expects inequality.
    const MdTableNode b("t", {{cell("x", "A")}, {cell("y", "b")}});
    EXPECT_TRUE(a.equals(b));
    EXPECT_FALSE(a.equals(MdTableNode("u", {{cell("1", "A")}, {cell("2", "b")}})));
    EXPECT_EQ(a.columnCount(), 1);
    // A row outside the table gives null instead of an exception, so callers have to test the
    // result.
    EXPECT_EQ(a.cellAt(5, 0), nullptr);
}
