// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "tables/md_table_navigation.h"

#include "framework/model/block_id.h"
#include "tables/md_table_editing.h"

namespace nobrel::editor {

using namespace framework;

namespace {

// Gives null both when the lookup finds nothing and when the block is of another kind, so callers
// need a single test before they treat the block as a table.
MdTableNodePtr tableIn(const EditorDocument &document, const QString &id)
{
    return std::dynamic_pointer_cast<const MdTableNode>(document.blockById(id));
}

// A cell position together with the table it was checked against. The shared pointer keeps that
// table alive, so a key rule can go on reading it while an edit puts a new one into the document.
struct CellAt
{
    MdTableNodePtr table;
    MdTableCellPosition position;
};

/// The caret's cell position when the selection is a caret inside a cell.
std::optional<CellAt> currentCellPosition(const EditPipeline &editor)
{
    const OptionalSelection &selection = editor.composer().selection();
    if (!selection || !selection->isCollapsed())
        return std::nullopt;
    // Null when the extent is not a position in a cell, such as one on the table's edge. The
    // result copies the position, so it does not depend on the selection staying as it is.
    const MdTableCellPosition *position = cellPositionOf(selection->extent.position);
    const MdTableNodePtr table = tableIn(editor.document(), selection->extent.blockId);
    // A position can have the form of a cell position and still name a cell or offset the table
    // does not have; contains() turns that away, so callers can use row, column and offset as they
    // are.
    if (!position || !table || !table->contains(selection->extent.position))
        return std::nullopt;
    return CellAt{table, *position};
}

/// The extent's cell position of a selection (maybe expanded) inside one
/// table that does not cover the whole table.
std::optional<CellAt> selectionExtentCellPosition(const EditPipeline &editor)
{
    const OptionalSelection &selection = editor.composer().selection();
    // A caret passes this test as well as a range, unlike in currentCellPosition. A range between
    // two blocks has no single table to move in, and a fully selected table is treated as a block,
    // not as cells.
    if (!selection || selection->base.blockId != selection->extent.blockId
        || selectionCoversWholeTable(editor.document(), selection))
        return std::nullopt;
    const MdTableCellPosition *position = cellPositionOf(selection->extent.position);
    const MdTableNodePtr table = tableIn(editor.document(), selection->extent.blockId);
    if (!position || !table || !table->contains(selection->extent.position))
        return std::nullopt;
    return CellAt{table, *position};
}

bool isSelectionInOneTable(const EditPipeline &editor)
{
    const OptionalSelection &selection = editor.composer().selection();
    // A caret gives false here. Callers that want to accept both a caret and a range combine this
    // with currentCellPosition.
    return selection && !selection->isCollapsed() && selection->base.blockId == selection->extent.blockId
           && tableIn(editor.document(), selection->base.blockId);
}

// Sends the caret through the pipeline as a request, for use from key rules. Code that is already
// answering a request returns the command from placeCaretInCell instead.
void submitCaret(EditPipeline &editor, const QString &tableId, int row, int column, int offset)
{
    editor.submit(
        makeRequest(SetSelectionRequest(DocSelection::collapsed({tableId, cellNodePosition(row, column, offset)}),
                                        SelectionChangeKind::caretPlacement, SelectionReasons::userInteraction)));
}

bool isEnter(const KeyInput &key)
{
    return key.key == Qt::Key_Return || key.key == Qt::Key_Enter;
}

/// Deleting from the table edge that faces the deletion removes the table's
/// content: it becomes an empty paragraph with the caret in it.
class DeleteTableFromEdgeCommand final : public EditCommand
{
public:
    DeleteTableFromEdgeCommand(QString tableId, bool backward) : m_tableId(std::move(tableId)), m_backward(backward) {}
    void execute(EditContext &context, CommandExecutor &executor) override
    {
        // The table is looked up again by id at execution time, since the command was made earlier
        // and holds no pointer to it.
        const MdTableNodePtr table = tableIn(context.document(), m_tableId);
        if (!table)
            return;
        // The caret stands on the edge the deletion moves away from: Backspace starts at the
        // downstream edge, after the table, and Delete at the upstream edge, before it.
        const BlockEditResult result = m_backward ? table->deleteBackward(NodePosition::downstream())
                                                  : table->deleteForward(NodePosition::upstream());
        // Getting the same node back means that nothing was deleted, so neither the document nor
        // the caret is touched.
        if (result.block == table)
            return;
        // The replacement comes first, because the new caret position is one inside the new block.
        // The caret is still addressed by the table's id, which relies on the replacement keeping
        // that id.
        context.replaceBlock(m_tableId, result.block);
        executor.execute(SetSelectionCommand(DocSelection::collapsed({m_tableId, result.position}),
                                             SelectionChangeKind::contentDeletion, SelectionReasons::userInteraction));
    }

private:
    QString m_tableId;
    bool m_backward;
};

// Chooses the command for a delete request with the caret at a table's edge or at the boundary of
// a cell. Null means that this rule has nothing to say about the request; a no-op command, by
// contrast, answers it and leaves the document as it is.
EditCommandPtr edgeDeletion(EditPipeline &editor, const EditRequest &request, bool backward)
{
    if (backward ? !request.as<DeleteBackwardRequest>() : !request.as<DeleteForwardRequest>())
        return nullptr;
    const OptionalSelection &selection = editor.composer().selection();
    if (!selection || !selection->isCollapsed())
        return nullptr;
    const MdTableNodePtr table = tableIn(editor.document(), selection->extent.blockId);
    if (!table)
        return nullptr;
    const NodePosition &position = selection->extent.position;
    // Edges are handled before cells because an edge position has no row, column or offset.
    // Backspace at the upstream edge compares true with true and does nothing; at the downstream
    // edge it compares false with true and goes on to remove the table's content.
    if (position.isEdge()) {
        // The edge away from the deletion: neither the table nor its neighbour changes.
        if (position.asEdge().isUpstream() == backward)
            return std::make_unique<TableEdgeNoOpCommand>();
        return std::make_unique<DeleteTableFromEdgeCommand>(table->id(), backward);
    }
    const MdTableCellPosition *cell = cellPositionOf(position);
    if (!cell || !table->contains(position))
        return nullptr;
    // At the start of a cell there is no text to remove on this side, and cells are not merged, so
    // the caret just steps to the end of the previous cell. In a table of three columns, Backspace
    // at the start of (1, 0) goes to the end of (0, 2); in (0, 0) nothing happens.
    if (backward && cell->offset() == 0) {
        const auto previous = previousCell(*table, cell->row(), cell->column());
        if (!previous)
            return std::make_unique<TableEdgeNoOpCommand>();
        return placeCaretInCell(table->id(), previous->first, previous->second,
                                table->cellLength(previous->first, previous->second));
    }
    // The mirror case, at the end of a cell. In an empty cell offset 0 is both start and end, so
    // the direction of the request decides which of the two branches applies.
    if (!backward && cell->offset() == table->cellLength(cell->row(), cell->column())) {
        const auto next = nextCell(*table, cell->row(), cell->column());
        if (!next)
            return std::make_unique<TableEdgeNoOpCommand>();
        return placeCaretInCell(table->id(), next->first, next->second, 0);
    }
    // Inside a cell's text the deletion does not cross a boundary, so no command is made here.
    return nullptr;
}

} // namespace

// Walks in reading order and wraps to the end of the row above: with three columns, (2, 0) gives
// (1, 2). The first cell of the table has no previous one.
std::optional<std::pair<int, int>> previousCell(const MdTableNode &table, int row, int column)
{
    if (column > 0)
        return std::pair{row, column - 1};
    if (row > 0)
        return std::pair{row - 1, table.columnCount() - 1};
    return std::nullopt;
}

// Wraps to the start of the row below: with three columns, (0, 2) gives (1, 0). The last cell of
// the last row has no next one, and no row is added for it.
std::optional<std::pair<int, int>> nextCell(const MdTableNode &table, int row, int column)
{
    if (column + 1 < table.columnCount())
        return std::pair{row, column + 1};
    if (row + 1 < table.rowCount())
        return std::pair{row + 1, 0};
    return std::nullopt;
}

void InsertTableRowWithCellsCommand::execute(EditContext &context, CommandExecutor &)
{
    const MdTableNodePtr table = tableIn(context.document(), m_tableId);
    // An index equal to the row count is allowed and appends the row. The cells must match the
    // column count exactly, which keeps the table rectangular; a request that fails any of these
    // tests changes nothing.
    if (!table || m_index < 0 || m_index > table->rowCount() || m_cells.size() != table->columnCount())
        return;
    // The node itself is const: withInsertedRow returns a changed table, which then takes the old
    // one's place under the same id.
    context.updateBlock(m_tableId, table->withInsertedRow(m_index, m_cells));
}

std::unique_ptr<SetSelectionCommand> placeCaretInCell(const QString &tableId, int row, int column, int offset)
{
    return std::make_unique<SetSelectionCommand>(
        DocSelection::collapsed({tableId, cellNodePosition(row, column, offset)}), SelectionChangeKind::caretPlacement,
        SelectionReasons::userInteraction);
}

void deleteTableAndPlaceCaret(EditPipeline &editor, const QString &tableId)
{
    editor.submit(makeRequest(ReplaceTableWithParagraphRequest(tableId)));
}

// Appends an empty row at the bottom and later puts the caret at the start of its cell in
// `column`. The Tab and Enter rules call this when they would otherwise leave the last row.
void insertRowAndPlaceCaret(EditPipeline &editor, FrameScheduler &frames, const QString &tableId,
                            const MdTableNode &table, int column)
{
    MdTableRow cells;
    for (int i = 0; i < table.columnCount(); ++i)
        cells.append(newTableCell());
    // Taken from the table as it was before the insertion: with three rows, 0 to 2, the new one
    // gets index 3.
    const int newRow = table.rowCount();
    editor.submit(makeRequest(InsertTableRowWithCellsRequest(tableId, newRow, cells)));
    EditPipeline *target = &editor;
    // The caret is set after the next frame, not together with the insertion. The callback
    // therefore copies the id, row and column and does not keep `table`; the editor is held as a
    // pointer and must still exist when the frame comes.
    frames.afterNextFrame([target, tableId, newRow, column] { submitCaret(*target, tableId, newRow, column, 0); });
}

// ---------------------------------------------------------------------------
// Key rules

KeyboardAction moveTableCellSelectionOnTab(FrameScheduler &frames)
{
    // The scheduler is captured by reference, so it has to outlive the returned action. The same
    // holds for the Enter rule below.
    return {QStringLiteral("moveTableCellSelectionOnTab"), [&frames](KeyboardContext &context, const KeyInput &key) {
                // Qt reports Shift+Tab as Backtab.
                if (!key.isPressOrRepeat() || (key.key != Qt::Key_Tab && key.key != Qt::Key_Backtab))
                    return KeyResult::notHandled;
                // The extent counts, so with a range inside the table Tab moves on from the
                // range's moving end and leaves a plain caret.
                const auto at = selectionExtentCellPosition(context.editor);
                if (!at)
                    return KeyResult::notHandled;
                const bool backwards = key.key == Qt::Key_Backtab || key.has(Qt::ShiftModifier);
                const MdTableNode &table = *at->table;
                int row = at->position.row();
                int column = at->position.column() + (backwards ? -1 : 1);
                // Moves one column and then repairs the overflow: with three columns, Tab from (0,
                // 2) reaches column 3 and becomes (1, 0), and Shift+Tab from (1, 0) reaches column
                // -1 and becomes (0, 2).
                if (column >= table.columnCount()) {
                    column = 0;
                    ++row;
                } else if (column < 0) {
                    column = table.columnCount() - 1;
                    --row;
                }
                // Past the last cell a new row is added. Before the first cell the row is -1 and
                // the caret stays put, but the key still counts as handled, so Tab does not go on
                // to other rules.
                if (row >= table.rowCount())
                    insertRowAndPlaceCaret(context.editor, frames, table.id(), table, 0);
                else if (row >= 0)
                    submitCaret(context.editor, table.id(), row, column, table.cellLength(row, column));
                return KeyResult::handled;
            }};
}

KeyboardAction moveTableCellToNextRowOnEnter(FrameScheduler &frames)
{
    return {QStringLiteral("moveTableCellToNextRowOnEnter"), [&frames](KeyboardContext &context, const KeyInput &key) {
                // Shift+Enter is left to insertLineBreakInTableCellOnShiftEnter. The two rules
                // split on the Shift test, so they do not depend on their order in the list.
                if (!key.isPressOrRepeat() || !isEnter(key) || key.has(Qt::ShiftModifier))
                    return KeyResult::notHandled;
                const auto at = currentCellPosition(context.editor);
                if (!at)
                    return KeyResult::notHandled;
                const MdTableNode &table = *at->table;
                const int row = at->position.row(), column = at->position.column();
                // Enter keeps the column. From the last row it opens a new one; otherwise the
                // caret goes to the end of the text in the cell below.
                if (row == table.rowCount() - 1)
                    insertRowAndPlaceCaret(context.editor, frames, table.id(), table, column);
                else
                    submitCaret(context.editor, table.id(), row + 1, column, table.cellLength(row + 1, column));
                return KeyResult::handled;
            }};
}

KeyboardAction addLineBelowTrailingTableOnArrow()
{
    return {QStringLiteral("addLineBelowTrailingTableOnArrow"), [](KeyboardContext &context, const KeyInput &key) {
                if (!key.isPressOrRepeat() || (key.key != Qt::Key_Down && key.key != Qt::Key_Right))
                    return KeyResult::notHandled;
                // With a modifier the arrows stand for other things, such as extending the
                // selection, so just the plain keys count.
                if (key.modifiers & (Qt::ShiftModifier | Qt::MetaModifier | Qt::AltModifier | Qt::ControlModifier))
                    return KeyResult::notHandled;
                const auto at = currentCellPosition(context.editor);
                if (!at)
                    return KeyResult::notHandled;
                const MdTableNode &table = *at->table;
                const EditorDocument &document = context.editor.document();
                // A paragraph is added only when the table ends the document and the caret is in
                // its last row. Anywhere else there is already something below to move to.
                if (document.lastBlock()->id() != table.id() || at->position.row() != table.rowCount() - 1)
                    return KeyResult::notHandled;
                // Right must also be at the very end of the last cell, since before that it still
                // has text or a cell to move through. Down has no such condition.
                if (key.key == Qt::Key_Right
                    && (at->position.column() != table.columnCount() - 1
                        || at->position.offset() < table.cellLength(at->position.row(), at->position.column())))
                    return KeyResult::notHandled;
                // The id is made up front because both requests need it: the first gives it to the
                // new paragraph, the second puts the caret there. The insertion has to stand
                // first, or the caret would name a block that is not yet in the document.
                const QString id = newBlockId();
                context.editor.submit({makeRequest(InsertBlockAfterRequest(table.id(), ParagraphBlock::make(id, {}))),
                                       makeRequest(SetSelectionRequest(
                                           DocSelection::collapsed({id, NodePosition::text(0)}),
                                           SelectionChangeKind::caretPlacement, SelectionReasons::userInteraction))});
                return KeyResult::handled;
            }};
}

KeyboardAction insertLineBreakInTableCellOnShiftEnter()
{
    return {QStringLiteral("insertLineBreakInTableCellOnShiftEnter"),
            [](KeyboardContext &context, const KeyInput &key) {
                if (!key.isPressOrRepeat() || !isEnter(key) || !key.has(Qt::ShiftModifier))
                    return KeyResult::notHandled;
                // Takes a caret in a cell or a range within one table. A range that reaches into
                // another block is not handled here.
                if (!currentCellPosition(context.editor) && !isSelectionInOneTable(context.editor))
                    return KeyResult::notHandled;
                context.editor.submit(makeRequest(InsertTextAtCaretRequest(QStringLiteral("\n"))));
                return KeyResult::handled;
            }};
}

KeyboardAction moveCaretOnBackspaceAtCellBoundary()
{
    return {QStringLiteral("moveCaretOnBackspaceAtCellBoundary"), [](KeyboardContext &context, const KeyInput &key) {
                if (!key.isPressOrRepeat() || key.key != Qt::Key_Backspace)
                    return KeyResult::notHandled;
                const auto at = currentCellPosition(context.editor);
                if (!at || at->position.offset() != 0)
                    return KeyResult::notHandled;
                // In the first cell there is nowhere to go, yet the key is still reported as
                // handled so that no other rule deletes anything. edgeDeletion applies the same
                // step to delete requests that do not come from this key.
                if (const auto previous = previousCell(*at->table, at->position.row(), at->position.column()))
                    submitCaret(context.editor, at->table->id(), previous->first, previous->second,
                                at->table->cellLength(previous->first, previous->second));
                return KeyResult::handled;
            }};
}

KeyboardAction moveCaretOnDeleteAtCellBoundary()
{
    return {QStringLiteral("moveCaretOnDeleteAtCellBoundary"), [](KeyboardContext &context, const KeyInput &key) {
                if (!key.isPressOrRepeat() || key.key != Qt::Key_Delete)
                    return KeyResult::notHandled;
                const auto at = currentCellPosition(context.editor);
                // An empty cell passes with offset 0, as its length is 0 too.
                if (!at || at->position.offset() != at->table->cellLength(at->position.row(), at->position.column()))
                    return KeyResult::notHandled;
                // One step right from the end of a cell: the start of the next cell in reading order.
                if (const auto next = nextCell(*at->table, at->position.row(), at->position.column()))
                    submitCaret(context.editor, at->table->id(), next->first, next->second, 0);
                return KeyResult::handled;
            }};
}

KeyboardAction deleteBlockSelectedTable()
{
    return {QStringLiteral("deleteBlockSelectedTable"), [](KeyboardContext &context, const KeyInput &key) {
                if (!key.isPressOrRepeat() || (key.key != Qt::Key_Backspace && key.key != Qt::Key_Delete))
                    return KeyResult::notHandled;
                // Gives the table's id when the selection covers it entirely. Both keys then do
                // the same, since a range has no direction to delete in.
                const auto tableId =
                    selectionCoversWholeTable(context.editor.document(), context.editor.composer().selection());
                if (!tableId)
                    return KeyResult::notHandled;
                deleteTableAndPlaceCaret(context.editor, *tableId);
                return KeyResult::handled;
            }};
}

QVector<KeyboardAction> tableKeyboardActions(FrameScheduler &frames)
{
    return {moveTableCellSelectionOnTab(frames),
            moveTableCellToNextRowOnEnter(frames),
            addLineBelowTrailingTableOnArrow(),
            insertLineBreakInTableCellOnShiftEnter(),
            moveCaretOnBackspaceAtCellBoundary(),
            moveCaretOnDeleteAtCellBoundary(),
            deleteBlockSelectedTable()};
}

// ---------------------------------------------------------------------------
// Request handlers

RequestHandler tableEdgeDeleteUpstreamHandler()
{
    // Answers DeleteBackwardRequest, while its downstream counterpart answers
    // DeleteForwardRequest. Both must be registered for the two directions to work.
    return {QStringLiteral("tableEdgeDeleteUpstreamHandler"),
            [](EditPipeline &editor, const EditRequest &request) { return edgeDeletion(editor, request, true); }};
}

RequestHandler tableEdgeDeleteDownstreamHandler()
{
    return {QStringLiteral("tableEdgeDeleteDownstreamHandler"),
            [](EditPipeline &editor, const EditRequest &request) { return edgeDeletion(editor, request, false); }};
}

RequestHandler insertTableRowHandler()
{
    // The return type is spelled out because the lambda returns both nullptr and a pointer to a
    // derived command, from which no common type can be deduced.
    return {QStringLiteral("insertTableRowHandler"), [](EditPipeline &, const EditRequest &request) -> EditCommandPtr {
                const auto *insert = request.as<InsertTableRowWithCellsRequest>();
                if (!insert)
                    return nullptr;
                // Index and cells are passed on as they came; the command checks them against the
                // table when it runs.
                return std::make_unique<InsertTableRowWithCellsCommand>(insert->tableId, insert->index, insert->cells);
            }};
}

} // namespace nobrel::editor
