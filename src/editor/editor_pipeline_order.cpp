// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "editor/editor_pipeline_order.h"

#include "editor/block_prefix_conversions.h"
#include "editor/code_block_editing.h"
#include "editor/code_block_highlight_reaction.h"
#include "editor/editor_controller.h"
#include "editor/md_table_extensions.h"
#include "editor/paste_parsed_content.h"
#include "editor/text_match_replacement.h"
#include "editor/paste_rules.h"
#include "editor/typed_markdown_conversions.h"

#include "framework/edit/default_handlers.h"
#include "framework/edit/default_reactions.h"

#include <typeinfo>

namespace nobrel::editor {

using namespace nobrel::framework;

// Turns registrations that come in any order into the two ordered lists an editor runs on, its
// request handlers and its reactions. The enum declarations set the order: slot values are walked
// from first to last, and the extensions' maps are only looked up by slot.
// `defaultEditorExtensions` fills those maps with factories without needing a controller, and
// `buildRequestHandlers` and `buildReactions` later call the factories with the controller being
// set up. A slot with no usable factory or result adds nothing, so the entries around it keep
// their relative order.
const QVector<HandlerSlot> &handlerSlotOrder()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // returned reference.
    static const QVector<HandlerSlot> order = [] {
        QVector<HandlerSlot> list;
        // The loop counts through the enum's integer values, here 0 to 21, so the enumerators must
        // stay contiguous. A slot declared after `ReplaceTableCellText` would be left out until
        // this upper bound is moved to it.
        for (int i = int(HandlerSlot::ReadOnlyGuard); i <= int(HandlerSlot::ReplaceTableCellText); ++i)
            list.append(HandlerSlot(i));
        return list;
    }();
    return order;
}

QString handlerSlotName(HandlerSlot slot)
{
    // There is no default label, so a compiler that checks enum switches can point out a slot
    // added without a name. A value outside the enum falls through to the empty string.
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
        // Starts at value 2, because slots 0 and 1 take over framework reactions in place and must
        // not be appended as well. The bounds need the same care as those of the handler order:
        // contiguous values, and the last slot named here.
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

// Each assignment to a slot overwrites what was there, so if two modules fill the same slot, the
// later call below wins.
EditorExtensions defaultEditorExtensions()
{
    EditorExtensions extensions;
    // The editing modules register their handlers and reactions here, at
    // their slots, e.g.:
    //   extensions.handlers[HandlerSlot::CodeBlockNewline] = codeBlockNewlineHandlerFactory;
    //   extensions.reactions[ReactionSlot::TaskConversion] = [](EditorController &) {
    //       return std::make_shared<TaskConversionReaction>(); };
    addTableEditing(extensions, [](EditorController &controller) -> framework::FrameScheduler & {
        // The lambda spells out its reference return type, since a deduced one would drop the
        // reference and return by value.
        return controller.frameScheduler();
    });
    extensions.reactions[ReactionSlot::CodeBlockHighlight] = [](EditorController &) {
        return std::make_shared<CodeBlockHighlightReaction>();
    };
    addBlockPrefixConversions(extensions);
    addCodeBlockEditing(extensions);
    addTypedMarkdownConversions(extensions);
    // The hook has no slot, and neither of the builders below reads it; it is just carried in the
    // returned struct.
    extensions.pasteHook = [](EditorController &) { return pasteLinkHook(); };
    extensions.handlers[HandlerSlot::PasteParsedContent] = [](EditorController &) { return pasteParsedContentHandler(); };
    extensions.handlers[HandlerSlot::ReplaceTextMatches] = [](EditorController &) { return replaceTextMatchesHandler(); };
    return extensions;
}

// Walks all slots once. Three of them are filled from fixed sources and the others from the
// extensions' factories.
QVector<RequestHandler> buildRequestHandlers(const RequestHandler &readOnlyGuard, const EditorExtensions &extensions,
                                             EditorController &controller)
{
    QVector<RequestHandler> handlers;
    for (const HandlerSlot slot : handlerSlotOrder()) {
        // `continue` here moves on to the next slot, while `break` leaves only the switch and goes
        // on to the factory lookup. A factory registered under one of the three fixed slots is
        // therefore never called.
        switch (slot) {
        case HandlerSlot::ReadOnlyGuard:
            handlers.append(readOnlyGuard);
            continue;
        case HandlerSlot::FrameworkDefaults:
            // One slot expands to the framework's whole list, so positions in the result don't
            // match slot values.
            handlers.append(defaultRequestHandlers());
            continue;
        case HandlerSlot::ReplaceAllBlocks:
            handlers.append(replaceAllBlocksHandler());
            continue;
        default:
            break;
        }
        const auto factory = extensions.handlers.find(slot);
        // An entry can exist and still hold an empty function, for instance after a bare
        // `handlers[slot]` access; calling it would throw `std::bad_function_call`.
        if (factory == extensions.handlers.end() || !factory->second)
            continue;
        RequestHandler handler = factory->second(controller);
        // A factory can decline by returning a handler without a `handle` function.
        if (!handler.handle)
            continue;
        if (handler.name.isEmpty())
            handler.name = handlerSlotName(slot);
        handlers.append(std::move(handler));
    }
    return handlers;
}

namespace {

// Returns null for a missing entry, an empty factory or a factory that returns null, so callers
// need just one check.
EditReactionPtr makeReaction(const EditorExtensions &extensions, ReactionSlot slot, EditorController &controller)
{
    const auto factory = extensions.reactions.find(slot);
    if (factory == extensions.reactions.end() || !factory->second)
        return nullptr;
    return factory->second(controller);
}

} // namespace

QVector<EditReactionPtr> buildReactions(const EditorExtensions &extensions, EditorController &controller)
{
    // This is a local list, so swapping entries below affects only the editor being built.
    QVector<EditReactionPtr> reactions = defaultReactions();
    // The heading rule replaces the framework's heading conversion and any
    // kind derived from it; the block quote rule only exactly the framework's
    // own. Their places in the list stay the same.
    const EditReactionPtr header = makeReaction(extensions, ReactionSlot::MdHeaderConversion, controller);
    const EditReactionPtr blockquote = makeReaction(extensions, ReactionSlot::MdBlockquoteConversion, controller);
    // Replacement happens only where a matching framework reaction is found; without one, the
    // replacement is dropped rather than appended. If several entries match, they all point to the
    // same new object.
    for (EditReactionPtr &reaction : reactions) {
        // `dynamic_cast` accepts a null pointer and gives null back, but the `typeid` test
        // dereferences the reaction, hence the extra null check in the second branch. When no
        // header replacement was made, the framework's heading reaction stays as it is.
        if (header && dynamic_cast<const HeaderConversionReaction *>(reaction.get()))
            reaction = header;
        else if (blockquote && reaction && typeid(std::as_const(*reaction)) == typeid(BlockquoteConversionReaction))
            reaction = blockquote;
    }
    for (const ReactionSlot slot : appendedReactionSlotOrder()) {
        if (EditReactionPtr reaction = makeReaction(extensions, slot, controller))
            reactions.append(std::move(reaction));
    }
    return reactions;
}

} // namespace nobrel::editor
