// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// The table driven by the mouse alone, through a real document view: hover
// handles, resize strips, the click rules, the pointer shapes and the
// context menu, each checked on the document and the selection it leaves.
#include "../support/md_table_test_support.h"
#include "../support/position_printers.h"
#include "controller/editor_controller.h"
#include "framework/edit/document_positions.h"
#include "framework/edit/edit_requests.h"
#include "framework/view/document_view.h"
#include "markdown/document_content_equality.h"
#include "markdown/markdown_reader.h"
#include "markdown/markdown_writer.h"
#include "setup/editor_setup.h"
#include "tables/md_table_component.h"
#include "tables/md_table_handles.h"
#include "theme/editor_palette.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <random>

using namespace nobrel::editor;
using namespace nobrel::editor::tabletest;
using namespace nobrel::framework;

namespace {

/// A window's document view over an editor controller holding a paragraph,
/// the table "t" and a paragraph, wired as the editor screen wires it: the
/// controller's sizes feed the table, and every change of the controller
/// lays the blocks out again.
struct TableView
{
    // Held by shared_ptr because configure() gives the view's callbacks weak references to it, and
    // a weak_ptr can be taken only from a shared owner.
    std::shared_ptr<EditorController> controller = createEditorController();
    // Created after the document and any manual widths are in place, and destroyed before the
    // controller is disposed.
    std::unique_ptr<DocumentView> view;
    // Addresses the table asked to open, in click order. The callback records them here instead of
    // launching anything, so a test can check both that a link opened and that none did.
    QStringList opened;

    /// `metadata` is the table's (its column alignments); `columnWidths` are
    /// manual widths set before the table is first drawn.
    explicit TableView(const QVector<QStringList> &grid, bool styled = false, const Metadata &metadata = {},
                       const QMap<int, double> &columnWidths = {})
    {
        // Two clicks further apart than this are two single clicks: a short
        // interval lets the tests wait less between clicks that must not
        // make a double click.
        QApplication::setDoubleClickInterval(150);
        // The ids are fixed because the helpers below find the table by "t". The paragraphs on
        // either side give the table neighbours, so selection and layout run as in a real
        // document.
        BlockList blocks{ParagraphBlock::make(QStringLiteral("p1"), StyledText(QStringLiteral("Before"))),
                         makeTable(grid, QStringLiteral("t"), metadata),
                         ParagraphBlock::make(QStringLiteral("p2"), StyledText(QStringLiteral("After")))};
        if (styled) {
            // Cell (1, 0) holds a link over "site".
            auto table = std::static_pointer_cast<const MdTableNode>(blocks[1]);
            // In "go site now" the word "site" takes offsets 3 to 6, and the range given here
            // counts both ends.
            StyledText text(QStringLiteral("go site now"));
            text.addAttribution(Attribution::link(QStringLiteral("https://example.org/")), 3, 6);
            blocks[1] = withCellText(*table, 1, 0, text);
        }
        controller->editor().submit(makeRequest(ReplaceAllBlocksRequest(blocks)));
        controller->editor().history().clear(); // the starting document is not an edit to undo
        // The widths go to the controller once the table exists but before there is a view, so the
        // first layout already uses them. The drag test relies on this to get a table that was
        // never resized step by step.
        for (auto width = columnWidths.cbegin(); width != columnWidths.cend(); ++width)
            controller->setTableColumnWidth(QStringLiteral("t"), width.key(), width.value());
        view = std::make_unique<DocumentView>(controller->editor(), controller->operations());
        configure();
        // The view is the connection's context object, so the connection ends when the view is
        // destroyed. The lambda uses this, which stays valid because the unique_ptr member makes
        // TableView uncopyable and its declared destructor leaves it without an implicit move.
        QObject::connect(controller.get(), &EditorController::changed, view.get(), [this] {
            view->layoutCache().reset();
            view->viewport()->update();
        });
        // The size is fixed so that the geometry does not depend on a default window size. Without
        // the settle() that follows, a test could ask for cell rectangles before any layout had
        // been made.
        view->resize(900, 700);
        view->show();
        settle();
    }
    ~TableView()
    {
        // The view goes first: it was built on the controller's editor and operations and was
        // given a pointer to its frame scheduler, so it must not outlive them.
        view.reset();
        controller->dispose();
    }

    // Blocks are shared and const, so a cell is changed by copying the rows, replacing one text
    // block under its old id and building a new node. The new node receives the id and the rows
    // but no metadata, so use this for tables that have no alignments.
    static BlockPtr withCellText(const MdTableNode &table, int row, int column, const StyledText &text)
    {
        QVector<MdTableRow> rows = table.rows();
        rows[row][column] = std::make_shared<TextBlock>(rows[row][column]->id(), text);
        return std::make_shared<MdTableNode>(table.id(), rows);
    }

