// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "typing/typing_feature.h"

#include "typing/block_prefix_conversions.h"
#include "typing/container_keys.h"
#include "typing/list_conversions.h"
#include "typing/paste_parsed_content.h"
#include "typing/paste_rules.h"
#include "typing/typed_markdown_conversions.h"

namespace nobrel::editor {

using namespace framework;

EditorFeature typingFeature()
{
    EditorFeature feature;
    feature.name = QStringLiteral("typing");
    feature.reactions[ReactionSlot::MdHeaderConversion] = [](const FeatureContext &) {
        return std::make_shared<MdHeaderConversionReaction>();
    };
    feature.reactions[ReactionSlot::MdBlockquoteConversion] = [](const FeatureContext &) {
        return std::make_shared<MdBlockquoteConversionReaction>();
    };
    feature.reactions[ReactionSlot::MdBulletListConversion] = [](const FeatureContext &) {
        return std::make_shared<MdBulletListConversionReaction>();
    };
    feature.reactions[ReactionSlot::MdNumberedListConversion] = [](const FeatureContext &) {
        return std::make_shared<MdNumberedListConversionReaction>();
    };
    feature.reactions[ReactionSlot::TaskConversion] = [](const FeatureContext &) {
        return std::make_shared<TaskConversionReaction>();
    };
    feature.reactions[ReactionSlot::PipeTableConversion] = [](const FeatureContext &) {
        return std::make_shared<PipeTableConversionReaction>();
    };
    feature.reactions[ReactionSlot::ImageMarkdownConversion] = [](const FeatureContext &) {
        return std::make_shared<ImageMarkdownConversionReaction>();
    };
    feature.handlers[HandlerSlot::PasteParsedContent] = [](const FeatureContext &) {
        return pasteParsedContentHandler();
    };
    feature.pasteHook = [](const FeatureContext &) { return pasteLinkHook(); };
    feature.keyActions = [](FrameScheduler &) { return QVector<KeyboardAction>{pasteUrlOverSelectionAsLink(), containerKeys()}; };
    // One plugin serves every window: it holds no editor.
    static const CodeBlockSafeMarkdownPlugin plugin;
    feature.plugins.append([](EditPipeline &editor) { plugin.attach(editor); });
    return feature;
}

} // namespace nobrel::editor
