// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// The mouse affordances around a table's grid, as geometry: the buttons that
// insert and remove rows and columns (shown for the hovered cell) and the
// strips over the column and row edges that resize them. Everything is in the
// table component's coordinates and derived from its laid-out cells, so
// nothing here is stored: a rebuilt component answers the same.

#include "blocks/table_size_overrides.h"
#include "framework/edit/edit_requests.h"
#include "framework/view/block_component.h"

#include <QColor>
#include <QRectF>
#include <QString>
#include <QVector>

#include <optional>

class QPainter;

namespace nobrel::editor {

class MdTableComponent;

/// One button in a gutter of the table.
struct TableHandle
{
    enum class Kind {
        RemoveRow,
        InsertRowAfter,
        RemoveColumn,
        InsertColumnAfter
    };
    Kind kind;
    /// The row or column the button belongs to.
    int index = 0;
    QRectF rect;

    /// "md-table-insert-row-after-3" and the like: what tests and screen
    /// readers find the button by.
    QString identifier() const;
    /// The button's tooltip and accessible name.
    QString label() const;
    /// The structural edit the button asks for.
    framework::EditRequestPtr request(const QString &tableId) const;
};

/// A strip over a column's right edge or a row's bottom edge.
struct TableResizeStrip
{
    enum class Kind {
        Column,
        Row
    };
    Kind kind;
    int index = 0;
    QRectF rect;

    QString identifier() const;
    Qt::CursorShape cursorShape() const { return kind == Kind::Column ? Qt::SplitHCursor : Qt::SplitVCursor; }
};

/// The side of a handle button and of the icon drawn in it.
inline constexpr qreal tableHandleSize = 20;
inline constexpr qreal tableHandleIconSize = 14;
/// The breadth of a gutter group (the row group is this wide, the column group this high).
inline constexpr qreal tableHandleGroupBreadth = 48;
/// The thickness of a resize strip, centred on its edge.
inline constexpr qreal tableResizeStripThickness = 8;

/// The buttons for the hovered cell (row, column): the row's group in the
/// left gutter and the column's in the top gutter. The header row cannot be
/// removed, nor the only column.
QVector<TableHandle> tableHandles(const MdTableComponent &table, int row, int column);
/// The part of the component the buttons of a hovered cell cover (what to
/// repaint when the hovered cell changes).
QVector<QRectF> tableHandleAreas(const MdTableComponent &table, int row, int column);
/// Every column's and every row's strip.
QVector<TableResizeStrip> tableResizeStrips(const MdTableComponent &table);
/// The strip under `point`, columns before rows where they cross.
std::optional<TableResizeStrip> tableResizeStripAt(const MdTableComponent &table, const QPointF &point);
/// What screen readers see over `table` while the pointer shows its
/// affordances: the buttons of the hovered cell, which submit their edits to
/// `editor` (none without one), and every resize strip, whose size is a value
/// set through `sizes` (none without setters).
QVector<framework::AccessibleControl>
tableAccessibleControls(const MdTableComponent &table, framework::EditPipeline *editor, const TableSizeSetters &sizes);
/// Draws the buttons: a round face with a minus or plus sign.
void paintTableHandles(QPainter &painter, const QVector<TableHandle> &handles, const QColor &face, const QColor &sign);

} // namespace nobrel::editor
