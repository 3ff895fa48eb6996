// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "extension/editor_feature.h"


#include "framework/edit/default_handlers.h"
#include "framework/edit/default_reactions.h"
#include "framework/view/default_components.h"

#include <typeinfo>

namespace nobrel::editor {

using namespace nobrel::framework;

const QVector<HandlerSlot> &handlerSlotOrder()
{
    static const QVector<HandlerSlot> order = [] {
        QVector<HandlerSlot> list;
        for (int i = int(HandlerSlot::ReadOnlyGuard); i <= int(HandlerSlot::ReplaceTableCellText); ++i)
            list.append(HandlerSlot(i));
        return list;
    }();
    return order;
}

QString handlerSlotName(HandlerSlot slot)
{
    switch (slot) {
    case HandlerSlot::ReadOnlyGuard: return QStringLiteral("_readOnlyGuard");
    case HandlerSlot::TableEdgeDeleteUpstream: return QStringLiteral("tableEdgeDeleteUpstreamHandler");
    case HandlerSlot::TableEdgeDeleteDownstream: return QStringLiteral("tableEdgeDeleteDownstreamHandler");
    case HandlerSlot::TableToggleAttributions: return QStringLiteral("tableToggleAttributionsHandler");
    case HandlerSlot::TableCellPaste: return QStringLiteral("tableCellPasteHandler");
    case HandlerSlot::TableCellInsertText: return QStringLiteral("tableCellInsertTextHandler");
    case HandlerSlot::CodeBlockNewline: return QStringLiteral("codeBlockNewlineHandler");
    case HandlerSlot::FrameworkDefaults: return QStringLiteral("frameworkDefaults");
    case HandlerSlot::PasteParsedContent: return QStringLiteral("_pasteParsedContentHandler");
    case HandlerSlot::ConvertToCodeBlock: return QStringLiteral("convertToCodeBlockHandler");
    case HandlerSlot::ExitCodeBlock: return QStringLiteral("exitCodeBlockHandler");
    case HandlerSlot::ChangeCodeBlockLanguage: return QStringLiteral("changeCodeBlockLanguageHandler");
    case HandlerSlot::ReplaceAllBlocks: return QStringLiteral("replaceAllBlocks");
    case HandlerSlot::PasteAttributedTextInTable: return QStringLiteral("pasteAttributedTextInTableHandler");
    case HandlerSlot::InsertTableRow: return QStringLiteral("insertTableRowHandler");
    case HandlerSlot::ReplaceTableWithParagraph: return QStringLiteral("replaceTableWithParagraphHandler");
    case HandlerSlot::InsertTableRowStructure: return QStringLiteral("insertTableRowStructureHandler");
    case HandlerSlot::RemoveTableRow: return QStringLiteral("removeTableRowHandler");
    case HandlerSlot::InsertTableColumn: return QStringLiteral("insertTableColumnHandler");
    case HandlerSlot::RemoveTableColumn: return QStringLiteral("removeTableColumnHandler");
    case HandlerSlot::ReplaceTextMatches: return QStringLiteral("replaceTextMatchesHandler");
    case HandlerSlot::ReplaceTableCellText: return QStringLiteral("replaceTableCellTextHandler");
    }
    return {};
}

const QVector<ReactionSlot> &appendedReactionSlotOrder()
{
    static const QVector<ReactionSlot> order = [] {
        QVector<ReactionSlot> list;
        for (int i = int(ReactionSlot::CodeBlockConversion); i <= int(ReactionSlot::TableCellInlineStyle); ++i)
            list.append(ReactionSlot(i));
        return list;
    }();
    return order;
}

QString reactionSlotName(ReactionSlot slot)
{
    switch (slot) {
    case ReactionSlot::MdHeaderConversion: return QStringLiteral("MdHeaderConversionReaction");
    case ReactionSlot::MdBlockquoteConversion: return QStringLiteral("MdBlockquoteConversionReaction");
    case ReactionSlot::MdBulletListConversion: return QStringLiteral("MdBulletListConversionReaction");
    case ReactionSlot::MdNumberedListConversion: return QStringLiteral("MdNumberedListConversionReaction");
    case ReactionSlot::CodeBlockConversion: return QStringLiteral("CodeBlockConversionReaction");
    case ReactionSlot::PipeTableConversion: return QStringLiteral("PipeTableConversionReaction");
    case ReactionSlot::TaskConversion: return QStringLiteral("TaskConversionReaction");
    case ReactionSlot::CodeBlockCloseFence: return QStringLiteral("CodeBlockCloseFenceReaction");
    case ReactionSlot::CodeBlockHighlight: return QStringLiteral("CodeBlockHighlightReaction");
    case ReactionSlot::ImageMarkdownConversion: return QStringLiteral("ImageMarkdownConversionReaction");
    case ReactionSlot::TableCellComposerStyles: return QStringLiteral("TableCellComposerStylesReaction");
    case ReactionSlot::TableCellLinkConversion: return QStringLiteral("TableCellLinkConversionReaction");
    case ReactionSlot::TableCellInlineStyle: return QStringLiteral("TableCellInlineStyleReaction");
    }
    return {};
}

const EditorFeature::HandlerFactory *EditorExtensions::handler(HandlerSlot slot) const
{
    for (const EditorFeature &feature : features) {
        const auto found = feature.handlers.find(slot);
        if (found != feature.handlers.end() && found->second)
            return &found->second;
    }
    return nullptr;
}

const EditorFeature::ReactionFactory *EditorExtensions::reaction(ReactionSlot slot) const
{
    for (const EditorFeature &feature : features) {
        const auto found = feature.reactions.find(slot);
        if (found != feature.reactions.end() && found->second)
            return &found->second;
    }
    return nullptr;
}

const EditorFeature::PasteHookFactory *EditorExtensions::pasteHook() const
{
    for (const EditorFeature &feature : features) {
        if (feature.pasteHook)
            return &feature.pasteHook;
    }
    return nullptr;
}

QVector<KeyboardAction> EditorExtensions::keyActions(FrameScheduler &frames) const
{
    QVector<KeyboardAction> actions;
    for (const EditorFeature &feature : features) {
        if (feature.keyActions)
            actions += feature.keyActions(frames);
    }
    return actions;
}

QVector<ComponentBuilderPtr> EditorExtensions::componentBuilders(const ViewContext &context) const
{
    QVector<ComponentBuilderPtr> builders;
    for (const EditorFeature &feature : features) {
        if (feature.components)
            builders += feature.components(context);
    }
    builders += defaultComponentBuilders();
    return builders;
}

QVector<framework::DecorationProviderPtr> EditorExtensions::decorationProviders(const ViewContext &context) const
{
    QVector<framework::DecorationProviderPtr> providers;
    for (const EditorFeature &feature : features) {
        if (feature.decorations)
            providers += feature.decorations(context);
    }
    return providers;
}

void EditorExtensions::attachPlugins(EditPipeline &editor) const
{
    for (const EditorFeature &feature : features) {
        for (const EditorFeature::EditorPlugin &plugin : feature.plugins)
            plugin(editor);
    }
}

QVector<RequestHandler> buildRequestHandlers(const RequestHandler &readOnlyGuard, const EditorExtensions &extensions,
                                             const FeatureContext &context)
{
    QVector<RequestHandler> handlers;
    for (const HandlerSlot slot : handlerSlotOrder()) {
        switch (slot) {
        case HandlerSlot::ReadOnlyGuard:
            handlers.append(readOnlyGuard);
            continue;
        case HandlerSlot::FrameworkDefaults:
            handlers.append(defaultRequestHandlers());
            continue;
        case HandlerSlot::ReplaceAllBlocks:
            handlers.append(replaceAllBlocksHandler());
            continue;
        default:
            break;
        }
        const EditorFeature::HandlerFactory *factory = extensions.handler(slot);
        if (!factory)
            continue;
        RequestHandler handler = (*factory)(context);
        if (!handler.handle)
            continue;
        if (handler.name.isEmpty())
            handler.name = handlerSlotName(slot);
        handlers.append(std::move(handler));
    }
    return handlers;
}

namespace {

EditReactionPtr makeReaction(const EditorExtensions &extensions, ReactionSlot slot, const FeatureContext &context)
{
    const EditorFeature::ReactionFactory *factory = extensions.reaction(slot);
    return factory ? (*factory)(context) : nullptr;
}

} // namespace

QVector<EditReactionPtr> buildReactions(const EditorExtensions &extensions, const FeatureContext &context)
{
    QVector<EditReactionPtr> reactions = defaultReactions();
    // The heading rule replaces the framework's heading conversion and any
    // kind derived from it; the block quote rule only exactly the framework's
    // own, and so do the list rules. Their places in the list stay the same.
    const EditReactionPtr header = makeReaction(extensions, ReactionSlot::MdHeaderConversion, context);
    const EditReactionPtr blockquote = makeReaction(extensions, ReactionSlot::MdBlockquoteConversion, context);
    const EditReactionPtr bullets = makeReaction(extensions, ReactionSlot::MdBulletListConversion, context);
    const EditReactionPtr numbers = makeReaction(extensions, ReactionSlot::MdNumberedListConversion, context);
    const auto isExactly = [](const EditReactionPtr &reaction, const std::type_info &type) {
        return reaction && typeid(std::as_const(*reaction)) == type;
    };
    for (EditReactionPtr &reaction : reactions) {
        if (header && dynamic_cast<const HeaderConversionReaction *>(reaction.get()))
            reaction = header;
        else if (blockquote && isExactly(reaction, typeid(BlockquoteConversionReaction)))
            reaction = blockquote;
        else if (bullets && isExactly(reaction, typeid(BulletListConversionReaction)))
            reaction = bullets;
        else if (numbers && isExactly(reaction, typeid(NumberedListConversionReaction)))
            reaction = numbers;
    }
    for (const ReactionSlot slot : appendedReactionSlotOrder()) {
        if (EditReactionPtr reaction = makeReaction(extensions, slot, context))
            reactions.append(std::move(reaction));
    }
    return reactions;
}

} // namespace nobrel::editor
