// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "blocks/md_table_cell_position.h"
#include "framework/edit/edit_operations.h"
#include "framework/edit/edit_pipeline.h"
#include "framework/model/editor_document.h"

#include <QString>

#include <optional>

namespace nobrel::editor {

class MdTableNode;

/// The editing commands that menus and shortcuts call on one editor:
/// style and task toggles, tables, links, copy, cut and paste, and the
/// return from raw source mode. Each reads the selection and submits
/// requests through the pipeline, so the read-only guard stops their edits
/// (copying still works) and each is one undo step.
///
/// A small object over the editor's operations, made for one call: it holds
/// no state of its own. The system clipboard is the caller's: copy and cut
/// give the Markdown to put there and paste takes the text read from it.
class EditingCommands
{
public:
    explicit EditingCommands(framework::EditOperations &operations);

    /// Replaces the whole document by `text` read as Markdown, as one undoable
    /// edit, with the caret at the start of the block that holds `offset`.
    void replaceDocumentFromRawText(const QString &text, int offset);
    /// The same with the blocks already read from the text.
    void replaceDocumentFromRawBlocks(const framework::BlockList &blocks, int offset);

    void toggleBold();
    void toggleItalics();
    void toggleStrikethrough();
    void selectAll();
    /// Turns the caret's paragraph, small heading or list item into an
    /// unchecked task, or a task back into a paragraph.
    void toggleTask();
    /// Toggles inline code over the selection (or for what is typed next);
    /// nothing in a code block, whose text is code already.
    void toggleInlineCode();
    /// Makes the paragraphs and headings of the selection headings of
    /// `level` (1 to 6), or paragraphs for 0. Quotes, list items, tasks,
    /// code, tables and images stay as they are; one undo step.
    void setHeadingLevel(int level);
    /// Whether `insertTable` would insert a table now: a selection outside
    /// any table.
    bool canInsertTable() const;
    /// Inserts an empty table of `rows` rows (the header row among them, at
    /// least 1) and `columns` columns (at least 1) at the selection (in place
    /// of an empty paragraph) with the caret in its first cell.
    void insertTable(int rows = 2, int columns = 2);
    /// Aligns the caret cell's column "left", "center" or "right".
    void alignTableColumn(const QString &alignment);
    /// The selection lies in one table and its extent is a cell position.
    bool caretInTable() const;
    void insertTableRow(bool above);
    void insertTableColumn(bool before);
    void deleteTableRow();
    void deleteTableColumn();
    /// Replaces the caret's table by an empty paragraph.
    void deleteTable();

    /// Links the selected text of one text block to `address`.
    void linkSelection(const framework::DocSelection &selection, const QString &address);
    /// Replaces `range` by `linkText` linked to `target` over all of it.
    /// `title` is the link's title (its tooltip, the ‹"title"› in Markdown); none when empty.
    void applyLink(const QString &linkText, const framework::DocRange &range, const QString &target,
                   const QString &title = {});

    /// The Markdown of the selected part of the document: whole and partial
    /// blocks in order, images and rules left out; nothing without a
    /// selection or when it is a bare caret.
    std::optional<QString> selectionToMarkdown() const;
    /// Deletes the selection (a whole table becomes an empty paragraph) and
    /// gives its Markdown; nothing, and no change, when nothing is selected.
    std::optional<QString> cut();
    /// Pastes `text` read as Markdown; an address pasted over selected text
    /// links it; into a table the text goes into the cells.
    void paste(const QString &text);
    /// `paste` with `text` already read as Markdown (`parsed`, the blocks of
    /// `markdownToDocument(text)`): a large paste is read off the UI thread.
    void paste(const QString &text, const framework::BlockList &parsed);
    /// Whether `paste(text)` would read `text` as Markdown (not for an
    /// address over selected text, inside a table or inside code).
    bool pasteReadsMarkdown(const QString &text) const;

    /// Both ends of the selection lie in the same code block.
    bool selectionInCodeBlock() const;
    /// The selected text of the code block that holds the whole selection,
    /// as it stands in the block (no fences, no styles); nothing for any
    /// other selection or a bare caret.
    std::optional<QString> selectedCode() const;
    /// Puts `text` into the code block that holds the selection exactly as
    /// it is (indentation, tabs, blank lines, backticks; only line endings
    /// become "\n"), in place of the selected code, as one undo step. The
    /// block stays one block and the caret ends after the text.
    void pasteIntoCodeBlock(const QString &text);
    /// Pastes `text` as plain text: lines become paragraphs, nothing is read
    /// as Markdown; into code it goes literally, into a table cell as text.
    void pastePlainText(const QString &text);

private:
    framework::BlockPtr caretNode() const;
    std::optional<MdTableCellPosition> caretTableCellPosition() const;
    std::optional<QString> tableSelectionToClipboardText(const MdTableNode &table,
                                                         const framework::DocSelection &selection) const;
    void pasteIntoTable(const MdTableNode &table, const framework::DocSelection &selection, const QString &clipboard);
    void insertClipboardTextIntoTableCell(const QString &tableId, const framework::DocPosition &base,
                                          const framework::DocPosition &extent, const QString &clipboard);
    void insertTextIntoTableCell(const QString &tableId, const framework::DocPosition &base,
                                 const framework::DocPosition &extent, const framework::StyledText &text);
    const framework::ParagraphBlock *codeBlockOfSelection() const;

    framework::EditPipeline *m_editor;
    const framework::EditorDocument *m_document;
    const framework::EditComposer *m_composer;
    framework::EditOperations *m_operations;
};

} // namespace nobrel::editor
