// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "tables/md_table_handles.h"

#include "framework/edit/edit_pipeline.h"
#include "tables/md_table_component.h"
#include "tables/md_table_resize.h"
#include "tables/md_table_structure.h"

#include <QPainter>

#include <algorithm>

namespace nobrel::editor {

namespace {

/// Room between a group and the grid, so that the buttons never touch the lines.
constexpr qreal kGroupGap = 2;
// Space between the two buttons of one group. Two buttons of 20 and this gap take 44 of the
// group's breadth of 48, so 4 stay free at the end away from the grid.
constexpr qreal kButtonGap = 4;

// The group hangs on the grid's left edge, not on the cell's, so the column has no effect on x.
// With the grid starting at 60 the group runs from 10 to 58, level with the middle of the cell.
QRectF rowGroupRect(const MdTableComponent &table, int row, int column)
{
    const QRectF cell = table.cellRect(row, column);
    const qreal right = table.gridRect().left() - kGroupGap;
    return QRectF(right - tableHandleGroupBreadth, cell.center().y() - tableHandleSize / 2, tableHandleGroupBreadth,
                  tableHandleSize);
}

// The same layout turned by a quarter: the group ends kGroupGap above the grid and is centred on
// the cell's x, so here the row has no effect on y.
QRectF columnGroupRect(const MdTableComponent &table, int row, int column)
{
    const QRectF cell = table.cellRect(row, column);
    const qreal bottom = table.gridRect().top() - kGroupGap;
    return QRectF(cell.center().x() - tableHandleSize / 2, bottom - tableHandleGroupBreadth, tableHandleSize,
                  tableHandleGroupBreadth);
}

} // namespace

QString TableHandle::identifier() const
{
    // There is no default case, so a compiler that checks enum switches can report a Kind added
    // without an identifier. The empty string below is for a value outside the enumerators.
    switch (kind) {
    case Kind::RemoveRow: return QStringLiteral("md-table-remove-row-%1").arg(index);
    case Kind::InsertRowAfter: return QStringLiteral("md-table-insert-row-after-%1").arg(index);
    case Kind::RemoveColumn: return QStringLiteral("md-table-remove-column-%1").arg(index);
    case Kind::InsertColumnAfter: return QStringLiteral("md-table-insert-column-after-%1").arg(index);
    }
    return {};
}

QString TableHandle::label() const
{
    switch (kind) {
    case Kind::RemoveRow: return QStringLiteral("Remove row");
    case Kind::InsertRowAfter: return QStringLiteral("Insert row below");
    case Kind::RemoveColumn: return QStringLiteral("Remove column");
    case Kind::InsertColumnAfter: return QStringLiteral("Insert column after");
    }
    return {};
}

// A handle does not store its table's id, so the caller supplies it. The index is the one from the
// layout the handle was made for.
framework::EditRequestPtr TableHandle::request(const QString &tableId) const
{
    switch (kind) {
    case Kind::RemoveRow: return framework::makeRequest(RemoveTableRowRequest(tableId, index));
    // The new row goes after this one: the button of row 2 asks for index 3, and the last row's
    // button asks for the row count itself.
    case Kind::InsertRowAfter: return framework::makeRequest(InsertTableRowRequest(tableId, index + 1));
    case Kind::RemoveColumn: return framework::makeRequest(RemoveTableColumnRequest(tableId, index));
    case Kind::InsertColumnAfter: return framework::makeRequest(InsertTableColumnRequest(tableId, index + 1));
    }
    return nullptr;
}

QString TableResizeStrip::identifier() const
{
    return kind == Kind::Column ? QStringLiteral("md-table-column-resize-%1").arg(index)
                                : QStringLiteral("md-table-row-resize-%1").arg(index);
}

QVector<TableHandle> tableHandles(const MdTableComponent &table, int row, int column)
{
    QVector<TableHandle> handles;
    // The order of the tests matters: columns are counted per row, so the row must be known to
    // exist before columnCount(row) is asked.
    if (row < 0 || row >= table.rowCount() || column < 0 || column >= table.columnCount(row))
        return handles;
    // Remove first, insert beside the grid: the button used most sits nearest.
    const QRectF rows = rowGroupRect(table, row, column);
    // Flush with the group's end at the grid. With the grid starting at 60 this button covers x
    // from 38 to 58, and the remove button, shifted by 24, covers 14 to 34.
    const QRectF insertRow(rows.right() - tableHandleSize, rows.top(), tableHandleSize, tableHandleSize);
    // Row 0 is the header. Its insert button keeps the same place although the remove button
    // beside it is left out.
    if (row > 0)
        handles.append({TableHandle::Kind::RemoveRow, row, insertRow.translated(-tableHandleSize - kButtonGap, 0)});
    handles.append({TableHandle::Kind::InsertRowAfter, row, insertRow});
    const QRectF columns = columnGroupRect(table, row, column);
    const QRectF insertColumn(columns.left(), columns.bottom() - tableHandleSize, tableHandleSize, tableHandleSize);
    if (table.columnCount(row) > 1) {
        handles.append(
            {TableHandle::Kind::RemoveColumn, column, insertColumn.translated(0, -tableHandleSize - kButtonGap)});
    }
    handles.append({TableHandle::Kind::InsertColumnAfter, column, insertColumn});
    return handles;
}

QVector<QRectF> tableHandleAreas(const MdTableComponent &table, int row, int column)
{
    // The same bounds test as in tableHandles, so a cell that gets no buttons has no area either.
    if (row < 0 || row >= table.rowCount() || column < 0 || column >= table.columnCount(row))
        return {};
    // Whole groups are returned even where a remove button is left out, so the areas cover
    // whatever tableHandles places there. The margin of 2 turns 48 by 20 into 52 by 24 and takes
    // in the antialiased rim of the circles.
    return {rowGroupRect(table, row, column).adjusted(-2, -2, 2, 2),
            columnGroupRect(table, row, column).adjusted(-2, -2, 2, 2)};
}

QVector<TableResizeStrip> tableResizeStrips(const MdTableComponent &table)
{
    QVector<TableResizeStrip> strips;
    const int rows = table.rowCount();
    // The column edges below are read from row 0, which an empty table does not have.
    if (rows == 0)
        return strips;
    const QRectF grid = table.gridRect();
    const qreal half = tableResizeStripThickness / 2;
    // A column's edge is its header cell's; the strip reaches over every row.
    for (int c = 0; c < table.columnCount(0); ++c) {
        // Centred on the edge: a column ending at 100 gets a strip from 96 to 104.
        const qreal x = table.cellRect(0, c).right();
        strips.append({TableResizeStrip::Kind::Column, c,
                       QRectF(x - half, grid.top(), tableResizeStripThickness, grid.height())});
    }
    for (int r = 0; r < rows; ++r) {
        // Rows may differ in their number of cells, so a row's strip ends at its own last cell. A
        // row without cells is skipped, and the later strips still carry their true row index.
        const int last = table.columnCount(r) - 1;
        if (last < 0)
            continue;
        const QRectF first = table.cellRect(r, 0);
        const qreal right = table.cellRect(r, last).right();
        strips.append({TableResizeStrip::Kind::Row, r,
                       QRectF(first.left(), first.bottom() - half, right - first.left(), tableResizeStripThickness)});
    }
    return strips;
}

// Works out the strips' geometry again instead of calling tableResizeStrips, so a change to the
// shape of a strip has to be made in both.
std::optional<TableResizeStrip> tableResizeStripAt(const MdTableComponent &table, const QPointF &point)
{
    const qreal half = tableResizeStripThickness / 2;
    // A strip on an outer edge reaches 4 beyond the grid, so the grid is widened by that much
    // before a point is turned away.
    const QRectF grid = table.gridRect().adjusted(-half, -half, half, half);
    if (table.rowCount() == 0 || !grid.contains(point))
        return std::nullopt;
    // The strips sit on the cell edges, so only the edges near the point can
    // hold it; a large table is not walked strip by strip on every move.
    for (int c = 0; c < table.columnCount(0); ++c) {
        const qreal x = table.cellRect(0, c).right();
        // The x range is half-open: for an edge at 100, 96 matches and 104 does not. The y test
        // uses the grid without the widening, because column strips end at its top and bottom.
        if (point.x() >= x - half && point.x() < x + half && point.y() >= table.gridRect().top()
            && point.y() <= table.gridRect().bottom())
            return TableResizeStrip{
                TableResizeStrip::Kind::Column, c,
                QRectF(x - half, table.gridRect().top(), tableResizeStripThickness, table.gridRect().height())};
    }
    // A strip straddles two rows but belongs to the upper one: a point just below the bottom edge
    // of row 2 may be nearest to row 3. Hence the neighbours are tried too, clamped to the rows
    // that exist.
    const int row = table.rowNearY(point.y());
    for (int r = std::max(0, row - 1); r <= std::min(table.rowCount() - 1, row + 1); ++r) {
        const int last = table.columnCount(r) - 1;
        if (last < 0)
            continue;
        const QRectF first = table.cellRect(r, 0);
        const QRectF strip(first.left(), first.bottom() - half, table.cellRect(r, last).right() - first.left(),
                           tableResizeStripThickness);
        if (strip.contains(point))
            return TableResizeStrip{TableResizeStrip::Kind::Row, r, strip};
    }
    return std::nullopt;
}

QVector<framework::AccessibleControl>
tableAccessibleControls(const MdTableComponent &table, framework::EditPipeline *editor, const TableSizeSetters &sizes)
{
    QVector<framework::AccessibleControl> controls;
    if (!table.isHovering())
        return controls;
    const QString tableId = table.blockId();
    if (const auto hovered = table.hoveredCell(); hovered && editor) {
        for (const TableHandle &handle : tableHandles(table, hovered->first, hovered->second)) {
            framework::AccessibleControl control;
            control.role = QAccessible::Button;
            control.name = handle.label();
            control.identifier = handle.identifier();
            control.rect = handle.rect;
            // The request is built when the button is pressed, from copies of the id and the
            // handle. The editor is held as a bare pointer and has to outlive the control.
            control.press = [editor, tableId, handle] { editor->submit(handle.request(tableId)); };
            controls.append(control);
        }
    }
    // Both setters are needed: with one missing, neither columns nor rows get a grip, while the
    // buttons added above are still returned.
    if (!sizes.setColumnWidth || !sizes.setRowHeight)
        return controls;
    // No size is wider than the room the table has, nor a row taller than a
    // screen, unless it already is.
    const double widest = std::max(TableResizeDrag::minimumColumnWidth, table.width() - table.gridRect().left());
    constexpr double tallest = 1000;
    for (const TableResizeStrip &strip : tableResizeStrips(table)) {
        framework::AccessibleControl control;
        const bool column = strip.kind == TableResizeStrip::Kind::Column;
        control.role = QAccessible::Grip;
        // Counted from one, as people count rows and columns.
        control.name = column ? QStringLiteral("Resize column %1").arg(strip.index + 1)
                              : QStringLiteral("Resize row %1").arg(strip.index + 1);
        control.identifier = strip.identifier();
        control.rect = strip.rect;
        control.value = tableStripCurrentSize(table, strip);
        control.minimumValue = column ? TableResizeDrag::minimumColumnWidth : TableResizeDrag::minimumRowHeight;
        // Keeps the current value inside the reported range: a row already 1200 tall reports 1200
        // as its maximum, not 1000.
        control.maximumValue = std::max(control.value, column ? widest : tallest);
        const int index = strip.index;
        if (column) {
            // The setter is copied because `sizes` is a reference that may be gone by the time a
            // value is set. A width below the minimum is raised to it.
            control.setValue = [setter = sizes.setColumnWidth, tableId, index](double width) {
                setter(tableId, index, std::max(TableResizeDrag::minimumColumnWidth, width));
            };
        } else {
            control.setValue = [setter = sizes.setRowHeight, tableId, index](double height) {
                setter(tableId, index, std::max(TableResizeDrag::minimumRowHeight, height));
            };
        }
        controls.append(control);
    }
    return controls;
}

void paintTableHandles(QPainter &painter, const QVector<TableHandle> &handles, const QColor &face, const QColor &sign)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const TableHandle &handle : handles) {
        // Also clears the pen left from the previous button's sign, which would otherwise outline
        // this face.
        painter.setPen(Qt::NoPen);
        painter.setBrush(face);
        painter.drawEllipse(handle.rect);
        QPen pen(sign, 1.6);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // The 14-pixel icon, drawn with lines so it is sharp at any scale.
        const QPointF c = handle.rect.center();
        // 14 / 2 - 3 gives 4, so the stroke is 8 long, and the round caps of the 1.6 pen add 0.8
        // at each end.
        const qreal arm = tableHandleIconSize / 2 - 3;
        painter.drawLine(QPointF(c.x() - arm, c.y()), QPointF(c.x() + arm, c.y()));
        const bool add =
            handle.kind == TableHandle::Kind::InsertRowAfter || handle.kind == TableHandle::Kind::InsertColumnAfter;
        if (add)
            painter.drawLine(QPointF(c.x(), c.y() - arm), QPointF(c.x(), c.y() + arm));
    }
    painter.restore();
}

} // namespace nobrel::editor
