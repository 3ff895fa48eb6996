// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/model/positions.h"

#include <QString>

namespace nobrel::editor {

/// The caret position inside a table: a cell and a text position in it.
///
/// Ordering is by row, then column, then offset, so a table reads row by row.
/// Affinity takes part in equality but not in ordering; `sameOffsetAs` is the
/// comparison that ignores it ("the same place").
class MdTableCellPosition final : public framework::CustomPosition
{
public:
    MdTableCellPosition(int row, int column, framework::TextOffsetPosition cell = {})
        : m_row(row), m_column(column), m_cell(cell)
    {}

    int row() const { return m_row; }
    int column() const { return m_column; }
    const framework::TextOffsetPosition &cell() const { return m_cell; }
    int offset() const { return m_cell.offset; }

    /// Negative, zero or positive by row, column, then offset.
    int compareTo(const MdTableCellPosition &other) const;
    /// Same row, column and offset, whatever the affinity.
    bool sameOffsetAs(const MdTableCellPosition &other) const { return compareTo(other) == 0; }
    bool sameOffsetAs(const framework::NodePosition &other) const;

    bool operator==(const MdTableCellPosition &o) const
    {
        return m_row == o.m_row && m_column == o.m_column && m_cell == o.m_cell;
    }
    bool operator!=(const MdTableCellPosition &o) const { return !(*this == o); }

    bool equals(const framework::CustomPosition &other) const override;
    size_t hash() const override;
    QString toString() const override;
    QString kindName() const override { return QStringLiteral("MdTableCellPosition"); }

private:
    int m_row;
    int m_column;
    framework::TextOffsetPosition m_cell;
};

/// A node position for a cell position (downstream unless told otherwise).
framework::NodePosition cellNodePosition(int row, int column, int offset,
                                         framework::TextAffinity affinity = framework::TextAffinity::Downstream);
inline framework::NodePosition cellNodePosition(const MdTableCellPosition &position)
{
    return cellNodePosition(position.row(), position.column(), position.offset(), position.cell().affinity);
}

/// The cell position inside `position`, or nullptr when it holds another kind.
inline const MdTableCellPosition *cellPositionOf(const framework::NodePosition &position)
{
    return position.as<MdTableCellPosition>();
}

} // namespace nobrel::editor