    void configure()
    {
        // The callbacks live as long as the view's configuration. Holding the controller weakly
        // lets them do nothing once it is gone, instead of keeping it alive.
        const std::weak_ptr<EditorController> weak = controller;
        // Null means that the table has no manual sizes, or that the controller is gone. Otherwise
        // the result points at the controller's own entry, not a copy, so it must not be kept
        // across a change of the sizes.
        TableSizeLookup lookup = [weak](const QString &id) -> const TableSizeOverrides * {
            const auto c = weak.lock();
            const auto found =
                c ? c->tableSizeOverrides().constFind(id) : QMap<QString, TableSizeOverrides>::const_iterator();
            return c && found != c->tableSizeOverrides().constEnd() ? &found.value() : nullptr;
        };
        // The table does not store a dragged size itself. It reports the size here, the controller
        // records it, and the next layout reads it back through the lookup above.
        TableSizeSetters setters{[weak](const QString &id, int column, double width) {
                                     if (const auto c = weak.lock())
                                         c->setTableColumnWidth(id, column, width);
                                 },
                                 [weak](const QString &id, int row, double height) {
                                     if (const auto c = weak.lock())
                                         c->setTableRowHeight(id, row, height);
                                 }};
        DocumentViewConfig config;
        config.componentBuilders = {std::make_shared<MdTableComponentBuilder>(
            lookup, std::nullopt, MdTableMouse{setters, {}, [this](const QString &address) { opened << address; }})};
        config.componentBuilders += frameworkComponentBuilders();
        config.stylesheet = std::make_shared<const Stylesheet>(buildEditorStylesheet(Brightness::light, 48));
        // A bare pointer into the controller, one more reason for the order in the destructor.
        config.frameScheduler = &controller->frameScheduler();
        view->setConfig(config);
    }

    /// Paints pending frames, so that layout and deferred carets are done.
    void settle()
    {
        // repaint() paints at once, where update() would only queue a paint. The events run in
        // between can ask for another frame, for example through the update() in the changed
        // handler, so a second repaint follows.
        view->viewport()->repaint();
        QApplication::processEvents();
        view->viewport()->repaint();
    }

    // Dereferences without a check, so the table must still be in the document. An edit puts a new
    // node in its place: call this again after an edit rather than keep the reference.
    const MdTableNode &table() const
    {
        return *controller->document().blockById(QStringLiteral("t"))->as<MdTableNode>();
    }
    // Asks the view anew on each call, because a change of the document or the sizes lays the
    // blocks out again. The cast is unchecked and holds because configure() supplies the builder
    // for table blocks.
    MdTableComponent &component() const
    {
        return *static_cast<MdTableComponent *>(view->componentFor(QStringLiteral("t")));
    }
    /// A point of the table component in viewport coordinates.
    QPoint at(const QPointF &local) const
    {
        // The block rectangle does not move with scrolling, so the result is a true viewport point
        // only while the scroll bar stands at 0. A test that has scrolled must subtract the scroll
        // value itself, as the drag geometry test does. toPoint() rounds to whole pixels.
        const QRectF block = *view->blockRect(QStringLiteral("t"));
        return (block.topLeft() + local).toPoint();
    }
    QPoint cellCenter(int row, int column) const { return at(component().cellRect(row, column).center()); }
    // Handles exist for the hovered cell alone, so hover before calling this. The identifier
    // contains the row or column index: "md-table-remove-row-1" is found only while the pointer's
    // cell is in row 1. A miss records a test failure and returns the point (0, 0), and the test
    // runs on.
    QPoint handle(const QString &identifier) const
    {
        const auto hovered = component().hoveredCell();
        EXPECT_TRUE(hovered.has_value()) << "no hovered cell";
        if (!hovered)
            return {};
        for (const TableHandle &h : tableHandles(component(), hovered->first, hovered->second)) {
            if (h.identifier() == identifier)
                return at(h.rect.center());
        }
        ADD_FAILURE() << "no handle " << identifier.toStdString();
        return {};
    }
    // An empty list means that no cell is hovered. The order is that of tableHandles(), which the
    // tests compare exactly.
    QStringList handleIds() const
    {
        QStringList ids;
        if (const auto hovered = component().hoveredCell()) {
            for (const TableHandle &h : tableHandles(component(), hovered->first, hovered->second))
                ids << h.identifier();
        }
        return ids;
    }

    // sendEvent() delivers before it returns, so the handler has run by the next line. As Qt
    // defines them, button is the one that caused the event and buttons are those still held after
    // it: a release therefore passes LeftButton and NoButton, and a move passes NoButton as its
    // cause.
    void send(QEvent::Type type, const QPoint &point, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent event(type, point, view->viewport()->mapToGlobal(point), button, buttons, modifiers);
        QApplication::sendEvent(view->viewport(), &event);
    }
    void hover(const QPoint &point) { send(QEvent::MouseMove, point, Qt::NoButton, Qt::NoButton); }
    void press(const QPoint &point, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        send(QEvent::MouseButtonPress, point, Qt::LeftButton, Qt::LeftButton, modifiers);
    }
    // Differs from hover() only in the held left button, which is how the view tells a drag from a
    // passing pointer.
    void drag(const QPoint &point) { send(QEvent::MouseMove, point, Qt::NoButton, Qt::LeftButton); }
    void release(const QPoint &point) { send(QEvent::MouseButtonRelease, point, Qt::LeftButton, Qt::NoButton); }
    // No move is sent first, so clicking a handle needs a hover beforehand. No double-click event
    // is sent either: the view has to count clicks itself, so two calls at one point within the
    // double-click interval act as a double click.
    void click(const QPoint &point)
    {
        press(point);
        release(point);
        settle();
    }
    // Returns null when no menu opened. The menu is found by object name among the viewport's
    // children, so an earlier menu that has closed but not yet been deleted could be found
    // instead; call closeMenus() between two menus.
    QMenu *contextMenu(const QPoint &point)
    {
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, view->viewport()->mapToGlobal(point));
        QApplication::sendEvent(view->viewport(), &event);
        return view->viewport()->findChild<QMenu *>(QStringLiteral("md-table-context-menu"));
    }

