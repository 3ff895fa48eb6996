// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "tables/md_table_component.h"

#include "tables/md_table_handles.h"
#include "tables/md_table_resize.h"

#include "blocks/md_table_node.h"
#include "framework/edit/edit_pipeline.h"
#include "framework/edit/edit_requests.h"
#include "theme/selected_link_color.h"

#include <QMenu>
#include <QPainter>

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <list>
#include <stdexcept>

namespace nobrel::editor {

using framework::CaretMovement;
using framework::EdgePosition;
using framework::NodePosition;
using framework::PaintContext;
using framework::TextOffsetPosition;

namespace {

// Draws a Markdown table as a grid of text cells and tells the editor where a point lies, where
// the caret goes and what a selection covers. The builder turns a table node into a view model;
// from it the component makes one text component per cell, taking unchanged ones from a small
// shared cache. `layout` gives the cells the rectangles and text origins that painting, hit
// testing and caret movement depend on, so it has to run first. A position is either a place in a
// cell's text or an edge of the whole table. Changes leave through editor requests and mouse
// callbacks.
std::optional<Qt::Alignment> alignmentFromName(const QString &name)
{
    if (name == QLatin1String("left"))
        return Qt::AlignLeft;
    if (name == QLatin1String("center"))
        return Qt::AlignHCenter;
    if (name == QLatin1String("right"))
        return Qt::AlignRight;
    return std::nullopt;
}

/// The cells of the tables drawn last. A table is drawn again by a new
/// component after every change to it, a dragged column edge or one typed
/// letter; shaping the text of thousands of unchanged cells each time would
/// make both sluggish, so a new component takes over the cells whose text and
/// style did not change. Keyed by editor, stylesheet and table, so that two
/// windows never share a cell's layout; only a few tables are kept.
class CellReuse
{
public:
    using Grid = std::vector<std::vector<std::shared_ptr<framework::TextComponent>>>;
    // Editor and stylesheet are compared by address only; the key does not keep them alive and
    // nothing here reads through them.
    struct Key
    {
        const void *editor;
        const void *stylesheet;
        QString blockId;
        bool operator==(const Key &o) const
        {
            return editor == o.editor && stylesheet == o.stylesheet && blockId == o.blockId;
        }
    };

    // One cache for the whole process, created at first use. It has no lock, so table components
    // have to be built on one thread.
    static CellReuse &instance()
    {
        static CellReuse reuse;
        return reuse;
    }
    /// The cells last kept for `key` (null when none), taken out of the cache.
    std::shared_ptr<Grid> take(const Key &key)
    {
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->first == key) {
                // Moved out before the erase, which destroys the pair that `it` points to.
                std::shared_ptr<Grid> grid = std::move(it->second);
                m_entries.erase(it);
                return grid;
            }
        }
        return nullptr;
    }
    // Adds without looking for an equal key: the component's constructor calls `take` with the
    // same key first, so a table has at most one entry. New entries go to the front and the one
    // kept longest ago drops off the back; a fifth table pushes out the first.
    void keep(const Key &key, std::shared_ptr<Grid> grid)
    {
        m_entries.emplace_front(key, std::move(grid));
        while (m_entries.size() > kKept)
            m_entries.pop_back();
    }

private:
    static constexpr size_t kKept = 4;
    std::list<std::pair<Key, std::shared_ptr<Grid>>> m_entries;
};

} // namespace

// --- view model ----------------------------------------------------------------

MdTableComponentViewModel::MdTableComponentViewModel()
{
    // The default weight of the header. `applyStyles` replaces the header style as a whole and not
    // field by field, so this weight is gone once the stylesheet brings a header style of its own.
    headerTextStyle.fontWeight = 600;
}

void MdTableComponentViewModel::applyStyles(const framework::Styles &blockStyles, const framework::Stylesheet &sheet)
{
    ViewModel::applyStyles(blockStyles, sheet);
    // A field changes only when the stylesheet has its key.
    if (blockStyles.contains(framework::StyleKeys::textStyle))
        textStyle = blockStyles.textStyle();
    if (const auto header = blockStyles.get<framework::TextStyle>(EditorStyleKeys::tableHeaderTextStyle))
        headerTextStyle = *header;
    inlineTextStyler = sheet.inlineTextStyler();
    // The local `border` hides the member, hence `this->` in the assignment.
    if (const auto border = blockStyles.get<MdTableBorder>(EditorStyleKeys::tableBorder))
        this->border = *border;
    if (const auto padding = blockStyles.get<framework::Padding>(EditorStyleKeys::tableCellPadding))
        cellPadding = *padding;
    if (const auto colour = blockStyles.color(EditorStyleKeys::tableHeaderBackgroundColor))
        headerBackgroundColor = *colour;
    if (const auto colour = blockStyles.color(EditorStyleKeys::tableZebraRowColor))
        zebraRowColor = *colour;
}

bool MdTableComponentViewModel::equals(const framework::ViewModel &other) const
{
    const auto *o = other.as<MdTableComponentViewModel>();
    return o && ViewModel::equals(other) && cells == o->cells && columnAlignments == o->columnAlignments
           && textStyle == o->textStyle && headerTextStyle == o->headerTextStyle && border == o->border
           && cellPadding == o->cellPadding && headerBackgroundColor == o->headerBackgroundColor
           && zebraRowColor == o->zebraRowColor && selectedLinkColor == o->selectedLinkColor
           && columnWidths == o->columnWidths && rowHeights == o->rowHeights;
}

// --- component -----------------------------------------------------------------

