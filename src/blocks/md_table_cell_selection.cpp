// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "blocks/md_table_cell_selection.h"

#include "blocks/md_table_node.h"

#include <algorithm>

namespace nobrel::editor {

using namespace framework;

bool MdTableCellSelection::equals(const NodeSelection &other) const
{
    const auto *cells = other.as<MdTableCellSelection>();
    // The ends are compared as base and extent, not as start and end, so the same range selected
    // in the opposite direction is a different selection.
    return cells && cells->m_base == m_base && cells->m_extent == m_extent;
}

QString MdTableCellSelection::toString() const
{
    return QStringLiteral("[MdTableCellSelection] - base: %1, extent: %2").arg(m_base.toString(), m_extent.toString());
}

void forEachCellInRange(const MdTableNode &table, const MdTableCellPosition &start, const MdTableCellPosition &end,
                        const std::function<void(int, int, int, int)> &visit)
{
    const int columns = table.columnCount();
    // Only the loop bounds are clamped; the tests below still compare with the given rows. With a
    // start row of -1 no row matches it, so the walk begins at row 0, column 0, offset 0.
    const int firstRow = std::max(0, start.row());
    const int lastRow = std::min(end.row(), table.rowCount() - 1);
    for (int row = firstRow; row <= lastRow; ++row) {
        const int firstColumn = row == start.row() ? std::max(0, start.column()) : 0;
        const int lastColumn = row == end.row() ? std::min(end.column(), columns - 1) : columns - 1;
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const MdTableCell cell = table.cellAt(row, column);
            // A row shorter than the column count has no cell here.
            if (!cell)
                continue;
            const int length = cell->text().length();
            const bool isStart = row == start.row() && column == start.column();
            const bool isEnd = row == end.row() && column == end.column();
            const int from = isStart ? std::clamp(start.offset(), 0, length) : 0;
            const int to = isEnd ? std::clamp(end.offset(), 0, length) : length;
            // When both ends fall in one cell, `to` is kept from dropping below `from`: offsets 5
            // and 2 give the empty range 5 to 5. Empty ranges are still visited, which
            // `plainTextOf` needs for its separators, so a visitor that edits must skip them
            // itself.
            visit(row, column, from, std::max(from, to));
        }
    }
}

std::optional<QString> selectionCoversWholeTable(const EditorDocument &document, const OptionalSelection &selection)
{
    if (!selection || selection->base.blockId != selection->extent.blockId)
        return std::nullopt;
    const BlockPtr block = document.blockById(selection->base.blockId);
    const auto *table = block ? block->as<MdTableNode>() : nullptr;
    // This has to come before `coversWholeTable`, which answers true for an edge paired with
    // almost anything, a position of a foreign kind included.
    if (!table || !table->contains(selection->base.position) || !table->contains(selection->extent.position))
        return std::nullopt;
    if (!table->coversWholeTable(selection->base.position, selection->extent.position))
        return std::nullopt;
    return table->id();
}

} // namespace nobrel::editor
