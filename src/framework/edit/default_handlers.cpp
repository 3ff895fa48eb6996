// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/edit/default_handlers.h"

#include "framework/edit/core_commands.h"
#include "framework/edit/deletion_commands.h"
#include "framework/edit/typing_commands.h"

namespace nobrel::framework {

namespace {
// Turns edit requests into commands through a table of named handlers. Each entry pairs a name
// with a lambda that passes the request's fields to a new command; `handlerFor` wraps the lambda
// so that a request of another type gets a null command instead. Nothing here reads or changes the
// document: that is left to the command's `execute`. Several requests share one command and differ
// in the constants passed, such as a mode, a sign or an empty value. The replace-all handler is
// built the same way but returned on its own, outside the table.
template<typename C, typename... Args>
EditCommandPtr command(Args &&...args)
{
    // The lambdas see a const request, so its fields arrive here as const references and are
    // copied, not moved, into the command. The request is left unchanged and the command does not
    // depend on its lifetime. For a `BlockPtr` field the copy is of the pointer: request and
    // command then refer to the same block.
    return std::make_unique<C>(std::forward<Args>(args)...);
}
} // namespace

// Builds a new vector on each call, with no state kept between calls. A braced list copies its
// elements into the vector, so a handler has to stay copyable; the lambdas below capture nothing,
// which keeps them so. A lambda that captured a move-only object would break this.
QVector<RequestHandler> defaultRequestHandlers()
{
    using Styles = ChangeStylesCommand::Mode;
    // Each entry tests for its own request type, so a request kind without an entry gets no
    // command from this list. Paired requests differ by a constant: indent and outdent both make a
    // `ChangeListIndentCommand`, with 1 and -1, so an item at level 2 is asked to go to 3 or to 1,
    // within the limits that command keeps. Clearing preference styles is likewise setting them to
    // an empty list.
    return {
        handlerFor<SetSelectionRequest>(
            QStringLiteral("setSelection"),
            [](const SetSelectionRequest &r) { return command<SetSelectionCommand>(r.selection, r.kind, r.reason); }),
        handlerFor<DropSelectionRequest>(QStringLiteral("dropSelection"),
                                         [](const DropSelectionRequest &r) {
                                             // `std::nullopt` is what makes the set command clear
                                             // the selection. The request supplies just the
                                             // reason, so the kind is fixed here.
                                             return command<SetSelectionCommand>(
                                                 std::nullopt, SelectionChangeKind::caretPlacement, r.reason);
                                         }),
        handlerFor<ClearPreferenceStylesRequest>(
            QStringLiteral("clearPreferenceStyles"),
            [](const auto &) { return command<SetPreferenceStylesCommand>(QVector<Attribution>()); }),
        handlerFor<SetPreferenceStylesRequest>(
            QStringLiteral("setPreferenceStyles"),
            [](const SetPreferenceStylesRequest &r) { return command<SetPreferenceStylesCommand>(r.styles); }),
        handlerFor<TogglePreferenceStylesRequest>(
            QStringLiteral("togglePreferenceStyles"),
            [](const TogglePreferenceStylesRequest &r) { return command<TogglePreferenceStylesCommand>(r.styles); }),
        handlerFor<InteractionModeRequest>(
            QStringLiteral("interactionMode"),
            [](const InteractionModeRequest &r) { return command<SetInteractionModeCommand>(r.interactionMode); }),
        handlerFor<ComposingRegionRequest>(
            QStringLiteral("composingRegion"),
            [](const ComposingRegionRequest &r) { return command<SetComposingRegionCommand>(r.region); }),
        handlerFor<DropComposingRegionRequest>(
            QStringLiteral("dropComposingRegion"),
            [](const auto &) { return command<SetComposingRegionCommand>(std::nullopt); }),
        handlerFor<InsertTextAtCaretRequest>(
            QStringLiteral("insertTextAtCaret"),
            [](const InsertTextAtCaretRequest &r) { return command<InsertTextAtCaretCommand>(r.text); }),
        handlerFor<InsertTextAtRequest>(QStringLiteral("insertTextAt"),
                                        [](const InsertTextAtRequest &r) {
                                            // The source argument is left out, so the command's
                                            // default `TextSource::Inserted` applies. The
                                            // request's attributions are the exact set the text
                                            // gets: an empty list gives plain text, whatever the
                                            // styles around the position.
                                            return command<InsertTextAtCommand>(r.position, r.text, r.attributions);
                                        }),
        handlerFor<InsertStyledTextRequest>(
            QStringLiteral("insertStyledText"),
            [](const InsertStyledTextRequest &r) { return command<InsertStyledTextCommand>(r.position, r.text); }),
        handlerFor<NewlineAtCaretRequest>(
            QStringLiteral("newlineAtCaret"),
            [](const NewlineAtCaretRequest &r) { return command<NewlineAtCaretCommand>(r.newBlockId); }),
        handlerFor<DeleteRangeRequest>(
            QStringLiteral("deleteRange"),
            [](const DeleteRangeRequest &r) { return command<DeleteRangeCommand>(r.range); }),
        handlerFor<DeleteBackwardRequest>(
            QStringLiteral("deleteBackward"),
            [](const DeleteBackwardRequest &r) { return command<DeleteBackwardCommand>(r.unit); }),
        handlerFor<DeleteForwardRequest>(
            QStringLiteral("deleteForward"),
            [](const DeleteForwardRequest &r) { return command<DeleteForwardCommand>(r.unit); }),
        handlerFor<SetBlockTypeRequest>(
            QStringLiteral("setBlockType"),
            [](const SetBlockTypeRequest &r) { return command<SetBlockTypeCommand>(r.blockId, r.blockType); }),
        handlerFor<ToggleStylesRequest>(QStringLiteral("toggleStyles"),
                                        [](const ToggleStylesRequest &r) {
                                            // The mode is the one thing that separates this entry
                                            // from "addStyles" and "removeStyles"; range and
                                            // styles pass through unchanged. A mix-up of modes
                                            // would still compile, so check it when copying an
                                            // entry.
                                            return command<ChangeStylesCommand>(r.range, r.styles, Styles::Toggle);
                                        }),
        handlerFor<AddStylesRequest>(
            QStringLiteral("addStyles"),
            [](const AddStylesRequest &r) { return command<ChangeStylesCommand>(r.range, r.styles, Styles::Add); }),
        handlerFor<RemoveStylesRequest>(QStringLiteral("removeStyles"),
                                        [](const RemoveStylesRequest &r) {
                                            return command<ChangeStylesCommand>(r.range, r.styles, Styles::Remove);
                                        }),
        handlerFor<ReplaceBlockRequest>(
            QStringLiteral("replaceBlock"),
            [](const ReplaceBlockRequest &r) { return command<ReplaceBlockCommand>(r.blockId, r.newBlock); }),
        handlerFor<InsertBlockAfterRequest>(QStringLiteral("insertBlockAfter"),
                                            [](const InsertBlockAfterRequest &r) {
                                                // The new block comes ready-made, with its id
                                                // already chosen by the sender. A batch can
                                                // therefore insert a block and name it in a later
                                                // request, as the horizontal rule conversion does to
                                                // put the caret in its new paragraph.
                                                return command<InsertBlockAfterCommand>(r.existingBlockId, r.newBlock);
                                            }),
        handlerFor<DeleteBlockRequest>(
            QStringLiteral("deleteBlock"),
            [](const DeleteBlockRequest &r) { return command<DeleteBlockCommand>(r.blockId); }),
        handlerFor<ParagraphToTaskRequest>(
            QStringLiteral("paragraphToTask"),
            [](const ParagraphToTaskRequest &r) { return command<ParagraphToTaskCommand>(r.blockId, r.checked); }),
        handlerFor<TaskToParagraphRequest>(
            QStringLiteral("taskToParagraph"),
            [](const TaskToParagraphRequest &r) { return command<TaskToParagraphCommand>(r.blockId); }),
        handlerFor<IndentListItemRequest>(
            QStringLiteral("indentListItem"),
            [](const IndentListItemRequest &r) { return command<ChangeListIndentCommand>(r.blockId, 1); }),
        handlerFor<OutdentListItemRequest>(
            QStringLiteral("outdentListItem"),
            [](const OutdentListItemRequest &r) { return command<ChangeListIndentCommand>(r.blockId, -1); }),
        handlerFor<PasteRequest>(QStringLiteral("paste"),
                                 [](const PasteRequest &r) { return command<PasteTextCommand>(r.position, r.text); }),
    };
}

// Returns a single handler by value, ready to be appended to the vector from
// `defaultRequestHandlers`. Until that is done, no handler of that vector answers a
// `ReplaceAllBlocksRequest`, since each returns null for a type other than its own.
RequestHandler replaceAllBlocksHandler()
{
    return handlerFor<ReplaceAllBlocksRequest>(
        QStringLiteral("replaceAllBlocks"),
        [](const ReplaceAllBlocksRequest &r) { return command<ReplaceAllBlocksCommand>(r.blocks); });
}

} // namespace nobrel::framework
