// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "../support/qt_printers.h"
#include "blocks/md_table_node.h"
#include "tables/md_table_component.h"
#include "theme/editor_stylesheet.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace nobrel::editor;
using namespace nobrel::framework;

namespace {

/// A laid-out table of the given cell texts with the light stylesheet's table styles.
struct Table
{
    // The node built here is only a means to an id and styles. The component is driven by the view
    // model, so the texts are walked twice: once into table rows for the node, once into plain
    // `StyledText` cells for the view model.
    explicit Table(const QVector<QVector<QString>> &texts, QMap<int, double> columnWidths = {})
    {
        const Stylesheet sheet = buildEditorStylesheet(Brightness::light, 48);
        QVector<MdTableRow> rows;
        for (const auto &row : texts) {
            MdTableRow cells;
            // All cell blocks share the id "c". That is enough here, because the tests address
            // cells by row and column.
            for (const QString &text : row)
                cells.append(std::make_shared<TextBlock>(QStringLiteral("c"), StyledText(text)));
            rows.append(cells);
        }
        const MdTableNode node(QStringLiteral("t"), rows);
        viewModel.blockId = node.id();
        viewModel.applyStyles(sheet.stylesFor(node, nullptr), sheet);
        for (const auto &row : texts) {
            QVector<StyledText> cells;
            for (const QString &text : row)
                cells.append(StyledText(text));
            viewModel.cells.append(cells);
        }
        // Styles, cells and widths must all be in the view model before the component is built
        // from it and laid out. A column missing from the map has no manual width.
        viewModel.columnWidths = columnWidths;
        component = std::make_unique<MdTableComponent>(viewModel, ComponentContext{});
        component->layout(800);
    }
    // Declared before `component`, so it is destroyed after it.
    MdTableComponentViewModel viewModel;
    std::unique_ptr<MdTableComponent> component;
};

// Gives a position a short text form that the tests can compare: row 1, column 0, offset 3 becomes
// "1,0:3", a missing position "none", and anything that is not a cell position its own text form.
// The optional parameter lets both a plain position and the result of a move be passed in.
QString describe(const std::optional<NodePosition> &position)
{
    if (!position)
        return QStringLiteral("none");
    if (const auto *cell = cellPositionOf(*position))
        return QStringLiteral("%1,%2:%3").arg(cell->row()).arg(cell->column()).arg(cell->offset());
    return position->toString();
}

} // namespace

// The grid has an empty cell at row 1, column 0, to check that the caret stops there once instead
// of skipping it.
TEST(MdTableComponentTest, HorizontalMovesCrossCellsInReadingOrder)
{
    Table table({{"ab", "c"}, {"", "de"}});
    const MdTableComponent &c = *table.component;
    struct Case
    {
        NodePosition from;
        CaretMovement movement;
        const char *expected;
    };
    // A step past the end of a cell lands at offset 0 of the next one, and past the end of a row
    // in the first cell of the next row. Going left lands at the end of the previous cell, so from
    // "1,0:0" the caret reaches "0,1:1", after the "c". Beyond the first and last positions there
    // is no move.
    const Case cases[] = {
        {cellNodePosition(0, 0, 1), CaretMovement::Right, "0,0:2"},
        {cellNodePosition(0, 0, 2), CaretMovement::Right, "0,1:0"},
        {cellNodePosition(0, 1, 1), CaretMovement::Right, "1,0:0"},
        {cellNodePosition(1, 0, 0), CaretMovement::Right, "1,1:0"},
        {cellNodePosition(1, 1, 2), CaretMovement::Right, "none"},
        {cellNodePosition(1, 1, 0), CaretMovement::Left, "1,0:0"},
        {cellNodePosition(1, 0, 0), CaretMovement::Left, "0,1:1"},
        {cellNodePosition(0, 0, 0), CaretMovement::Left, "none"},
        {cellNodePosition(0, 0, 0), CaretMovement::WordRight, "0,0:2"},
    };
    for (const Case &k : cases)
        EXPECT_EQ(describe(c.move(k.from, k.movement)), QString::fromLatin1(k.expected))
            << describe(k.from).toStdString();

    // From an edge the table counts as one unit: moving inward goes straight to the opposite edge
    // without entering a cell, and moving outward gives no position.
    EXPECT_EQ(c.move(NodePosition::upstream(), CaretMovement::Right), NodePosition::downstream());
    EXPECT_EQ(c.move(NodePosition::downstream(), CaretMovement::Left), NodePosition::upstream());
    EXPECT_FALSE(c.move(NodePosition::downstream(), CaretMovement::Right));
    EXPECT_FALSE(c.move(NodePosition::upstream(), CaretMovement::Left));
}

