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
    return [actions = context.linkMenuActions,
            clipboard = context.clipboardMenuActions](const TableMenuTarget &target, QMenu *menu) -> QList<QAction *> {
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
    auto fixed = [](RequestHandler (*make)()) { return [make](const FeatureContext &) { return make(); }; };
    auto handler = [&feature](const char *name, Precedence precedence, EditorFeature::HandlerFactory make) {
        feature.handlers.append({QString::fromLatin1(name), precedence, std::move(make)});
    };
    // Inside a cell the table's rules answer before anything else: the
    // framework's typing, Enter and deletion know nothing of cells.
    handler("tableEdgeDeleteUpstreamHandler", Precedence::highest, fixed(tableEdgeDeleteUpstreamHandler));
    handler("tableEdgeDeleteDownstreamHandler", Precedence::highest, fixed(tableEdgeDeleteDownstreamHandler));
    handler("tableToggleAttributionsHandler", Precedence::highest, fixed(tableToggleAttributionsHandler));
    handler("tableCellPasteHandler", Precedence::highest, fixed(tableCellPasteHandler));
    handler("tableCellInsertTextHandler", Precedence::highest, fixed(tableCellInsertTextHandler));
    // The table's own requests come after the framework's and the other
    // features' rules.
    handler("pasteAttributedTextInTableHandler", Precedence::low, fixed(pasteAttributedTextInTableHandler));
    handler("insertTableRowHandler", Precedence::low, fixed(insertTableRowHandler));
    handler("replaceTableWithParagraphHandler", Precedence::low, fixed(replaceTableWithParagraphHandler));
    handler("insertTableRowStructureHandler", Precedence::low,
            [](const FeatureContext &context) { return insertTableRowStructureHandler(context.frames); });
    handler("removeTableRowHandler", Precedence::low, fixed(removeTableRowHandler));
    handler("insertTableColumnHandler", Precedence::low,
            [](const FeatureContext &context) { return insertTableColumnHandler(context.frames); });
    handler("removeTableColumnHandler", Precedence::low, fixed(removeTableColumnHandler));
    // After find's replacement of text matches, which stands at `low`.
    handler("replaceTableCellTextHandler", Precedence::lowest, fixed(replaceTableCellTextHandler));

    feature.reactions.append(reactionOf<TableCellComposerStylesReaction>(Precedence::low));
    feature.reactions.append(reactionOf<TableCellLinkConversionReaction>(Precedence::low));
    feature.reactions.append(reactionOf<TableCellInlineStyleReaction>(Precedence::low));

    feature.keyActions = [](FrameScheduler &frames) { return tableKeyboardActions(frames); };
    feature.components = [](const ViewContext &context) {
        return QVector<ComponentBuilderPtr>{std::make_shared<MdTableComponentBuilder>(
            context.tableSizes, context.palette.selectedLink,
            MdTableMouse{context.tableSizeSetters, extraItems(context), linkOpener(context)})};
    };
    return feature;
}

} // namespace nobrel::editor
