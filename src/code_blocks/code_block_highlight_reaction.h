// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "code_blocks/code_highlighter.h"
#include "framework/edit/edit_pipeline.h"

#include <QHash>

#include <memory>

namespace nobrel::editor {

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

private:
    QHash<QString, std::shared_ptr<CodeBlockHighlightState>> m_states;
};

} // namespace nobrel::editor