    /// Lets a closed menu delete itself, as the event loop would.
    void closeMenus()
    {
        // processEvents() does not carry out deferred deletions posted at the same loop level, so
        // settle() alone would leave the closed menu in place. They are asked for by type here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
    }

    // Requires a selection: the optional is dereferenced unchecked, and none exists until
    // something places a caret. Tests that may have no selection read the composer directly.
    DocSelection selection() const { return *controller->editor().composer().selection(); }
    DocPosition cellAt(int row, int column, int offset) const
    {
        return {QStringLiteral("t"), cell(row, column, offset)};
    }
    // Measured on the header row, whose cell stands for the whole column.
    double columnWidth(int column) const { return component().cellRect(0, column).width(); }
};

QStringList menuTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("--") : action->text());
    return texts;
}

// Clicks the item's rectangle inside the menu instead of triggering the action directly, so the
// menu's own mouse handling is covered too. A text that is not found fails the test but does not
// stop it.
void chooseFromMenu(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return;
        }
    }
    ADD_FAILURE() << "no menu item " << text.toStdString();
}

} // namespace

TEST(MdTableMouseTest, HoverHandlesInsertAndRemoveRowsAndColumns)
{
    TableView t({{"h1", "h2"}, {"a", "b"}, {"c", "d"}});
    // A body cell in a table of two columns offers all four handles. The order expected below is
    // part of the check.
    t.hover(t.cellCenter(1, 1));
    EXPECT_EQ(t.handleIds(), (QStringList{"md-table-remove-row-1", "md-table-insert-row-after-1",
                                          "md-table-remove-column-1", "md-table-insert-column-after-1"}));

    // Moving onto the handle must not lose the hovered cell: the next line looks up the same
    // identifier again, and would fail if the pointer now counted for another row or for none.
    t.hover(t.handle("md-table-insert-row-after-1"));
    t.click(t.handle("md-table-insert-row-after-1"));
    EXPECT_EQ(gridOf(t.table()), (QVector<QStringList>{{"h1", "h2"}, {"a", "b"}, {"", ""}, {"c", "d"}}));

    // The pointer rests over the rebuilt table: its handles are back without a move.
    t.hover(t.cellCenter(0, 0));
    // The header cell's column handle inserts through all four rows, the header included, so each
    // row gains an empty cell at index 1.
    t.click(t.handle("md-table-insert-column-after-0"));
    EXPECT_EQ(gridOf(t.table()),
              (QVector<QStringList>{{"h1", "", "h2"}, {"a", "", "b"}, {"", "", ""}, {"c", "", "d"}}));

    // The table is now four rows by three columns. Removing row 3 drops the "c" and "d" row, then
    // removing column 2 drops "h2" and "b", which leaves three rows of two cells.
    t.hover(t.cellCenter(3, 2));
    t.click(t.handle("md-table-remove-row-3"));
    t.hover(t.cellCenter(1, 2));
    t.click(t.handle("md-table-remove-column-2"));
    EXPECT_EQ(gridOf(t.table()), (QVector<QStringList>{{"h1", ""}, {"a", ""}, {"", ""}}));
}

// Cell (0, 0) is both the header and in the only column, so both remove handles are missing while
// both insert handles stay.
TEST(MdTableMouseTest, HeaderRowAndOnlyColumnOfferNoRemoveHandle)
{
    TableView t({{"h"}, {"a"}});
    t.hover(t.cellCenter(0, 0));
    EXPECT_EQ(t.handleIds(), (QStringList{"md-table-insert-row-after-0", "md-table-insert-column-after-0"}));
    // Leaving the view hides the handles.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(t.view->viewport(), &leave);
    EXPECT_FALSE(t.component().isHovering());
    EXPECT_TRUE(t.handleIds().isEmpty());
}

// Points 30 pixels outside the grid still resolve to a cell, because the handles are reached
// through the gutters: level with row 1 on the left gives (1, 0), and above column 1 gives (0, 1).
TEST(MdTableMouseTest, HoverOutsideTheGridPicksTheNearestCell)
{
    TableView t({{"h1", "h2"}, {"a", "b"}});
    const QRectF grid = t.component().gridRect();
    // In the left gutter beside row 1, and above column 1 in the top gutter.
    t.hover(t.at(QPointF(grid.left() - 30, t.component().cellRect(1, 0).center().y())));
    EXPECT_EQ(t.component().hoveredCell(), std::make_pair(1, 0));
    t.hover(t.at(QPointF(t.component().cellRect(0, 1).center().x(), grid.top() - 30)));
    EXPECT_EQ(t.component().hoveredCell(), std::make_pair(0, 1));
}

