// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "code_blocks/code_highlighter.h"
#include "framework/edit/edit_pipeline.h"

#include <QHash>

#include <memory>

namespace nobrel::editor {

/// Highlighting states of code blocks worked out ahead, by block id.
using PrimedHighlightStates = QHash<QString, std::shared_ptr<CodeBlockHighlightState>>;

/// Colours the code blocks of `blocks` in place and yields the state behind
/// each one's colours. Meant for the thread pool: a large paste colours its
/// code there, and the reaction below, given the states, then only sees that
/// the colours are in step.
PrimedHighlightStates highlightCodeBlocksAhead(framework::BlockList &blocks);

/// Keeps the colours of every code block the transaction touched in step with
/// its text and language. A block is replaced only when its spans actually
/// change, so typing in prose records no extra edit.
///
/// The per-block highlighting caches are state of this editor, not of the
/// document: they only make the next keystroke cheaper, and the result always
/// equals a full `highlightCode` of the block.
class CodeBlockHighlightReaction final : public framework::EditReaction
{
public:
    QString name() const override { return QStringLiteral("CodeBlockHighlightReaction"); }
    void react(framework::EditPipeline &editor, const framework::ChangeList &changes) override;

    /// Takes the states of blocks about to be inserted as they were coloured
    /// ahead; a block that already has a state keeps its own.
    void adopt(const PrimedHighlightStates &states);
    /// Drops adopted states whose blocks did not arrive in `editor`'s
    /// document (a paste that went elsewhere, or took another id).
    void forgetMissing(const framework::EditPipeline &editor, const PrimedHighlightStates &states);
    /// The reaction among `editor`'s reactions, or null.
    static CodeBlockHighlightReaction *of(framework::EditPipeline &editor);

private:
    QHash<QString, std::shared_ptr<CodeBlockHighlightState>> m_states;
};

} // namespace nobrel::editor
