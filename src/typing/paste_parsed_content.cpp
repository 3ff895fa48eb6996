// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "typing/paste_parsed_content.h"

#include "framework/edit/core_commands.h"
#include "framework/edit/document_positions.h"
#include "framework/model/block_id.h"

#include <stdexcept>

namespace nobrel::editor {

using namespace nobrel::framework;

namespace {

// Pastes a list of parsed blocks at a text position by running smaller commands one after another.
// An empty plain paragraph gives way to the first pasted block; otherwise a first block with text
// is merged in at the caret, and the remaining blocks follow below. `current` names the block the
// next one goes after, so it has to move on with each insertion.
bool isEmptyPlainParagraph(const Block &block)
{
    const auto *paragraph = block.as<ParagraphBlock>();
    return paragraph && block.kind() == BlockKind::Paragraph && paragraph->text().isEmpty()
           && paragraph->blockType() == BlockTypes::paragraph;
}

} // namespace

void PasteParsedContentCommand::execute(EditContext &context, CommandExecutor &executor)
{
    const BlockPtr block = context.document().blockById(m_position.blockId);
    if (!block || m_blocks.isEmpty())
        return;
    const auto *textBlock = block->as<TextBlock>();
    if (!textBlock || !m_position.position.isText())
        throw std::invalid_argument(
            QStringLiteral("Can't paste into a node of type: %1").arg(block->toDebugString()).toStdString());

    BlockList pasted = m_blocks;
    QString current = block->id();
    if (isEmptyPlainParagraph(*block)) {
        // The first block takes the paragraph's id, so `current` stays valid for the insertions
        // that follow.
        executor.execute(ReplaceBlockCommand(current, pasted.takeFirst()->withId(current)));
    } else {
        const int offset = std::clamp(m_position.position.asText().offset, 0, textBlock->text().length());
        // Splitting makes room between the halves: pasting X and Y at offset 2 of "abcd" gives
        // "abX", "Y" and "cd". At the end of the text there is no second half to move down.
        if (pasted.size() >= 2 && offset < textBlock->text().length())
            executor.execute(SplitBlockCommand(current, offset, newBlockId()));
        // A first block without text stays in the list and is inserted whole by the loop below.
        if (const StyledText *text = textOf(*pasted.first())) {
            executor.execute(InsertStyledTextCommand({current, NodePosition::text(offset)}, *text));
            pasted.removeFirst();
        }
    }
    for (const BlockPtr &next : std::as_const(pasted)) {
        executor.execute(InsertBlockAfterCommand(current, next));
        current = next->id();
    }
    if (const BlockPtr last = context.document().blockById(current))
        executor.execute(SetSelectionCommand(DocSelection::collapsed(endOfBlock(*last)),
                                             SelectionChangeKind::contentInsertion, SelectionReasons::userInteraction));
}

RequestHandler pasteParsedContentHandler()
{
    return {QStringLiteral("_pasteParsedContentHandler"),
            [](EditPipeline &, const EditRequest &request) -> EditCommandPtr {
                if (const auto *paste = request.as<PasteParsedContentRequest>())
                    return std::make_unique<PasteParsedContentCommand>(paste->position, paste->blocks);
                return nullptr;
            }};
}

} // namespace nobrel::editor
