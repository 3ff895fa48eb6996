// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "blocks/md_table_cell_position.h"
#include "framework/edit/editable_block.h"
#include "framework/model/editor_document.h"

#include <functional>
#include <optional>

namespace nobrel::editor {

class MdTableNode;

/// A selection inside one table, between two cell positions.
///
/// It covers a range in reading order (from `start` to the end of its row,
/// every row between, and the start of `end`'s row up to `end`), not a
/// rectangle: copying, deleting and styling all walk it that way.
class MdTableCellSelection final : public framework::NodeSelection
{
public:
    MdTableCellSelection(MdTableCellPosition base, MdTableCellPosition extent)
        : m_base(std::move(base)), m_extent(std::move(extent))
    {}

    const MdTableCellPosition &baseCell() const { return m_base; }
    const MdTableCellPosition &extentCell() const { return m_extent; }
    /// The smaller end (the base when both are the same place).
    const MdTableCellPosition &start() const { return m_extent.compareTo(m_base) < 0 ? m_extent : m_base; }
    /// The larger end (the extent when both are the same place).
    const MdTableCellPosition &end() const { return m_extent.compareTo(m_base) < 0 ? m_base : m_extent; }

    framework::NodePosition base() const override { return cellNodePosition(m_base); }
    framework::NodePosition extent() const override { return cellNodePosition(m_extent); }
    bool isCollapsed() const override { return m_base.sameOffsetAs(m_extent); }
    bool equals(const framework::NodeSelection &other) const override;
    QString toString() const override;

private:
    MdTableCellPosition m_base;
    MdTableCellPosition m_extent;
};

/// Calls `visit(row, column, from, to)` for every cell of the reading-order
/// range between `start` and `end` (start not after end): `from` is the
/// start offset in the start cell and 0 elsewhere, `to` the end offset in the
/// end cell and the cell's length elsewhere, both clamped to the cell's text.
/// Cells outside the table are skipped.
void forEachCellInRange(const MdTableNode &table, const MdTableCellPosition &start, const MdTableCellPosition &end,
                        const std::function<void(int row, int column, int from, int to)> &visit);

/// The id of the table when the selection's base and extent both lie in one
/// table and cover it whole (the block selected from edge to edge, or from
/// the start of the first cell to the end of the last); otherwise nothing.
std::optional<QString> selectionCoversWholeTable(const framework::EditorDocument &document,
                                                 const framework::OptionalSelection &selection);

} // namespace nobrel::editor
