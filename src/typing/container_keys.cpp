// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "typing/container_keys.h"

#include "blocks/container_context.h"
#include "blocks/markdown_keys.h"
#include "framework/edit/edit_pipeline.h"
#include "framework/edit/edit_requests.h"
#include "framework/edit/typed_text.h"
#include "framework/model/block_id.h"

namespace nobrel::editor {

using namespace framework;

namespace {

// A block that keeps rules of its own for Enter and Backspace.
bool hasOwnKeyRules(const Block &block)
{
    if (block.kind() == BlockKind::ListItem || block.kind() == BlockKind::Task)
        return true;
    // For blocks that are not paragraphs the cast gives null, and they count as having no rules of
    // their own.
    const auto *paragraph = block.as<ParagraphBlock>();
    return paragraph && (paragraph->blockType() == BlockTypes::blockquote || paragraph->isCodeBlock());
}

BlockPtr withoutKey(const Block &block, const QString &key)
{
    // Works on a copy of the metadata, so the block passed in stays as it was and the caller has
    // to submit the result.
    Metadata metadata = block.metadata();
    metadata.remove(key);
    return block.withMetadata(metadata);
}

// `block` one container further out: its innermost container dropped, and
// with it the mark that a quote starts there.
BlockPtr leftInnermost(const Block &block)
{
    // The context string holds one character per container, outermost first, so cutting the last
    // character leaves the innermost one.
    QString context = containerOf(block);
    context.chop(1);
    // When no container is left the key is removed, not stored as an empty string.
    BlockPtr out = context.isEmpty() ? withoutKey(block, MarkdownKeys::container)
                                     : block.withMetadataValue(MarkdownKeys::container, context);
    // The start mark is a level counted from 0, and the shortened context has levels 0 to size -
    // 1. Going from two containers to one drops a mark of 1, whose level is gone, and keeps a mark
    // of 0.
    if (out->metadata().contains(MarkdownKeys::containerStart)
        && out->metadataValue(MarkdownKeys::containerStart).toInt() >= context.size())
        out = withoutKey(*out, MarkdownKeys::containerStart);
    return out;
}

void replaceKeepingCaret(EditPipeline &editor, const BlockPtr &block, int offset)
{
    // The replacement carries the same id, so the caret can be set in it by that id. The callers
    // change only metadata, which keeps the old caret offset valid.
    editor.submit({
        makeRequest(ReplaceBlockRequest(block->id(), block)),
        makeRequest(SetSelectionRequest(DocSelection::collapsed(DocPosition{block->id(), NodePosition::text(offset)}),
                                        SelectionChangeKind::contentAlteration, SelectionReasons::userInteraction)),
    });
}

// Enter in a block that starts a quote: after the split, whichever half
// comes second continues that quote.
void splitKeepingOneQuote(EditPipeline &editor, const QString &blockId)
{
    // Stays open until the function returns, so it spans both the split and the removal of the
    // mark.
    EditTransaction transaction(editor);
    // The id is chosen before the split so that the new block can be looked up afterwards.
    const QString newId = newBlockId();
    editor.submit(makeRequest(NewlineAtCaretRequest(newId)));
    const EditorDocument &document = editor.document();
    const int at = document.indexOf(newId);
    // No block has the new id, so no split took place and there is nothing to correct.
    if (at < 0)
        return;
    const BlockPtr before = at > 0 ? document.blockAt(at - 1) : nullptr;
    const BlockPtr after = at + 1 < document.blockCount() ? document.blockAt(at + 1) : nullptr;
    BlockPtr second;
    // The new block may stand on either side of the original. If the original is just before it,
    // the new block is the second half; if just after, the original is.
    if (before && before->id() == blockId)
        second = document.blockAt(at);
    else if (after && after->id() == blockId)
        second = after;
    // Only the second half loses the mark. The first keeps it and still starts the quote.
    if (!second || !second->metadata().contains(MarkdownKeys::containerStart))
        return;
    editor.submit(makeRequest(ReplaceBlockRequest(second->id(), withoutKey(*second, MarkdownKeys::containerStart))));
}

// Tab in a block right after a list item, or after a block inside one: the
// block goes into that item, as its next paragraph. None where it cannot.
BlockPtr intoItemBefore(const EditorDocument &document, const Block &block)
{
    // Covers both a block that is not in the document (-1) and the first block, which has nothing
    // before it.
    const int index = document.indexOf(block.id());
    if (index <= 0)
        return nullptr;
    const Block &previous = *document.blockAt(index - 1);
    QString context = containerOf(previous);
    // An item or task adds a level for itself to its own containers, with a negative indent
    // counted as 0. A block that already continues an item is in the right context, so its context
    // is used unchanged.
    if (const auto *item = previous.as<ListItemBlock>())
        context += containerToken({ContainerLevel::Kind::Item, std::max(item->indent(), 0), false});
    else if (const auto *task = previous.as<TaskBlock>())
        context += containerToken({ContainerLevel::Kind::Item, std::max(task->indent(), 0), false});
    else if (!continuesListItem(previous))
        return nullptr;
    const QString own = containerOf(block);
    // The new context must extend the block's own, so Tab only adds containers and never swaps one
    // for another. Equal length means the block is already that deep, and then Tab is not handled
    // here.
    if (context.size() <= own.size() || context.size() > maxContainerDepth || !context.startsWith(own))
        return nullptr;
    return withoutKey(*block.withMetadataValue(MarkdownKeys::container, context), MarkdownKeys::containerStart);
}

} // namespace

KeyboardAction containerKeys()
{
    return {QStringLiteral("containerKeys"), [](KeyboardContext &context, const KeyInput &key) {
                // The keypad flag is ignored so that Enter on the numeric keypad counts as a plain
                // Enter.
                const Qt::KeyboardModifiers modifiers = key.modifiers & ~Qt::KeypadModifier;
                const bool enter = (key.key == Qt::Key_Return || key.key == Qt::Key_Enter) && !modifiers;
                const bool backspace = key.key == Qt::Key_Backspace && !modifiers;
                const bool tab = key.key == Qt::Key_Tab && !modifiers;
                // Modifiers are not tested here, because Shift is normally held for this key.
                const bool backtab = key.key == Qt::Key_Backtab;
                if (!key.isPressOrRepeat() || !(enter || backspace || tab || backtab))
                    return KeyResult::notHandled;
                EditPipeline &editor = context.editor;
                const auto caret = caretInTextBlock(editor.document(), editor.composer().selection());
                if (!caret)
                    return KeyResult::notHandled;
                const TextBlock &block = *caret->block;
                const bool ownRules = hasOwnKeyRules(block);
                // Has to come before the check for containers below, since a block in no container
                // can still move into the item before it.
                if (tab && !ownRules) {
                    const BlockPtr moved = intoItemBefore(editor.document(), block);
                    if (!moved)
                        return KeyResult::notHandled;
                    replaceKeepingCaret(editor, moved, caret->offset);
                    return KeyResult::handled;
                }
                if (containerOf(block).isEmpty())
                    return KeyResult::notHandled;
                // A negative indent means the block continues no item, so there is none to step
                // out of.
                if (backtab && !ownRules && continuedItemIndentOf(block) >= 0) {
                    replaceKeepingCaret(editor, leftInnermost(block), caret->offset);
                    return KeyResult::handled;
                }
                // Each press leaves one container. In an empty block two levels deep, two presses
                // bring it out and the third is passed on.
                if (enter && !ownRules && block.text().isEmpty()) {
                    replaceKeepingCaret(editor, leftInnermost(block), 0);
                    return KeyResult::handled;
                }
                if (backspace && !ownRules && caret->offset == 0) {
                    replaceKeepingCaret(editor, leftInnermost(block), 0);
                    return KeyResult::handled;
                }
                // Blocks with their own key rules can get here too, such as a quote paragraph that
                // carries the start mark. Without the mark there is nothing to take off the second
                // half, so the key is passed on.
                if (enter && !isCodeBlock(block) && !block.text().isEmpty()
                    && block.metadata().contains(MarkdownKeys::containerStart)) {
                    splitKeepingOneQuote(editor, block.id());
                    return KeyResult::handled;
                }
                return KeyResult::notHandled;
            }};
}

} // namespace nobrel::editor
