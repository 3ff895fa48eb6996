// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "code_blocks/code_blocks_feature.h"

#include "code_blocks/code_block_component.h"
#include "code_blocks/code_block_editing.h"
#include "code_blocks/code_block_highlight_reaction.h"

namespace nobrel::editor {

using namespace framework;

EditorFeature codeBlocksFeature()
{
    EditorFeature feature;
    feature.name = QStringLiteral("code blocks");
    // Enter inside a code block is a new line of code, not a new paragraph:
    // it answers before the framework's Enter.
    feature.handlers.append({QStringLiteral("codeBlockNewlineHandler"), Precedence::high,
                             [](const FeatureContext &) { return codeBlockNewlineHandler(); }});
    feature.handlers.append({QStringLiteral("convertToCodeBlockHandler"), Precedence::normal,
                             [](const FeatureContext &) { return convertToCodeBlockHandler(); }});
    feature.handlers.append({QStringLiteral("exitCodeBlockHandler"), Precedence::normal,
                             [](const FeatureContext &) { return exitCodeBlockHandler(); }});
    feature.handlers.append({QStringLiteral("changeCodeBlockLanguageHandler"), Precedence::normal,
                             [](const FeatureContext &) { return changeCodeBlockLanguageHandler(); }});
    // A typed fence becomes a code block before any other typed syntax on
    // its line is read; closing the fence and highlighting follow the
    // typing rules.
    feature.reactions.append(reactionOf<CodeBlockConversionReaction>(Precedence::highest));
    feature.reactions.append(reactionOf<CodeBlockCloseFenceReaction>(Precedence::normal));
    feature.reactions.append(reactionOf<CodeBlockHighlightReaction>(Precedence::normal));
    feature.keyActions = [](FrameScheduler &) {
        return QVector<KeyboardAction>{tabToIndentCodeBlock(), leaveCodeBlockByKeys()};
    };
    feature.components = [](const ViewContext &) {
        return QVector<ComponentBuilderPtr>{std::make_shared<CodeBlockComponentBuilder>()};
    };
    return feature;
}

} // namespace nobrel::editor
