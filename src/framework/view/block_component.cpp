// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/view/block_component.h"

namespace nobrel::framework {

QVector<QRectF> BlockComponent::rectsForRange(const NodePosition &, const NodePosition &) const
{
    // The size last given to `setSize`, whatever the two positions are; an empty rectangle before
    // that.
    return {QRectF(0, 0, width(), height())};
}

std::pair<NodePosition, NodePosition> BlockComponent::wordAt(const NodePosition &) const
{
    // Goes through the virtual `selectAll`, so a component that overrides that changes this
    // default too.
    return selectAll();
}

Qt::CursorShape BlockComponent::cursorShapeAt(const QPointF &) const
{
    return Qt::ArrowCursor;
}

bool BlockComponent::handlePress(const QPointF &, Qt::MouseButton, Qt::KeyboardModifiers)
{
    return false;
}

QRegion BlockComponent::hoverMove(const QPointF &)
{
    return {};
}

std::unique_ptr<PointerDrag> BlockComponent::startDrag(const QPointF &, const QPointF &)
{
    return nullptr;
}

bool BlockComponent::showContextMenu(const QPointF &, const QPoint &, QWidget *)
{
    return false;
}

// The text is dropped, which matches the default `preeditCursorRect` answering nothing; a
// component that shows preedit overrides both.
void BlockComponent::setPreedit(const std::optional<PreeditText> &) {}

} // namespace nobrel::framework
