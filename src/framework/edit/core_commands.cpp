// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/edit/core_commands.h"

#include "framework/edit/document_positions.h"
#include "framework/model/block_id.h"

namespace nobrel::framework {

namespace {
/// The text block with `id`, or nullptr when it is missing or has no text.
std::shared_ptr<const TextBlock> textBlock(const EditContext &context, const QString &id)
{
    // The cast below rests on this check: a block for which `textOf` finds text is taken to be a
    // `TextBlock`. An unknown id and a block without text give the same nullptr, so callers need
    // one test for both.
    const BlockPtr block = context.document().blockById(id);
    if (!block || !textOf(*block))
        return nullptr;
    return std::static_pointer_cast<const TextBlock>(block);
}

// The offset may equal the length, which is the place after the last character: for "abc", 0 to 3
// pass. `isText()` has to come first, since `asText()` is only meaningful for a text position.
bool validTextOffset(const TextBlock &block, const NodePosition &position)
{
    return position.isText() && position.asText().offset >= 0 && position.asText().offset <= block.text().length();
}
} // namespace

// Gives -1 for a block that is neither a list item nor a task. `ChangeListIndentCommand` relies on
// that value twice: to leave such blocks alone, and as the indent of a previous block that is no
// list row, where -1 + 1 allows indent 0.
int listIndentOf(const Block &block)
{
    if (const auto *item = block.as<ListItemBlock>())
        return item->indent();
    if (const auto *task = block.as<TaskBlock>())
        return task->indent();
    return -1;
}

// Takes `indent` as given, with no clamping, so the caller must have limited it. The result is
// nullptr for exactly the blocks where `listIndentOf` gives -1.
BlockPtr withListIndent(const Block &block, int indent)
{
    if (const auto *item = block.as<ListItemBlock>())
        return item->withIndent(indent);
    if (const auto *task = block.as<TaskBlock>())
        return task->withIndent(indent);
    return nullptr;
}

// The id and the text stay the same, so positions that name this block by id and offset still fit.
// Other metadata is carried over; the block type is overwritten and the code language dropped, as
// it means nothing on a plain paragraph.
BlockPtr toPlainParagraph(const TextBlock &block)
{
    Metadata metadata = block.metadata();
    metadata.insert(MetadataKeys::blockType, BlockTypes::paragraph);
    metadata.remove(QStringLiteral("codeLanguage"));
    return std::make_shared<ParagraphBlock>(block.id(), block.text(), metadata);
}

void SetSelectionCommand::execute(EditContext &context, CommandExecutor &)
{
    // No selection is a valid request and clears the current one. A selection that doesn't fit the
    // document is ignored as a whole, leaving the old one in place.
    if (m_selection && !isValidSelection(context.document(), *m_selection))
        return;
    context.setSelection(m_selection, m_kind, m_reason);
}

void SetPreferenceStylesCommand::execute(EditContext &context, CommandExecutor &)
{
    context.setPreferenceStyles(m_styles);
}

void TogglePreferenceStylesCommand::execute(EditContext &context, CommandExecutor &)
{
    QVector<Attribution> styles = context.composer().preferenceStyles();
    // The styles switch as a group. With bold on and {bold, italic} toggled, not all are present,
    // so italic is added and bold stays; toggling again finds both and removes both.
    const bool allPresent =
        std::all_of(m_styles.begin(), m_styles.end(), [&](const Attribution &style) { return styles.contains(style); });
    for (const Attribution &style : m_styles) {
        if (allPresent)
            styles.removeAll(style);
        else if (!styles.contains(style))
            styles.append(style);
    }
    context.setPreferenceStyles(styles);
}

void SetComposingRegionCommand::execute(EditContext &context, CommandExecutor &)
{
    // As with the selection, an empty region clears the composing region, while one outside the
    // document changes nothing.
    if (m_region && !isValidRange(context.document(), m_region->start, m_region->end))
        return;
    context.setComposingRegion(m_region);
}

void SetInteractionModeCommand::execute(EditContext &context, CommandExecutor &)
{
    context.setInteractionMode(m_on);
}

void InsertTextAtCommand::execute(EditContext &context, CommandExecutor &executor)
{
    StyledText styled;
    styled.insertText(0, m_text, m_attributions);
    // Going through the executor leaves the checks of position and empty text to
    // `InsertStyledTextCommand`, so plain and styled insertion follow the same rules.
    executor.execute(InsertStyledTextCommand(m_position, styled, m_source));
}

void InsertStyledTextCommand::execute(EditContext &context, CommandExecutor &)
{
    const auto block = textBlock(context, m_position.blockId);
    if (!block || m_text.isEmpty() || !validTextOffset(*block, m_position.position))
        return;
    const int offset = m_position.position.asText().offset;
    // Works on a copy, as the document's blocks are const; the edit takes effect only when
    // `updateBlock` swaps in the new block. The selection isn't set here, so moving the caret is
    // up to whoever runs the command.
    StyledText text = block->text();
    text.insertStyledText(offset, m_text);
    context.updateBlock(block->id(), block->withText(text),
                        std::make_shared<const TextInsertedEvent>(block->id(), offset, m_text.text(), m_source));
}

// The first half keeps the id and the second gets a new one: "hello" split at 2 leaves "he" in the
// old block and puts "llo" in the block after it. Offset 0 moves all the text down, and an offset
// at the end adds an empty block.
void SplitBlockCommand::execute(EditContext &context, CommandExecutor &)
{
    const auto block = textBlock(context, m_blockId);
    if (!block || m_offset < 0 || m_offset > block->text().length())
        return;
    const QString newId = m_newBlockId.isEmpty() ? newBlockId() : m_newBlockId;
    // Ids must be unique in the document. This is tested before anything changes, so a taken id
    // leaves the block unsplit.
    if (context.document().contains(newId))
        return;
    const StyledText &text = block->text();
    // Deriving the second half from the block itself keeps its kind, so splitting a task gives
    // another task.
    BlockPtr second = block->withText(text.copyText(m_offset))->withId(newId);
    // The new task starts unchecked even when the one being split is done.
    if (const auto *task = second->as<TaskBlock>())
        second = task->withChecked(false);
    // A split at the end takes nothing from the first block, so no update and no deletion event
    // are issued for it. Otherwise the event reports the moved tail as deleted, "llo" at offset 2
    // in the example.
    if (m_offset < text.length()) {
        context.updateBlock(block->id(), block->withText(text.copyText(0, m_offset)),
                            std::make_shared<const TextDeletedEvent>(block->id(), m_offset, text.text().mid(m_offset)));
    }
    context.insertBlockAfter(block->id(), second);
}

void SetBlockTypeCommand::execute(EditContext &context, CommandExecutor &)
{
    const BlockPtr block = context.document().blockById(m_blockId);
    if (!block || block->kind() != BlockKind::Paragraph || m_blockType.isEmpty())
        return;
    // A matching type alone isn't enough to stop: when the metadata has no block type entry, the
    // update still runs and stores the type explicitly.
    if (static_cast<const ParagraphBlock &>(*block).blockType() == m_blockType
        && block->metadata().contains(MetadataKeys::blockType))
        return;
    context.updateBlock(m_blockId, block->withMetadataValue(MetadataKeys::blockType, m_blockType));
}

void ReplaceBlockCommand::execute(EditContext &context, CommandExecutor &)
{
    context.replaceBlock(m_blockId, m_block);
}

void InsertBlockAfterCommand::execute(EditContext &context, CommandExecutor &)
{
    context.insertBlockAfter(m_existingBlockId, m_block);
}

void DeleteBlockCommand::execute(EditContext &context, CommandExecutor &)
{
    const EditorDocument &document = context.document();
    const int index = document.indexOf(m_blockId);
    if (index < 0)
        return;
    // The last remaining block is swapped for an empty paragraph with the same id instead of being
    // removed, so this command never leaves the document without a place for the caret.
    if (document.blockCount() == 1) {
        context.replaceBlock(m_blockId, ParagraphBlock::make(m_blockId, {}));
        context.setSelection(DocSelection::collapsed({m_blockId, NodePosition::text(0)}),
                             SelectionChangeKind::contentDeletion, SelectionReasons::contentChange);
        return;
    }
    const OptionalSelection selection = context.composer().selection();
    // Only the two ends count. A selection that merely passes over the block keeps both its ends
    // and isn't touched.
    const bool selectionInside =
        selection && (selection->base.blockId == m_blockId || selection->extent.blockId == m_blockId);
    // Must be fetched before the removal, which shifts the indexes. The previous block is
    // preferred; the next one serves only when the first block is deleted.
    const BlockPtr neighbour = index > 0 ? document.blockAt(index - 1) : document.blockAt(index + 1);
    context.removeBlock(m_blockId);
    if (selectionInside) {
        // The caret lands where the deleted block was: at the end of the block before it, or at
        // the start of the block that has now become the first.
        const DocPosition caret = index > 0 ? endOfBlock(*neighbour) : startOfBlock(*neighbour);
        context.setSelection(DocSelection::collapsed(caret), SelectionChangeKind::contentDeletion,
                             SelectionReasons::contentChange);
    }
}

void ReplaceAllBlocksCommand::execute(EditContext &context, CommandExecutor &)
{
    // Cleared before the removals, so that the selection never names a block that is already gone.
    context.setSelection(std::nullopt, SelectionChangeKind::contentDeletion, SelectionReasons::contentChange);
    // A copy of the list, because the document's own list shrinks while the loop runs.
    const BlockList old = context.document().blocks();
    for (int i = old.size() - 1; i >= 0; --i)
        context.removeBlock(old[i]->id());
    int index = 0;
    for (const BlockPtr &block : m_blocks) {
        // The index advances only after a successful insertion. If B of A, B, C is refused, C goes
        // to index 1, directly after A.
        if (context.insertBlockAt(index, block))
            ++index;
    }
}

void ParagraphToTaskCommand::execute(EditContext &context, CommandExecutor &)
{
    const BlockPtr block = context.document().blockById(m_blockId);
    if (!block || block->kind() != BlockKind::Paragraph)
        return;
    const auto &paragraph = static_cast<const ParagraphBlock &>(*block);
    Metadata metadata = paragraph.metadata();
    metadata.remove(QStringLiteral("codeLanguage"));
    // The task takes over the paragraph's id and text and starts at indent 0.
    context.replaceBlock(m_blockId, std::make_shared<TaskBlock>(m_blockId, m_checked, 0, paragraph.text(), metadata));
}

void TaskToParagraphCommand::execute(EditContext &context, CommandExecutor &)
{
    const BlockPtr block = context.document().blockById(m_blockId);
    if (!block || block->kind() != BlockKind::Task)
        return;
    context.replaceBlock(m_blockId, toPlainParagraph(static_cast<const TextBlock &>(*block)));
}

void ChangeStylesCommand::execute(EditContext &context, CommandExecutor &)
{
    const EditorDocument &document = context.document();
    if (m_styles.isEmpty() || !isValidRange(document, m_range.start, m_range.end))
        return;
    // The range may have been selected backwards; ordering it guarantees `first <= last` for the
    // loop below.
    const DocRange range = orderedRange(document, m_range.start, m_range.end);
    const int first = document.indexOf(range.start.blockId);
    const int last = document.indexOf(range.end.blockId);

    // The covered part of each text block: [start, end) in its own offsets.
    struct Covered
    {
        std::shared_ptr<const TextBlock> block;
        int start;
        int end;
    };
    QVector<Covered> covered;
    for (int i = first; i <= last; ++i) {
        const BlockPtr block = document.blockAt(i);
        const StyledText *text = textOf(*block);
        if (!text)
            continue;
        // Only the first and last blocks are cut by the range. From offset 3 in "Hello" to offset
        // 2 two blocks later, the parts are [3, 5), the whole middle block and [0, 2).
        const int start = i == first ? std::max(0, textOffsetOf(range.start.position)) : 0;
        const int end = i == last && range.end.position.isText() ? range.end.position.asText().offset : text->length();
        // Drops empty parts, such as that of a last block in which the range ends at offset 0.
        if (start < end)
            covered.append({std::static_pointer_cast<const TextBlock>(block), start, end});
    }
    // A toggled style covers the words of the selection, not the spaces at
    // its edges (a double click or Ctrl+Shift+Right takes the space after a
    // word): a writer styles words, and an emphasis may not begin or end on
    // a space in Markdown. Taking a style off still clears the whole range.
    const auto wordsOf = [this](const Covered &part) {
        Covered words = part;
        if (m_mode != Mode::Toggle)
            return words;
        const StyledText &text = part.block->text();
        // A part made only of spaces shrinks to `start == end`; the second loop then has nothing
        // to do.
        while (words.start < words.end && text.at(words.start).isSpace())
            ++words.start;
        while (words.end > words.start && text.at(words.end - 1).isSpace())
            --words.end;
        return words;
    };
    // A toggle adds if any style is missing anywhere in the trimmed words of any block, and
    // removes only when all of them are styled throughout. Parts of spaces alone have no say, so a
    // selection of nothing but spaces ends up as a removal.
    bool add = m_mode == Mode::Add;
    if (m_mode == Mode::Toggle) {
        add = false;
        for (const Covered &part : std::as_const(covered)) {
            const Covered words = wordsOf(part);
            for (const Attribution &style : m_styles) {
                if (words.start < words.end
                    && !part.block->text().hasAttributionThroughout(style, words.start, words.end - 1))
                    add = true;
            }
        }
    }
    for (const Covered &part : std::as_const(covered)) {
        StyledText text = part.block->text();
        // Toggling "word " over [0, 5) styles offsets 0 to 3, while taking the style off clears 0
        // to 4. The attribution calls take an inclusive last offset, hence `words.end - 1`, and
        // the empty check must come before them.
        const Covered words = add ? wordsOf(part) : part;
        if (words.start >= words.end)
            continue;
        for (const Attribution &style : m_styles) {
            if (add)
                text.addAttribution(style, words.start, words.end - 1);
            else
                text.removeAttribution(style, words.start, words.end - 1);
        }
        // Blocks that already had the wanted styles are not updated.
        if (text != part.block->text())
            context.updateBlock(part.block->id(), part.block->withText(text));
    }
}

void ChangeListIndentCommand::execute(EditContext &context, CommandExecutor &)
{
    const EditorDocument &document = context.document();
    const BlockPtr block = document.blockById(m_blockId);
    if (!block)
        return;
    const int indent = listIndentOf(*block);
    if (indent < 0)
        return;
    const int index = document.indexOf(m_blockId);
    const BlockPtr previous = index > 0 ? document.blockAt(index - 1) : nullptr;
    const int previousIndent = previous ? listIndentOf(*previous) : -1;
    // A row may sit at most one level below the row before it. After a row at indent 1, a row at 1
    // can go to 2 but no further; after a plain paragraph, a row at 0 stays there. Taking the
    // maximum with `indent` keeps a row that is already deeper, say 3 after 0, from being pulled
    // up by an attempt to indent it, while outdenting still takes it to 2.
    const int wanted = std::clamp(indent + m_delta, 0, std::max(indent, previousIndent + 1));
    if (wanted == indent)
        return;
    // `withListIndent` can't give nullptr here, since `indent` was not negative. Only this row
    // changes; the rows after it keep their indent.
    context.updateBlock(m_blockId, withListIndent(*block, wanted));
}

} // namespace nobrel::framework
