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
    const auto *paragraph = block.as<ParagraphBlock>();
    return paragraph && (paragraph->blockType() == BlockTypes::blockquote || paragraph->isCodeBlock());
}

BlockPtr withoutKey(const Block &block, const QString &key)
{
    Metadata metadata = block.metadata();
    metadata.remove(key);
    return block.withMetadata(metadata);
}

// `block` one container further out: its innermost container dropped, and
// with it the mark that a quote starts there.
BlockPtr leftInnermost(const Block &block)
{
    QString context = containerOf(block);
    context.chop(1);
    BlockPtr out = context.isEmpty() ? withoutKey(block, MarkdownKeys::container)
                                     : block.withMetadataValue(MarkdownKeys::container, context);
    if (out->metadata().contains(MarkdownKeys::containerStart)
        && out->metadataValue(MarkdownKeys::containerStart).toInt() >= context.size())
        out = withoutKey(*out, MarkdownKeys::containerStart);
    return out;
}

void replaceKeepingCaret(EditPipeline &editor, const BlockPtr &block, int offset)
{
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
    EditTransaction transaction(editor);
    const QString newId = newBlockId();
    editor.submit(makeRequest(NewlineAtCaretRequest(newId)));
    const EditorDocument &document = editor.document();
    const int at = document.indexOf(newId);
    if (at < 0)
        return;
    const BlockPtr before = at > 0 ? document.blockAt(at - 1) : nullptr;
    const BlockPtr after = at + 1 < document.blockCount() ? document.blockAt(at + 1) : nullptr;
    BlockPtr second;
    if (before && before->id() == blockId)
        second = document.blockAt(at);
    else if (after && after->id() == blockId)
        second = after;
    if (!second || !second->metadata().contains(MarkdownKeys::containerStart))
        return;
    editor.submit(makeRequest(ReplaceBlockRequest(second->id(), withoutKey(*second, MarkdownKeys::containerStart))));
}

} // namespace

KeyboardAction containerKeys()
{
    return {QStringLiteral("containerKeys"), [](KeyboardContext &context, const KeyInput &key) {
                if (!key.isPressOrRepeat() || key.modifiers & ~Qt::KeypadModifier)
                    return KeyResult::notHandled;
                const bool enter = key.key == Qt::Key_Return || key.key == Qt::Key_Enter;
                if (!enter && key.key != Qt::Key_Backspace)
                    return KeyResult::notHandled;
                EditPipeline &editor = context.editor;
                const auto caret = caretInTextBlock(editor.document(), editor.composer().selection());
                if (!caret || containerOf(*caret->block).isEmpty())
                    return KeyResult::notHandled;
                const TextBlock &block = *caret->block;
                const bool ownRules = hasOwnKeyRules(block);
                if (enter && !ownRules && block.text().isEmpty()) {
                    replaceKeepingCaret(editor, leftInnermost(block), 0);
                    return KeyResult::handled;
                }
                if (!enter && !ownRules && caret->offset == 0) {
                    replaceKeepingCaret(editor, leftInnermost(block), 0);
                    return KeyResult::handled;
                }
                if (enter && !isCodeBlock(block) && !block.text().isEmpty()
                    && block.metadata().contains(MarkdownKeys::containerStart)) {
                    splitKeepingOneQuote(editor, block.id());
                    return KeyResult::handled;
                }
                return KeyResult::notHandled;
            }};
}

} // namespace nobrel::editor
