// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "editor/md_table_extensions.h"

#include "editor/md_table_editing.h"
#include "editor/md_table_navigation.h"
#include "editor/md_table_structure.h"

namespace nobrel::editor {

using namespace framework;

// Fills the table slots of `extensions` with factories that take the controller and return a
// request handler or a reaction. Nothing is built during the call: each factory makes its object
// when it is invoked. Handlers that need nothing from the controller share one small adapter,
// while the two that insert a row or a column first look up the frame scheduler through `frames`.
// The slot key alone ties a factory to its place, so a handler put under the wrong key would run
// at the wrong point.
void addTableEditing(EditorExtensions &extensions, FrameSchedulerLookup frames)
{
    // Adapts a maker without arguments to the factory signature by ignoring the controller. Only
    // the function pointer is captured, so each call of the factory makes a new handler.
    auto fixed = [](RequestHandler (*make)()) {
        return [make](EditorController &) { return make(); };
    };
    auto &handlers = extensions.handlers;
    handlers[HandlerSlot::TableEdgeDeleteUpstream] = fixed(tableEdgeDeleteUpstreamHandler);
    handlers[HandlerSlot::TableEdgeDeleteDownstream] = fixed(tableEdgeDeleteDownstreamHandler);
    handlers[HandlerSlot::TableToggleAttributions] = fixed(tableToggleAttributionsHandler);
    handlers[HandlerSlot::TableCellPaste] = fixed(tableCellPasteHandler);
    handlers[HandlerSlot::TableCellInsertText] = fixed(tableCellInsertTextHandler);
    handlers[HandlerSlot::PasteAttributedTextInTable] = fixed(pasteAttributedTextInTableHandler);
    handlers[HandlerSlot::InsertTableRow] = fixed(insertTableRowHandler);
    handlers[HandlerSlot::ReplaceTableWithParagraph] = fixed(replaceTableWithParagraphHandler);
    // The lookup is captured by value because the factory outlives this call, and it runs only
    // when the factory gets its controller.
    handlers[HandlerSlot::InsertTableRowStructure] = [frames](EditorController &controller) {
        return insertTableRowStructureHandler(frames(controller));
    };
    handlers[HandlerSlot::RemoveTableRow] = fixed(removeTableRowHandler);
    handlers[HandlerSlot::InsertTableColumn] = [frames](EditorController &controller) {
        return insertTableColumnHandler(frames(controller));
    };
    handlers[HandlerSlot::RemoveTableColumn] = fixed(removeTableColumnHandler);
    handlers[HandlerSlot::ReplaceTableCellText] = fixed(replaceTableCellTextHandler);

    auto &reactions = extensions.reactions;
    // A new reaction per call, so no two callers share an instance.
    reactions[ReactionSlot::TableCellComposerStyles] = [](EditorController &) {
        return std::make_shared<TableCellComposerStylesReaction>();
    };
    reactions[ReactionSlot::TableCellLinkConversion] = [](EditorController &) {
        return std::make_shared<TableCellLinkConversionReaction>();
    };
    reactions[ReactionSlot::TableCellInlineStyle] = [](EditorController &) {
        return std::make_shared<TableCellInlineStyleReaction>();
    };
}

} // namespace nobrel::editor