TEST(MdTableMouseTest, DraggingEdgesResizesAndStopsAtTheMinimum)
{
    TableView t({{"h1", "h2"}, {"a", "b"}});
    const double before = t.columnWidth(0);
    // The column's right edge can be grabbed beside any row; row 1 is used here, not the header.
    const QPoint edge = t.at(QPointF(t.component().cellRect(0, 0).right(), t.component().cellRect(1, 0).center().y()));
    t.hover(edge);
    EXPECT_EQ(t.view->viewport()->cursor().shape(), Qt::SplitHCursor);
    t.press(edge);
    t.drag(edge + QPoint(30, 0));
    t.settle();
    // Checked twice on purpose: first the size the controller stored, then the width laid out from
    // it.
    EXPECT_DOUBLE_EQ(t.controller->tableSizeOverrides().value("t").columnWidths.value(0), before + 30);
    EXPECT_DOUBLE_EQ(t.columnWidth(0), before + 30);
    EXPECT_EQ(t.view->viewport()->cursor().shape(), Qt::SplitHCursor);
    // Offsets count from the point of the press, not from the last move. This one asks for a width
    // of about -100, so the column must stop at its minimum of 24.
    t.drag(edge + QPoint(-int(before) - 100, 0));
    t.release(edge + QPoint(-int(before) - 100, 0));
    t.settle();
    EXPECT_DOUBLE_EQ(t.columnWidth(0), 24);
    // The drag placed no caret and selected nothing.
    EXPECT_FALSE(t.controller->editor().composer().selection().has_value()
                 && !t.controller->editor().composer().selection()->isCollapsed());

    // A copy taken before the resize. Its height is the base for the +40 check, while the bottom
    // edge has to be read again afterwards because the strip has moved.
    const QRectF row1 = t.component().cellRect(1, 1);
    const QPoint bottom = t.at(QPointF(row1.center().x(), row1.bottom()));
    t.hover(bottom);
    EXPECT_EQ(t.view->viewport()->cursor().shape(), Qt::SplitVCursor);
    t.press(bottom);
    t.drag(bottom + QPoint(0, 40));
    t.release(bottom + QPoint(0, 40));
    t.settle();
    // Compared with a tolerance, and on the other cell of the row, since the resize applies to the
    // whole row.
    EXPECT_NEAR(t.component().cellRect(1, 0).height(), row1.height() + 40, 0.01);
    t.hover(t.at(QPointF(row1.center().x(), t.component().cellRect(1, 1).bottom())));
    const QPoint newBottom = t.at(QPointF(row1.center().x(), t.component().cellRect(1, 1).bottom()));
    t.press(newBottom);
    t.drag(newBottom + QPoint(0, -500));
    t.release(newBottom + QPoint(0, -500));
    // This reads the stored override, not the drawn height. Moving up by 500 asks for a negative
    // height, and 16 is the lowest value stored.
    EXPECT_DOUBLE_EQ(t.controller->tableSizeOverrides().value("t").rowHeights.value(1), 16);
}

// Manual sizes belong to a table shape. Typing leaves the row and column counts alone and keeps
// them; a new column changes the shape and drops the table's whole entry, so column 0 returns to
// an automatic width as well.
TEST(MdTableMouseTest, TypingKeepsManualWidthsAndInsertingAColumnForgetsThem)
{
    TableView t({{"h1", "h2"}, {"a", "b"}});
    const QPoint edge = t.at(QPointF(t.component().cellRect(0, 0).right(), t.component().cellRect(0, 0).center().y()));
    t.hover(edge);
    t.press(edge);
    t.drag(edge + QPoint(50, 0));
    t.release(edge + QPoint(50, 0));
    t.settle();
    const double widened = t.columnWidth(0);

    // The click puts the caret in the table, where the insert request then types.
    t.click(t.cellCenter(1, 1));
    t.controller->editor().submit(makeRequest(InsertTextAtCaretRequest(QStringLiteral("x"))));
    t.settle();
    EXPECT_DOUBLE_EQ(t.columnWidth(0), widened);

    t.hover(t.cellCenter(1, 1));
    t.click(t.handle("md-table-insert-column-after-1"));
    EXPECT_EQ(t.table().columnCount(), 3);
    EXPECT_FALSE(t.controller->tableSizeOverrides().contains("t"));
    EXPECT_NE(t.columnWidth(0), widened);
}

TEST(MdTableMouseTest, ClickRules)
{
    TableView t({{"h1", "h2"}, {"alpha beta", "b"}, {"c", "d"}});
    // On a grid line: the whole table as a block, and Delete then removes it.
    const QRectF first = t.component().cellRect(1, 0);
    t.hover(t.at(first.topLeft() + QPointF(first.width() / 2, 0)));
    // The point clicked lies in the left gutter, 20 pixels outside the grid and 14 below the
    // middle of row 1. It selects the table as one block, from its upstream to its downstream
    // edge.
    t.click(t.at(QPointF(t.component().gridRect().left() - 20, first.center().y() + 14)));
    EXPECT_EQ(t.selection(), (DocSelection{{"t", NodePosition::upstream()}, {"t", NodePosition::downstream()}}));

    // A click in a cell places the caret there.
    const QPoint inAlpha = t.at(t.component().rectForPosition(cell(1, 0, 2)).center());
    t.click(inAlpha);
    EXPECT_EQ(t.selection(), DocSelection::collapsed(t.cellAt(1, 0, 2)));

    // Dragging from one cell into another selects the cells between.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    t.press(inAlpha);
    t.drag(t.cellCenter(2, 1));
    t.release(t.cellCenter(2, 1));
    // The base stays at the pressed offset. For the extent only the cell is compared, because the
    // offset within "d" depends on where the cell's centre falls.
    EXPECT_EQ(t.selection().base, t.cellAt(1, 0, 2));
    EXPECT_EQ(t.selection().extent.blockId, "t");
    const auto *extent = cellPositionOf(t.selection().extent.position);
    ASSERT_TRUE(extent);
    EXPECT_EQ(std::make_pair(extent->row(), extent->column()), std::make_pair(2, 1));

    // Double click: the word; triple click: the cell's text.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    // No wait between these clicks, so they count as two and then three. The word "alpha" is
    // offsets 0 to 5, and the full text "alpha beta" is 0 to 10.
    t.click(inAlpha);
    t.click(inAlpha);
    EXPECT_EQ(t.selection(), (DocSelection{t.cellAt(1, 0, 0), t.cellAt(1, 0, 5)}));
    t.click(inAlpha);
    EXPECT_EQ(t.selection(), (DocSelection{t.cellAt(1, 0, 0), t.cellAt(1, 0, 10)}));

    // Shift+click extends the selection as anywhere else.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    t.click(inAlpha);
    // An assertion, because the next step extends from this caret and would mean nothing if the
    // click had selected a word.
    ASSERT_EQ(t.selection(), DocSelection::collapsed(t.cellAt(1, 0, 2)));
    t.press(t.cellCenter(2, 1), Qt::ShiftModifier);
    t.release(t.cellCenter(2, 1));
    EXPECT_EQ(t.selection().base, t.cellAt(1, 0, 2));
    EXPECT_NE(t.selection().extent, t.cellAt(1, 0, 2));
}

