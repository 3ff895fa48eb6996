// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "blocks/md_table_node.h"
#include "framework/edit/core_commands.h"
#include "framework/edit/frame_scheduler.h"
#include "framework/edit/keyboard_actions.h"

namespace nobrel::editor {

/// Keyboard navigation inside tables.
///
/// Inside a table Tab, Enter, Shift+Enter, Backspace, Delete and the arrow
/// keys behave like a spreadsheet rather than like text: they move between
/// cells, append rows, keep line breaks inside a cell and never merge cells.
/// The key rules stand ahead of the framework's key mapping, in the order of
/// `tableKeyboardActions`; each sees key presses and repeats only. Deletion
/// requests that do not come from a key (the input method, the framework)
/// are caught by the two edge handlers at the front of the handler list.
///
/// A caret placed into a row that was just appended waits for the next frame
/// (`FrameScheduler`): the row has no geometry before it is laid out.

/// Appends a row built from `cells` before `index`; leaves the selection alone.
struct InsertTableRowWithCellsRequest : framework::EditRequest
{
    NOBREL_EDIT_REQUEST(InsertTableRowWithCellsRequest)
    InsertTableRowWithCellsRequest(QString tableId, int index, MdTableRow cells)
        : tableId(std::move(tableId)), index(index), cells(std::move(cells))
    {}
    QString tableId;
    int index;
    MdTableRow cells;
};

class InsertTableRowWithCellsCommand final : public framework::EditCommand
{
public:
    InsertTableRowWithCellsCommand(QString tableId, int index, MdTableRow cells)
        : m_tableId(std::move(tableId)), m_index(index), m_cells(std::move(cells))
    {}
    void execute(framework::EditContext &context, framework::CommandExecutor &executor) override;

private:
    QString m_tableId;
    int m_index;
    MdTableRow m_cells;
};

/// Consumes a deletion request and changes nothing.
class TableEdgeNoOpCommand final : public framework::EditCommand
{
public:
    void execute(framework::EditContext &, framework::CommandExecutor &) override {}
};

/// A caret at (row, column, offset) of a table, as a user placement.
std::unique_ptr<framework::SetSelectionCommand> placeCaretInCell(const QString &tableId, int row, int column,
                                                                 int offset);

/// Replaces the table by one empty paragraph holding the caret.
void deleteTableAndPlaceCaret(framework::EditPipeline &editor, const QString &tableId);

/// Appends an empty row to the table and, after the next frame, puts the
/// caret at the start of its cell in `column`.
void insertRowAndPlaceCaret(framework::EditPipeline &editor, framework::FrameScheduler &frames, const QString &tableId,
                            const MdTableNode &table, int column);

// Key rules, in the order they stand in the chain.
framework::KeyboardAction moveTableCellSelectionOnTab(framework::FrameScheduler &frames);
framework::KeyboardAction moveTableCellToNextRowOnEnter(framework::FrameScheduler &frames);
framework::KeyboardAction addLineBelowTrailingTableOnArrow();
framework::KeyboardAction insertLineBreakInTableCellOnShiftEnter();
framework::KeyboardAction moveCaretOnBackspaceAtCellBoundary();
framework::KeyboardAction moveCaretOnDeleteAtCellBoundary();
framework::KeyboardAction deleteBlockSelectedTable();
/// The seven rules in order, for the editor screen to put ahead of the framework's mapping.
QVector<framework::KeyboardAction> tableKeyboardActions(framework::FrameScheduler &frames);

/// Backspace and Delete requests at a cell boundary or a table edge: they
/// move the caret between cells instead of merging them, and never join the
/// table with the block beside it. Installed before the framework's handlers.
framework::RequestHandler tableEdgeDeleteUpstreamHandler();
framework::RequestHandler tableEdgeDeleteDownstreamHandler();
/// Takes `InsertTableRowWithCellsRequest`.
framework::RequestHandler insertTableRowHandler();

/// The cell before (row, column) in reading order, or nothing in the first cell.
std::optional<std::pair<int, int>> previousCell(const MdTableNode &table, int row, int column);
/// The cell after (row, column) in reading order, or nothing in the last cell.
std::optional<std::pair<int, int>> nextCell(const MdTableNode &table, int row, int column);

} // namespace nobrel::editor
