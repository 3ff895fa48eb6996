// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "typing/block_prefix_conversions.h"

#include "blocks/markdown_keys.h"
#include "framework/edit/default_reactions.h"
#include "framework/edit/typed_text.h"
#include "typing/list_conversions.h"

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

namespace nobrel::editor {

using namespace framework;

namespace {
// Turns Markdown typed at the start of a block into the block it stands for, by reacting to a
// finished edit and submitting follow-up requests to the same pipeline. The heading and quote
// rules share one `react`, which asks the subclass for a pattern and a block type; the quote rule
// then adds a step that ties the two halves of a split quote together. The task rule builds a
// replacement block instead, since a task is a block class of its own.
// `installBlockPrefixConversions` puts the heading and quote rules where the framework's own ones
// stood.
DocPosition at(const QString &id, int offset)
{
    return {id, NodePosition::text(offset)};
}
} // namespace

void MdBlockPrefixConversionReaction::react(EditPipeline &editor, const ChangeList &changes)
{
    const auto typed = lastTypedText(changes);
    if (!typed || !typed->text.endsWith(QLatin1Char(' ')))
        return;
    const BlockPtr block = editor.document().blockById(typed->blockId);
    if (!block || block->kind() != BlockKind::Paragraph || isCodeBlock(*block))
        return;
    const auto &paragraph = static_cast<const ParagraphBlock &>(*block);
    const QRegularExpressionMatch match = pattern().match(paragraph.text().text());
    if (!match.hasMatch())
        return;
    // For "## Title" with the caret just after the space, the match ends at 3 and the caret is at
    // 3. The pattern for headings takes all the whitespace it finds, so "# " typed in front of "
    // x" matches up to 3 while the caret is at 2, and nothing converts.
    const int prefixLength = int(match.capturedEnd());
    // Only a prefix just typed at the caret converts, never one the caret left behind.
    const OptionalSelection &selection = editor.composer().selection();
    if (!selection || selection->extent.blockId != block->id() || !selection->extent.position.isText()
        || selection->extent.position.asText().offset != prefixLength)
        return;
    const QString id = block->id();
    // The order matters: the prefix is selected and deleted while its offsets still hold, and the
    // caret is set to 0 last, because `prefixLength` no longer marks the same place once the
    // prefix is gone. All four requests find the block by its id.
    editor.submit({
        makeRequest(SetBlockTypeRequest(id, blockTypeFor(match))),
        makeRequest(SetSelectionRequest({at(id, 0), at(id, prefixLength)}, SelectionChangeKind::selectionExpansion,
                                        SelectionReasons::contentChange)),
        makeRequest(DeleteRangeRequest({at(id, 0), at(id, prefixLength)})),
        makeRequest(SetSelectionRequest(DocSelection::collapsed(at(id, 0)), SelectionChangeKind::contentDeletion,
                                        SelectionReasons::userInteraction)),
    });
}

const QRegularExpression &MdHeaderConversionReaction::pattern() const
{
    // Not anchored at the end: "## " typed in front of existing text keeps it.
    static const QRegularExpression re(QStringLiteral("^(#{1,6})\\s+"));
    return re;
}

QString MdHeaderConversionReaction::blockTypeFor(const QRegularExpressionMatch &match) const
{
    // Group 1 holds only the "#" signs, so "### " gives level 3; the pattern keeps the level
    // between 1 and 6.
    return BlockTypes::header(int(match.capturedLength(1)));
}

const QRegularExpression &MdBlockquoteConversionReaction::pattern() const
{
    static const QRegularExpression re(QStringLiteral("^>\\s"));
    return re;
}

QString MdBlockquoteConversionReaction::blockTypeFor(const QRegularExpressionMatch &) const
{
    return BlockTypes::blockquote;
}

void MdBlockquoteConversionReaction::react(EditPipeline &editor, const ChangeList &changes)
{
    MdBlockPrefixConversionReaction::react(editor, changes);
    if (!endsWithParagraphSubmit(changes))
        return;
    const SelectionChangeEvent *change = lastSelectionChange(changes);
    if (!change || !change->oldSelection() || !change->newSelection())
        return;
    // Enter split a quote paragraph in two (the new one above it when the
    // caret was at its start): the lower one goes on with the same quote.
    const EditorDocument &document = editor.document();
    // Both indexes are looked up after the split. Enter in the middle of block 4 gives `pressed` 4
    // and `made` 5.
    const int pressed = document.indexOf(change->oldSelection()->extent.blockId);
    int made = document.indexOf(change->newSelection()->extent.blockId);
    if (made == pressed && pressed > 0) {
        // At the start of its text the caret stays and the new block goes above.
        const QString above = document.blockAt(pressed - 1)->id();
        const DocumentChangeLog edits = documentEditsOf(changes);
        // With the caret at the start of block 4, the new block takes index 4 and the old one
        // moves to 5, so both indexes read 5 until `made` is set to 4 here. The log must show that
        // the block above was inserted by this edit, or an older neighbour would be taken for the
        // other half.
        if (std::any_of(edits.begin(), edits.end(), [&](const DocumentEdit &edit) {
                return edit.kind == DocumentEdit::Kind::BlockInserted && edit.blockId == above;
            }))
            made = pressed - 1;
    }
    if (pressed < 0 || made < 0 || std::abs(pressed - made) != 1)
        return;
    const BlockPtr lower = document.blockAt(std::max(pressed, made));
    const auto isQuote = [](const Block &block) {
        const auto *paragraph = block.as<ParagraphBlock>();
        return paragraph && block.kind() == BlockKind::Paragraph && paragraph->blockType() == BlockTypes::blockquote;
    };
    // Both halves must still be quotes, so a paragraph that Enter turned into something else is
    // not tied to the quote above. A lower half that already has the key needs no further request.
    if (!isQuote(*lower) || !isQuote(*document.blockAt(std::min(pressed, made)))
        || lower->metadataValue(MarkdownKeys::quoteContinues).toBool())
        return;
    // Starting from a copy keeps the block's other metadata keys.
    Metadata metadata = lower->metadata();
    metadata.insert(MarkdownKeys::quoteContinues, true);
    editor.submit(makeRequest(ReplaceBlockRequest(lower->id(), lower->withMetadata(metadata))));
}

void TaskConversionReaction::react(EditPipeline &editor, const ChangeList &changes)
{
    const QStringList ids = blocksWithInsertedText(changes);
    if (ids.isEmpty())
        return;
    // The text must have gone into the block that holds the caret; an insertion elsewhere does not
    // convert a block the caret merely stands in.
    const auto caret = caretInTextBlock(editor.document(), editor.composer().selection());
    if (!caret || !ids.contains(caret->block->id()))
        return;
    const TextBlock &block = *caret->block;
    if (!isPlainParagraph(block) && block.kind() != BlockKind::ListItem)
        return;
    static const QRegularExpression pattern(QStringLiteral("^\\[([ xX]?)\\]\\s"));
    // The pattern reads at most four characters: a long paragraph is not read whole.
    const QRegularExpressionMatch match = pattern.match(block.text().textIn(0, 8));
    // "[x] milk" ends the match at 4 and "[] milk" at 3, and the caret must be exactly there.
    if (!match.hasMatch() || caret->offset != match.capturedEnd())
        return;
    const bool checked = match.captured(1).toLower() == QLatin1String("x");
    // A task list is a bullet list: the task starts one of its own where an
    // item typed there would.
    Metadata metadata;
    // This has to look at the block with its prefix still in place: a paragraph counts as
    // otherwise empty when its length equals the prefix, 4 for "[ ] ".
    if (typedItemStartsNewList(editor.document(), block, int(match.capturedEnd()), false))
        metadata.insert(MarkdownKeys::newList, true);
    // The task takes over the old block's id, so the selection request after the replacement still
    // finds it.
    const auto task =
        std::make_shared<TaskBlock>(block.id(), checked, 0, block.text().copyText(int(match.capturedEnd())), metadata);
    editor.submit({
        makeRequest(ReplaceBlockRequest(block.id(), task)),
        makeRequest(SetSelectionRequest(DocSelection::collapsed(at(block.id(), 0)),
                                        SelectionChangeKind::contentDeletion, SelectionReasons::contentChange)),
    });
}

void installBlockPrefixConversions(EditPipeline &editor)
{
    // Assigning through the reference keeps each rule's place in the order of reactions.
    for (EditReactionPtr &reaction : editor.reactions()) {
        if (!reaction)
            continue;
        // The cast also accepts classes derived from the heading rule, while `typeid` accepts the
        // exact quote rule only. Neither replacement derives from the class it replaces, so a
        // second call changes nothing.
        if (dynamic_cast<const HeaderConversionReaction *>(reaction.get()))
            reaction = std::make_shared<MdHeaderConversionReaction>();
        else if (typeid(std::as_const(*reaction)) == typeid(BlockquoteConversionReaction))
            reaction = std::make_shared<MdBlockquoteConversionReaction>();
    }
}

} // namespace nobrel::editor