TEST(MdTableMouseTest, LinkInACellOpensOnlyInInteractionMode)
{
    // The empty cell (1, 0) is replaced by the styled text, so offset 4 lies inside the link,
    // between "s" and "i".
    TableView t({{"h1", "h2"}, {"", "b"}}, /*styled=*/true);
    // The shift of 2 pixels moves the point off the caret line and onto the letter after it, still
    // close enough for a click to give offset 4.
    const QPoint onLink = t.at(t.component().rectForPosition(cell(1, 0, 4)).center() + QPointF(2, 0));
    t.hover(onLink);
    EXPECT_EQ(t.view->viewport()->cursor().shape(), Qt::IBeamCursor);
    t.click(onLink);
    EXPECT_TRUE(t.opened.isEmpty());
    EXPECT_EQ(t.selection(), DocSelection::collapsed(t.cellAt(1, 0, 4)));

    // The pointer resting on the link changes shape as the mode changes.
    t.hover(onLink);
    // No move is sent after the request, so the new shape has to come from the mode change itself.
    t.controller->editor().submit(makeRequest(InteractionModeRequest(true)));
    EXPECT_EQ(t.view->viewport()->cursor().shape(), Qt::PointingHandCursor);
    // The earlier click was at this same point. Without the wait, this one could count as its
    // second half instead of as a single click.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    t.click(onLink);
    EXPECT_EQ(t.opened, QStringList{QStringLiteral("https://example.org/")});
}

TEST(MdTableMouseTest, ContextMenuItemsFollowTheCell)
{
    TableView t({{"h1", "h2"}, {"a", "b"}});
    // The menu opens for the cell under the pointer without a hover or a caret there first.
    QMenu *menu = t.contextMenu(t.cellCenter(1, 1));
    ASSERT_TRUE(menu);
    EXPECT_EQ(menuTexts(menu), (QStringList{"Insert row above", "Insert row below", "Delete row", "Insert column left",
                                            "Insert column right", "Delete column", "--", "Align Column Left",
                                            "Align Column Center", "Align Column Right", "--", "Delete table"}));
    chooseFromMenu(menu, "Insert row above");
    EXPECT_EQ(gridOf(t.table()), (QVector<QStringList>{{"h1", "h2"}, {"", ""}, {"a", "b"}}));
    t.closeMenus();

    // The clicked cell's column only, as the delimiter row writes it.
    menu = t.contextMenu(t.cellCenter(2, 1));
    chooseFromMenu(menu, "Align Column Right");
    t.closeMenus();
    menu = t.contextMenu(t.cellCenter(0, 0));
    chooseFromMenu(menu, "Align Column Center");
    t.closeMenus();
    // The table alone is written out. Column 0 was centred and column 1 set right, so the
    // delimiter row reads ":---:" then "---:".
    EXPECT_EQ(documentToMarkdown(BlockList{t.controller->document().blockById(QStringLiteral("t"))}),
              QStringLiteral("| h1 | h2 |\n| :---: | ---: |\n|  |  |\n| a | b |"));

    menu = t.contextMenu(t.cellCenter(2, 0));
    chooseFromMenu(menu, "Delete column");
    EXPECT_EQ(gridOf(t.table()), (QVector<QStringList>{{"h2"}, {""}, {"b"}}));
    t.closeMenus();

    // The header row of a one-column table: nothing that would break it.
    menu = t.contextMenu(t.cellCenter(0, 0));
    EXPECT_EQ(menuTexts(menu),
              (QStringList{"Insert row above", "Insert row below", "Insert column left", "Insert column right", "--",
                           "Align Column Left", "Align Column Center", "Align Column Right", "--", "Delete table"}));
    chooseFromMenu(menu, "Delete table");
    EXPECT_FALSE(t.controller->document().blockById(QStringLiteral("t")));
    // The count stays at three although no block has the id "t" any more: another block stands in
    // the table's place.
    EXPECT_EQ(t.controller->document().blockCount(), 3);
}

