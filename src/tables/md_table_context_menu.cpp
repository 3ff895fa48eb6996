// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "tables/md_table_context_menu.h"

#include "tables/md_table_navigation.h"
#include "tables/md_table_structure.h"
#include "framework/edit/edit_pipeline.h"

#include <QLoggingCategory>
#include <QMenu>
#include <QPointer>

namespace nobrel::editor {

namespace {

Q_LOGGING_CATEGORY(lcTableMenu, "nobrel.tables.menu")

} // namespace

std::optional<TableCellLink> tableCellLinkAt(const framework::StyledText &text, int offset)
{
    for (const framework::AttributionSpan &span : text.spans()) {
        if (!span.attribution.isLink() || offset < span.start || offset > span.end + 1)
            continue;
        TableCellLink link;
        link.url = span.attribution.linkUrl().value_or(QUrl());
        link.start = span.start;
        link.end = span.end + 1;
        link.text = text.text().mid(link.start, link.end - link.start);
        return link;
    }
    return std::nullopt;
}

QMenu *makeTableContextMenu(framework::EditPipeline &editor, const TableMenuTarget &target,
                            const TableMenuExtraActions &extraActions, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("md-table-context-menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (extraActions) {
        const QList<QAction *> extra = extraActions(target, menu);
        if (!extra.isEmpty()) {
            menu->addActions(extra);
            menu->addSeparator();
        }
    }
    framework::EditPipeline *pipeline = &editor;
    const QString id = target.tableId;
    // The table may be gone by the time an item is chosen (autosave reloaded
    // the file); the structural requests then find no table and do nothing.
    const auto add = [&](const QString &text, std::function<void()> run) {
        QAction *action = menu->addAction(text);
        QObject::connect(action, &QAction::triggered, menu, [run = std::move(run)] {
            try {
                run();
            } catch (const std::exception &error) {
                qCWarning(lcTableMenu) << "Table menu item failed:" << error.what();
            }
        });
    };
    const int r = target.row;
    const int c = target.column;
    add(QStringLiteral("Insert row above"),
        [pipeline, id, r] { pipeline->submit(framework::makeRequest(InsertTableRowRequest(id, r))); });
    add(QStringLiteral("Insert row below"),
        [pipeline, id, r] { pipeline->submit(framework::makeRequest(InsertTableRowRequest(id, r + 1))); });
    if (r != 0) {
        add(QStringLiteral("Delete row"),
            [pipeline, id, r] { pipeline->submit(framework::makeRequest(RemoveTableRowRequest(id, r))); });
    }
    add(QStringLiteral("Insert column left"),
        [pipeline, id, c] { pipeline->submit(framework::makeRequest(InsertTableColumnRequest(id, c))); });
    add(QStringLiteral("Insert column right"),
        [pipeline, id, c] { pipeline->submit(framework::makeRequest(InsertTableColumnRequest(id, c + 1))); });
    if (target.columnsInRow > 1) {
        add(QStringLiteral("Delete column"),
            [pipeline, id, c] { pipeline->submit(framework::makeRequest(RemoveTableColumnRequest(id, c))); });
    }
    add(QStringLiteral("Delete table"), [pipeline, id] {
        if (pipeline->document().blockById(id))
            deleteTableAndPlaceCaret(*pipeline, id);
    });
    return menu;
}

} // namespace nobrel::editor