MdTableComponent::MdTableComponent(const MdTableComponentViewModel &viewModel,
                                   const framework::ComponentContext &context, MdTableMouse mouse)
    : m_blockId(viewModel.blockId), m_context(context), m_viewModel(viewModel), m_mouse(std::move(mouse)),
      m_tap(context.editor, m_mouse.openLink)
{
    const framework::TextStyle header = viewModel.textStyle.mergedWith(viewModel.headerTextStyle);
    // Without an editor (a component made on its own) nothing is shared.
    const std::optional<CellReuse::Key> reuseKey =
        context.editor ? std::optional<CellReuse::Key>(CellReuse::Key{context.editor, context.stylesheet, m_blockId})
                       : std::nullopt;
    // The old grid leaves the cache here and the new one enters it at the end of the constructor,
    // so each component starts from the cells of the one before it. The grids hold shared
    // pointers: a cell taken over is the same object that the earlier component may still be
    // holding.
    const std::shared_ptr<CellReuse::Grid> previous = reuseKey ? CellReuse::instance().take(*reuseKey) : nullptr;
    auto kept = std::make_shared<CellReuse::Grid>();
    m_cells.resize(viewModel.cells.size());
    kept->resize(viewModel.cells.size());
    for (int row = 0; row < viewModel.cells.size(); ++row) {
        for (int column = 0; column < viewModel.cells[row].size(); ++column) {
            Cell cell;
            const framework::TextStyle &style = row == 0 ? header : viewModel.textStyle;
            const framework::StyledText &text = viewModel.cells[row][column];
            QVector<framework::Decoration> decorations =
                viewModel.decorations.isEmpty() ? QVector<framework::Decoration>()
                                                : framework::decorationsOfCell(viewModel.decorations, row, column);
            // Cells are matched by index, not by content. After a row is inserted at index 2, the
            // rows from there on are compared with their former neighbours and built anew unless
            // the texts happen to agree. The size tests cover a table that has grown since.
            if (previous && size_t(row) < previous->size() && size_t(column) < (*previous)[size_t(row)].size()) {
                const auto &old = (*previous)[size_t(row)][size_t(column)];
                if (old->text() == text && old->baseStyle() == style && old->decorations() == decorations) {
                    cell.text = old;
                    // The earlier component may have left input that was still being composed in
                    // the shared cell. This component starts without an `m_preeditCell`, so its
                    // own `setPreedit` would not know that there is something to clear.
                    cell.text->setPreedit(std::nullopt);
                }
            }
            if (!cell.text) {
                cell.text = std::make_shared<framework::TextComponent>();
                cell.text->setText(text, style, viewModel.inlineTextStyler);
                cell.text->setDecorations(std::move(decorations));
            }
            (*kept)[size_t(row)].push_back(cell.text);
            const auto alignment =
                column < viewModel.columnAlignments.size() ? viewModel.columnAlignments[column] : std::nullopt;
            // Set on reused cells too, because the alignment is not part of the comparison above.
            // A column past the end of the list, or one without an alignment, is aligned left.
            cell.text->setAlignment(alignment.value_or(Qt::AlignLeft));
            m_cells[size_t(row)].push_back(std::move(cell));
        }
    }
    if (reuseKey)
        CellReuse::instance().keep(*reuseKey, std::move(kept));
}

MdTableComponent::~MdTableComponent() = default;

void MdTableComponent::reuseLayoutOf(framework::BlockComponent &previous)
{
    // A cell holding a long text keeps the lines an edit left alone; rows
    // inserted or removed only cost the cells that moved.
    auto *table = dynamic_cast<MdTableComponent *>(&previous);
    if (!table)
        return;
    for (size_t row = 0; row < m_cells.size() && row < table->m_cells.size(); ++row) {
        for (size_t column = 0; column < m_cells[row].size() && column < table->m_cells[row].size(); ++column)
            m_cells[row][column].text->reuseLayoutOf(*table->m_cells[row][column].text);
    }
}

// Gives 0 for a row that does not exist, so that callers can test a neighbouring row without
// checking its index first. Rows may differ in length, which is why the count is asked per row.
int MdTableComponent::columnCount(int row) const
{
    return row >= 0 && row < rowCount() ? int(m_cells[size_t(row)].size()) : 0;
}

