// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "tables/md_table_tap_delegate.h"

#include "framework/edit/edit_pipeline.h"
#include "framework/edit/edit_requests.h"
#include "tables/md_table_component.h"
#include "tables/md_table_context_menu.h"

#include <QDesktopServices>
#include <QUrl>

namespace nobrel::editor {

using framework::NodePosition;

// Decides what clicks and the pointer mean over a table, working from the position the component
// reports for a point. Edge positions stand for the table as a block, cell positions for text, and
// links count only in interaction mode. An empty opener is replaced on construction, so a click
// can call it without a check, whereas the editor may be null, which turns off click handling and
// link behaviour.
MdTableTapDelegate::MdTableTapDelegate(framework::EditPipeline *editor, LinkOpener openLink)
    : m_editor(editor), m_openLink(std::move(openLink))
{
    if (!m_openLink) {
        m_openLink = [](const QString &address) {
            const QUrl url(address.trimmed());
            if (url.isValid() && !url.scheme().isEmpty())
                QDesktopServices::openUrl(url);
        };
    }
}

bool MdTableTapDelegate::interactionMode() const
{
    return m_editor && m_editor->composer().isInteractionMode();
}

std::optional<QString> MdTableTapDelegate::linkAt(const MdTableComponent &table, const NodePosition &position) const
{
    const MdTableCellPosition *at = cellPositionOf(position);
    if (!at)
        return std::nullopt;
    // Only a character that carries the link counts: the offset just after
    // a link opens nothing.
    const framework::StyledText &text = table.cellText(at->row(), at->column());
    for (const framework::AttributionSpan &span : text.spans()) {
        // Both span ends are inclusive: a link over characters 2 to 4 matches offsets 2, 3 and 4,
        // but not 5.
        if (span.attribution.isLink() && at->offset() >= span.start && at->offset() <= span.end)
            return span.attribution.linkTarget();
    }
    return std::nullopt;
}

bool MdTableTapDelegate::singleClick(const MdTableComponent &table, const QPointF &point,
                                     Qt::KeyboardModifiers modifiers) const
{
    // Shift-clicks are left to the view before any hit test, even on a grid line or a link.
    if (modifiers.testFlag(Qt::ShiftModifier) || !m_editor)
        return false;
    const NodePosition position = table.positionAt(point);
    if (position.isEdge()) {
        // Running from the upstream to the downstream edge selects the block itself rather than
        // any text in its cells.
        const framework::DocSelection whole{{table.blockId(), NodePosition::upstream()},
                                            {table.blockId(), NodePosition::downstream()}};
        m_editor->submit(framework::makeRequest(framework::SetSelectionRequest(
            whole, framework::SelectionChangeKind::selectionExpansion, framework::SelectionReasons::userInteraction)));
        return true;
    }
    if (interactionMode()) {
        // A link with a blank address counts as unhandled, so the click still places the caret.
        if (const auto address = linkAt(table, position); address && !address->trimmed().isEmpty()) {
            m_openLink(*address);
            return true;
        }
    }
    return false;
}

std::pair<NodePosition, NodePosition> MdTableTapDelegate::tripleClickRange(const MdTableComponent &table,
                                                                           const NodePosition &position) const
{
    const MdTableCellPosition *at = cellPositionOf(position);
    // The position is passed in rather than measured here, so it is checked against the component
    // first. The column limit is that of the position's own row.
    if (!at || at->row() >= table.rowCount() || at->column() >= table.columnCount(at->row()))
        return {NodePosition::upstream(), NodePosition::downstream()};
    const int length = table.cellText(at->row(), at->column()).length();
    return {cellNodePosition(at->row(), at->column(), 0), cellNodePosition(at->row(), at->column(), length)};
}

Qt::CursorShape MdTableTapDelegate::cursorShapeAt(const MdTableComponent &table, const QPointF &point) const
{
    const NodePosition position = table.positionAt(point);
    if (position.isEdge())
        return Qt::ArrowCursor;
    if (interactionMode() && linkAt(table, position))
        return Qt::PointingHandCursor;
    return Qt::IBeamCursor;
}

} // namespace nobrel::editor
