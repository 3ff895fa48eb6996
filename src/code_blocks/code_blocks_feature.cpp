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
    feature.handlers[HandlerSlot::CodeBlockNewline] = [](const FeatureContext &) { return codeBlockNewlineHandler(); };
    feature.handlers[HandlerSlot::ConvertToCodeBlock] = [](const FeatureContext &) {
        return convertToCodeBlockHandler();
    };
    feature.handlers[HandlerSlot::ExitCodeBlock] = [](const FeatureContext &) { return exitCodeBlockHandler(); };
    feature.handlers[HandlerSlot::ChangeCodeBlockLanguage] = [](const FeatureContext &) {
        return changeCodeBlockLanguageHandler();
    };
    feature.reactions[ReactionSlot::CodeBlockConversion] = [](const FeatureContext &) {
        return std::make_shared<CodeBlockConversionReaction>();
    };
    feature.reactions[ReactionSlot::CodeBlockCloseFence] = [](const FeatureContext &) {
        return std::make_shared<CodeBlockCloseFenceReaction>();
    };
    feature.reactions[ReactionSlot::CodeBlockHighlight] = [](const FeatureContext &) {
        return std::make_shared<CodeBlockHighlightReaction>();
    };
    feature.keyActions = [](FrameScheduler &) { return QVector<KeyboardAction>{tabToIndentCodeBlock(), leaveCodeBlockByKeys()}; };
    feature.components = [](const ViewContext &) {
        return QVector<ComponentBuilderPtr>{std::make_shared<CodeBlockComponentBuilder>()};
    };
    return feature;
}

} // namespace nobrel::editor