// Fixes the column widths first, then goes row by row: the tallest cell sets the height, and only
// then do the cells get their rectangles. Everything that goes through `cell()` needs this to have
// run with a width above 0. The result is the height of the whole component, with padding and the
// insets around the grid.
qreal MdTableComponent::layout(qreal width)
{
    const framework::Padding &padding = m_viewModel.padding;
    const qreal available = std::max<qreal>(1, width - padding.leftOr0() - padding.rightOr0());
    const qreal contentWidth = std::min(available, m_viewModel.maxWidth);
    // Centres the content when `maxWidth` is below the room there is: with 900 available and a
    // maximum of 700 it moves 100 to the right. The insets then come off the inside of that
    // content width.
    const qreal x0 = padding.leftOr0() + (available - contentWidth) / 2;
    const qreal insetLeft = handleRoomLeft(padding);
    const qreal insetTop = handleRoomTop(padding);
    const qreal gridWidth = std::max<qreal>(minimumColumnWidth, contentWidth - insetLeft - gridInsetRight);

    int columns = 0;
    for (const auto &row : m_cells)
        columns = std::max(columns, int(row.size()));
    // Columns with a manual width keep it; the others share what is left,
    // but never so little that a word breaks at every letter: a table too
    // wide for the window is drawn wider than it.
    const framework::Padding &pad = m_viewModel.cellPadding;
    const qreal readable = std::max(
        minimumColumnWidth, minimumCellCharacters * QFontMetricsF(m_viewModel.textStyle.font()).averageCharWidth()
                                + pad.leftOr0() + pad.rightOr0());
    QVector<qreal> widths(columns, 0);
    qreal fixed = 0;
    int shared = 0;
    for (int c = 0; c < columns; ++c) {
        if (m_viewModel.columnWidths.contains(c)) {
            widths[c] = std::max(minimumColumnWidth, m_viewModel.columnWidths.value(c));
            fixed += widths[c];
        } else {
            ++shared;
        }
    }
    // In a grid 600 wide with three columns, one of them set to 200 by hand, the other two get
    // (600 - 200) / 2 = 200 each. Were the readable width 230, they would get 230 and the grid
    // would be 660 wide. Testing `shared` avoids a division by zero when every column has a manual
    // width.
    const qreal share = shared ? std::max(readable, (gridWidth - fixed) / shared) : 0;
    // One entry more than there are columns: `lefts[c + 1]` is the right edge of column c, and the
    // last entry is the right edge of the grid. Without columns only `lefts[0]` exists and the
    // grid has no width.
    QVector<qreal> lefts(columns + 1, 0);
    lefts[0] = x0 + insetLeft;
    for (int c = 0; c < columns; ++c) {
        if (!m_viewModel.columnWidths.contains(c))
            widths[c] = share;
        lefts[c + 1] = lefts[c] + widths[c];
    }

    qreal y = padding.topOr0() + insetTop;
    for (int r = 0; r < rowCount(); ++r) {
        // A manual height is a lower bound, not a fixed size: with 40 set and a cell that needs 55
        // including its padding, the row becomes 55 high, so text is not cut off.
        qreal rowHeight = m_viewModel.rowHeights.value(r, 0);
        for (int c = 0; c < columnCount(r); ++c) {
            Cell &cell = m_cells[size_t(r)][size_t(c)];
            // The cell padding may be wider than the column; the text is still given a width of at
            // least 1 to be laid out in.
            const qreal textWidth = std::max<qreal>(1, widths[c] - pad.leftOr0() - pad.rightOr0());
            const qreal textHeight = cell.text->layout(textWidth);
            rowHeight = std::max(rowHeight, pad.topOr0() + textHeight + pad.bottomOr0());
        }
        // A second pass over the row, because each rectangle spans the full row height, and that
        // is known only after the last cell has been measured.
        for (int c = 0; c < columnCount(r); ++c) {
            Cell &cell = m_cells[size_t(r)][size_t(c)];
            cell.rect = QRectF(lefts[c], y, widths[c], rowHeight);
            cell.textOrigin = QPointF(lefts[c] + pad.leftOr0(), y + pad.topOr0());
        }
        y += rowHeight;
    }
    m_grid = QRectF(lefts[0], padding.topOr0() + insetTop, lefts[columns] - lefts[0], y - padding.topOr0() - insetTop);
    const qreal height = y + gridInsetBottom + padding.bottomOr0();
    setSize(width, height);
    return height;
}

QRectF MdTableComponent::cellRect(int row, int column) const
{
    return cell(row, column).rect;
}

// The checked way to a cell. A wrong index raises `out_of_range`; a cell asked for before the
// first layout raises `logic_error`, since its rectangle and text origin would still be unset and
// give wrong places without notice.
const MdTableComponent::Cell &MdTableComponent::cell(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount(row)) {
        throw std::out_of_range(QStringLiteral("No cell at row %1, column %2 in a table of %3 row(s)")
                                    .arg(row)
                                    .arg(column)
                                    .arg(rowCount())
                                    .toStdString());
    }
    const Cell &found = m_cells[size_t(row)][size_t(column)];
    if (!found.text || width() <= 0) {
        throw std::logic_error(QStringLiteral("The cell at row %1, column %2 has not been laid out yet")
                                   .arg(row)
                                   .arg(column)
                                   .toStdString());
    }
    return found;
}

// Fits a cell position to the table as it is now: with 3 rows, row 7 becomes row 2, and the offset
// is cut to the length of the text there. The column is clamped after the row because its limit
// depends on that row. A position that names no cell throws, so callers deal with edges first. An
// empty table yields row 0, column 0, offset 0, which `cell()` then rejects.
MdTableCellPosition MdTableComponent::clamped(const NodePosition &position) const
{
    const MdTableCellPosition *at = cellPositionOf(position);
    if (!at) {
        throw std::invalid_argument(QStringLiteral("A table has no position of the kind %1: %2")
                                        .arg(position.kindName(), position.toString())
                                        .toStdString());
    }
    const int row = std::clamp(at->row(), 0, std::max(0, rowCount() - 1));
    const int column = std::clamp(at->column(), 0, std::max(0, columnCount(row) - 1));
    const int length = columnCount(row) ? m_cells[size_t(row)][size_t(column)].text->length() : 0;
    return MdTableCellPosition(row, column,
                               TextOffsetPosition{std::clamp(at->offset(), 0, length), at->cell().affinity});
}

NodePosition MdTableComponent::cellPosition(int row, int column, const TextOffsetPosition &at) const
{
    return cellNodePosition(row, column, at.offset, at.affinity);
}

NodePosition MdTableComponent::firstPosition() const
{
    return cellNodePosition(0, 0, 0);
}

// The end of the last cell of the last row. In an empty table this is row 0, column 0, offset 0,
// the same place as `firstPosition`.
NodePosition MdTableComponent::lastPosition() const
{
    const int row = std::max(0, rowCount() - 1);
    const int column = std::max(0, columnCount(row) - 1);
    const int length = columnCount(row) ? m_cells[size_t(row)][size_t(column)].text->length() : 0;
    return cellNodePosition(row, column, length);
}

// An exact hit test: a point in the padding or beside a short row gives the downstream edge and
// not the nearest cell. `QRectF::contains` includes the border, so a point on a shared edge goes
// to the cell that comes first in reading order. Text components count from their own origin,
// hence the subtraction.
NodePosition MdTableComponent::positionAt(const QPointF &point) const
{
    for (int r = 0; r < rowCount(); ++r) {
        for (int c = 0; c < columnCount(r); ++c) {
            const Cell &found = m_cells[size_t(r)][size_t(c)];
            if (found.rect.contains(point))
                return cellPosition(r, c, found.text->positionAt(point - found.textOrigin));
        }
    }
    return NodePosition::downstream();
}

