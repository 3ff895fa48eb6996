// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "tables/md_table_resize.h"

#include "tables/md_table_component.h"

#include <algorithm>

namespace nobrel::editor {

// Turns successive pointer positions into a column width or row height and passes each changed
// size to the matching setter, if one is set. The strip's kind picks the axis, the minimum and the
// setter, while the starting size comes in from outside; tableStripCurrentSize works one out from
// a table and a strip.
TableResizeDrag::TableResizeDrag(TableSizeSetters setters, QString tableId, TableResizeStrip::Kind kind, int index,
                                 double current, const QPointF &documentPoint)
    : m_setters(std::move(setters)), m_tableId(std::move(tableId)), m_kind(kind), m_index(index), m_size(current),
      m_last(documentPoint)
{}

void TableResizeDrag::moveTo(const QPointF &documentPoint)
{
    const bool column = m_kind == TableResizeStrip::Kind::Column;
    const double movement = column ? documentPoint.x() - m_last.x() : documentPoint.y() - m_last.y();
    if (movement == 0)
        return;
    // The reference point advances even when the minimum holds the size, so turning back takes
    // effect at once: a 30 wide column moved by -10 stops at 24, and +5 then gives 29.
    m_last = documentPoint;
    const double size = std::max(column ? minimumColumnWidth : minimumRowHeight, m_size + movement);
    if (size == m_size)
        return;
    m_size = size;
    if (column && m_setters.setColumnWidth)
        m_setters.setColumnWidth(m_tableId, m_index, size);
    else if (!column && m_setters.setRowHeight)
        m_setters.setRowHeight(m_tableId, m_index, size);
}

double tableStripCurrentSize(const MdTableComponent &table, const TableResizeStrip &strip)
{
    if (strip.kind == TableResizeStrip::Kind::Column) {
        if (const auto width = table.manualColumnWidth(strip.index))
            return *width;
        // The header row may have no cell at this index; the strip's own width then stands in.
        if (table.columnCount(0) > strip.index)
            return table.cellRect(0, strip.index).width();
        return strip.rect.width();
    }
    if (const auto height = table.manualRowHeight(strip.index))
        return *height;
    return table.cellRect(strip.index, 0).height();
}

} // namespace nobrel::editor
