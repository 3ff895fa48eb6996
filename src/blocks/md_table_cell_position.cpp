// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "blocks/md_table_cell_position.h"

#include <QHashFunctions>

#include <memory>

namespace nobrel::editor {

using namespace framework;

// The first field that differs decides, so row 0, column 5 comes before row 1, column 0 whatever
// the offsets. A result of 0 does not imply `==`, because affinity is not looked at.
int MdTableCellPosition::compareTo(const MdTableCellPosition &other) const
{
    if (m_row != other.m_row)
        return m_row < other.m_row ? -1 : 1;
    if (m_column != other.m_column)
        return m_column < other.m_column ? -1 : 1;
    if (m_cell.offset != other.m_cell.offset)
        return m_cell.offset < other.m_cell.offset ? -1 : 1;
    return 0;
}

bool MdTableCellPosition::sameOffsetAs(const NodePosition &other) const
{
    const MdTableCellPosition *cell = cellPositionOf(other);
    return cell && sameOffsetAs(*cell);
}

bool MdTableCellPosition::equals(const CustomPosition &other) const
{
    const auto *cell = dynamic_cast<const MdTableCellPosition *>(&other);
    // A custom position of another kind fails the cast and compares as unequal.
    return cell && *cell == *this;
}

size_t MdTableCellPosition::hash() const
{
    size_t seed = ::qHash(m_row);
    seed = seed * 31 + ::qHash(m_column);
    seed = seed * 31 + ::qHash(m_cell.offset);
    // Affinity is mixed in because `==` tells positions apart by it; the row, column and offset
    // alone would give both sides of one place the same hash.
    return seed * 31 + (m_cell.affinity == TextAffinity::Upstream ? 1 : 2);
}

QString MdTableCellPosition::toString() const
{
    return QStringLiteral("MdTableCellPosition(row: %1, column: %2, cell: %3)")
        .arg(m_row)
        .arg(m_column)
        .arg(m_cell.toString());
}

NodePosition cellNodePosition(int row, int column, int offset, TextAffinity affinity)
{
    return NodePosition(std::make_shared<const MdTableCellPosition>(row, column, TextOffsetPosition{offset, affinity}));
}

} // namespace nobrel::editor
