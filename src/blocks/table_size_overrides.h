// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QMap>
#include <QString>

#include <functional>
#include <optional>

namespace nobrel::editor {

/// Manual column widths and row heights of one table, with the table's shape
/// when they were first set: once the table gains or loses rows or columns,
/// the indices no longer mean the same cells and the entry is dropped.
///
/// View state: the sizes belong to one window, never to the file.
struct TableSizeOverrides
{
    std::optional<int> capturedRowCount;
    std::optional<int> capturedColumnCount;
    QMap<int, double> columnWidths;
    QMap<int, double> rowHeights;

    bool operator==(const TableSizeOverrides &) const = default;
};

/// How a table component finds the manual sizes of a table by its id:
/// null when the table has none.
using TableSizeLookup = std::function<const TableSizeOverrides *(const QString &tableId)>;

/// How a table component changes the window's manual sizes while a column
/// or row edge is dragged; the keeper of the sizes draws the table again.
struct TableSizeSetters
{
    std::function<void(const QString &tableId, int column, double width)> setColumnWidth;
    std::function<void(const QString &tableId, int row, double height)> setRowHeight;
};

} // namespace nobrel::editor
