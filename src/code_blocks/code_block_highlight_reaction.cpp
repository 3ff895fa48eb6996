// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "code_blocks/code_block_highlight_reaction.h"

#include "blocks/markdown_keys.h"
#include "framework/edit/edit_events.h"
#include "framework/edit/edit_requests.h"

#include <QSet>

namespace nobrel::editor {

using namespace nobrel::framework;

// Colours code blocks and keeps, by block id, the state that lets a later change recolour only
// part of a block. Blocks can be coloured before they enter a document; adopt then shares those
// states with the reaction, and forgetMissing drops the ones whose blocks never arrived. After
// each transaction react recolours the edited code blocks, submits a replacement where the colours
// differ, and discards states of blocks that are gone or no longer code.
PrimedHighlightStates highlightCodeBlocksAhead(BlockList &blocks)
{
    PrimedHighlightStates states;
    for (BlockPtr &block : blocks) {
        if (!isCodeBlock(*block))
            continue;
        const auto &paragraph = static_cast<const ParagraphBlock &>(*block);
        auto state = std::make_shared<CodeBlockHighlightState>();
        if (const std::optional<StyledText> recolored =
                state->recolor(paragraph.text(), paragraph.metadataValue(MarkdownKeys::codeLanguage).toString()))
            block = paragraph.withText(*recolored);
        states.insert(block->id(), std::move(state));
    }
    return states;
}

void CodeBlockHighlightReaction::adopt(const PrimedHighlightStates &states)
{
    for (auto it = states.cbegin(); it != states.cend(); ++it) {
        // The lookup creates a null entry for an unknown id, which is filled at once.
        std::shared_ptr<CodeBlockHighlightState> &state = m_states[it.key()];
        if (!state)
            state = it.value();
    }
}

void CodeBlockHighlightReaction::forgetMissing(const EditPipeline &editor, const PrimedHighlightStates &states)
{
    for (auto it = states.cbegin(); it != states.cend(); ++it) {
        const auto found = m_states.constFind(it.key());
        // Comparing the pointers limits the removal to states that came from this set; a state the
        // block had already is left alone.
        if (found != m_states.cend() && found.value() == it.value() && !editor.document().contains(it.key()))
            m_states.remove(it.key());
    }
}

CodeBlockHighlightReaction *CodeBlockHighlightReaction::of(EditPipeline &editor)
{
    for (const EditReactionPtr &reaction : editor.reactions()) {
        if (auto *highlight = dynamic_cast<CodeBlockHighlightReaction *>(reaction.get()))
            return highlight;
    }
    return nullptr;
}

void CodeBlockHighlightReaction::react(EditPipeline &editor, const ChangeList &changes)
{
    // A set beside the list: a large paste edits tens of thousands of blocks
    // in one transaction.
    QStringList ids;
    QSet<QString> seen;
    for (const DocumentEdit &edit : documentEditsOf(changes)) {
        if (!seen.contains(edit.blockId)) {
            seen.insert(edit.blockId);
            ids.append(edit.blockId);
        }
    }
    for (const QString &id : std::as_const(ids)) {
        // The block is read as it stands now, not as the edit described it, so several edits to
        // one block lead to one recolouring.
        const BlockPtr block = editor.document().blockById(id);
        if (!block || !isCodeBlock(*block)) {
            m_states.remove(id);
            continue;
        }
        const auto &paragraph = static_cast<const ParagraphBlock &>(*block);
        // This reference points into the hash and is last used before submit, since a change to
        // m_states could invalidate it.
        std::shared_ptr<CodeBlockHighlightState> &state = m_states[id];
        if (!state)
            state = std::make_shared<CodeBlockHighlightState>();
        const std::optional<StyledText> recolored =
            state->recolor(paragraph.text(), paragraph.metadataValue(MarkdownKeys::codeLanguage).toString());
        // The replacement is itself an edit of the block. If it comes back here, recolor finds the
        // same text and spans and returns nothing, so the exchange ends.
        if (recolored)
            editor.submit(makeRequest(ReplaceBlockRequest(id, paragraph.withText(*recolored))));
    }
}

} // namespace nobrel::editor
