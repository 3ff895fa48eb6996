// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// The menu of a secondary click on a table cell: rows and columns inserted
// around the cell or deleted, the cell's column aligned, and the whole table
// deleted. Items that would
// break the table are left out (the header row, a table's only column).

#include "framework/model/styled_text.h"

#include <QList>
#include <QPoint>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QMenu;
class QWidget;

namespace nobrel::framework {
class EditPipeline;
}

namespace nobrel::editor {

/// A link span of a cell: its address as written (a web address, or a
/// relative path such as "notes/a.md"), its text and where it lies in the cell.
struct TableCellLink
{
    QString address;
    QString text;
    int start = 0;
    /// Exclusive.
    int end = 0;
};

/// What the menu was opened on.
struct TableMenuTarget
{
    QString tableId;
    int row = 0;
    int column = 0;
    /// The number of cells in the clicked row.
    int columnsInRow = 0;
    /// The cell's text, and the link under the pointer in it, if any.
    framework::StyledText cellText;
    std::optional<TableCellLink> link;
};

/// Actions put at the top of the menu, above a divider (the link items:
/// "Open Link", "Copy Link", "Edit Link…"). They are made for one menu and
/// parented to it.
using TableMenuExtraActions = std::function<QList<QAction *>(const TableMenuTarget &target, QMenu *menu)>;

/// The first link span of `text` whose range holds `offset`; the offset just
/// after its last character still counts, so a click at a link's end finds it.
std::optional<TableCellLink> tableCellLinkAt(const framework::StyledText &text, int offset);

/// Replaces the link of `target` by `text` linked to `address` (what "Edit
/// Link…" saves). Does nothing when the cell no longer holds that link where
/// the menu found it: the document may have changed while the dialog was up.
void replaceTableCellLink(framework::EditPipeline &editor, const TableMenuTarget &target, const QString &text,
                          const QString &address);

/// The menu for `target`, its items submitting to `editor`. The menu deletes
/// itself when closed.
QMenu *makeTableContextMenu(framework::EditPipeline &editor, const TableMenuTarget &target,
                            const TableMenuExtraActions &extraActions, QWidget *parent);

} // namespace nobrel::editor
