// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "tables/tables_feature.h"

#include "tables/md_table_component.h"
#include "tables/md_table_editing.h"
#include "tables/md_table_navigation.h"
#include "tables/md_table_structure.h"

#include <QAction>
#include <QMenu>

namespace nobrel::editor {

using namespace framework;

namespace {

/// The clipboard items, then the link items of a cell's link, above the
/// table's own items.
TableMenuExtraActions extraItems(const ViewContext &context)
{
    if (!context.linkMenuActions && !context.clipboardMenuActions)
        return {};
    return [actions = context.linkMenuActions, clipboard = context.clipboardMenuActions](
               const TableMenuTarget &target, QMenu *menu) -> QList<QAction *> {
        QList<QAction *> items = clipboard ? clipboard(menu) : QList<QAction *>();
        if (!target.link || !actions)
            return items;
        const QList<QAction *> links =
            actions(LinkMenuTarget{target.link->address, target.link->text,
                                   [target](EditPipeline &editor, const QString &text, const QString &address) {
                                       replaceTableCellLink(editor, target, text, address);
                                   }},
                    menu);
        if (!items.isEmpty() && !links.isEmpty()) {
            auto *divider = new QAction(menu);
            divider->setSeparator(true);
            items << divider;
        }
        return items + links;
    };
}

/// Without the application's opener a table's link opens nothing: the
/// desktop's handler would also start programs and scripts.
LinkOpener linkOpener(const ViewContext &context)
{
    const auto open = context.openLink;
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
        return QVector<ComponentBuilderPtr>{
            std::make_shared<MdTableComponentBuilder>(context.tableSizes, context.palette.selectedLink,
                                                      MdTableMouse{context.tableSizeSetters, extraItems(context),
                                                                   linkOpener(context)})};
    };
    return feature;
}

} // namespace nobrel::editor
