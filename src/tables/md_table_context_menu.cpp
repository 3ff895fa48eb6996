// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "tables/md_table_context_menu.h"

#include "blocks/md_table_node.h"
#include "framework/edit/edit_pipeline.h"
#include "tables/md_table_editing.h"
#include "tables/md_table_navigation.h"
#include "tables/md_table_structure.h"

#include <QLoggingCategory>
#include <QMenu>
#include <QPointer>

#include <algorithm>

namespace nobrel::editor {

namespace {

// Builds the menu for a clicked table cell and turns its items into edits sent through the
// pipeline. A target describes the click with an id, row and column numbers and an optional link,
// not with pointers into the document. Since the document can change before an edit is made,
// replaceTableCellLink looks up the table, the cell and the link again before it submits. The menu
// items copy what they need from the target, so they do not depend on its lifetime.
Q_LOGGING_CATEGORY(lcTableMenu, "nobrel.tables.menu")

} // namespace

std::optional<TableCellLink> tableCellLinkAt(const framework::StyledText &text, int offset)
{
    for (const framework::AttributionSpan &span : text.spans()) {
        // Span ends are inclusive, so a link on characters 2 to 5 matches the offsets 2 to 6 and
        // is returned as start 2, end 6. Where two links touch, the shared offset goes to the span
        // that comes first in the list.
        if (!span.attribution.isLink() || offset < span.start || offset > span.end + 1)
            continue;
        TableCellLink link;
        link.address = span.attribution.linkTarget();
        link.start = span.start;
        link.end = span.end + 1;
        link.text = text.text().mid(link.start, link.end - link.start);
        return link;
    }
    return std::nullopt;
}

void replaceTableCellLink(framework::EditPipeline &editor, const TableMenuTarget &target, const QString &text,
                          const QString &address)
{
    if (!target.link)
        return;
    const framework::BlockPtr block = editor.document().blockById(target.tableId);
    const auto *table = block ? block->as<MdTableNode>() : nullptr;
    // The row is checked before it is used as an index, and the column is checked against the
    // length of that row.
    if (!table || target.row < 0 || target.row >= table->rowCount() || target.column < 0
        || target.column >= table->rows()[target.row].size())
        return;
    const MdTableCell cell = table->cellAt(target.row, target.column);
    if (!cell)
        return;
    const TableCellLink &link = *target.link;
    const QVector<framework::AttributionSpan> spans = cell->text().spans();
    // Range and address must both match the remembered link. One that moved by a single character
    // counts as gone, so the edit cannot land on other text.
    const bool still = std::any_of(spans.begin(), spans.end(), [&](const framework::AttributionSpan &span) {
        return span.attribution.isLink() && span.start == link.start && span.end + 1 == link.end
               && span.attribution.linkTarget() == link.address;
    });
    if (!still)
        return;
    // An empty text gives an empty, unlinked replacement, which deletes the link's characters.
    editor.submit(framework::makeRequest(ReplaceTableCellTextRequest(
        target.tableId, target.row, target.column, link.start, link.end, linkedAttributedText(address, text))));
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
    // The items keep this plain pointer, so the pipeline has to outlive the menu.
    framework::EditPipeline *pipeline = &editor;
    const QString id = target.tableId;
    // The table may be gone by the time an item is chosen (autosave reloaded
    // the file); the structural requests then find no table and do nothing.
    const auto add = [&](const QString &text, std::function<void()> run) {
        QAction *action = menu->addAction(text);
        // The menu is the context object, so the connection ends with it. Exceptions stop here
        // because Qt does not support letting them escape from a slot.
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
    // New rows take the index given: for row 2, "above" asks for index 2 and "below" for index 3.
    // Columns work the same way.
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
    menu->addSeparator();
    for (const auto &[title, alignment] : {std::pair{QStringLiteral("Align Column Left"), QStringLiteral("left")},
                                           std::pair{QStringLiteral("Align Column Center"), QStringLiteral("center")},
                                           std::pair{QStringLiteral("Align Column Right"), QStringLiteral("right")}}) {
        // The alignment is copied into the lambda because the loop's pair is gone when the item
        // runs.
        add(title, [pipeline, id, c, alignment = alignment] { alignTableColumn(*pipeline, id, c, alignment); });
    }
    menu->addSeparator();
    add(QStringLiteral("Delete table"), [pipeline, id] {
        // This deletion is a direct call rather than a submitted request, so the item checks for
        // the table itself.
        if (pipeline->document().blockById(id))
            deleteTableAndPlaceCaret(*pipeline, id);
    });
    return menu;
}

} // namespace nobrel::editor