TEST(MdTableMousePropertyTest, RandomMouseEditingKeepsTheTableSound)
{
    // Fixed seeds make a failure repeatable, since std::mt19937 gives the same sequence on every
    // platform. An ASSERT that fails in the test body ends the test, so later seeds do not run
    // after it.
    for (const unsigned seed : {11u, 12u, 13u}) {
        std::mt19937 random(seed);
        // Returns a value from 0 to n - 1, and 0 when n is zero or negative.
        auto pick = [&](int n) { return n <= 0 ? 0 : int(random() % unsigned(n)); };
        TableView t({{"h1", "h2", "h3"}, {"a", "b", "c"}, {"d", "e", "f"}});
        QStringList trail;
        for (int step = 0; step < 60; ++step) {
            const MdTableNode &table = t.table();
            // The counts are copied out before the action, because the edit replaces the node that
            // table refers to. The checks after the action fetch it again.
            const int rows = table.rowCount();
            const int columns = table.columnCount();
            const int row = pick(rows);
            const int column = pick(columns);
            int expectedRows = rows;
            int expectedColumns = columns;
            // 0 to 3 use the hover handles, 4 and 5 drag a column or row edge, 6 types, 7 undoes
            // and 8 uses the context menu.
            const int action = pick(9);
            // An entry "2@1,0" means action 2 aimed at row 1, column 0. The trail is printed on
            // failure, so the steps can be replayed by hand.
            trail << QStringLiteral("%1@%2,%3").arg(action).arg(row).arg(column);
            // Cells near the bottom of a tall table may lie below the window.
            QTest::qWait(0);
            // The point helpers ignore scrolling, so their results are viewport points only with
            // the scroll bar at 0.
            t.view->verticalScrollBar()->setValue(0);
            t.settle();
            if (action <= 3) {
                t.hover(t.cellCenter(row, column));
                const QStringList ids = t.handleIds();
                // Even actions name a row and odd ones a column: action 2 on row 1 gives
                // "md-table-remove-row-1", action 1 on column 0 gives
                // "md-table-insert-column-after-0".
                const QString id = QStringList{QStringLiteral("md-table-insert-row-after-%1"),
                                               QStringLiteral("md-table-insert-column-after-%1"),
                                               QStringLiteral("md-table-remove-row-%1"),
                                               QStringLiteral("md-table-remove-column-%1")}[action]
                                       .arg(action % 2 == 0 ? row : column);
                // The remove handle is missing on the header row and on a sole column. Nothing is
                // clicked then, and the step expects the shape to stay as it was.
                if (ids.contains(id)) {
                    t.click(t.handle(id));
                    expectedRows += action == 0 ? 1 : action == 2 ? -1 : 0;
                    expectedColumns += action == 1 ? 1 : action == 3 ? -1 : 0;
                }
            } else if (action == 4 || action == 5) {
                const QRectF c = t.component().cellRect(row, column);
                const QPoint edge = action == 4
                                        ? t.at(QPointF(t.component().cellRect(0, column).right(), c.center().y()))
                                        : t.at(QPointF(c.center().x(), c.bottom()));
                // Up to 80 pixels either way for a column and 40 for a row, often enough to run
                // into the minimum sizes. Half the distance is sent first, so each drag has two
                // moves.
                const QPoint by = action == 4 ? QPoint(pick(161) - 80, 0) : QPoint(0, pick(81) - 40);
                t.hover(edge);
                t.press(edge);
                t.drag(edge + by / 2);
                t.drag(edge + by);
                t.release(edge + by);
                t.settle();
            } else if (action == 6) {
                // Two typing steps may hit the same cell. As a double click the second would
                // select a word, and the request needs a caret.
                QTest::qWait(QApplication::doubleClickInterval() + 1);
                t.click(t.cellCenter(row, column));
                // The pipe is also the Markdown cell separator, so typed text tests the writer's
                // escaping in the round trip below.
                t.controller->editor().submit(makeRequest(InsertTextAtCaretRequest(QStringLiteral("x|"))));
            } else if (action == 7) {
                t.controller->undo();
                // Undo may revert any earlier edit, or do nothing, so the shape cannot be
                // foretold. The value -1 turns off the two count checks and leaves the others. The
                // history was cleared after setup, so undo cannot go back past the starting table.
                expectedRows = -1;
            } else {
                QMenu *menu = t.contextMenu(t.cellCenter(row, column));
                ASSERT_TRUE(menu);
                QStringList items = menuTexts(menu);
                items.removeAll(QStringLiteral("--"));
                // "Delete table" is the last item, and taking one less than the size keeps pick()
                // from reaching it.
                const QString item = items[pick(int(items.size()) - 1)]; // never "Delete table"
                chooseFromMenu(menu, item);
                t.closeMenus();
                // The prefix covers "Insert row above" and "Insert row below" alike. The alignment
                // items match nothing here and leave both counts unchanged.
                expectedRows += item.startsWith(QLatin1String("Insert row")) ? 1 : item == "Delete row" ? -1 : 0;
                expectedColumns += item.startsWith(QLatin1String("Insert column")) ? 1
                                   : item == "Delete column"                       ? -1
                                                                                   : 0;
            }
            t.settle();

            const std::string where =
                QStringLiteral("seed %1 step %2: %3").arg(seed).arg(step).arg(trail.join(' ')).toStdString();
            const BlockPtr block = t.controller->document().blockById(QStringLiteral("t"));
            ASSERT_TRUE(block && block->as<MdTableNode>()) << where;
            const MdTableNode &after = t.table();
            if (expectedRows >= 0) {
                ASSERT_EQ(after.rowCount(), expectedRows) << where;
                ASSERT_EQ(after.columnCount(), expectedColumns) << where;
            }
            // Whatever the action was, the table stays rectangular: a row with a missing or extra
            // cell would break both the layout and the written Markdown.
            for (const MdTableRow &cells : after.rows())
                ASSERT_EQ(cells.size(), after.columnCount()) << where;
            // What is drawn has the table's shape.
            ASSERT_EQ(t.component().rowCount(), after.rowCount()) << where;
            ASSERT_EQ(t.component().columnCount(0), after.columnCount()) << where;
            // There may be no selection yet. When there is one, its ends must lie in blocks and
            // cells that still exist, which a removed row or an undo could upset.
            if (const OptionalSelection &selection = t.controller->editor().composer().selection()) {
                ASSERT_TRUE(isValidSelection(t.controller->document(), *selection))
                    << where << " " << selection->toString().toStdString();
            }
            // Manual sizes never outlive the shape they were made for.
            const auto sizes = t.controller->tableSizeOverrides().constFind(QStringLiteral("t"));
            if (sizes != t.controller->tableSizeOverrides().constEnd()) {
                // The sizes carry the counts they were captured for. A mismatch would mean that
                // widths made for one set of columns were being applied to another.
                ASSERT_EQ(sizes->capturedRowCount, after.rowCount()) << where;
                ASSERT_EQ(sizes->capturedColumnCount, after.columnCount()) << where;
                for (const double width : sizes->columnWidths)
                    ASSERT_GE(width, 24) << where;
            }
            // The whole document is written as Markdown and read back, and the content must come
            // out the same after every step.
            const QString markdown = documentToMarkdown(t.controller->document());
            ASSERT_EQ(firstContentDifference(t.controller->document(), markdownToDocument(markdown)), QString())
                << where << "\n"
                << markdown.toStdString();
        }
    }
}

