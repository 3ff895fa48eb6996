// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/edit/edit_pipeline.h"

namespace nobrel::editor {

/// Blocks read from Markdown on the clipboard, pasted at a position inside a
/// text block. `blocks` is never empty.
struct PasteParsedContentRequest : framework::EditRequest
{
    NOBREL_EDIT_REQUEST(PasteParsedContentRequest)
    PasteParsedContentRequest(framework::DocPosition position, framework::BlockList blocks)
        : position(std::move(position)), blocks(std::move(blocks))
    {}
    framework::DocPosition position;
    framework::BlockList blocks;
};

/// Pastes parsed blocks: the first one's text joins the text at the
/// position, the others follow as blocks of their own (splitting the block
/// at the position when more than one block comes), and the caret goes to
/// the end of the last pasted block.
///
/// Pasted into an empty paragraph, the first block takes the paragraph's
/// place whole, so that a copied heading, item, task or table stays what it
/// was instead of becoming paragraph text.
///
/// Raises `std::invalid_argument` ("Can't paste into a node of type: " and
/// the block) for a position in a block without text.
class PasteParsedContentCommand final : public framework::EditCommand
{
public:
    PasteParsedContentCommand(framework::DocPosition position, framework::BlockList blocks)
        : m_position(std::move(position)), m_blocks(std::move(blocks))
    {}
    void execute(framework::EditContext &context, framework::CommandExecutor &executor) override;

private:
    framework::DocPosition m_position;
    framework::BlockList m_blocks;
};

/// Answers `PasteParsedContentRequest` with `PasteParsedContentCommand`.
framework::RequestHandler pasteParsedContentHandler();

} // namespace nobrel::editor
