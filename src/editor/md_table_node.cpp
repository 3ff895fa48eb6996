// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "editor/md_table_node.h"

namespace nobrel::editor {

// Reads, copies and compares the cell grid of a table block. Edits go through a copy of the whole
// node, which keeps the id and metadata, so holders of the old node never see a change. Comparison
// walks the grid cell by cell and reads each cell's text, so the rows must hold no null cells.
MdTableCell MdTableNode::cellAt(int row, int column) const
{
    // The column is checked against its own row, not against row 0, so rows of different lengths
    // are handled.
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_rows[row].size())
        return nullptr;
    return m_rows[row][column];
}

std::shared_ptr<const MdTableNode> MdTableNode::withCell(int row, int column, MdTableCell cell) const
{
    auto copy = std::make_shared<MdTableNode>(*this);
    // A position outside the table or a null cell leaves the copy's cells as they were, so no null
    // gets into the grid this way.
    if (cellAt(row, column) && cell)
        copy->m_rows[row][column] = std::move(cell);
    return copy;
}

std::shared_ptr<const MdTableNode> MdTableNode::withRows(QVector<MdTableRow> rows) const
{
    auto copy = std::make_shared<MdTableNode>(*this);
    copy->m_rows = std::move(rows);
    return copy;
}

bool MdTableNode::equals(const framework::Block &other) const
{
    return other.id() == id() && sameContentAs(other);
}

bool MdTableNode::sameContentAs(const framework::Block &other) const
{
    const auto *table = other.as<MdTableNode>();
    // Row counts, and below them the lengths of each pair of rows, must agree first; otherwise the
    // indexing into the other table could run past its end.
    if (!table || table->m_rows.size() != m_rows.size())
        return false;
    for (int r = 0; r < m_rows.size(); ++r) {
        if (m_rows[r].size() != table->m_rows[r].size())
            return false;
        for (int c = 0; c < m_rows[r].size(); ++c) {
            if (m_rows[r][c]->text() != table->m_rows[r][c]->text())
                return false;
        }
    }
    return true;
}

QString MdTableNode::toDebugString() const
{
    QStringList rows;
    for (const MdTableRow &row : m_rows) {
        QStringList cells;
        for (const MdTableCell &cell : row)
            cells << cell->text().text();
        rows << QLatin1Char('[') + cells.join(QLatin1String(", ")) + QLatin1Char(']');
    }
    // Two rows of two cells give "2 x 2: [a, b], [c, d]" after the prefix. The cell texts are
    // filled in last, so a "%1" inside a cell is not taken for a placeholder.
    return QStringLiteral("[MdTableNode] - %1 x %2: %3").arg(rowCount()).arg(columnCount()).arg(rows.join(QLatin1String(", ")));
}

} // namespace nobrel::editor
