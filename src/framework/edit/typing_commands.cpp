// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/edit/typing_commands.h"

#include "framework/edit/core_commands.h"
#include "framework/edit/deletion_commands.h"
#include "framework/edit/document_positions.h"
#include "framework/model/block_id.h"

namespace nobrel::framework {

namespace {

// To be called once the content is in place, so that the caret's block and offset already exist.
void placeCaret(EditContext &context, const DocPosition &caret)
{
    context.setSelection(DocSelection::collapsed(caret), SelectionChangeKind::contentInsertion,
                         SelectionReasons::userInteraction);
}

/// The caret after deleting an expanded selection, or the caret itself.
std::optional<DocPosition> collapseSelection(EditContext &context, CommandExecutor &executor)
{
    const OptionalSelection selection = context.composer().selection();
    if (!selection || !isValidSelection(context.document(), *selection))
        return std::nullopt;
    if (selection->isCollapsed())
        return selection->extent;
    // The deletion sets a new selection, so the one read above is outdated and the composer is
    // asked again. Callers get a position only if what remains is a valid caret.
    executor.execute(DeleteSelectionCommand());
    const OptionalSelection after = context.composer().selection();
    if (!after || !after->isCollapsed() || !isValidPosition(context.document(), after->extent))
        return std::nullopt;
    return after->extent;
}

/// The block Enter puts before a non-empty block when the caret is at its
/// start, or after it: the same list kind, an unchecked task, a paragraph
/// after a heading, otherwise the same paragraph type.
BlockPtr emptySibling(const TextBlock &block, const QString &id)
{
    if (const auto *item = block.as<ListItemBlock>())
        return std::make_shared<ListItemBlock>(id, item->type(), item->indent(), StyledText());
    if (const auto *task = block.as<TaskBlock>())
        return std::make_shared<TaskBlock>(id, false, task->indent(), StyledText());
    if (const auto *paragraph = block.as<ParagraphBlock>()) {
        const QString type = paragraph->blockType();
        // Enter at the start of a heading puts a plain paragraph above it, not a second heading.
        if (BlockTypes::headerLevel(type) > 0)
            return ParagraphBlock::make(id, {});
        // The whole metadata is carried over, so a new block beside a blockquote is a blockquote
        // too.
        Metadata metadata = paragraph->metadata();
        return std::make_shared<ParagraphBlock>(id, StyledText(), metadata);
    }
    return ParagraphBlock::make(id, {});
}

} // namespace

// Replaces an expanded selection with the text, or inserts at the caret. Empty text returns before
// collapseSelection, so it never deletes the selection.
void InsertTextAtCaretCommand::execute(EditContext &context, CommandExecutor &executor)
{
    if (m_text.isEmpty())
        return;
    const std::optional<DocPosition> caret = collapseSelection(context, executor);
    if (!caret)
        return;
    const BlockPtr block = context.document().blockById(caret->blockId);
    const QVector<Attribution> styles = context.composer().preferenceStyles();
    if (textOf(*block)) {
        const int offset = caret->position.asText().offset;
        // The Typed source is what lastTypedText looks for; with another source the typing
        // conversions would not react.
        executor.execute(InsertTextAtCommand(*caret, m_text, styles, TextSource::Typed));
        // The offset counts UTF-16 units: "ab" typed at offset 3 leaves the caret at 5.
        placeCaret(context, {block->id(), NodePosition::text(offset + int(m_text.size()))});
        return;
    }
    if (editableBlockOf(*block) || !caret->position.isEdge())
        return; // editable blocks take typing through their own handlers
    // Typing beside an image or rule starts a paragraph there.
    const QString id = newBlockId();
    const bool after = caret->position.asEdge().isDownstream();
    if (after)
        context.insertBlockAfter(block->id(), ParagraphBlock::make(id, {}));
    else
        context.insertBlockBefore(block->id(), ParagraphBlock::make(id, {}));
    // The paragraph is created empty and filled by the command, so that this text is also inserted
    // as Typed, like text typed inside an existing block.
    executor.execute(InsertTextAtCommand({id, NodePosition::text(0)}, m_text, styles, TextSource::Typed));
    placeCaret(context, {id, NodePosition::text(int(m_text.size()))});
}

void NewlineAtCaretCommand::execute(EditContext &context, CommandExecutor &executor)
{
    const QString newId = m_newBlockId.isEmpty() ? newBlockId() : m_newBlockId;
    // A duplicate id ends the command before collapseSelection, so a selection is not deleted for
    // an Enter that cannot create its block.
    if (context.document().contains(newId))
        return;
    const std::optional<DocPosition> caret = collapseSelection(context, executor);
    if (!caret)
        return;
    const BlockPtr block = context.document().blockById(caret->blockId);

    if (const StyledText *text = textOf(*block)) {
        const auto &textBlock = static_cast<const TextBlock &>(*block);
        const int offset = caret->position.asText().offset;
        const auto *paragraph = block->as<ParagraphBlock>();
        const bool leavesList = block->kind() == BlockKind::ListItem || block->kind() == BlockKind::Task
                                || (paragraph && paragraph->blockType() == BlockTypes::blockquote);
        // Enter in an empty list item, task or blockquote ends that formatting instead of adding a
        // block: newId goes unused and no submit marker is added. Reusing the caret relies on
        // toPlainParagraph keeping the block's id.
        if (text->isEmpty() && leavesList) {
            context.replaceBlock(block->id(), toPlainParagraph(textBlock));
            context.setSelection(DocSelection::collapsed(*caret), SelectionChangeKind::contentAlteration,
                                 SelectionReasons::userInteraction);
            return;
        }
        // An empty block has offset 0 as well, but goes to the split below, so that the caret
        // moves on to the new block.
        if (offset == 0 && !text->isEmpty()) {
            // Keep the text in its block (and its id); the new block goes before it.
            context.insertBlockBefore(block->id(), emptySibling(textBlock, newId));
            placeCaret(context, *caret);
        } else {
            // Splitting "HelloWorld" at 5 leaves "Hello" under the old id and moves "World" to
            // newId.
            executor.execute(SplitBlockCommand(block->id(), offset, newId));
            // Enter at the end of the heading "Title" (offset 5 of 5) continues with a plain
            // paragraph. At offset 2 the condition fails and the second half keeps the type the
            // split gave it.
            if (paragraph && offset == text->length() && BlockTypes::headerLevel(paragraph->blockType()) > 0)
                executor.execute(SetBlockTypeCommand(newId, BlockTypes::paragraph));
            placeCaret(context, {newId, NodePosition::text(0)});
        }
        // Added last, after the caret change, because endsWithParagraphSubmit looks only at the
        // final event.
        context.addEvent(std::make_shared<const ParagraphSubmitMarker>());
        return;
    }
    if (const EditableBlock *editable = editableBlockOf(*block)) {
        if (!editable->canSplitAt(caret->position))
            return;
        const auto [first, second] = editable->splitAt(caret->position, newId);
        // The first half has to be in the document before the second can be inserted after its id.
        context.replaceBlock(block->id(), first);
        context.insertBlockAfter(first->id(), second);
        placeCaret(context, startOfBlock(*second));
        context.addEvent(std::make_shared<const ParagraphSubmitMarker>());
        return;
    }
    const bool after = caret->position.asEdge().isDownstream();
    if (after) {
        context.insertBlockAfter(block->id(), ParagraphBlock::make(newId, {}));
        placeCaret(context, {newId, NodePosition::text(0)});
    } else {
        context.insertBlockBefore(block->id(), ParagraphBlock::make(newId, {}));
        // Before the block, the new paragraph goes above and the caret stays at the block's edge;
        // after the block, the caret moves into the new paragraph.
        placeCaret(context, *caret);
    }
    context.addEvent(std::make_shared<const ParagraphSubmitMarker>());
}

// Pastes at the position the command was given and does not consult the selection, so selected
// content is not removed here. The text goes in without styles.
void PasteTextCommand::execute(EditContext &context, CommandExecutor &executor)
{
    const BlockPtr block = context.document().blockById(m_position.blockId);
    if (!block || !textOf(*block) || !blockContains(*block, m_position.position) || m_text.isEmpty())
        return;
    QString text = m_text;
    // "\r\n" is replaced first; otherwise its "\r" would turn into a second "\n" and each line
    // break would add an empty block.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = text.split(QLatin1Char('\n'));
    const int offset = m_position.position.asText().offset;
    if (lines.size() == 1) {
        executor.execute(InsertTextAtCommand(m_position, text, {}, TextSource::Pasted));
        placeCaret(context, {block->id(), NodePosition::text(offset + int(text.size()))});
        return;
    }
    const QString tailId = newBlockId();
    // Splitting first moves the text behind the caret out of the way, and m_position stays valid
    // as the end of the first half. Pasting "1\n2\n3" at offset 2 of "abcd" gives "ab1", "2" and
    // "3cd".
    executor.execute(SplitBlockCommand(block->id(), offset, tailId));
    executor.execute(InsertTextAtCommand(m_position, lines.first(), {}, TextSource::Pasted));
    QString previousId = block->id();
    // Runs only from three lines up. previousId moves along with each new block; inserting after
    // the first block each time would reverse the lines.
    for (int i = 1; i < lines.size() - 1; ++i) {
        const QString id = newBlockId();
        context.insertBlockAfter(previousId, ParagraphBlock::make(id, {}));
        executor.execute(InsertTextAtCommand({id, NodePosition::text(0)}, lines[i], {}, TextSource::Pasted));
        previousId = id;
    }
    executor.execute(InsertTextAtCommand({tailId, NodePosition::text(0)}, lines.last(), {}, TextSource::Pasted));
    // The caret ends up between the last pasted line and the text moved by the split: at offset 1
    // of "3cd" in the example above.
    placeCaret(context, {tailId, NodePosition::text(int(lines.last().size()))});
}

} // namespace nobrel::framework
