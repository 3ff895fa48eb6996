// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "tables/md_table_structure.h"

#include "framework/edit/core_commands.h"
#include "framework/edit/default_handlers.h"

#include <algorithm>

namespace nobrel::editor {

using namespace framework;

namespace {

// Carries out row and column insertions and removals on a table and keeps the selection on
// sensible cells afterwards. A handler turns a request into a command; the command checks its
// index, stores a changed copy of the table through the context, and then gives followSelection a
// rule that maps old cell positions to new ones. The block has to be updated before the selection
// follows, because offsets are measured against the changed table. Insertions also carry the
// editor and the frame scheduler, since their caret may have to wait a frame; removals need
// neither. Column alignment takes a shorter path and submits a block replacement directly.
MdTableNodePtr tableIn(const EditorDocument &document, const QString &id)
{
    return std::dynamic_pointer_cast<const MdTableNode>(document.blockById(id));
}

/// A shift rule: the moved cell position, or nothing when it stays.
using ShiftRule = std::function<std::optional<ShiftedPosition>(const MdTableCellPosition &)>;

int clampedOffset(const MdTableNode &table, int row, int column, int offset)
{
    // The inner max keeps the upper bound from dropping below 0, because std::clamp requires its
    // bounds to be in order. Offset 9 in a cell of length 4 becomes 4.
    return std::clamp(offset, 0, std::max(0, table.cellLength(row, column)));
}

/// Moves base and extent independently; positions in other blocks and edge
/// positions never move. Applies the result at once, or after the next frame
/// when a moved position points at a row or column that is not laid out yet.
void followSelection(EditContext &context, CommandExecutor &executor, const QString &tableId, const ShiftRule &shift,
                     EditPipeline *editor = nullptr, FrameScheduler *frames = nullptr)
{
    const OptionalSelection selection = context.composer().selection();
    if (!selection)
        return;
    // Both flags cover the two ends together: one moved end is enough to set a new selection, and
    // one end in a new index is enough to defer the whole selection, so base and extent are never
    // applied separately.
    bool moved = false;
    bool deferred = false;
    auto follow = [&](const DocPosition &position) -> DocPosition {
        const MdTableCellPosition *cell = cellPositionOf(position.position);
        if (position.blockId != tableId || !cell)
            return position;
        const std::optional<ShiftedPosition> shifted = shift(*cell);
        if (!shifted)
            return position;
        moved = true;
        deferred = deferred || shifted->inNewIndex;
        return {tableId, cellNodePosition(shifted->position)};
    };
    const DocSelection next{follow(selection->base), follow(selection->extent)};
    if (!moved)
        return;
    if (deferred && editor && frames) {
        // Until then the old indices now name other cells, maybe shorter ones:
        // keep the caret at its old index with its offset clamped, so that the
        // selection (and whatever undo restores) always lies inside the table.
        if (const MdTableNodePtr table = tableIn(context.document(), tableId)) {
            // Only positions that the changed table no longer contains are altered. With a caret
            // at offset 8 of row 2 and an empty row inserted at 2, that index now names the empty
            // cell, so the interim caret is at offset 0 until the deferred selection arrives.
            auto clampIn = [&](const DocPosition &position) -> DocPosition {
                const MdTableCellPosition *cell = cellPositionOf(position.position);
                if (position.blockId != tableId || !cell || table->contains(position.position))
                    return position;
                return {tableId, cellNodePosition(cell->row(), cell->column(),
                                                  clampedOffset(*table, cell->row(), cell->column(), cell->offset()))};
            };
            const DocSelection interim{clampIn(selection->base), clampIn(selection->extent)};
            if (interim != *selection)
                executor.execute(
                    SetSelectionCommand(interim, SelectionChangeKind::caretPlacement, SelectionReasons::contentChange));
        }
        // The callback runs after this command has returned, so it holds the selection by value
        // and goes through the editor as a new request; the context and executor belong to the
        // current execution. The editor must still exist when the frame comes.
        frames->afterNextFrame([editor, next] {
            editor->submit(makeRequest(
                SetSelectionRequest(next, SelectionChangeKind::caretPlacement, SelectionReasons::contentChange)));
        });
        return;
    }
    executor.execute(SetSelectionCommand(next, SelectionChangeKind::caretPlacement, SelectionReasons::contentChange));
}

// Builds the cells of one new row or column: a row insertion asks for one per column, a column
// insertion for one per row.
MdTableRow newCells(int count)
{
    MdTableRow cells;
    for (int i = 0; i < count; ++i)
        cells.append(newTableCell());
    return cells;
}

} // namespace

void InsertTableRowCommand::execute(EditContext &context, CommandExecutor &executor)
{
    const MdTableNodePtr table = tableIn(context.document(), m_tableId);
    // An index equal to the row count is accepted and appends, hence the > where removal uses >=.
    if (!table || m_index < 0 || m_index > table->rowCount())
        return;
    const int oldRowCount = table->rowCount();
    const MdTableNodePtr changed = table->withInsertedRow(m_index, newCells(table->columnCount()));
    context.updateBlock(m_tableId, changed);
    const int index = m_index;
    followSelection(
        context, executor, m_tableId,
        [&](const MdTableCellPosition &p) -> std::optional<ShiftedPosition> {
            // Each selection end inside the table goes to offset 0 of the new row and keeps its
            // own column. The placement waits for a frame only when the row was appended; a row
            // inserted further up reuses an index that already existed.
            if (m_caretIntoNew)
                return ShiftedPosition{MdTableCellPosition(index, p.column(), {0}), index >= oldRowCount};
            if (p.row() < index)
                return std::nullopt;
            // Rows at or below the insertion point move down by one, and the caret moves with its
            // text. In a table of 3 rows with an insertion at 1, a caret in row 1 goes to row 2 at
            // once, while one in row 2 goes to row 3, an index that did not exist before, and is
            // deferred.
            const int row = p.row() + 1;
            return ShiftedPosition{
                MdTableCellPosition(row, p.column(),
                                    {clampedOffset(*changed, row, p.column(), p.offset()), p.cell().affinity}),
                row >= oldRowCount};
        },
        &m_editor, &m_frames);
}

void RemoveTableRowCommand::execute(EditContext &context, CommandExecutor &executor)
{
    const MdTableNodePtr table = tableIn(context.document(), m_tableId);
    // Row 0 is the header and can't be removed, so a removed row always has a row above it to take
    // the caret.
    if (!table || m_row <= 0 || m_row >= table->rowCount() || table->rowCount() <= 1)
        return;
    const MdTableNodePtr changed = table->withRemovedRow(m_row);
    context.updateBlock(m_tableId, changed);
    const int removed = m_row;
    followSelection(context, executor, m_tableId, [&](const MdTableCellPosition &p) -> std::optional<ShiftedPosition> {
        if (p.row() < removed)
            return std::nullopt;
        // A caret in the removed row goes to the end of the cell above, in the same column.
        // Removing row 2 sends a caret in row 2 to the end of row 1, and one in row 3 to row 2
        // with its offset kept.
        if (p.row() == removed) {
            const int row = removed - 1;
            return ShiftedPosition{
                MdTableCellPosition(row, p.column(), {std::max(0, changed->cellLength(row, p.column()))})};
        }
        const int row = p.row() - 1;
        return ShiftedPosition{MdTableCellPosition(
            row, p.column(), {clampedOffset(*changed, row, p.column(), p.offset()), p.cell().affinity})};
    });
}

void InsertTableColumnCommand::execute(EditContext &context, CommandExecutor &executor)
{
    const MdTableNodePtr table = tableIn(context.document(), m_tableId);
    if (!table || m_index < 0 || m_index > table->columnCount())
        return;
    const int oldColumnCount = table->columnCount();
    const MdTableNodePtr changed = table->withInsertedColumn(m_index, newCells(table->rowCount()));
    context.updateBlock(m_tableId, changed);
    const int index = m_index;
    followSelection(
        context, executor, m_tableId,
        [&](const MdTableCellPosition &p) -> std::optional<ShiftedPosition> {
            // As with rows, both ends keep their own row and start at offset 0; only an appended
            // column defers the placement.
            if (m_caretIntoNew)
                return ShiftedPosition{MdTableCellPosition(p.row(), index, {0}), index >= oldColumnCount};
            if (p.column() < index)
                return std::nullopt;
            // The column at the insertion point moves right too: inserting at 1 in a 2-column
            // table takes a caret from column 1 to column 2, which is new and therefore deferred.
            const int column = p.column() + 1;
            return ShiftedPosition{
                MdTableCellPosition(p.row(), column,
                                    {clampedOffset(*changed, p.row(), column, p.offset()), p.cell().affinity}),
                column >= oldColumnCount};
        },
        &m_editor, &m_frames);
}

void RemoveTableColumnCommand::execute(EditContext &context, CommandExecutor &executor)
{
    const MdTableNodePtr table = tableIn(context.document(), m_tableId);
    // Unlike row 0, column 0 may go, as long as one column remains.
    if (!table || table->columnCount() <= 1 || m_column < 0 || m_column >= table->columnCount())
        return;
    const MdTableNodePtr changed = table->withRemovedColumn(m_column);
    context.updateBlock(m_tableId, changed);
    const int removed = m_column;
    followSelection(context, executor, m_tableId, [&](const MdTableCellPosition &p) -> std::optional<ShiftedPosition> {
        if (p.column() < removed)
            return std::nullopt;
        if (p.column() == removed) {
            // Column 0 going leaves the caret in the former column 1, now column 0.
            const int column = std::max(0, removed - 1);
            return ShiftedPosition{
                MdTableCellPosition(p.row(), column, {std::max(0, changed->cellLength(p.row(), column))})};
        }
        // Columns right of the removed one close the gap. Indices only shrink here, so the
        // selection is set at once, without the scheduler.
        const int column = p.column() - 1;
        return ShiftedPosition{MdTableCellPosition(
            p.row(), column, {clampedOffset(*changed, p.row(), column, p.offset()), p.cell().affinity})};
    });
}

RequestHandler insertTableRowStructureHandler(FrameScheduler &frames)
{
    // Written out rather than built with handlerFor because the command needs the editor as well
    // as the request. Null for another request type means that this handler doesn't take it. The
    // scheduler is captured by reference and must outlive the handler.
    return {QStringLiteral("insertTableRowStructureHandler"),
            [&frames](EditPipeline &editor, const EditRequest &request) -> EditCommandPtr {
                const auto *insert = request.as<InsertTableRowRequest>();
                if (!insert)
                    return nullptr;
                return std::make_unique<InsertTableRowCommand>(insert->tableId, insert->index, editor, frames,
                                                               insert->caretIntoNewRow);
            }};
}

RequestHandler removeTableRowHandler()
{
    return handlerFor<RemoveTableRowRequest>(QStringLiteral("removeTableRowHandler"), [](const auto &r) {
        return std::make_unique<RemoveTableRowCommand>(r.tableId, r.row);
    });
}

RequestHandler insertTableColumnHandler(FrameScheduler &frames)
{
    return {QStringLiteral("insertTableColumnHandler"),
            [&frames](EditPipeline &editor, const EditRequest &request) -> EditCommandPtr {
                const auto *insert = request.as<InsertTableColumnRequest>();
                if (!insert)
                    return nullptr;
                return std::make_unique<InsertTableColumnCommand>(insert->tableId, insert->index, editor, frames,
                                                                  insert->caretIntoNewColumn);
            }};
}

void alignTableColumn(EditPipeline &editor, const QString &tableId, int column, const QString &alignment)
{
    const MdTableNodePtr table = tableIn(editor.document(), tableId);
    if (!table || column < 0 || column >= table->columnCount())
        return;
    // The list written becomes explicit: a table read from a file holds its
    // alignments in the cells of its first body row, which edits may move.
    const QVariant stored = table->metadataValue(MdTableKeys::tableAlignments);
    // Unset metadata is passed as no list at all, which keeps it distinct from a stored list; the
    // table's rows are passed along as the other source of alignments. Starting from the complete
    // list lets the other columns keep their values when one entry changes.
    QStringList alignments = tableColumnAlignmentNames(
        table->columnCount(), stored.isValid() ? std::optional<QStringList>(stored.toStringList()) : std::nullopt,
        table->rows());
    // Choosing the alignment already in effect submits nothing, so it leaves no undo step and does
    // not write the list.
    if (alignments[column] == alignment)
        return;
    alignments[column] = alignment;
    editor.submit(
        makeRequest(ReplaceBlockRequest(tableId, table->withMetadataValue(MdTableKeys::tableAlignments, alignments))));
}

RequestHandler removeTableColumnHandler()
{
    return handlerFor<RemoveTableColumnRequest>(QStringLiteral("removeTableColumnHandler"), [](const auto &r) {
        return std::make_unique<RemoveTableColumnCommand>(r.tableId, r.column);
    });
}

} // namespace nobrel::editor
