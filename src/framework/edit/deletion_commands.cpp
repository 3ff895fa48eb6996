// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/edit/deletion_commands.h"

#include "framework/edit/core_commands.h"
#include "framework/edit/document_positions.h"
#include "framework/edit/text_boundaries.h"

namespace nobrel::framework {

namespace {

// Moves the selection to a collapsed caret. The default kind suits calls made after text was
// removed. Callers that only change a block's type pass contentAlteration, and those that only
// move the caret pass caretPlacement.
void placeCaret(EditContext &context, const DocPosition &caret,
                SelectionChangeKind kind = SelectionChangeKind::contentDeletion)
{
    context.setSelection(DocSelection::collapsed(caret), kind, SelectionReasons::userInteraction);
}

/// Selects a block without text as a whole, from edge to edge (an editable
/// block too: its own first and last positions would select its content).
void selectWholeBlock(EditContext &context, const Block &block)
{
    context.setSelection(DocSelection{{block.id(), NodePosition::upstream()}, {block.id(), NodePosition::downstream()}},
                         SelectionChangeKind::selectionExpansion, SelectionReasons::userInteraction);
}

/// A block that has only edges (image, rule).
bool isEdgeOnly(const Block &block)
{
    return !textOf(block) && !editableBlockOf(block);
}

/// Whether a paragraph-like conversion comes before joining at the start of `block`.
bool becomesParagraphAtStart(const Block &block)
{
    // List items and tasks are kinds of their own, so the kind alone decides.
    if (block.kind() == BlockKind::ListItem || block.kind() == BlockKind::Task)
        return true;
    // The kind check has to come first because the cast is valid only for a paragraph block. A
    // block of kind Paragraph whose type differs from the plain one counts as paragraph-like too.
    return block.kind() == BlockKind::Paragraph
           && static_cast<const ParagraphBlock &>(block).blockType() != BlockTypes::paragraph;
}

// Cuts the characters from `start` up to but not including `end` out of a copy of the block's text
// and puts the changed block in place together with a deletion event.
void removeText(EditContext &context, const TextBlock &block, int start, int end)
{
    // An empty or reversed range makes no update and no event, so callers can pass both offsets
    // without comparing them.
    if (start >= end)
        return;
    StyledText text = block.text();
    // The removed characters go into the event, so they are read before the copy is cut.
    const QString removed = text.textIn(start, end);
    text.removeRange(start, end);
    context.updateBlock(block.id(), block.withText(text),
                        std::make_shared<const TextDeletedEvent>(block.id(), start, removed));
}

/// Joins the text of `second` to the end of `first` and removes `second`.
void joinBlocks(EditContext &context, const TextBlock &first, const TextBlock &second)
{
    const StyledText joined = first.text() + second.text();
    // The join is reported as an insertion at the old end of `first`: with "ab" and "cd" the event
    // has offset 2 and the text "cd".
    context.updateBlock(first.id(), first.withText(joined),
                        std::make_shared<const TextInsertedEvent>(first.id(), first.text().length(),
                                                                  second.text().text(), TextSource::Inserted));
    context.removeBlock(second.id());
}

/// What a range deletion does to one end block.
enum class EndFate {
    // The range only touches the block's near edge, so the block stays as it is.
    Keep,
    // The range covers the block from edge to edge.
    Remove,
    // A text or editable block loses only the part inside the range and stays in place, unless its
    // text is joined to the other end.
    Trim
};

EndFate startFate(const Block &block, const NodePosition &position)
{
    // A block with only edges is covered by a range that starts before it, at the upstream edge. A
    // range starting at its downstream edge begins behind it and leaves it alone.
    if (isEdgeOnly(block))
        return position.isEdge() && position.asEdge().isUpstream() ? EndFate::Remove : EndFate::Keep;
    return EndFate::Trim;
}

EndFate endFate(const Block &block, const NodePosition &position)
{
    // At the end of the range the test is reversed: the block is covered only when the range
    // reaches its downstream edge.
    if (isEdgeOnly(block))
        return position.isEdge() && position.asEdge().isDownstream() ? EndFate::Remove : EndFate::Keep;
    return EndFate::Trim;
}

} // namespace

// Works out the caret from the document as it is before the deletion, so it has to be called
// first. Its branches follow those of DeleteRangeCommand, and a change to what survives there
// needs the same change here.
std::optional<DocPosition> caretAfterDeletingRange(const EditorDocument &document, const DocPosition &a,
                                                   const DocPosition &b)
{
    if (!isValidRange(document, a, b))
        return std::nullopt;
    const DocRange range = orderedRange(document, a, b);
    const BlockPtr first = document.blockById(range.start.blockId);
    const BlockPtr last = document.blockById(range.end.blockId);
    // The block itself knows where its caret ends up, so the deletion is run here just for its
    // position and the document is not touched. When the range goes on into later blocks, this
    // block's part ends at its last position.
    if (const EditableBlock *editable = editableBlockOf(*first)) {
        const NodePosition end = first == last ? range.end.position : editable->lastPosition();
        const BlockEditResult result = editable->deleteRange(range.start.position, end);
        return DocPosition{result.block->id(), result.position};
    }
    // The start of the range survives in a text block, whose head is kept, and in an edge-only
    // block that the range starts behind.
    if (startFate(*first, range.start.position) != EndFate::Remove)
        return range.start;
    // The first block goes as a whole: the caret goes to what follows the range.
    if (first != last) {
        // The last block loses its text up to the end of the range, so what remains of it begins
        // at offset 0.
        if (textOf(*last))
            return DocPosition{last->id(), NodePosition::text(0)};
        if (endFate(*last, range.end.position) == EndFate::Keep || editableBlockOf(*last))
            return startOfBlock(*last);
    }
    // The last block goes as well, so the caret moves to the block behind it. If blocks 1 to 3 of
    // five go, that is the start of block 4.
    const int after = document.indexOf(last->id()) + 1;
    if (after < document.blockCount())
        return startOfBlock(*document.blockAt(after));
    // Nothing follows the range, so the end of the block in front of it is used.
    const int before = document.indexOf(first->id()) - 1;
    if (before >= 0)
        return endOfBlock(*document.blockAt(before));
    // Everything goes: the first block becomes an empty paragraph.
    return DocPosition{first->id(), NodePosition::text(0)};
}

void DeleteRangeCommand::execute(EditContext &context, CommandExecutor &)
{
    const EditorDocument &document = context.document();
    if (!isValidRange(document, m_range.start, m_range.end))
        return;
    const DocRange range = orderedRange(document, m_range.start, m_range.end);
    const BlockPtr first = document.blockById(range.start.blockId);
    const BlockPtr last = document.blockById(range.end.blockId);

    // With both ends in one block there is nothing to join: text is cut, an editable block deletes
    // its own part, and an edge-only block goes when the range spans its two edges.
    if (first == last) {
        if (const StyledText *text = textOf(*first)) {
            Q_UNUSED(text);
            removeText(context, static_cast<const TextBlock &>(*first), range.start.position.asText().offset,
                       range.end.position.asText().offset);
        } else if (const EditableBlock *editable = editableBlockOf(*first)) {
            const BlockEditResult result = editable->deleteRange(range.start.position, range.end.position);
            // The same pointer coming back means nothing changed, so no replacement is submitted.
            if (result.block != first)
                context.replaceBlock(first->id(), result.block);
        } else if (range.start.position != range.end.position) {
            // The only block is replaced by an empty paragraph instead of being removed, so that
            // the document keeps one block. It reuses the id, which keeps the position from
            // `caretAfterDeletingRange` pointing at it.
            if (document.blockCount() == 1)
                context.replaceBlock(first->id(), ParagraphBlock::make(first->id(), {}));
            else
                context.removeBlock(first->id());
        }
        return;
    }

    // Blocks strictly between the ends go first.
    const int firstIndex = document.indexOf(first->id());
    const int lastIndex = document.indexOf(last->id());
    // The ids are collected before anything is removed, since removals shift indexes. With the
    // ends at 2 and 5, blocks 3 and 4 are taken.
    QStringList between;
    for (int i = firstIndex + 1; i < lastIndex; ++i)
        between.append(document.blockAt(i)->id());
    for (const QString &id : std::as_const(between))
        context.removeBlock(id);

    const EndFate firstFate = startFate(*first, range.start.position);
    const EndFate lastFate = endFate(*last, range.end.position);
    const auto *firstText = textOf(*first) ? static_cast<const TextBlock *>(first.get()) : nullptr;
    const auto *lastText = textOf(*last) ? static_cast<const TextBlock *>(last.get()) : nullptr;

    // The last block: its tail stays, joined to the first block when both have text.
    if (firstText && lastText) {
        const int from = range.start.position.asText().offset;
        // "Hello world" cut at 5 and "foo bar" cut at 3 give "Hello" + " bar", that is "Hello
        // bar". The result is built from the first block, so its id is kept.
        const StyledText joined =
            firstText->text().copyText(0, from) + lastText->text().copyText(range.end.position.asText().offset);
        // The event names only what the first block lost, " world" at offset 5 in that example.
        // The last block's loss shows as the removal of that block.
        context.updateBlock(
            first->id(), firstText->withText(joined),
            std::make_shared<const TextDeletedEvent>(first->id(), from, firstText->text().text().mid(from)));
        context.removeBlock(last->id());
        return;
    }
    // From here at most one end has text, so nothing is joined and each end is handled by itself,
    // the last one first.
    if (lastText) {
        removeText(context, *lastText, 0, range.end.position.asText().offset);
    } else if (const EditableBlock *editable = editableBlockOf(*last)) {
        const BlockEditResult result = editable->deleteRange(editable->firstPosition(), range.end.position);
        if (result.block != last)
            context.replaceBlock(last->id(), result.block);
    } else if (lastFate == EndFate::Remove) {
        context.removeBlock(last->id());
    }

    // The first block keeps what stands before the range and loses the rest up to its end.
    if (firstText) {
        removeText(context, *firstText, range.start.position.asText().offset, firstText->text().length());
    } else if (const EditableBlock *editable = editableBlockOf(*first)) {
        const BlockEditResult result = editable->deleteRange(range.start.position, editable->lastPosition());
        if (result.block != first)
            context.replaceBlock(first->id(), result.block);
    } else if (firstFate == EndFate::Remove) {
        // The count is read again because the blocks between, and perhaps the last one, are gone
        // by now. With two rules selected from edge to edge, the second has been removed, the
        // count is 1, and the first becomes an empty paragraph.
        if (context.document().blockCount() == 1)
            context.replaceBlock(first->id(), ParagraphBlock::make(first->id(), {}));
        else
            context.removeBlock(first->id());
    }
}

void DeleteSelectionCommand::execute(EditContext &context, CommandExecutor &executor)
{
    const OptionalSelection selection = context.composer().selection();
    if (!selection || selection->isCollapsed())
        return;
    // The caret is computed before the deletion, while both ends of the selection still exist.
    // Base and extent may come in either order.
    const std::optional<DocPosition> caret =
        caretAfterDeletingRange(context.document(), selection->base, selection->extent);
    if (!caret)
        return;
    executor.execute(DeleteRangeCommand({selection->base, selection->extent}));
    // The caret was predicted from the old document, so it is checked against the new one before
    // it is set.
    if (isValidPosition(context.document(), *caret))
        placeCaret(context, *caret);
}

namespace {

/// Puts an editable block's own deletion into the document: its new block,
/// and the caret where it says, only when something changed.
void applyEditableResult(EditContext &context, const BlockPtr &block, const DocPosition &caret,
                         const BlockEditResult &result)
{
    if (result.block && result.block != block)
        context.replaceBlock(block->id(), result.block);
    // The same block with a different position moves just the caret. A result without a block
    // changes nothing.
    if (result.block && (result.block != block || result.position != caret.position))
        placeCaret(context, {result.block->id(), result.position});
}

} // namespace

// Handles the caret by the kind of its block: text first, then editable blocks, then blocks with
// only edges. Each branch makes one step and returns, so a neighbour without text is selected by
// one key press and deleted by the next.
void DeleteBackwardCommand::execute(EditContext &context, CommandExecutor &executor)
{
    const EditorDocument &document = context.document();
    const OptionalSelection selection = context.composer().selection();
    if (!selection || !isValidSelection(document, *selection))
        return;
    if (!selection->isCollapsed()) {
        executor.execute(DeleteSelectionCommand());
        return;
    }
    const DocPosition caret = selection->extent;
    const BlockPtr block = document.blockById(caret.blockId);
    const int index = document.indexOf(caret.blockId);
    const BlockPtr previous = index > 0 ? document.blockAt(index - 1) : nullptr;

    if (const StyledText *text = textOf(*block)) {
        const auto &textBlock = static_cast<const TextBlock &>(*block);
        const int offset = caret.position.asText().offset;
        if (offset > 0) {
            // The boundary before the caret is the start of the cut, so a cluster made of several
            // code units goes in one piece.
            const int start = m_unit == DeletionUnit::Word ? previousWordBoundary(*text, offset)
                                                           : previousGraphemeBoundary(*text, offset);
            removeText(context, textBlock, start, offset);
            placeCaret(context, {block->id(), NodePosition::text(start)});
            return;
        }
        // At offset 0 the block type is dropped before any joining, and the caret keeps its
        // position. The next Backspace finds a plain paragraph and goes on to the join below.
        if (becomesParagraphAtStart(*block)) {
            context.replaceBlock(block->id(), toPlainParagraph(textBlock));
            placeCaret(context, caret, SelectionChangeKind::contentAlteration);
            return;
        }
        // A plain paragraph at the top of the document has nothing to join, so the key does
        // nothing.
        if (!previous)
            return;
        if (const StyledText *previousText = textOf(*previous)) {
            // The length is taken before the join because it marks the seam: "ab" and "cd" become
            // "abcd" with the caret at 2.
            const int joinAt = previousText->length();
            joinBlocks(context, static_cast<const TextBlock &>(*previous), textBlock);
            placeCaret(context, {previous->id(), NodePosition::text(joinAt)});
            return;
        }
        // An image, rule or table before: select it first; an empty paragraph
        // in front of it has no reason to stay.
        if (text->isEmpty())
            context.removeBlock(block->id());
        // `previous` exists here, so removing the empty block above cannot leave the document
        // without blocks.
        selectWholeBlock(context, *previous);
        return;
    }
    if (const EditableBlock *editable = editableBlockOf(*block)) {
        // Behind the block, Backspace aims at the block as a whole, so it is selected. At other
        // positions the block decides itself what to delete.
        if (caret.position.isEdge() && caret.position.asEdge().isDownstream()) {
            selectWholeBlock(context, *block);
            return;
        }
        applyEditableResult(context, block, caret, editable->deleteBackward(caret.position));
        return;
    }
    // An image or rule.
    if (caret.position.asEdge().isDownstream()) {
        selectWholeBlock(context, *block);
        return;
    }
    if (!previous)
        return;
    // The caret is in front of an image or rule. An empty text block before it is removed and the
    // caret stays put. Otherwise nothing is deleted and the caret just moves to the end of that
    // text.
    if (const StyledText *previousText = textOf(*previous)) {
        if (previousText->isEmpty())
            context.removeBlock(previous->id());
        else
            placeCaret(context, endOfBlock(*previous), SelectionChangeKind::caretPlacement);
        return;
    }
    selectWholeBlock(context, *previous);
}

// Unlike Backspace, this has no step that turns a block into a paragraph: the caret's block keeps
// its type when the next block's text is joined to it.
void DeleteForwardCommand::execute(EditContext &context, CommandExecutor &executor)
{
    const EditorDocument &document = context.document();
    const OptionalSelection selection = context.composer().selection();
    if (!selection || !isValidSelection(document, *selection))
        return;
    if (!selection->isCollapsed()) {
        executor.execute(DeleteSelectionCommand());
        return;
    }
    const DocPosition caret = selection->extent;
    const BlockPtr block = document.blockById(caret.blockId);
    const int index = document.indexOf(caret.blockId);
    const BlockPtr next = index + 1 < document.blockCount() ? document.blockAt(index + 1) : nullptr;

    if (const StyledText *text = textOf(*block)) {
        const auto &textBlock = static_cast<const TextBlock &>(*block);
        const int offset = caret.position.asText().offset;
        if (offset < text->length()) {
            const int end = m_unit == DeletionUnit::Word ? nextWordBoundary(text->text(), offset)
                                                         : nextGraphemeBoundary(text->text(), offset);
            removeText(context, textBlock, offset, end);
            // The text is removed behind the caret, so its offset stays valid. It is set again to
            // report the selection change as a content deletion.
            placeCaret(context, caret);
            return;
        }
        if (!next)
            return;
        if (textOf(*next)) {
            joinBlocks(context, textBlock, static_cast<const TextBlock &>(*next));
            // The caret was at the end of its text, which is now the seam, so the old position is
            // still right.
            placeCaret(context, caret);
            return;
        }
        // An empty text block is dropped on the way to the block behind it, which remains in the
        // document and gets selected.
        if (text->isEmpty())
            context.removeBlock(block->id());
        selectWholeBlock(context, *next);
        return;
    }
    if (const EditableBlock *editable = editableBlockOf(*block)) {
        // In front of the block, Delete aims at the block as a whole. Elsewhere the block handles
        // the key itself.
        if (caret.position.isEdge() && caret.position.asEdge().isUpstream()) {
            selectWholeBlock(context, *block);
            return;
        }
        applyEditableResult(context, block, caret, editable->deleteForward(caret.position));
        return;
    }
    if (caret.position.asEdge().isUpstream()) {
        selectWholeBlock(context, *block);
        return;
    }
    if (!next)
        return;
    // The caret is behind an image or rule. An empty text block after it is removed, while one
    // with text only receives the caret at its start.
    if (const StyledText *nextText = textOf(*next)) {
        if (nextText->isEmpty())
            context.removeBlock(next->id());
        else
            placeCaret(context, startOfBlock(*next), SelectionChangeKind::caretPlacement);
        return;
    }
    selectWholeBlock(context, *next);
}

} // namespace nobrel::framework
