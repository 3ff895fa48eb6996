// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "typing/list_conversions.h"

#include "blocks/container_context.h"
#include "blocks/markdown_keys.h"
#include "framework/edit/core_commands.h"
#include "framework/edit/typed_text.h"

#include <QSet>

namespace nobrel::editor {

using namespace framework;

namespace {

bool isListLike(const Block &block)
{
    return block.kind() == BlockKind::ListItem || block.kind() == BlockKind::Task;
}

bool startsNewList(const Block &block)
{
    return block.metadataValue(MarkdownKeys::newList).toBool();
}

// Whether an item of `ordered` kind at the top level, put at `index`, would
// go on with a list of its kind right above it: the item before, or the
// top-level item that nested items and item paragraphs above belong to.
bool followsListOfKind(const EditorDocument &document, int index, bool ordered)
{
    for (int i = index - 1; i >= 0; --i) {
        const Block &block = *document.blockAt(i);
        if (isListLike(block) && containerOf(block).isEmpty()) {
            if (listIndentOf(block) > 0)
                continue;
            const auto *item = block.as<ListItemBlock>();
            return (item && item->isOrdered()) == ordered;
        }
        if (!continuesListItem(block) || quoteDepthOf(block) > 0)
            return false;
    }
    return false;
}

void convertToItem(EditPipeline &editor, const TextBlock &block, int prefixLength, ListItemType type)
{
    Metadata metadata;
    if (typedItemStartsNewList(editor.document(), block, prefixLength, type == ListItemType::Ordered))
        metadata.insert(MarkdownKeys::newList, true);
    const auto item =
        std::make_shared<ListItemBlock>(block.id(), type, 0, block.text().copyText(prefixLength), metadata);
    editor.submit({
        makeRequest(ReplaceBlockRequest(block.id(), item)),
        makeRequest(SetSelectionRequest(DocSelection::collapsed({block.id(), NodePosition::text(0)}),
                                        SelectionChangeKind::contentDeletion, SelectionReasons::contentChange)),
    });
}

BlockPtr withoutNewList(const Block &block)
{
    Metadata metadata = block.metadata();
    metadata.remove(MarkdownKeys::newList);
    return block.withMetadata(metadata);
}

} // namespace

bool typedItemStartsNewList(const EditorDocument &document, const TextBlock &block, int prefixLength, bool ordered)
{
    if (isListLike(block))
        return startsNewList(block);
    // Only an empty paragraph right after a list is one the user left the
    // list for (Enter on its last, empty item): a list started there is
    // another list. In front of text, the item goes on with the list above.
    return block.kind() == BlockKind::Paragraph && block.text().length() == prefixLength
           && followsListOfKind(document, document.indexOf(block.id()), ordered);
}

void MdBulletListConversionReaction::convert(EditPipeline &editor, const TextBlock &block,
                                             const QRegularExpressionMatch &match)
{
    convertToItem(editor, block, int(match.capturedLength()), ListItemType::Unordered);
}

void MdNumberedListConversionReaction::convert(EditPipeline &editor, const TextBlock &block,
                                               const QRegularExpressionMatch &match)
{
    convertToItem(editor, block, int(match.capturedLength()), ListItemType::Ordered);
}

void MdBulletListConversionReaction::react(EditPipeline &editor, const ChangeList &changes)
{
    BulletListConversionReaction::react(editor, changes);
    const DocumentChangeLog edits = documentEditsOf(changes);
    if (edits.isEmpty())
        return;
    const EditorDocument &document = editor.document();
    QVector<EditRequestPtr> requests;
    QSet<QString> seen;
    const bool enter = endsWithParagraphSubmit(changes);
    const OptionalSelection &selection = editor.composer().selection();
    for (const DocumentEdit &edit : edits) {
        if (edit.kind == DocumentEdit::Kind::BlockRemoved || seen.contains(edit.blockId))
            continue;
        seen.insert(edit.blockId);
        const int index = document.indexOf(edit.blockId);
        if (index < 0)
            continue;
        const BlockPtr block = document.blockAt(index);
        if (!isListLike(*block)) {
            // No longer an item: it starts no list.
            if (startsNewList(*block))
                requests.append(makeRequest(ReplaceBlockRequest(block->id(), withoutNewList(*block))));
            continue;
        }
        if (!enter || edit.kind != DocumentEdit::Kind::BlockInserted)
            continue;
        const BlockPtr above = index > 0 ? document.blockAt(index - 1) : nullptr;
        const BlockPtr below = index + 1 < document.blockCount() ? document.blockAt(index + 1) : nullptr;
        if (startsNewList(*block) && above && isListLike(*above) && startsNewList(*above)) {
            // Split off the end of a first item: the next item of its list.
            requests.append(makeRequest(ReplaceBlockRequest(block->id(), withoutNewList(*block))));
        } else if (!startsNewList(*block) && below && isListLike(*below) && startsNewList(*below) && selection
                   && selection->extent.blockId == below->id()) {
            // Enter at the start of a first item put the new item above it,
            // and that one is the first now.
            requests.append(
                makeRequest(ReplaceBlockRequest(block->id(), block->withMetadataValue(MarkdownKeys::newList, true))));
            requests.append(makeRequest(ReplaceBlockRequest(below->id(), withoutNewList(*below))));
        }
    }
    if (!requests.isEmpty())
        editor.submit(requests);
}

} // namespace nobrel::editor