TEST(MdTableComponentTest, VerticalMovesKeepTheCaretsXAcrossRows)
{
    // The first column is held at 120 so that the long text in the last row has to wrap, which the
    // checks further down depend on.
    Table table({{"Name", "Price"}, {"apple", "1"}, {"apple pie", "2"}, {"a longer text that wraps in its cell", "3"}},
                {{0, 120}});
    const MdTableComponent &c = *table.component;
    // Vertical moves take the x to aim for as a separate argument. Here it is the x of the caret's
    // own rectangle.
    const auto xOf = [&](const NodePosition &p) { return c.caretRect(p).x(); };
    // "apple" and "apple pie" begin with the same letters, so the x after three characters is the
    // same in both and the offset stays 3 in either direction.
    EXPECT_EQ(describe(c.moveDown(cellNodePosition(1, 0, 3), xOf(cellNodePosition(1, 0, 3)))), QStringLiteral("2,0:3"));
    EXPECT_EQ(describe(c.moveUp(cellNodePosition(2, 0, 3), xOf(cellNodePosition(2, 0, 3)))), QStringLiteral("1,0:3"));
    // The x after all nine characters of "apple pie" lies beyond the five of "apple", so the caret
    // stops at offset 5.
    EXPECT_EQ(describe(c.moveUp(cellNodePosition(2, 0, 9), xOf(cellNodePosition(2, 0, 9)))), QStringLiteral("1,0:5"))
        << "past the end of a shorter cell, its end";
    EXPECT_EQ(describe(c.moveDown(cellNodePosition(2, 1, 1), xOf(cellNodePosition(2, 1, 1)))), QStringLiteral("3,1:1"))
        << "the same column";
    // Into a wrapped cell: its first line going down, its last line going up.
    const QRectF wrapped = c.caretRect(cellNodePosition(3, 0, 0));
    const auto down = c.moveDown(cellNodePosition(2, 0, 0), xOf(cellNodePosition(2, 0, 0)));
    // The result is dereferenced next, so a missing position has to end the test here.
    ASSERT_TRUE(down);
    EXPECT_EQ(c.caretRect(*down).top(), wrapped.top());
    // The search runs in the bottom row and uses the x of its first character. On an unwrapped
    // cell that would give offset 0, so a larger offset proves that a later line was reached.
    const int lastLineStart = cellPositionOf(c.lastPositionNearX(xOf(cellNodePosition(3, 0, 0))))->offset();
    EXPECT_GT(lastLineStart, 0) << "the cell wraps";
    EXPECT_EQ(describe(c.moveDown(cellNodePosition(2, 1, 0), xOf(cellNodePosition(2, 1, 0)))), QStringLiteral("3,1:0"));
    // This cell has one line although its neighbour makes the row taller. Moving down from the
    // last row still gives nothing, as does moving up from the first row or moving down from an
    // edge.
    EXPECT_EQ(describe(c.moveDown(cellNodePosition(3, 1, 0), 0)), QStringLiteral("none"));
    EXPECT_EQ(describe(c.moveUp(cellNodePosition(0, 0, 2), 0)), QStringLiteral("none"));
    EXPECT_FALSE(c.moveDown(NodePosition::upstream(), 0));
}

// The cells are far wider than their texts, so points near a cell's right border test the snap to
// the end of the text.
TEST(MdTableComponentTest, HitTestingFindsCellsAndGivesTheEdgeOutsideThem)
{
    Table table({{"Name", "Price"}, {"apple", "1"}});
    const MdTableComponent &c = *table.component;
    const QRectF cell = c.cellRect(1, 1);
    EXPECT_EQ(describe(c.positionAt(QPointF(cell.right() - 2, cell.center().y()))), QStringLiteral("1,1:1"));
    EXPECT_EQ(describe(c.positionAt(QPointF(c.cellRect(0, 0).left() + 13, c.cellRect(0, 0).center().y()))),
              QStringLiteral("0,0:0"));
    EXPECT_EQ(c.positionAt(QPointF(10, 10)), NodePosition::downstream()) << "the handle gutter";
    // A point below the grid is treated like one in the gutter: both give the downstream edge, not
    // the nearest cell.
    EXPECT_EQ(c.positionAt(QPointF(cell.center().x(), c.gridRect().bottom() + 4)), NodePosition::downstream());

    // The handles take what they need of the margin: the grid starts on the
    // text column once the margin holds them, and ends on its right edge.
    EXPECT_DOUBLE_EQ(c.gridRect().left(), 52);
    EXPECT_DOUBLE_EQ(c.gridRect().right(), 800 - 48);
    EXPECT_EQ(MdTableComponent::handleRoomLeft(Padding{80, 80, 0, 0}), 0) << "a wide margin holds the handles";
    // The handles need 52 above the grid. A top padding of 24 already supplies part of that, so 28
    // remains to be added.
    EXPECT_EQ(MdTableComponent::handleRoomTop(Padding{0, 0, 24, 0}), 52 - 24) << "the gap above counts";
    EXPECT_TRUE(cell.contains(c.caretRect(cellNodePosition(1, 1, 1)).center()));
    // The x chooses the column, and the name of the method the row: the first row here, the last
    // row in the next check.
    EXPECT_EQ(describe(c.firstPositionNearX(cell.center().x())), QStringLiteral("0,1:5"))
        << "past the end of \"Price\"";
    EXPECT_EQ(describe(c.lastPositionNearX(c.cellRect(0, 0).left() + 12)), QStringLiteral("1,0:0"));
    EXPECT_EQ(describe(c.lastPosition()), QStringLiteral("1,1:1"));
}

