// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "tables/tables_feature.h"

#include "tables/md_table_component.h"
#include "tables/md_table_editing.h"
#include "tables/md_table_navigation.h"
#include "tables/md_table_structure.h"

namespace nobrel::editor {

using namespace framework;

namespace {

// Assembles the table feature: request handlers and reactions by slot, keyboard actions, and the
// builder of the table's view component. Most entries are factories that the caller runs later
// with its own context, so calling tablesFeature creates no handler, reaction or component yet.
// The two helpers above it adapt the view's link menu and link opener to the types the table's
// mouse handling takes.
TableMenuExtraActions linkItems(const ViewContext &context)
{
    // An empty function tells the receiver that there are no link items, rather than giving it one
    // that answers with an empty list.
    if (!context.linkMenuActions)
        return {};
    // The action factory is copied into the lambda, which can outlive the context reference.
    return [actions = context.linkMenuActions](const TableMenuTarget &target, QMenu *menu) -> QList<QAction *> {
        if (!target.link)
            return {};
        // The target is captured by value, so the edit callback still knows which cell's link to
        // replace when it runs after the menu call has returned.
        return actions(LinkMenuTarget{target.link->address, target.link->text,
                                      [target](EditPipeline &editor, const QString &text, const QString &address) {
                                          replaceTableCellLink(editor, target, text, address);
                                      }},
                       menu);
    };
}

/// Without the application's opener a table's link opens nothing: the
/// desktop's handler would also start programs and scripts.
LinkOpener linkOpener(const ViewContext &context)
{
    const auto open = context.openLink;
    // The returned function is never empty, even when `open` is. A check for an empty opener, like
    // the one in MdTableTapDelegate's constructor, therefore doesn't install the desktop's
    // handler.
    return [open](const QString &address) {
        if (open)
            open(address);
    };
}

} // namespace

EditorFeature tablesFeature()
{
    EditorFeature feature;
    feature.name = QStringLiteral("tables");
    // Adapts a maker without parameters to the slot's signature by ignoring the context. Makers
    // that need the frame scheduler can't go through it and have their own lambdas below.
    auto fixed = [](RequestHandler (*make)()) {
        return [make](const FeatureContext &) { return make(); };
    };
    auto &handlers = feature.handlers;
    handlers[HandlerSlot::TableEdgeDeleteUpstream] = fixed(tableEdgeDeleteUpstreamHandler);
    handlers[HandlerSlot::TableEdgeDeleteDownstream] = fixed(tableEdgeDeleteDownstreamHandler);
    handlers[HandlerSlot::TableToggleAttributions] = fixed(tableToggleAttributionsHandler);
    handlers[HandlerSlot::TableCellPaste] = fixed(tableCellPasteHandler);
    handlers[HandlerSlot::TableCellInsertText] = fixed(tableCellInsertTextHandler);
    handlers[HandlerSlot::PasteAttributedTextInTable] = fixed(pasteAttributedTextInTableHandler);
    handlers[HandlerSlot::InsertTableRow] = fixed(insertTableRowHandler);
    handlers[HandlerSlot::ReplaceTableWithParagraph] = fixed(replaceTableWithParagraphHandler);
    // A slot apart from InsertTableRow: this handler inserts at a given index and may delay the
    // caret, hence the scheduler.
    handlers[HandlerSlot::InsertTableRowStructure] = [](const FeatureContext &context) {
        return insertTableRowStructureHandler(context.frames);
    };
    handlers[HandlerSlot::RemoveTableRow] = fixed(removeTableRowHandler);
    handlers[HandlerSlot::InsertTableColumn] = [](const FeatureContext &context) {
        return insertTableColumnHandler(context.frames);
    };
    handlers[HandlerSlot::RemoveTableColumn] = fixed(removeTableColumnHandler);
    handlers[HandlerSlot::ReplaceTableCellText] = fixed(replaceTableCellTextHandler);

    auto &reactions = feature.reactions;
    // Each call makes a new reaction object, so contexts don't share one through this feature.
    reactions[ReactionSlot::TableCellComposerStyles] = [](const FeatureContext &) {
        return std::make_shared<TableCellComposerStylesReaction>();
    };
    reactions[ReactionSlot::TableCellLinkConversion] = [](const FeatureContext &) {
        return std::make_shared<TableCellLinkConversionReaction>();
    };
    reactions[ReactionSlot::TableCellInlineStyle] = [](const FeatureContext &) {
        return std::make_shared<TableCellInlineStyleReaction>();
    };

    feature.keyActions = [](FrameScheduler &frames) { return tableKeyboardActions(frames); };
    feature.components = [](const ViewContext &context) {
        // Sizes, their setters, the selected link colour and the link functions are read from the
        // context when the builders are made; a later call with another context gives a separate
        // builder.
        return QVector<ComponentBuilderPtr>{
            std::make_shared<MdTableComponentBuilder>(context.tableSizes, context.palette.selectedLink,
                                                      MdTableMouse{context.tableSizeSetters, linkItems(context),
                                                                   linkOpener(context)})};
    };
    return feature;
}

} // namespace nobrel::editor