NodePosition MdTableComponent::caretPositionNear(const QPointF &point) const
{
    // The cell nearest the point, even from the gutter, a border or below the grid.
    const int row = rowNearY(point.y());
    if (row < 0 || columnCount(row) == 0)
        return positionAt(point);
    const int column = columnNearX(row, point.x());
    const Cell &found = m_cells[size_t(row)][size_t(column)];
    // The point is pulled into the cell before the text is asked: for a cell from x 100 to 200, a
    // click at 260 is treated as one at 200.
    const QPointF inside(std::clamp(point.x(), found.rect.left(), found.rect.right()),
                         std::clamp(point.y(), found.rect.top(), found.rect.bottom()));
    return cellPosition(row, column, found.text->positionAt(inside - found.textOrigin));
}

// An edge stands for the whole component, padding included; `caretRect` differs from this by
// placing an edge beside the grid.
QRectF MdTableComponent::rectForPosition(const NodePosition &position) const
{
    if (position.isEdge())
        return QRectF(0, 0, width(), height());
    const MdTableCellPosition at = clamped(position);
    const Cell &found = cell(at.row(), at.column());
    return found.text->caretRect(at.cell()).translated(found.textOrigin);
}

QRectF MdTableComponent::caretRect(const NodePosition &position) const
{
    if (position.isEdge()) {
        // Beside the grid, on the side of the edge.
        const qreal x = position.asEdge().isUpstream() ? m_grid.left() : m_grid.right();
        return QRectF(x, m_grid.top(), 0, m_grid.height());
    }
    return rectForPosition(position);
}

// Within one cell the two ends may come in either order. Across cells the answer is a single
// rectangle around the two end cells, not the run of cells that `paintCells` highlights: from row
// 0, column 2 to row 1, column 0 it covers columns 0 to 2 of both rows.
QVector<QRectF> MdTableComponent::rectsForRange(const NodePosition &start, const NodePosition &end) const
{
    if (start.isEdge() || end.isEdge())
        return {QRectF(0, 0, width(), height())};
    const MdTableCellPosition a = clamped(start);
    const MdTableCellPosition b = clamped(end);
    if (a.row() == b.row() && a.column() == b.column()) {
        const Cell &found = cell(a.row(), a.column());
        QVector<QRectF> rects =
            found.text->rectsForRange(std::min(a.offset(), b.offset()), std::max(a.offset(), b.offset()));
        for (QRectF &rect : rects)
            rect.translate(found.textOrigin);
        return rects;
    }
    return {cell(a.row(), a.column()).rect.united(cell(b.row(), b.column()).rect)};
}