// Resizing step by step must end in exactly the geometry that one layout at the final width gives.
// Anything left over from an intermediate width, such as an old line wrap or row height, shows up
// as a difference between the two views.
TEST(MdTableMouseTest, DragStepsLeaveTheGeometryOfAFreshLayout)
{
    // Cells that stay on one line, one that wraps once its column is narrow,
    // a cell of two lines, and every alignment; tall enough to scroll.
    QVector<QStringList> grid{{"Name", "Middle", "Right"}};
    // Row 3 is the first with a long text and row 5 the first with two lines; row 38 has both, as
    // 38 % 7 is 3 and 38 % 11 is 5.
    for (int r = 1; r < 60; ++r) {
        grid.append({r % 7 == 3 ? QStringLiteral("a longer text that wraps in a narrow column %1").arg(r)
                                : QStringLiteral("cell %1").arg(r),
                     r % 11 == 5 ? QStringLiteral("two\nlines") : QStringLiteral("m%1").arg(r),
                     QStringLiteral("r %1").arg(r)});
    }
    const Metadata alignments{{MdTableKeys::tableAlignments, QStringList{"left", "center", "right"}}};
    TableView dragged(grid, false, alignments);
    const QRectF header = dragged.component().cellRect(0, 0);
    QPoint edge = dragged.at(QPointF(header.right(), header.center().y()));
    dragged.hover(edge);
    dragged.press(edge);
    // Narrow enough that the long cells wrap, then back out past where they fit again.
    for (const int dx : {-40, -40, -40, -40, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30})
        dragged.drag(edge += QPoint(dx, 0));
    dragged.release(edge);
    dragged.settle();
    const double width = dragged.controller->tableSizeOverrides().value("t").columnWidths.value(0);
    ASSERT_GT(width, header.width()) << "the drag ended wider than it began";

    // The same grid and alignments, with the final width set before the first layout and no drag
    // at all.
    TableView fresh(grid, false, alignments, {{0, width}});
    for (TableView *t : {&dragged, &fresh}) {
        // Both views go to the bottom, so the last rows are on screen for the hit test at the end.
        t->view->verticalScrollBar()->setValue(t->view->verticalScrollBar()->maximum());
        t->settle();
    }
    ASSERT_EQ(dragged.view->blockRect("t")->height(), fresh.view->blockRect("t")->height());
    const MdTableComponent &a = dragged.component();
    const MdTableComponent &b = fresh.component();
    for (int r = 0; r < a.rowCount(); ++r) {
        for (int c = 0; c < a.columnCount(r); ++c) {
            const std::string where = QStringLiteral("cell %1,%2").arg(r).arg(c).toStdString();
            // Compared exactly, without a tolerance. The rectangles are local to the component, so
            // the scroll position plays no part.
            ASSERT_EQ(a.cellRect(r, c), b.cellRect(r, c)) << where;
            const int length = a.cellText(r, c).length();
            // The start, middle and end of the text catch a wrong wrap or a wrong alignment offset
            // that the cell rectangle alone would not show.
            for (const int offset : {0, length / 2, length})
                ASSERT_EQ(a.rectForPosition(cell(r, c, offset)), b.rectForPosition(cell(r, c, offset))) << where;
            // Three quarters of the way across the cell, where left, centred and right-aligned
            // text give different answers.
            const QPointF inside = a.cellRect(r, c).center() + QPointF(a.cellRect(r, c).width() / 4, 0);
            ASSERT_EQ(a.positionAt(inside), b.positionAt(inside)) << where;
        }
    }
    // The view's own hit testing, on the last rows after scrolling there.
    const QPointF lastRow = a.cellRect(a.rowCount() - 1, 2).center();
    // at() ignores scrolling, so the scroll value is taken off to get the point where the last row
    // is on screen. The next check makes sure that one point serves both views.
    const QPoint point = dragged.at(lastRow) - QPoint(0, dragged.view->verticalScrollBar()->value());
    ASSERT_EQ(dragged.view->verticalScrollBar()->value(), fresh.view->verticalScrollBar()->value());
    EXPECT_EQ(dragged.view->positionAtPoint(point), fresh.view->positionAtPoint(point));
    const auto position = dragged.view->positionAtPoint(point);
    ASSERT_TRUE(position);
    const auto *hit = cellPositionOf(position->position);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->row(), a.rowCount() - 1);
}

