// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/edit/edit_operations.h"
#include "framework/edit/edit_pipeline.h"

#include <QVector>

#include <functional>
#include <map>

namespace nobrel::editor {

class EditorController;

/// The places of the application's request handlers in an editor's handler
/// list, from first to last. Handlers answer in this order, so the order is
/// behaviour: the read-only guard must see every request first, the table and
/// code block rules must win over the framework's typing and Enter, and the
/// application's own requests come after the framework's.
///
/// A module that adds a handler fills its slot in `defaultEditorExtensions`;
/// the list is then built in this order whatever order the slots were filled in.
enum class HandlerSlot {
    ReadOnlyGuard,              ///< the controller's own; blocks edits of a read-only document
    TableEdgeDeleteUpstream,
    TableEdgeDeleteDownstream,
    TableToggleAttributions,
    TableCellPaste,
    TableCellInsertText,
    CodeBlockNewline,           ///< Enter inside a code block
    FrameworkDefaults,          ///< the framework's handlers, in the framework's order
    PasteParsedContent,
    ConvertToCodeBlock,
    ExitCodeBlock,
    ChangeCodeBlockLanguage,
    ReplaceAllBlocks,           ///< the framework's replace-all, always present
    PasteAttributedTextInTable,
    InsertTableRow,
    ReplaceTableWithParagraph,
    InsertTableRowStructure,
    RemoveTableRow,
    InsertTableColumn,
    RemoveTableColumn,
    ReplaceTextMatches,
    ReplaceTableCellText,
};

/// Every handler slot in list order.
const QVector<HandlerSlot> &handlerSlotOrder();
/// The handler's name in the list ("_readOnlyGuard", "tableCellPasteHandler", …).
QString handlerSlotName(HandlerSlot slot);

/// The application's reactions. Two replace a framework reaction in place
/// (the heading and block quote rules that fire only on text typed at the
/// caret); the others are appended after the framework's, in this order.
enum class ReactionSlot {
    MdHeaderConversion,         ///< replaces the framework's heading conversion
    MdBlockquoteConversion,     ///< replaces the framework's block quote conversion
    CodeBlockConversion,
    PipeTableConversion,
    TaskConversion,
    CodeBlockCloseFence,
    CodeBlockHighlight,
    ImageMarkdownConversion,
    TableCellComposerStyles,
    TableCellLinkConversion,
    TableCellInlineStyle,
};

/// The appended reaction slots in list order.
const QVector<ReactionSlot> &appendedReactionSlotOrder();
QString reactionSlotName(ReactionSlot slot);

/// What other modules contribute to every editor the controller builds. Each
/// entry is a factory, called once per editor build, so that handlers and
/// reactions with state (a highlighting cache, say) start fresh with each
/// loaded document. Empty slots are left out of the lists.
struct EditorExtensions
{
    using HandlerFactory = std::function<framework::RequestHandler(EditorController &controller)>;
    using ReactionFactory = std::function<framework::EditReactionPtr(EditorController &controller)>;
    using PasteHookFactory = std::function<framework::EditOperations::PasteHook(EditorController &controller)>;

    std::map<HandlerSlot, HandlerFactory> handlers;
    std::map<ReactionSlot, ReactionFactory> reactions;
    /// Asked first by the operations' paste over an expanded selection (the
    /// application links a pasted address over the selection).
    PasteHookFactory pasteHook;
};

/// The extensions of the application's editing modules. Each editing module
/// registers its handlers and reactions here, at their slots.
EditorExtensions defaultEditorExtensions();

/// The handler list of one editor: `readOnlyGuard`, the extensions' handlers
/// and the framework's, each at its slot. A handler without a name takes the
/// name of its slot.
QVector<framework::RequestHandler> buildRequestHandlers(const framework::RequestHandler &readOnlyGuard,
                                                        const EditorExtensions &extensions,
                                                        EditorController &controller);

/// The reaction list of one editor: the framework's, with the heading and
/// block quote conversions replaced in place when the extensions give
/// replacements, then the extensions' appended reactions in slot order.
QVector<framework::EditReactionPtr> buildReactions(const EditorExtensions &extensions, EditorController &controller);

} // namespace nobrel::editor