// The cell's text gets the movement first; only when it has no further place does the caret pass
// to a neighbouring cell in reading order. Right from the end of the last cell in row 0 leads to
// the start of row 1, and Left from there leads back. At an edge the table counts as one step:
// Right goes from upstream to downstream, past all cells. nullopt means that the table has no
// place for this movement.
std::optional<NodePosition> MdTableComponent::move(const NodePosition &position, CaretMovement movement) const
{
    if (position.isEdge()) {
        const bool upstream = position.asEdge().isUpstream();
        const bool forward = movement == CaretMovement::Right || movement == CaretMovement::WordRight;
        const bool backward = movement == CaretMovement::Left || movement == CaretMovement::WordLeft;
        if (forward && upstream)
            return NodePosition::downstream();
        if (backward && !upstream)
            return NodePosition::upstream();
        return std::nullopt;
    }
    const MdTableCellPosition at = clamped(position);
    const Cell &found = cell(at.row(), at.column());
    if (const auto inside = found.text->move(at.cell(), movement))
        return cellPosition(at.row(), at.column(), *inside);
    if (movement == CaretMovement::Right || movement == CaretMovement::WordRight) {
        if (at.column() + 1 < columnCount(at.row()))
            return cellNodePosition(at.row(), at.column() + 1, 0);
        if (at.row() + 1 < rowCount() && columnCount(at.row() + 1) > 0)
            return cellNodePosition(at.row() + 1, 0, 0);
        return std::nullopt;
    }
    if (movement == CaretMovement::Left || movement == CaretMovement::WordLeft) {
        if (at.column() > 0)
            return cellNodePosition(at.row(), at.column() - 1,
                                    m_cells[size_t(at.row())][size_t(at.column() - 1)].text->length());
        if (at.row() > 0 && columnCount(at.row() - 1) > 0) {
            const int last = columnCount(at.row() - 1) - 1;
            return cellNodePosition(at.row() - 1, last, m_cells[size_t(at.row() - 1)][size_t(last)].text->length());
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// `x` is in the component's coordinates, so the cell's text origin is taken off before the text
// sees it. The text tries its own lines first; the row above comes into play when the caret is
// already on the first line.
std::optional<NodePosition> MdTableComponent::moveUp(const NodePosition &position, qreal x) const
{
    if (position.isEdge())
        return std::nullopt;
    const MdTableCellPosition at = clamped(position);
    const Cell &found = cell(at.row(), at.column());
    if (const auto inside = found.text->moveUp(at.cell(), x - found.textOrigin.x()))
        return cellPosition(at.row(), at.column(), *inside);
    if (at.row() == 0)
        return std::nullopt;
    // The row above may be shorter: from column 3 into a row of 2 cells the caret goes to column
    // 1. A row without cells gives -1 and ends the movement.
    const int row = at.row() - 1;
    const int column = std::min(at.column(), columnCount(row) - 1);
    if (column < 0)
        return std::nullopt;
    // Like lines of text: the caret keeps its x, on the last line of the cell above.
    const Cell &above = cell(row, column);
    return cellPosition(row, column, above.text->lastPositionNearX(x - above.textOrigin.x()));
}

// Mirrors `moveUp`: once the cell has no line further down, the caret enters the cell below on its
// first line, near the same `x`, and a shorter row is handled the same way.
std::optional<NodePosition> MdTableComponent::moveDown(const NodePosition &position, qreal x) const
{
    if (position.isEdge())
        return std::nullopt;
    const MdTableCellPosition at = clamped(position);
    const Cell &found = cell(at.row(), at.column());
    if (const auto inside = found.text->moveDown(at.cell(), x - found.textOrigin.x()))
        return cellPosition(at.row(), at.column(), *inside);
    if (at.row() + 1 >= rowCount())
        return std::nullopt;
    const int row = at.row() + 1;
    const int column = std::min(at.column(), columnCount(row) - 1);
    if (column < 0)
        return std::nullopt;
    const Cell &below = cell(row, column);
    return cellPosition(row, column, below.text->firstPositionNearX(x - below.textOrigin.x()));
}

// The left edge belongs to a column and the right edge to the next one. With columns at 0..100 and
// 100..200, x = 100 gives column 1, x = 250 also column 1 as the nearest, and x = -20 gives column
// 0. A row without cells gives 0 as well, so callers check `columnCount` before they use the
// result.
int MdTableComponent::columnNearX(int row, qreal x) const
{
    int best = 0;
    qreal bestDistance = std::numeric_limits<qreal>::max();
    for (int c = 0; c < columnCount(row); ++c) {
        const QRectF &rect = m_cells[size_t(row)][size_t(c)].rect;
        if (x >= rect.left() && x < rect.right())
            return c;
        const qreal distance = std::min(std::abs(x - rect.left()), std::abs(x - rect.right()));
        if (distance < bestDistance) {
            bestDistance = distance;
            best = c;
        }
    }
    return best;
}

// Looks only at the first row, and at the first line of the cell found there. Without a cell in
// that row the answer is the upstream edge, since there is no text to place a caret in.
NodePosition MdTableComponent::firstPositionNearX(qreal x) const
{
    if (rowCount() == 0 || columnCount(0) == 0)
        return NodePosition::upstream();
    const int column = columnNearX(0, x);
    const Cell &found = cell(0, column);
    return cellPosition(0, column, found.text->firstPositionNearX(x - found.textOrigin.x()));
}

// The counterpart for the last row and the last line of its cell; `rowCount() - 1` is -1 in an
// empty table, which gives the downstream edge.
NodePosition MdTableComponent::lastPositionNearX(qreal x) const
{
    const int row = rowCount() - 1;
    if (row < 0 || columnCount(row) == 0)
        return NodePosition::downstream();
    const int column = columnNearX(row, x);
    const Cell &found = cell(row, column);
    return cellPosition(row, column, found.text->lastPositionNearX(x - found.textOrigin.x()));
}

// At an edge the "word" is the whole table, from one edge to the other. In a cell both ends stay
// in that cell, so a word is not continued into its neighbour.
std::pair<NodePosition, NodePosition> MdTableComponent::wordAt(const NodePosition &position) const
{
    if (position.isEdge())
        return {NodePosition::upstream(), NodePosition::downstream()};
    const MdTableCellPosition at = clamped(position);
    const auto [from, to] = cell(at.row(), at.column()).text->wordAt(at.offset());
    return {cellNodePosition(at.row(), at.column(), from), cellNodePosition(at.row(), at.column(), to)};
}

Qt::CursorShape MdTableComponent::cursorShapeAt(const QPointF &point) const
{
    // The order decides where areas overlap: a resize strip comes before a handle, and `m_tap` is
    // asked last. A strip counts only while there is a callback that can set a column width.
    if (m_hovering) {
        if (const auto strip = tableResizeStripAt(*this, point); strip && m_mouse.sizes.setColumnWidth)
            return strip->cursorShape();
        if (m_hoveredCell) {
            for (const TableHandle &handle : tableHandles(*this, m_hoveredCell->first, m_hoveredCell->second)) {
                if (handle.rect.contains(point))
                    return Qt::ArrowCursor;
            }
        }
    }
    return m_tap.cursorShapeAt(*this, point);
}

bool MdTableComponent::handlePress(const QPointF &point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    // Anything but a plain left press with an editor is declined here, so that the caller can
    // handle it; a press with Shift is among these.
    if (button != Qt::LeftButton || modifiers.testFlag(Qt::ShiftModifier) || !m_context.editor)
        return false;
    // Handles exist only for the hovered cell, so a press can hit one only after `hoverMove` has
    // set that cell. They are tested before the cell's own content, and a hit sends the handle's
    // request and uses up the press.
    if (m_hovering && m_hoveredCell) {
        for (const TableHandle &handle : tableHandles(*this, m_hoveredCell->first, m_hoveredCell->second)) {
            if (handle.rect.contains(point)) {
                m_context.editor->submit(handle.request(m_blockId));
                return true;
            }
        }
    }
    return m_tap.singleClick(*this, point, modifiers);
}

std::pair<NodePosition, NodePosition> MdTableComponent::tripleClickRange(const NodePosition &position) const
{
    return m_tap.tripleClickRange(*this, position);
}

// A binary search that clamps to the table. With row bottoms at 30, 60 and 90, y = 30 gives row 1
// because a bottom edge belongs to the next row, y = -5 gives row 0 and y = 200 gives row 2. Only
// a table without rows gives -1.
int MdTableComponent::rowNearY(qreal y) const
{
    // Rows lie top to bottom: the first row whose bottom is below y.
    int low = 0;
    int high = rowCount() - 1;
    if (high < 0)
        return -1;
    while (low < high) {
        const int middle = (low + high) / 2;
        const auto &row = m_cells[size_t(middle)];
        const qreal bottom = row.empty() ? -std::numeric_limits<qreal>::max() : row.front().rect.bottom();
        if (bottom <= y)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// Unlike `positionAt`, this finds a cell for points outside the grid too, so a pointer in the
// gutter still has a hovered cell and its handles stay in reach. Before the first layout there is
// nothing to find.
std::optional<std::pair<int, int>> MdTableComponent::cellNearest(const QPointF &point) const
{
    if (width() <= 0)
        return std::nullopt;
    const int row = rowNearY(point.y());
    if (row < 0 || columnCount(row) == 0)
        return std::nullopt;
    return std::make_pair(row, columnNearX(row, point.x()));
}

QRegion MdTableComponent::hoverMove(const QPointF &point)
{
    const std::optional<std::pair<int, int>> cell = cellNearest(point);
    // Moves within the same cell ask for no repaint. `m_hovering` is part of the test because both
    // cells may be nullopt when the pointer first enters, and that would otherwise pass for no
    // change.
    if (m_hovering && cell == m_hoveredCell)
        return {};
    QRegion dirty;
    const auto addHandles = [&](const std::optional<std::pair<int, int>> &at) {
        if (!at)
            return;
        // The area is rounded outwards to whole pixels and widened by one more on each side, so
        // that painting that reaches slightly past the handle is refreshed as well.
        for (const QRectF &area : tableHandleAreas(*this, at->first, at->second))
            dirty += area.toAlignedRect().adjusted(-1, -1, 1, 1);
    };
    // The handles of the cell being left have to be erased and those of the new cell drawn, so the
    // region covers both.
    addHandles(m_hovering ? m_hoveredCell : std::nullopt);
    m_hovering = true;
    m_hoveredCell = cell;
    addHandles(m_hoveredCell);
    return dirty;
}

QRegion MdTableComponent::hoverLeave()
{
    QRegion dirty;
    // The region is worked out before the reset below, since `m_hoveredCell` is what tells whose
    // handles are about to vanish.
    if (m_hovering && m_hoveredCell) {
        for (const QRectF &area : tableHandleAreas(*this, m_hoveredCell->first, m_hoveredCell->second))
            dirty += area.toAlignedRect().adjusted(-1, -1, 1, 1);
    }
    m_hovering = false;
    m_hoveredCell.reset();
    return dirty;
}

std::unique_ptr<framework::PointerDrag> MdTableComponent::startDrag(const QPointF &point, const QPointF &documentPoint)
{
    // Both size callbacks have to be there, because the strip found below may be for a column or
    // for a row.
    if (!m_hovering || !m_mouse.sizes.setColumnWidth || !m_mouse.sizes.setRowHeight)
        return nullptr;
    const std::optional<TableResizeStrip> strip = tableResizeStripAt(*this, point);
    if (!strip)
        return nullptr;
    // The drag gets the block id, the strip's index and its size at the start instead of this
    // component: a dragged edge changes the table, and the table is then drawn by a new component.
    return std::make_unique<TableResizeDrag>(m_mouse.sizes, m_blockId, strip->kind, strip->index,
                                             tableStripCurrentSize(*this, *strip), documentPoint);
}

bool MdTableComponent::showContextMenu(const QPointF &point, const QPoint &globalPos, QWidget *parent)
{
    if (!m_context.editor)
        return false;
    const NodePosition position = positionAt(point);
    const MdTableCellPosition *at = cellPositionOf(position);
    // Outside the cells `positionAt` gives an edge, which names no cell to act on, so the press is
    // left to the caller.
    if (!at)
        return false;
    TableMenuTarget target;
    target.tableId = m_blockId;
    target.row = at->row();
    target.column = at->column();
    target.columnsInRow = columnCount(at->row());
    target.cellText = cellText(at->row(), at->column());
    target.link = tableCellLinkAt(target.cellText, at->offset());
    QMenu *menu = makeTableContextMenu(*m_context.editor, target, m_mouse.menuExtras, parent);
    // `popup` returns at once while the menu stays open, so the menu must outlive this call and
    // cannot be a local object.
    menu->popup(globalPos);
    return true;
}

// Reads the view model and not the laid-out cells, so it works before `layout` too. An index
// outside the table gives an empty text instead of an exception; that text is static because the
// result is a reference.
const framework::StyledText &MdTableComponent::cellText(int row, int column) const
{
    static const framework::StyledText empty;
    if (row < 0 || row >= m_viewModel.cells.size() || column < 0 || column >= m_viewModel.cells[row].size())
        return empty;
    return m_viewModel.cells[row][column];
}

// nullopt keeps "no manual width" apart from a stored value; reading the map with a default would
// give 0 for both a missing and a zero entry.
std::optional<double> MdTableComponent::manualColumnWidth(int column) const
{
    const auto found = m_viewModel.columnWidths.constFind(column);
    return found == m_viewModel.columnWidths.constEnd() ? std::nullopt : std::optional<double>(*found);
}

std::optional<double> MdTableComponent::manualRowHeight(int row) const
{
    const auto found = m_viewModel.rowHeights.constFind(row);
    return found == m_viewModel.rowHeights.constEnd() ? std::nullopt : std::optional<double>(*found);
}

// Input still being composed is shown by one cell at a time. The cell that showed it before is
// cleared first, since the new text may belong to another cell, and `m_preeditCell` remembers the
// current one for the next call and for `preeditCursorRect`. Passing nullopt, or a position
// outside the cells, only clears.
void MdTableComponent::setPreedit(const std::optional<framework::PreeditText> &preedit)
{
    if (m_preeditCell) {
        const auto [row, column] = *m_preeditCell;
        if (row < rowCount() && column < columnCount(row))
            m_cells[size_t(row)][size_t(column)].text->setPreedit(std::nullopt);
        m_preeditCell.reset();
    }
    if (!preedit || !cellPositionOf(preedit->at))
        return;
    const MdTableCellPosition at = clamped(preedit->at);
    if (columnCount(at.row()) == 0)
        return;
    m_cells[size_t(at.row())][size_t(at.column())].text->setPreedit(at.offset(), preedit->text, preedit->cursor);
    m_preeditCell = std::make_pair(at.row(), at.column());
}

std::optional<QRectF> MdTableComponent::preeditCursorRect() const
{
    if (!m_preeditCell)
        return std::nullopt;
    const Cell &found = m_cells[size_t(m_preeditCell->first)][size_t(m_preeditCell->second)];
    const auto rect = found.text->preeditCursorRect();
    // The text component answers in its own coordinates; adding the cell's text origin turns the
    // rectangle into one of this component.
    return rect ? std::optional<QRectF>(rect->translated(found.textOrigin)) : std::nullopt;
}

// Cells are joined by tabs and rows by line breaks, so two rows of two cells read as "a, tab, b,
// line break, c, tab, d". A row without cells leaves an empty line.
QString MdTableComponent::accessibleText() const
{
    QStringList rows;
    for (const auto &row : m_cells) {
        QStringList cells;
        for (const Cell &found : row)
            cells.append(found.text->text().text());
        rows.append(cells.join(QLatin1Char('\t')));
    }
    return rows.join(QLatin1Char('\n'));
}

QVector<framework::AccessibleControl> MdTableComponent::accessibleControls() const
{
    return tableAccessibleControls(*this, m_context.editor, m_mouse.sizes);
}

// The order of painting is the stacking order: row backgrounds lie under the text, the grid lines
// over both, then the block selection, and the handles on top. Backgrounds painted later would
// cover the text.
void MdTableComponent::paint(QPainter &painter, const PaintContext &context) const
{
    // Row backgrounds first: the header row and every second body row.
    for (int r = 0; r < rowCount(); ++r) {
        std::optional<QColor> fill;
        // Row 0 is the header, so the zebra colour falls on rows 2, 4, 6 and so on; row 1, right
        // below the header, stays plain.
        if (r == 0)
            fill = m_viewModel.headerBackgroundColor;
        else if (r % 2 == 0)
            fill = m_viewModel.zebraRowColor;
        if (!fill || columnCount(r) == 0)
            continue;
        // The first and last cell span the whole row, since all cells of a row share the same top
        // and height. `front` and `back` need the test for an empty row above.
        const QRectF first = m_cells[size_t(r)].front().rect;
        const QRectF last = m_cells[size_t(r)].back().rect;
        painter.fillRect(first.united(last), *fill);
    }
    paintCells(painter, context);
    paintGrid(painter, context.exposed);

    // The table selected as a block: a translucent box over the grid.
    const auto &selection = context.selection;
    // Both ends are edges and differ: this is the whole table. Ranges that begin or end inside a
    // cell are highlighted by `paintCells` instead. The overlay takes half the opacity of the
    // selection colour, say 0.4 for 0.8, so that the cells show through.
    if (selection && selection->start.isEdge() && selection->end.isEdge()
        && selection->start.asEdge() != selection->end.asEdge()) {
        QColor overlay = context.selectionColor;
        overlay.setAlphaF(overlay.alphaF() * 0.5);
        painter.fillRect(m_grid, overlay);
    }
    if (m_hovering && m_hoveredCell) {
        QColor face = m_viewModel.border.color;
        // A faint or fully transparent border colour would make the handles vanish, so their face
        // gets an alpha of at least 90.
        face.setAlpha(std::max(face.alpha(), 90));
        const QColor sign = m_viewModel.textStyle.color.value_or(QColor(Qt::black));
        paintTableHandles(painter, tableHandles(*this, m_hoveredCell->first, m_hoveredCell->second), face, sign);
    }
}

void MdTableComponent::paintCells(QPainter &painter, const PaintContext &context) const
{
    // The selected range runs in reading order, row by row, between two cell
    // positions; an edge at one end stands for the table's first or last place.
    std::optional<MdTableCellPosition> from;
    std::optional<MdTableCellPosition> to;
    if (const auto &part = context.selection) {
        // With both ends on edges the cells get no highlight of their own; `paint` covers the grid
        // once instead, and doing both would tint the text twice.
        const bool blockSelected = part->start.isEdge() && part->end.isEdge();
        if (!blockSelected && rowCount() > 0) {
            from = part->start.isEdge() ? clamped(firstPosition()) : clamped(part->start);
            to = part->end.isEdge() ? clamped(lastPosition()) : clamped(part->end);
            // A selection made backwards has its end before its start; the swap lets the tests
            // below rely on `from` coming first.
            if (to->compareTo(*from) < 0)
                std::swap(from, to);
            // A collapsed selection is just a caret. Clearing `from` turns off the highlight for
            // all cells, because `to` is read only while `from` is set.
            if (from->sameOffsetAs(*to))
                from.reset();
        }
    }
    // Only the rows in the exposed part are drawn: a hover repaints a gutter
    // strip, not every cell of a large table.
    const bool clipped = context.exposed.isValid() && !context.exposed.isEmpty();
    const int firstRow = clipped ? std::max(0, rowNearY(context.exposed.top())) : 0;
    for (int r = firstRow; r < rowCount(); ++r) {
        // Rows lie top to bottom, so once one starts below the exposed part no later one can reach
        // into it.
        if (clipped && columnCount(r) > 0 && m_cells[size_t(r)].front().rect.top() > context.exposed.bottom())
            break;
        for (int c = 0; c < columnCount(r); ++c) {
            const Cell &found = m_cells[size_t(r)][size_t(c)];
            if (clipped && !found.rect.intersects(context.exposed))
                continue;
            // Only the exposed lines of a cell are drawn: a cell may hold a huge text.
            const std::optional<QRectF> exposed =
                clipped ? std::optional<QRectF>(context.exposed.translated(-found.textOrigin)) : std::nullopt;
            std::optional<std::pair<int, int>> selected;
            if (from) {
                const MdTableCellPosition here(r, c);
                // With three columns and a selection from offset 2 in row 0, column 1 to offset 3
                // in row 1, column 0: the first cell is marked from 2 to its end, row 0, column 2
                // in full, and row 1, column 0 from 0 to 3. The rest of row 1 fails `beforeEnd`
                // and stays plain.
                const bool afterStart = (r > from->row()) || (r == from->row() && c >= from->column());
                const bool beforeEnd = (r < to->row()) || (r == to->row() && c <= to->column());
                if (afterStart && beforeEnd) {
                    const int length = found.text->length();
                    const int start = (r == from->row() && c == from->column()) ? from->offset() : 0;
                    const int end = (r == to->row() && c == to->column()) ? to->offset() : length;
                    selected = std::make_pair(start, end);
                }
            }
            painter.save();
            // Keeps text that is wider than its column, such as one long word, out of the
            // neighbouring cells. IntersectClip narrows the clip that is already set and does not
            // replace it.
            painter.setClipRect(found.rect, Qt::IntersectClip);
            // In an empty cell the selected range is 0 to 0, which looks the same as nothing
            // selected; the flag tells the text component that the cell as a whole lies in the
            // selection.
            const bool wholeEmpty = selected && found.text->length() == 0;
            if (selected && m_viewModel.selectedLinkColor) {
                const framework::StyledText recoloured = withSelectedLinkColor(
                    found.text->text(), selected->first, selected->second, *m_viewModel.selectedLinkColor);
                // Equal texts mean that no link colour changed, so the laid-out cell can be
                // painted as it is and the costly path is skipped.
                if (recoloured != found.text->text()) {
                    // Links inside the selection take their own colour; the
                    // cell is laid out again only for this frame.
                    framework::TextComponent text;
                    text.setText(recoloured, found.text->baseStyle(), m_viewModel.inlineTextStyler);
                    text.setDecorations(found.text->decorations());
                    // Laid out at the width of the real cell, so that the lines break at the same
                    // places and the text does not jump when it is selected.
                    text.layout(found.text->width());
                    text.paint(painter, found.textOrigin, selected, context.selectionColor, context.selectedTextColor,
                               wholeEmpty);
                    // This path leaves the loop body early and so needs its own restore to match
                    // the save above.
                    painter.restore();
                    continue;
                }
            }
            found.text->paint(painter, found.textOrigin, selected, context.selectionColor, context.selectedTextColor,
                              wholeEmpty, exposed);
            painter.restore();
        }
    }
}

void MdTableComponent::paintGrid(QPainter &painter, const QRectF &exposed) const
{
    // Qt draws a pen of width 0 as a line one pixel wide, so a border without width has to be left
    // out here and not by the pen.
    if (m_viewModel.border.width <= 0 || m_viewModel.border.color.alpha() == 0)
        return;
    painter.save();
    QPen pen(m_viewModel.border.color, m_viewModel.border.width);
    // The line width belongs to the table's own coordinates and grows with the painter's scale, as
    // the cells do.
    pen.setCosmetic(false);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Only the rows in the exposed part, as for the cells.
    const bool clipped = exposed.isValid() && !exposed.isEmpty();
    // A line is centred on the cell's edge and reaches past it by half its width, so a row just
    // outside the exposed part may still draw into it. A border of 1.5 gives a margin of 2.
    const int margin = int(std::ceil(m_viewModel.border.width));
    const int firstRow = clipped ? std::max(0, rowNearY(exposed.top() - margin)) : 0;
    for (int r = firstRow; r < rowCount(); ++r) {
        const auto &row = m_cells[size_t(r)];
        if (clipped && !row.empty() && row.front().rect.top() > exposed.bottom() + margin)
            break;
        for (const Cell &found : row)
            painter.drawRect(found.rect);
    }
    painter.restore();
}

// --- builder -------------------------------------------------------------------

framework::ViewModelPtr MdTableComponentBuilder::createViewModel(const framework::Block &block,
                                                                 const framework::ViewModelContext &context) const
{
    // A null result says that the block is no table and belongs to another builder;
    // `createComponent` answers the same way for a foreign view model.
    const auto *table = dynamic_cast<const MdTableNode *>(&block);
    if (!table)
        return nullptr;
    auto viewModel = std::make_shared<MdTableComponentViewModel>();
    viewModel->blockId = block.id();
    viewModel->createdAt = block.metadataValue(framework::MetadataKeys::createdAt);
    viewModel->applyStyles(context.styles, context.stylesheet);
    for (const MdTableRow &row : table->rows()) {
        QVector<framework::StyledText> texts;
        texts.reserve(row.size());
        // A missing cell becomes an empty text and is not skipped, so that the cells after it keep
        // their column.
        for (const MdTableCell &cell : row)
            texts.append(cell ? cell->text() : framework::StyledText());
        viewModel->cells.append(texts);
    }
    const QVariant explicitAlignments = block.metadataValue(MdTableKeys::tableAlignments);
    // nullopt says that the block carries no alignments of its own, which differs from an empty
    // list; the rows are passed along in both cases.
    const std::optional<QStringList> alignments =
        explicitAlignments.isValid() ? std::optional<QStringList>(explicitAlignments.toStringList()) : std::nullopt;
    // A name other than left, center or right adds nullopt to the list instead of being dropped,
    // so that list index and column stay in step.
    for (const QString &name : tableColumnAlignmentNames(table->columnCount(), alignments, table->rows()))
        viewModel->columnAlignments.append(alignmentFromName(name));
    viewModel->selectedLinkColor = m_selectedLink;
    // Both the callback and its answer may be null; the maps then stay empty, every column shares
    // the width and each row is as high as its text needs.
    if (m_sizes) {
        if (const TableSizeOverrides *overrides = m_sizes(block.id())) {
            viewModel->columnWidths = overrides->columnWidths;
            viewModel->rowHeights = overrides->rowHeights;
        }
    }
    return viewModel;
}

std::unique_ptr<framework::BlockComponent>
MdTableComponentBuilder::createComponent(const framework::ViewModel &viewModel,
                                         const framework::ComponentContext &context) const
{
    const auto *table = viewModel.as<MdTableComponentViewModel>();
    if (!table)
        return nullptr;
    return std::make_unique<MdTableComponent>(*table, context, m_mouse);
}

} // namespace nobrel::editor
