// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "code_blocks/code_block_highlight_reaction.h"

#include "blocks/markdown_keys.h"
#include "framework/edit/edit_events.h"
#include "framework/edit/edit_requests.h"

#include <QSet>

namespace nobrel::editor {

using namespace nobrel::framework;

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
        const BlockPtr block = editor.document().blockById(id);
        if (!block || !isCodeBlock(*block)) {
            m_states.remove(id);
            continue;
        }
        const auto &paragraph = static_cast<const ParagraphBlock &>(*block);
        std::shared_ptr<CodeBlockHighlightState> &state = m_states[id];
        if (!state)
            state = std::make_shared<CodeBlockHighlightState>();
        const std::optional<StyledText> recolored =
            state->recolor(paragraph.text(), paragraph.metadataValue(MarkdownKeys::codeLanguage).toString());
        if (recolored)
            editor.submit(makeRequest(ReplaceBlockRequest(id, paragraph.withText(*recolored))));
    }
}

} // namespace nobrel::editor
