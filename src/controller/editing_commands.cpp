// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
//
#include "controller/editing_commands.h"

#include "blocks/markdown_keys.h"
#include "blocks/md_table_node.h"
#include "code_blocks/code_highlighter.h"
#include "framework/edit/document_positions.h"
#include "framework/model/block_id.h"
#include "markdown/markdown_reader.h"
#include "markdown/markdown_table_writer.h"
#include "markdown/markdown_writer.h"
#include "tables/md_table_editing.h"
#include "tables/md_table_structure.h"
#include "typing/inline_typing_rules.h"
#include "typing/paste_parsed_content.h"
#include "typing/paste_rules.h"

#include <algorithm>

namespace nobrel::editor {

using namespace nobrel::framework;

namespace {

/// The clipboard's text read as Markdown and made into one cell's text: the
/// texts of its text blocks joined by line breaks, with their styles.
std::optional<StyledText> clipboardMarkdownToCellText(const QString &clipboard)
{
    const EditorDocument parsed = markdownToDocument(clipboard);
    std::optional<StyledText> joined;
    for (const BlockPtr &block : parsed.blocks()) {
        const StyledText *text = textOf(*block);
        // Blocks without text are passed over. `joined` stays unset until a text block turns up,
        // so a clipboard with none answers nothing, while one empty text block answers an empty
        // text.
        if (!text)
            continue;
        // The break goes between two texts, not before the first: two paragraphs "a" and "b"
        // become "a\nb".
        if (joined)
            *joined += StyledText(QStringLiteral("\n"));
        else
            joined = StyledText();
        *joined += *text;
    }
    return joined;
}

/// The index of the block whose Markdown reaches `offset`: the first k
/// whose first k + 1 blocks write at least `offset` characters. The prefix
/// lengths only grow with k, so a binary search needs a few serialisations
/// where a walk over every prefix would take quadratic time in a long note.
int blockIndexForMarkdownOffset(const EditorDocument &document, int offset)
{
    const int count = document.blockCount();
    // There is no block to point at; the 0 is out of range for an empty document, so the caller
    // has to compare it with the block count.
    if (count == 0)
        return 0;
    // `low` and `high` count blocks, they are not indexes. With prefix lengths 10, 25 and 40 and
    // offset 12, the search tries 2 blocks (25, enough), then 1 block (10, too short), and ends at
    // 2 blocks, which is index 1.
    int low = 1;
    int high = count;
    // An offset past the end of the text lands in the last block. The test also establishes what
    // the loop relies on: the first `high` blocks are long enough.
    if (approximateMarkdownOffsetForNodeIndex(document, high) < offset)
        return count - 1;
    while (low < high) {
        // Rounding down keeps `middle` below `high`, so either branch narrows the span and the
        // loop ends.
        const int middle = low + (high - low) / 2;
        if (approximateMarkdownOffsetForNodeIndex(document, middle) >= offset)
            high = middle;
        else
            low = middle + 1;
    }
    return low - 1;
}

// The caret position before a block's content: offset 0 in a text block, the upstream edge in a
// block that has no text to stand in.
DocPosition blockStart(const Block &block)
{
    return {block.id(), block.as<TextBlock>() ? NodePosition::text(0) : NodePosition::upstream()};
}

/// Deletes the expanded `selection` and leaves a caret where it was, as
/// typing over a selection does; the caret, or nothing when no caret can
/// follow the deletion (and nothing was deleted).
std::optional<DocPosition> deleteSelection(EditOperations &operations, const DocSelection &selection)
{
    // Asked before the deletion, while the selection and the blocks it names still exist.
    const std::optional<DocPosition> caret = operations.caretAfterDeletingSelection();
    if (!caret)
        return std::nullopt;
    // The caret is set in the same submit as the deletion and after it, so the selection does not
    // stay on the range that was removed.
    operations.editor().submit(RequestList{
        makeRequest(DeleteRangeRequest({selection.base, selection.extent})),
        makeRequest(SetSelectionRequest(DocSelection::collapsed(*caret), SelectionChangeKind::contentDeletion,
                                        SelectionReasons::userInteraction)),
    });
    return caret;
}

/// Where a paste goes: the caret, or where the selection was once it is
/// deleted; nothing when it cannot be deleted.
std::optional<DocPosition> pastePosition(EditOperations &operations, const DocSelection &selection)
{
    // With a bare caret nothing is deleted, and the paste goes exactly where the caret stands.
    if (selection.isCollapsed())
        return selection.extent;
    return deleteSelection(operations, selection);
}

} // namespace

// Keeps the addresses of `operations` and of its editor, document and composer, and owns none of
// them. They have to outlive this object, and the editor has to go on using the same document and
// composer.
EditingCommands::EditingCommands(EditOperations &operations)
    : m_editor(&operations.editor()), m_document(&operations.editor().document()),
      m_composer(&operations.editor().composer()), m_operations(&operations)
{}

// Parses the raw text and hands over to `replaceDocumentFromRawBlocks`, which a caller that
// already has the parsed blocks can use directly. `offset` is the caret's place in the raw text.
void EditingCommands::replaceDocumentFromRawText(const QString &text, int offset)
{
    replaceDocumentFromRawBlocks(safeMarkdownToDocumentWithParser(text).blocks(), offset);
}

void EditingCommands::replaceDocumentFromRawBlocks(const BlockList &blocks, int offset)
{
    // A document of its own, built so that the offset is measured against the new blocks; the
    // editor still holds the old ones here.
    const EditorDocument parsed(blocks);
    RequestList requests{makeRequest(ReplaceAllBlocksRequest(parsed.blocks()))};
    const int index = blockIndexForMarkdownOffset(parsed, offset);
    // An empty document has no block for a caret, so then the blocks are replaced without a
    // selection request. Otherwise the selection follows the replacement in the list, because it
    // names a block that the old document does not hold.
    if (index >= 0 && index < parsed.blockCount()) {
        requests.append(
            makeRequest(SetSelectionRequest(DocSelection::collapsed(blockStart(*parsed.blockAt(index))),
                                            SelectionChangeKind::caretPlacement, SelectionReasons::userInteraction)));
    }
    m_editor->submit(requests);
}

// --- styles and blocks ---------------------------------------------------------

void EditingCommands::toggleBold()
{
    m_operations->toggleStyles({Attribution::bold()});
}

void EditingCommands::toggleItalics()
{
    m_operations->toggleStyles({Attribution::italics()});
}

void EditingCommands::toggleStrikethrough()
{
    m_operations->toggleStyles({Attribution::strikethrough()});
}

void EditingCommands::selectAll()
{
    m_operations->selectAll();
}

void EditingCommands::toggleInlineCode()
{
    // Both ends in one code block: its text is code already. A selection
    // that starts or ends in code is toggled where it can be, as bold is.
    if (selectionInCodeBlock())
        return;
    m_operations->toggleStyles({Attribution::code()});
}

// Sets the level on the paragraphs the selection touches; level 0 makes them plain paragraphs. It
// does not toggle: level 2 on a level 2 heading asks for the same type again. A level outside 0 to
// 6 does nothing.
void EditingCommands::setHeadingLevel(int level)
{
    const OptionalSelection &selection = m_composer->selection();
    if (!selection || level < 0 || level > 6 || !isValidSelection(*m_document, *selection))
        return;
    const QString type = level == 0 ? BlockTypes::paragraph : BlockTypes::header(level);
    // A selection dragged backwards has its extent before its base; ordering it first lets the
    // loop run from the upper block to the lower one.
    const DocRange range = orderedRange(*m_document, *selection);
    const int first = m_document->indexOf(range.start.blockId);
    const int last = m_document->indexOf(range.end.blockId);
    RequestList requests;
    for (int i = first; i <= last; ++i) {
        const BlockPtr block = m_document->blockAt(i);
        // List items, tasks and other kinds inside the selection are stepped over and keep their
        // form, while the paragraphs around them change.
        if (block->kind() != BlockKind::Paragraph)
            continue;
        // A quote paragraph's quote is its type: a heading would take it away.
        const QString current = block->as<ParagraphBlock>()->blockType();
        if (current == BlockTypes::paragraph || BlockTypes::headerLevel(current) > 0)
            requests.append(makeRequest(SetBlockTypeRequest(block->id(), type)));
    }
    // The changes go out as one submit, and nothing is submitted when no block qualified.
    if (!requests.isEmpty())
        m_editor->submit(requests);
}

// The block that holds the whole selection, not just a bare caret: a range inside one block
// counts, one that spans two blocks answers null. A non-null answer therefore also means that the
// composer has a selection, which callers rely on when they dereference it.
BlockPtr EditingCommands::caretNode() const
{
    const OptionalSelection &selection = m_composer->selection();
    if (!selection || selection->base.blockId != selection->extent.blockId)
        return nullptr;
    return m_document->blockById(selection->extent.blockId);
}

// The cell at the selection's extent, so with several cells selected the moving end decides which
// row or column the table commands act on. Nothing when the extent stands on the table as a whole
// and not in a cell.
std::optional<MdTableCellPosition> EditingCommands::caretTableCellPosition() const
{
    const BlockPtr block = caretNode();
    if (!block || !block->as<MdTableNode>())
        return std::nullopt;
    if (const auto *cell = cellPositionOf(m_composer->selection()->extent.position))
        return *cell;
    return std::nullopt;
}

bool EditingCommands::caretInTable() const
{
    return caretTableCellPosition().has_value();
}

namespace {

/// The request that makes `block` an unchecked task, or none for a block that cannot be one.
EditRequestPtr toTaskRequest(const Block &block)
{
    switch (block.kind()) {
    case BlockKind::Paragraph: {
        // Plain paragraphs and headings of level 1 to 3 qualify. Other paragraph types, a level 4
        // heading for example, answer null and are left as they are by `toggleTask`.
        const QString type = block.as<ParagraphBlock>()->blockType();
        if (type == BlockTypes::paragraph || type == BlockTypes::header1 || type == BlockTypes::header2
            || type == BlockTypes::header3)
            return makeRequest(ParagraphToTaskRequest(block.id(), false));
        return nullptr;
    }
    case BlockKind::ListItem: {
        const auto *item = block.as<ListItemBlock>();
        // The new task takes over the list item's id, text and metadata, so a selection that names
        // the block by its id still finds it.
        return makeRequest(ReplaceBlockRequest(
            block.id(), std::make_shared<TaskBlock>(block.id(), false, 0, item->text(), item->metadata())));
    }
    default: return nullptr;
    }
}

} // namespace

void EditingCommands::toggleTask()
{
    // Every block the selection touches, as a writer expects of a list
    // command over several lines: all of them become tasks, or, when they
    // are all tasks already, paragraphs again. One undo step.
    const OptionalSelection &selection = m_composer->selection();
    if (!selection || !isValidSelection(*m_document, *selection))
        return;
    const DocRange range = orderedRange(*m_document, selection->base, selection->extent);
    const int first = m_document->indexOf(range.start.blockId);
    const int last = m_document->indexOf(range.end.blockId);
    QVector<BlockPtr> blocks;
    // A negative first index ends the loop before a block is read.
    for (int i = first; i >= 0 && i <= last; ++i)
        blocks.append(m_document->blockAt(i));
    // Blocks that cannot become tasks do not count against "all tasks". Task, unconvertible block,
    // task turns back into paragraphs; task, paragraph does not, so there the paragraph becomes a
    // task as well.
    const bool allTasks =
        std::all_of(blocks.begin(), blocks.end(),
                    [](const BlockPtr &block) { return block->kind() == BlockKind::Task || !toTaskRequest(*block); })
        && std::any_of(blocks.begin(), blocks.end(),
                       [](const BlockPtr &block) { return block->kind() == BlockKind::Task; });
    RequestList requests;
    for (const BlockPtr &block : std::as_const(blocks)) {
        if (allTasks) {
            // In a mixed selection a block that is a task already gets no request, so its checked
            // state is not reset.
            if (block->kind() == BlockKind::Task)
                requests.append(makeRequest(TaskToParagraphRequest(block->id())));
        } else if (EditRequestPtr request = block->kind() == BlockKind::Task ? nullptr : toTaskRequest(*block))
            requests.append(std::move(request));
    }
    if (!requests.isEmpty())
        m_editor->submit(requests);
}

bool EditingCommands::canInsertTable() const
{
    const OptionalSelection &selection = m_composer->selection();
    if (!selection || caretInTable())
        return false;
    const BlockPtr at = m_document->blockById(selection->extent.blockId);
    // `caretInTable` looks for a cell within a single block. This test also refuses a table
    // selected at its edge, and a selection that starts in another block and ends in a table.
    return at && !at->as<MdTableNode>();
}

void EditingCommands::insertTable(int rows, int columns)
{
    if (!canInsertTable())
        return;
    const BlockPtr at = m_document->blockById(m_composer->selection()->extent.blockId);
    // A table with no cell would not be read back as one.
    rows = std::max(1, rows);
    columns = std::max(1, columns);
    // The table is written as Markdown and read back, so it is the node that the reader makes. For
    // 3 rows and 2 columns the text is "|  |  |", then "| --- | --- |", then "|  |  |" twice:
    // `rows` includes the header row, hence the `rows - 1` below.
    const QString row = QStringLiteral("|") + QStringLiteral("  |").repeated(columns) + QLatin1Char('\n');
    const QString delimiter = QStringLiteral("|") + QStringLiteral(" --- |").repeated(columns) + QLatin1Char('\n');
    const EditorDocument parsed = markdownToDocument(row + delimiter + row.repeated(rows - 1));
    const BlockPtr table = parsed.isEmpty() ? nullptr : parsed.firstBlock();
    if (!table || !table->as<MdTableNode>())
        return;

    RequestList requests;
    const auto *paragraph = at->as<ParagraphBlock>();
    // An empty paragraph gives way to the table, so no blank line is left above it. An empty code
    // block is kept, and the table goes after it.
    if (at->kind() == BlockKind::Paragraph && paragraph->text().isEmpty() && !paragraph->isCodeBlock())
        requests.append(makeRequest(ReplaceBlockRequest(at->id(), table)));
    else
        requests.append(makeRequest(InsertBlockAfterRequest(at->id(), table)));
    // Text can always follow a table: the last block is never one.
    if (m_document->lastBlock()->id() == at->id())
        requests.append(makeRequest(InsertBlockAfterRequest(table->id(), ParagraphBlock::make(newBlockId(), {}))));
    requests.append(
        makeRequest(SetSelectionRequest(DocSelection::collapsed({table->id(), cellNodePosition(0, 0, 0)}),
                                        SelectionChangeKind::caretPlacement, SelectionReasons::userInteraction)));
    m_editor->submit(requests);
}

void EditingCommands::alignTableColumn(const QString &alignment)
{
    // The `editor::` prefix picks the free function; the bare name would find this member.
    // `caretNode()` cannot be null here, since a cell position was found through it.
    if (const auto cell = caretTableCellPosition())
        editor::alignTableColumn(*m_editor, caretNode()->id(), cell->column(), alignment);
}

// Rows are inserted by index: with the caret in row 2, above inserts at 2 and pushes the caret's
// row down, below inserts at 3. Outside a table cell nothing happens.
void EditingCommands::insertTableRow(bool above)
{
    if (const auto cell = caretTableCellPosition())
        m_editor->submit(
            makeRequest(InsertTableRowRequest(caretNode()->id(), above ? cell->row() : cell->row() + 1, true)));
}

// Counts as `insertTableRow` does: with the caret in column 1, before inserts at 1 and after at 2.
void EditingCommands::insertTableColumn(bool before)
{
    if (const auto cell = caretTableCellPosition())
        m_editor->submit(makeRequest(
            InsertTableColumnRequest(caretNode()->id(), before ? cell->column() : cell->column() + 1, true)));
}

void EditingCommands::deleteTableRow()
{
    if (const auto cell = caretTableCellPosition())
        m_editor->submit(makeRequest(RemoveTableRowRequest(caretNode()->id(), cell->row())));
}

void EditingCommands::deleteTableColumn()
{
    if (const auto cell = caretTableCellPosition())
        m_editor->submit(makeRequest(RemoveTableColumnRequest(caretNode()->id(), cell->column())));
}

// Needs the caret in a cell, like the other table commands. A paragraph takes the table's place,
// so the document keeps a block there.
void EditingCommands::deleteTable()
{
    if (caretTableCellPosition())
        m_editor->submit(makeRequest(ReplaceTableWithParagraphRequest(caretNode()->id())));
}

// --- links -----------------------------------------------------------------------

void EditingCommands::linkSelection(const DocSelection &selection, const QString &address)
{
    linkSelectionInEditor(*m_editor, selection, address);
}

void EditingCommands::applyLink(const QString &linkText, const DocRange &range, const QString &target,
                                const QString &title)
{
    // The range comes from the caller and may no longer fit the document; then nothing is deleted
    // or inserted.
    if (!isValidRange(*m_document, range.start, range.end))
        return;
    // The range may run backwards, but the new text has to go in at its earlier end, the one place
    // that still exists once the range is deleted.
    const DocPosition start = orderedRange(*m_document, range.start, range.end).start;
    StyledText linked(linkText);
    const Attribution link = Attribution::link(target);
    // The end of an attribution is inclusive: "site" is covered from 0 to 3. An empty text would
    // give the range 0 to -1, so it gets no link.
    if (!linkText.isEmpty())
        linked.addAttribution(title.isEmpty() ? link : Attribution::titledLink(target, link.linkUrl(), title), 0,
                              linked.length() - 1);
    // Deletion comes first. Inserted before it, the new text would itself lie inside the range
    // being deleted.
    m_editor->submit(RequestList{
        makeRequest(DeleteRangeRequest(range)),
        makeRequest(InsertStyledTextRequest(start, linked)),
    });
}

// --- clipboard ---------------------------------------------------------------------

std::optional<QString> EditingCommands::tableSelectionToClipboardText(const MdTableNode &table,
                                                                      const DocSelection &selection) const
{
    // Tested before the cells are looked up, because a selection of the whole table may have ends
    // that are not cell positions.
    if (table.coversWholeTable(selection.base.position, selection.extent.position))
        return documentToMarkdown(BlockList{table.withId(newBlockId())});
    const auto *base = cellPositionOf(selection.base.position);
    const auto *extent = cellPositionOf(selection.extent.position);
    if (!base || !extent || base->sameOffsetAs(*extent))
        return std::nullopt;
    // Inside one cell the selected part keeps its inline styles as Markdown. The offsets are put
    // in order and clamped to the cell's text, so a backward selection copies the same characters.
    if (base->row() == extent->row() && base->column() == extent->column()) {
        const MdTableCell cell = table.cellAt(base->row(), base->column());
        if (!cell)
            return std::nullopt;
        const int length = cell->text().length();
        const int from = std::clamp(std::min(base->offset(), extent->offset()), 0, length);
        const int to = std::clamp(std::max(base->offset(), extent->offset()), 0, length);
        return cellInlineMarkdown(cell->text().copyText(from, to));
    }
    // Across cells the part is copied as plain text, not as a Markdown table.
    return table.plainTextOf(MdTableCellSelection(*base, *extent));
}

std::optional<QString> EditingCommands::selectionToMarkdown() const
{
    const OptionalSelection &selection = m_composer->selection();
    // A bare caret copies nothing: it must not empty the clipboard.
    if (!selection || selection->isCollapsed() || !isValidSelection(*m_document, *selection))
        return std::nullopt;
    // A table that holds the whole selection is handled on its own, since there a part of one cell
    // can be copied with its styles; the loop below copies a part of a table as plain text.
    if (selection->base.blockId == selection->extent.blockId) {
        const BlockPtr block = m_document->blockById(selection->base.blockId);
        if (const auto *table = block->as<MdTableNode>())
            return tableSelectionToClipboardText(*table, *selection);
    }

    const DocRange range = orderedRange(*m_document, *selection);
    const int first = m_document->indexOf(range.start.blockId);
    const int last = m_document->indexOf(range.end.blockId);
    BlockList blocks;
    for (int i = first; i <= last; ++i) {
        const BlockPtr block = m_document->blockAt(i);
        // Just the two outer blocks are cut. With blocks 2 to 4 selected, block 2 runs from the
        // range's start to its own end, block 3 is taken whole, and block 4 runs up to the range's
        // end.
        const NodePosition from = i == first ? range.start.position : startPositionOf(*block);
        const NodePosition to = i == last ? range.end.position : endPositionOf(*block);
        if (const auto *table = block->as<MdTableNode>()) {
            // A fully covered table stays a table in the copy; a part between two cells becomes a
            // paragraph of plain text, left out when it is empty.
            if (table->coversWholeTable(from, to)) {
                blocks.append(table->withId(newBlockId()));
            } else if (cellPositionOf(from) && cellPositionOf(to)) {
                const std::optional<QString> cells =
                    table->plainTextOf(MdTableCellSelection(*cellPositionOf(from), *cellPositionOf(to)));
                if (cells && !cells->isEmpty())
                    blocks.append(ParagraphBlock::make(newBlockId(), *cells));
            }
            continue;
        }
        const auto *textBlock = block->as<TextBlock>();
        if (!textBlock)
            continue;
        const int length = textBlock->text().length();
        // An end that is not a text position stands for the whole block on that side: 0 at the
        // start, the text's length at the end.
        const int a = from.isText() ? from.asText().offset : 0;
        const int b = to.isText() ? to.asText().offset : length;
        const int start = std::clamp(std::min(a, b), 0, length);
        const int end = std::clamp(std::max(a, b), 0, length);
        // Replacing the text of the block itself keeps its kind, so part of a heading is copied as
        // a heading.
        blocks.append(textBlock->withText(textBlock->text().copyText(start, end))->withId(newBlockId()));
    }
    // Nothing rather than an empty text when no block had anything to copy; `cut` then stops
    // before it deletes.
    if (blocks.isEmpty())
        return std::nullopt;
    return documentToMarkdown(blocks);
}

std::optional<QString> EditingCommands::cut()
{
    // The copy is made before anything is removed, and without a copy nothing is removed.
    const std::optional<QString> markdown = selectionToMarkdown();
    if (!markdown)
        return std::nullopt;
    const OptionalSelection selection = m_composer->selection();
    if (!selection || selection->isCollapsed())
        return markdown;
    // A table selected as a whole is exchanged for a paragraph instead of going through the range
    // deletion.
    if (const std::optional<QString> tableId = selectionCoversWholeTable(*m_document, selection)) {
        m_editor->submit(makeRequest(ReplaceTableWithParagraphRequest(*tableId)));
        return markdown;
    }
    // The result is not looked at: when no caret can follow the deletion nothing is deleted, and
    // the cut acts as a copy.
    deleteSelection(*m_operations, *selection);
    return markdown;
}

void EditingCommands::insertClipboardTextIntoTableCell(const QString &tableId, const DocPosition &base,
                                                       const DocPosition &extent, const QString &clipboard)
{
    // A clipboard without a text block leaves the cell as it is, including the text selected in
    // it.
    if (const std::optional<StyledText> text = clipboardMarkdownToCellText(clipboard))
        insertTextIntoTableCell(tableId, base, extent, *text);
}

void EditingCommands::insertTextIntoTableCell(const QString &tableId, const DocPosition &base,
                                              const DocPosition &extent, const StyledText &text)
{
    // With the whole table selected, the text replaces the table itself and becomes the paragraph
    // in its place. Otherwise both ends have to be cells, or nothing is inserted.
    if (selectionCoversWholeTable(*m_document, DocSelection{base, extent})) {
        m_editor->submit(makeRequest(ReplaceTableWithParagraphRequest(tableId, text)));
        return;
    }
    const auto *from = cellPositionOf(base.position);
    const auto *to = cellPositionOf(extent.position);
    if (from && to)
        m_editor->submit(makeRequest(PasteAttributedTextInTableRequest(tableId, *from, *to, text)));
}

void EditingCommands::pasteIntoTable(const MdTableNode &table, const DocSelection &selection, const QString &clipboard)
{
    insertClipboardTextIntoTableCell(table.id(), selection.base, selection.extent, clipboard);
}

// The code block that holds the whole selection, or null. Both ends are text positions when it
// answers one, so callers use `asText()` without a further test. The pointer does not keep the
// block alive: it holds while the document keeps this block, so read from it before submitting a
// change that replaces it.
const ParagraphBlock *EditingCommands::codeBlockOfSelection() const
{
    const BlockPtr block = caretNode();
    const auto *paragraph = block ? block->as<ParagraphBlock>() : nullptr;
    if (!paragraph || !paragraph->isCodeBlock() || !m_composer->selection()->base.position.isText()
        || !m_composer->selection()->extent.position.isText())
        return nullptr;
    return paragraph;
}

bool EditingCommands::selectionInCodeBlock() const
{
    return codeBlockOfSelection() != nullptr;
}

// The selected characters themselves, with no Markdown around them. Nothing for a bare caret or a
// selection outside a single code block.
std::optional<QString> EditingCommands::selectedCode() const
{
    const ParagraphBlock *code = codeBlockOfSelection();
    const OptionalSelection &selection = m_composer->selection();
    if (!code || selection->isCollapsed())
        return std::nullopt;
    const int length = code->text().length();
    const int a = std::clamp(selection->base.position.asText().offset, 0, length);
    const int b = std::clamp(selection->extent.position.asText().offset, 0, length);
    return code->text().text().mid(std::min(a, b), std::abs(a - b));
}

void EditingCommands::pasteIntoCodeBlock(const QString &text)
{
    const ParagraphBlock *code = codeBlockOfSelection();
    if (!code)
        return;
    // A code block holds its lines joined by "\n", as the file does: a
    // Windows or old Mac line ending would show as a stray character.
    QString pasted = text;
    // The pair has to go first. If single "\r" were replaced before it, "a\r\nb" would become
    // "a\n\nb", with an extra empty line.
    pasted.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    pasted.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (pasted.isEmpty())
        return;
    const DocSelection &selection = *m_composer->selection();
    const int length = code->text().length();
    const int a = std::clamp(selection.base.position.asText().offset, 0, length);
    const int b = std::clamp(selection.extent.position.asText().offset, 0, length);
    const int from = std::min(a, b);
    QString result = code->text().text();
    // With "abcdef" selected backwards from 4 to 1, pasting "X" replaces 3 characters at 1 and
    // gives "aXef", with the caret at 2. A bare caret replaces 0 characters, which is an
    // insertion.
    result.replace(from, std::abs(a - b), pasted);
    // The block comes coloured, so that the colouring that follows every
    // change of code finds nothing to do: the paste stays one undo step.
    const StyledText coloured = highlightCode(result, code->metadataValue(MarkdownKeys::codeLanguage).toString());
    m_editor->submit(RequestList{
        makeRequest(ReplaceBlockRequest(code->id(), code->withText(coloured))),
        makeRequest(
            SetSelectionRequest(DocSelection::collapsed({code->id(), NodePosition::text(from + pasted.length())}),
                                SelectionChangeKind::contentInsertion, SelectionReasons::userInteraction)),
    });
}

// Pastes the characters without reading them as Markdown, so "**a**" keeps its asterisks. Code
// blocks and table cells have paths of their own; elsewhere the selection is deleted first, and
// nothing is pasted if that is refused.
void EditingCommands::pastePlainText(const QString &text)
{
    const OptionalSelection selection = m_composer->selection();
    if (!selection || text.isEmpty())
        return;
    if (selectionInCodeBlock()) {
        pasteIntoCodeBlock(text);
        return;
    }
    if (selection->base.blockId == selection->extent.blockId) {
        const BlockPtr block = m_document->blockById(selection->base.blockId);
        if (block && block->as<MdTableNode>()) {
            QString cell = text;
            cell.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            insertTextIntoTableCell(block->id(), selection->base, selection->extent, StyledText(cell));
            return;
        }
    }
    // Not the operations' paste: its hook would link a pasted address over
    // the selection, and plain text means the text itself.
    EditTransaction transaction(*m_editor);
    if (const std::optional<DocPosition> at = pastePosition(*m_operations, *selection))
        m_editor->submit(makeRequest(PasteRequest(*at, text)));
}

// Whether `paste` will need the parsed blocks. These cases mirror the early returns of the
// two-argument `paste` and have to change with them: a false for a text that gets past those
// returns would arrive with an empty list, and nothing would be pasted.
bool EditingCommands::pasteReadsMarkdown(const QString &text) const
{
    const OptionalSelection selection = m_composer->selection();
    if (!selection || text.isEmpty() || selectionInCodeBlock())
        return false;
    if (selection->base.blockId == selection->extent.blockId) {
        if (const BlockPtr block = m_document->blockById(selection->base.blockId)) {
            if (block->as<TextBlock>() && !selection->isCollapsed() && pastedLinkUrl(text))
                return false;
            // The table path takes the text and parses it itself, so blocks parsed beforehand
            // would go unused.
            if (block->as<MdTableNode>())
                return false;
        }
    }
    return true;
}

void EditingCommands::paste(const QString &text)
{
    // Parsing is skipped where the result would not be looked at; the empty list is then never
    // reached by the code that inserts blocks.
    if (!pasteReadsMarkdown(text)) {
        paste(text, BlockList());
        return;
    }
    paste(text, markdownToDocument(text).blocks());
}

// Takes the text together with its parsed blocks, so the parsing can be done before the call.
// Which of the two is used depends on the selection: code, links and tables work from `text`, the
// rest from `parsed`.
void EditingCommands::paste(const QString &text, const BlockList &parsed)
{
    const OptionalSelection selection = m_composer->selection();
    if (!selection || text.isEmpty())
        return;
    // Code is pasted as it is: read as Markdown, its blank lines would end
    // the block and its indentation would be lost.
    if (selectionInCodeBlock()) {
        pasteIntoCodeBlock(text);
        return;
    }

    if (selection->base.blockId == selection->extent.blockId) {
        if (const BlockPtr block = m_document->blockById(selection->base.blockId)) {
            // An address pasted over selected text in one block links that text instead of
            // replacing it. With a bare caret it is pasted like other text.
            if (block->as<TextBlock>() && !selection->isCollapsed()) {
                if (const std::optional<QString> url = pastedLinkUrl(text)) {
                    linkSelection(*selection, *url);
                    return;
                }
            }
            if (const auto *table = block->as<MdTableNode>()) {
                pasteIntoTable(*table, *selection, text);
                return;
            }
        }
    }

    // Checked before the selection is deleted, so a text that parses to no blocks does not cost
    // the user the selected text.
    if (parsed.isEmpty())
        return;
    // Lives until the method returns, so it spans both the deletion of the selection and the
    // insertion that follows.
    EditTransaction transaction(*m_editor);
    const std::optional<DocPosition> position = pastePosition(*m_operations, *selection);
    if (!position)
        return;
    const DocPosition &at = *position;
    // Looked up after the deletion, because the caret may have ended in a table although the
    // selection spanned several blocks. Blocks cannot go into a cell, so the text is then inserted
    // as cell text, with `at` as both ends so that nothing more is replaced.
    const BlockPtr target = m_document->blockById(at.blockId);
    if (target && target->as<MdTableNode>()) {
        insertClipboardTextIntoTableCell(target->id(), at, at, text);
        return;
    }
    m_editor->submit(makeRequest(PasteParsedContentRequest(at, parsed)));
}

} // namespace nobrel::editor
