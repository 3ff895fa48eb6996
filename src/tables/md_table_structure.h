// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "blocks/md_table_node.h"
#include "framework/edit/edit_pipeline.h"
#include "framework/edit/frame_scheduler.h"

namespace nobrel::editor {

/// Inserting and removing table rows and columns.
///
/// Each command rebuilds the table with its copy operations and then moves
/// the selection so that the caret stays in the cell it was in, or lands next
/// to the row or column that went. A caret that moves into a row or column
/// index the table did not have before waits for the next frame: the view has
/// not laid that row or column out yet. Requests for a missing table, the
/// header row, the last row or column, or an index outside the table change
/// nothing.

/// Inserts an empty row before `index` (row count appends).
struct InsertTableRowRequest : framework::EditRequest
{
    NOBREL_EDIT_REQUEST(InsertTableRowRequest)
    InsertTableRowRequest(QString tableId, int index, bool caretIntoNewRow = false)
        : tableId(std::move(tableId)), index(index), caretIntoNewRow(caretIntoNewRow)
    {}
    QString tableId;
    int index;
    /// The caret goes into the new row, in its column (the Table menu and
    /// its keys, where what is typed next belongs in the new row); otherwise
    /// it stays in the cell it was in (the table's own handles).
    bool caretIntoNewRow = false;
};

struct RemoveTableRowRequest : framework::EditRequest
{
    NOBREL_EDIT_REQUEST(RemoveTableRowRequest)
    RemoveTableRowRequest(QString tableId, int row) : tableId(std::move(tableId)), row(row) {}
    QString tableId;
    int row;
};

/// Inserts an empty column before `index` (column count appends).
struct InsertTableColumnRequest : framework::EditRequest
{
    NOBREL_EDIT_REQUEST(InsertTableColumnRequest)
    InsertTableColumnRequest(QString tableId, int index, bool caretIntoNewColumn = false)
        : tableId(std::move(tableId)), index(index), caretIntoNewColumn(caretIntoNewColumn)
    {}
    QString tableId;
    int index;
    /// As for rows: the caret goes into the new column, in its row.
    bool caretIntoNewColumn = false;
};

struct RemoveTableColumnRequest : framework::EditRequest
{
    NOBREL_EDIT_REQUEST(RemoveTableColumnRequest)
    RemoveTableColumnRequest(QString tableId, int column) : tableId(std::move(tableId)), column(column) {}
    QString tableId;
    int column;
};

class InsertTableRowCommand final : public framework::EditCommand
{
public:
    InsertTableRowCommand(QString tableId, int index, framework::EditPipeline &editor,
                          framework::FrameScheduler &frames, bool caretIntoNew = false)
        : m_tableId(std::move(tableId)), m_index(index), m_editor(editor), m_frames(frames),
          m_caretIntoNew(caretIntoNew)
    {}
    void execute(framework::EditContext &context, framework::CommandExecutor &executor) override;

private:
    QString m_tableId;
    int m_index;
    framework::EditPipeline &m_editor;
    framework::FrameScheduler &m_frames;
    bool m_caretIntoNew = false;
};

class RemoveTableRowCommand final : public framework::EditCommand
{
public:
    RemoveTableRowCommand(QString tableId, int row) : m_tableId(std::move(tableId)), m_row(row) {}
    void execute(framework::EditContext &context, framework::CommandExecutor &executor) override;

private:
    QString m_tableId;
    int m_row;
};

class InsertTableColumnCommand final : public framework::EditCommand
{
public:
    InsertTableColumnCommand(QString tableId, int index, framework::EditPipeline &editor,
                             framework::FrameScheduler &frames, bool caretIntoNew = false)
        : m_tableId(std::move(tableId)), m_index(index), m_editor(editor), m_frames(frames),
          m_caretIntoNew(caretIntoNew)
    {}
    void execute(framework::EditContext &context, framework::CommandExecutor &executor) override;

private:
    QString m_tableId;
    int m_index;
    framework::EditPipeline &m_editor;
    framework::FrameScheduler &m_frames;
    bool m_caretIntoNew = false;
};

class RemoveTableColumnCommand final : public framework::EditCommand
{
public:
    RemoveTableColumnCommand(QString tableId, int column) : m_tableId(std::move(tableId)), m_column(column) {}
    void execute(framework::EditContext &context, framework::CommandExecutor &executor) override;

private:
    QString m_tableId;
    int m_column;
};

/// A moved cell position, and whether it lies in a row or column index the
/// table did not have before the insertion.
struct ShiftedPosition
{
    MdTableCellPosition position;
    bool inNewIndex = false;
};

/// Sets the alignment of column `column` of table `tableId` ("left",
/// "center" or "right"), as the delimiter row writes it, as one undo step.
/// The other columns keep theirs. A missing table or column changes nothing.
void alignTableColumn(framework::EditPipeline &editor, const QString &tableId, int column, const QString &alignment);

/// Handlers for the editor's handler list. The insertions defer some caret
/// placements to `frames`, which must outlive the editor's use of them.
framework::RequestHandler insertTableRowStructureHandler(framework::FrameScheduler &frames);
framework::RequestHandler removeTableRowHandler();
framework::RequestHandler insertTableColumnHandler(framework::FrameScheduler &frames);
framework::RequestHandler removeTableColumnHandler();

} // namespace nobrel::editor