TEST(MdTableMouseTest, ScreenReadersSeeTheHandlesAndStripsShown)
{
    TableView t({{"h1", "h2"}, {"a", "b"}});
    QAccessibleInterface *document = QAccessible::queryAccessibleInterface(t.view.get());
    ASSERT_TRUE(document);
    // Looked up on each use: the table's index among the document's children is its block index,
    // and its own children change with hovering and edits.
    const auto tableNode = [&] { return document->child(t.controller->document().indexOf(QStringLiteral("t"))); };
    // The table's first children are its cells, row by row; the controls
    // shown over it follow them.
    const int cells = 4;
    const auto names = [&] {
        QStringList found;
        for (int i = 0; i < tableNode()->childCount(); ++i) {
            if (tableNode()->child(i)->role() != QAccessible::Cell)
                found << tableNode()->child(i)->text(QAccessible::Name);
        }
        return found;
    };
    const auto control = [&](const QString &name) -> QAccessibleInterface * {
        for (int i = 0; i < tableNode()->childCount(); ++i) {
            if (tableNode()->child(i)->text(QAccessible::Name) == name)
                return tableNode()->child(i);
        }
        ADD_FAILURE() << "no control " << name.toStdString();
        return nullptr;
    };
    EXPECT_TRUE(names().isEmpty()) << "nothing is shown before the pointer comes";

    t.hover(t.cellCenter(1, 1));
    // Handles come first, then the column strips, then the row strips. The strip names count from
    // 1, so "Resize row 2" is row index 1.
    EXPECT_EQ(names(), (QStringList{"Remove row", "Insert row below", "Remove column", "Insert column after",
                                    "Resize column 1", "Resize column 2", "Resize row 1", "Resize row 2"}));
    QAccessibleInterface *insert = control("Insert row below");
    ASSERT_TRUE(insert);
    EXPECT_EQ(insert->role(), QAccessible::Button);
    // The cells take indexes 0 to 3 and "Remove row" takes 4, which puts this button at 5.
    EXPECT_EQ(tableNode()->indexOfChild(insert), cells + 1);
    EXPECT_EQ(tableNode()->child(cells - 1)->text(QAccessible::Name), QStringLiteral("b")) << "the last cell";
    EXPECT_EQ(insert->parent(), tableNode());
    // Accessible rectangles and childAt() work in screen coordinates, so the viewport point has to
    // be mapped first.
    const QPoint onScreen = t.view->viewport()->mapToGlobal(t.handle("md-table-insert-row-after-1"));
    EXPECT_TRUE(insert->rect().contains(onScreen));
    EXPECT_EQ(tableNode()->childAt(onScreen.x(), onScreen.y()), insert);
    ASSERT_TRUE(insert->actionInterface());
    // Pressing through the accessibility interface must do the same edit as a mouse click on the
    // handle, without any mouse event.
    insert->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    t.settle();
    EXPECT_EQ(gridOf(t.table()), (QVector<QStringList>{{"h1", "h2"}, {"a", "b"}, {"", ""}}));

    // A strip's size is a value a screen reader can set, never below the minimum.
    t.hover(t.cellCenter(1, 0));
    QAccessibleInterface *strip = control("Resize column 1");
    ASSERT_TRUE(strip && strip->valueInterface());
    EXPECT_EQ(strip->role(), QAccessible::Grip);
    EXPECT_DOUBLE_EQ(strip->valueInterface()->currentValue().toDouble(), t.columnWidth(0));
    // Setting the value takes the same route as a drag: the size is stored in the controller and
    // the next layout applies it.
    strip->valueInterface()->setCurrentValue(150.0);
    t.settle();
    EXPECT_DOUBLE_EQ(t.columnWidth(0), 150);
    t.hover(t.cellCenter(1, 0));
    // A height of 2 is below the minimum, so 16 is stored, the same limit that stops a mouse drag.
    // The strip's "row 2" is key 1 in the overrides.
    control("Resize row 2")->valueInterface()->setCurrentValue(2.0);
    t.settle();
    EXPECT_DOUBLE_EQ(t.controller->tableSizeOverrides().value("t").rowHeights.value(1), 16);

    // The pointer gone, so are the controls.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(t.view->viewport(), &leave);
    EXPECT_TRUE(names().isEmpty());
}
