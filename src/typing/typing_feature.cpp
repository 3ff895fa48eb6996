// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "typing/typing_feature.h"

#include "framework/edit/default_reactions.h"
#include "typing/block_prefix_conversions.h"
#include "typing/container_keys.h"
#include "typing/list_conversions.h"
#include "typing/paste_parsed_content.h"
#include "typing/paste_rules.h"
#include "typing/typed_markdown_conversions.h"

#include <typeinfo>

namespace nobrel::editor {

using namespace framework;

EditorFeature typingFeature()
{
    EditorFeature feature;
    feature.name = QStringLiteral("typing");
    // The heading rule takes the place of the framework's heading
    // conversion and of any kind derived from it; the block quote rule only
    // of exactly the framework's own.
    feature.reactions.append({Precedence::normal,
                              [](const FeatureContext &) { return std::make_shared<MdHeaderConversionReaction>(); },
                              [](const EditReaction &reaction) {
                                  return dynamic_cast<const HeaderConversionReaction *>(&reaction) != nullptr;
                              }});
    feature.reactions.append(
        {Precedence::normal, [](const FeatureContext &) { return std::make_shared<MdBlockquoteConversionReaction>(); },
         [](const EditReaction &reaction) { return typeid(reaction) == typeid(BlockquoteConversionReaction); }});
    // The list rules, which keep a list typed right after another apart
    // from it, take the place of exactly the framework's own.
    feature.reactions.append(
        {Precedence::normal, [](const FeatureContext &) { return std::make_shared<MdBulletListConversionReaction>(); },
         [](const EditReaction &reaction) { return typeid(reaction) == typeid(BulletListConversionReaction); }});
    feature.reactions.append(
        {Precedence::normal,
         [](const FeatureContext &) { return std::make_shared<MdNumberedListConversionReaction>(); },
         [](const EditReaction &reaction) { return typeid(reaction) == typeid(NumberedListConversionReaction); }});
    feature.reactions.append(reactionOf<PipeTableConversionReaction>(Precedence::high));
    feature.reactions.append(reactionOf<TaskConversionReaction>(Precedence::high));
    feature.reactions.append(reactionOf<ImageMarkdownConversionReaction>(Precedence::low));
    feature.handlers.append({QStringLiteral("_pasteParsedContentHandler"), Precedence::normal,
                             [](const FeatureContext &) { return pasteParsedContentHandler(); }});
    feature.pasteHook = [](const FeatureContext &) { return pasteLinkHook(); };
    feature.keyActions = [](FrameScheduler &) {
        return QVector<KeyboardAction>{pasteUrlOverSelectionAsLink(), containerKeys()};
    };
    // One plugin serves every window: it holds no editor.
    static const CodeBlockSafeMarkdownPlugin plugin;
    feature.plugins.append([](EditPipeline &editor) { plugin.attach(editor); });
    return feature;
}

} // namespace nobrel::editor
