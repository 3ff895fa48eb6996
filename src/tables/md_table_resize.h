// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// Dragging a column's or a row's edge. The drag lives in the view, not in
// the table component: every step stores a new manual size, which draws the
// table again with a new component, while the drag goes on.

#include "blocks/table_size_overrides.h"
#include "framework/view/block_component.h"
#include "tables/md_table_handles.h"

namespace nobrel::editor {

class MdTableComponent;

/// A drag of one resize strip. Each step sets the size at once to the
/// current size plus the movement since the last step, never below the
/// minimum (24 for a column, 16 for a row).
class TableResizeDrag final : public framework::PointerDrag
{
public:
    static constexpr double minimumColumnWidth = 24;
    static constexpr double minimumRowHeight = 16;

    /// `current` is the size the edge starts from: the manual size when the
    /// table has one, else the measured one.
    TableResizeDrag(TableSizeSetters setters, QString tableId, TableResizeStrip::Kind kind, int index, double current,
                    const QPointF &documentPoint);

    void moveTo(const QPointF &documentPoint) override;
    Qt::CursorShape cursorShape() const override
    {
        return m_kind == TableResizeStrip::Kind::Column ? Qt::SplitHCursor : Qt::SplitVCursor;
    }
    double size() const { return m_size; }

private:
    TableSizeSetters m_setters;
    QString m_tableId;
    TableResizeStrip::Kind m_kind;
    int m_index;
    double m_size;
    QPointF m_last;
};

/// The size a strip's edge starts from in `table`: the manual size, else the
/// padded size of the header cell (columns) or of the row's first cell (rows).
double tableStripCurrentSize(const MdTableComponent &table, const TableResizeStrip &strip);

} // namespace nobrel::editor