// Row, column and offset are each limited to what exists: (9, 9, 99) becomes the last cell (1, 1),
// and the offset becomes 1 because "f" has one character.
TEST(MdTableComponentTest, PositionsAreClampedIntoTheGridAndForeignKindsRefused)
{
    Table table({{"ab", "c"}, {"de", "f"}});
    const MdTableComponent &c = *table.component;
    EXPECT_EQ(c.caretRect(cellNodePosition(9, 9, 99)), c.caretRect(cellNodePosition(1, 1, 1)));
    // The second half of the pair is the end of the word, so from the middle of "ab" it is offset
    // 2.
    EXPECT_EQ(describe(c.wordAt(cellNodePosition(0, 0, 1)).second), QStringLiteral("0,0:2"));
    // A position of another kind is not clamped but throws. `FAIL` catches the case where nothing
    // is thrown, and the message must name the refused type.
    try {
        c.caretRect(NodePosition::text(1));
        FAIL() << "a text offset is no table position";
    } catch (const std::invalid_argument &error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("TextOffsetPosition"))) << error.what();
    }
}

TEST(MdTableComponentTest, ManualColumnWidthsAreKeptAndTheRestShareTheWidth)
{
    Table table({{"a", "b", "c"}}, {{0, 100.0}});
    const MdTableComponent &c = *table.component;
    EXPECT_DOUBLE_EQ(c.cellRect(0, 0).width(), 100);
    EXPECT_DOUBLE_EQ(c.cellRect(0, 1).width(), c.cellRect(0, 2).width());
    // The last column has to end exactly on the grid's right edge, so the shared width leaves
    // neither a gap nor an overhang.
    EXPECT_DOUBLE_EQ(c.cellRect(0, 2).right(), c.gridRect().right());
}

TEST(MdTableComponentTest, DrawsTheHeaderBackgroundAndEverySecondBodyRow)
{
    Table table({{"H"}, {"one"}, {"two"}, {"three"}});
    const MdTableComponent &c = *table.component;
    QImage image(800, int(c.height()), QImage::Format_ARGB32);
    // White is the expected colour of the rows without a background, so the image must start out
    // white for those checks to hold.
    image.fill(Qt::white);
    QPainter painter(&image);
    c.paint(painter, PaintContext{});
    // Painting is ended before any pixel is read back.
    painter.end();
    const auto colourAt = [&](int row) {
        const QRectF cell = c.cellRect(row, 0);
        // Four pixels in from the bottom right corner is clear of both the short text and the grid
        // lines, so only the row's background is sampled.
        return image.pixelColor(QPoint(int(cell.right()) - 4, int(cell.bottom()) - 4));
    };
    const EditorPalette &palette = EditorPalette::light();
    // Striping counts body rows, not the header: the first and third stay white and the second is
    // tinted.
    EXPECT_EQ(colourAt(0), palette.tableHeaderBackground);
    EXPECT_EQ(colourAt(1), QColor(Qt::white));
    EXPECT_EQ(colourAt(2), palette.tableZebraRow);
    EXPECT_EQ(colourAt(3), QColor(Qt::white));
    const QRectF grid = c.gridRect();
    bool lineFound = false;
    // The grid's top may fall between pixels, so the line is accepted on the computed pixel row or
    // on either neighbour.
    for (int dy = -1; dy <= 1; ++dy)
        lineFound |= image.pixelColor(QPoint(int(grid.center().x()), int(grid.top()) + dy)) == palette.tableBorderLine;
    EXPECT_TRUE(lineFound) << "the grid's top line";
}

TEST(MdTableComponentTest, ATableTooWideForTheWindowKeepsReadableColumns)
{
    const QVector<QString> words(20, QStringLiteral("word"));
    Table wide({words, words});
    // A reference for the height of a row whose "word" does not wrap. It keeps the constructor's
    // width of 800, since only its height is used.
    Table single({{QStringLiteral("word")}, {QStringLiteral("word")}});
    // Lays the table out again, replacing the constructor's layout at 800.
    wide.component->layout(900);
    const MdTableComponent &c = *wide.component;
    // Four characters fit on one line in every column: no row is taller than one of a narrow table.
    for (int column = 0; column < 20; ++column)
        EXPECT_NEAR(c.cellRect(1, column).height(), single.component->cellRect(1, 0).height(), 0.5) << column;
    // Twenty readable columns do not fit in 900, so the grid overflows the block instead of
    // squeezing its columns.
    EXPECT_GT(c.gridRect().right(), 900) << "the table is drawn wider than its block";
    // A table that fits still shares the width it has.
    Table narrow({{"a", "b", "c"}});
    narrow.component->layout(900);
    EXPECT_LE(narrow.component->gridRect().right(), 900);
    // Three short columns fit easily and are stretched: each gets well over 200 of the 900
    // available.
    EXPECT_GT(narrow.component->cellRect(0, 0).width(), 200);
}
