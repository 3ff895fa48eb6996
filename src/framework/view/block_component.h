// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// The contract of an on-screen block. A component lays its block out at a
// width, paints it, and answers the geometric questions of the view: which
// position lies under a point, where the caret of a position is drawn, and
// where the caret goes when it moves inside the block. Everything is in the
// component's own coordinates: (0, 0) is the top left of the block, padding
// included, and the block is `width()` wide and `height()` tall.
//
//   class MyComponent : public BlockComponent {
//       qreal layout(qreal width) override { ...; return height; }
//       void paint(QPainter &p, const PaintContext &c) const override { ... }
//       NodePosition positionAt(const QPointF &point) const override { ... }
//       QRectF caretRect(const NodePosition &position) const override { ... }
//       ...
//   };
//
// Components only lay out and paint; they never change the document
// themselves. A component that reacts to a click (a task's checkbox) submits
// a request to the editor it was given in its `ComponentContext`.

#include "framework/model/positions.h"

#include <QAccessible>
#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QPainter;
class QWidget;

namespace nobrel::framework {

class EditPipeline;
class Stylesheet;

/// What a component may use besides its view model.
struct ComponentContext
{
    /// The editor to submit requests to (a checkbox toggle); may be null.
    EditPipeline *editor = nullptr;
    const Stylesheet *stylesheet = nullptr;
};

/// The part of the document selection that falls into one block, in the
/// block's own positions: `start` before `end` in reading order.
/// `continuesAfter` says that the selection goes on into later blocks, so the
/// end of the block's last line is shown selected too.
struct SelectionPart
{
    NodePosition start;
    NodePosition end;
    bool continuesBefore = false;
    bool continuesAfter = false;
    /// Whether the whole block lies inside the selection.
    bool coversWholeBlock = false;
};

/// What a component paints with besides its layout.
struct PaintContext
{
    std::optional<SelectionPart> selection;
    QColor selectionColor = QColor(0xAC, 0xCE, 0xF7);
    /// All selected text takes this colour when set.
    std::optional<QColor> selectedTextColor;
    /// The part of the component to repaint, in component coordinates.
    QRectF exposed;
};

/// Caret movement inside one block.
enum class CaretMovement {
    Left,
    Right,
    WordLeft,
    WordRight,
    LineStart,
    LineEnd
};

/// Text the input method is composing, shown in place until it is committed.
/// It is view state: the document does not hold it.
struct PreeditText
{
    NodePosition at;
    QString text;
    /// The input method's cursor inside `text`.
    int cursor = 0;
};

/// A drag that a component starts on a press (a resize strip): it follows
/// the pointer until the button is released. The view keeps it rather than
/// the component, because the block may be drawn again by a new component
/// while the drag goes on. Points are in document coordinates, so scrolling
/// during the drag does not count as movement.
class PointerDrag
{
public:
    virtual ~PointerDrag() = default;
    virtual void moveTo(const QPointF &documentPoint) = 0;
    virtual void release() {}
    /// The pointer shape for the whole drag.
    virtual Qt::CursorShape cursorShape() const { return Qt::ArrowCursor; }
};

/// A control a component shows over its block with the mouse (a button in
/// a table's gutter, a strip over a column's edge), as screen readers see it:
/// a child of the block's accessible object. Keyboard users reach the same
/// actions through the menus.
struct AccessibleControl
{
    QAccessible::Role role = QAccessible::Button;
    QString name;
    /// Stable while the control stays the same one ("md-table-insert-row-after-2"):
    /// the accessible object finds its control again by it.
    QString identifier;
    /// In the component's coordinates.
    QRectF rect;
    /// What activating the control does; empty for none.
    std::function<void()> press;
    /// A control that sets a size (a resize strip) shows it as a value that
    /// can be set; without `setValue` it has no value.
    double value = 0;
    double minimumValue = 0;
    double maximumValue = 0;
    std::function<void(double)> setValue;
};

/// One block on screen.
class BlockComponent
{
public:
    virtual ~BlockComponent() = default;

    /// Lays the block out at `width` and answers its height.
    virtual qreal layout(qreal width) = 0;
    qreal width() const { return m_width; }
    qreal height() const { return m_height; }

    /// Paints the block with (0, 0) at its top left.
    virtual void paint(QPainter &painter, const PaintContext &context) const = 0;

    virtual NodePosition firstPosition() const = 0;
    virtual NodePosition lastPosition() const = 0;
    /// The position nearest to `point` (points outside the block clamp to it).
    virtual NodePosition positionAt(const QPointF &point) const = 0;
    /// The position nearest to `point` where the caret can rest, for moving
    /// by a page. `positionAt` may answer a spot that holds no text (a
    /// gutter, a border) with an edge of the block, which suits a click but
    /// would send a page move to the block's end.
    virtual NodePosition caretPositionNear(const QPointF &point) const { return positionAt(point); }
    /// The caret's rectangle at `position`: zero width, a line tall.
    virtual QRectF caretRect(const NodePosition &position) const = 0;
    /// The bounding rectangles of the content between two positions.
    virtual QVector<QRectF> rectsForRange(const NodePosition &start, const NodePosition &end) const;

    /// The position one step away inside the block, or nothing when the caret
    /// leaves the block.
    virtual std::optional<NodePosition> move(const NodePosition &position, CaretMovement movement) const = 0;
    /// The position one line up (down) at the horizontal position `x`, or
    /// nothing from the first (last) line.
    virtual std::optional<NodePosition> moveUp(const NodePosition &position, qreal x) const = 0;
    virtual std::optional<NodePosition> moveDown(const NodePosition &position, qreal x) const = 0;
    /// The position on the first (last) line nearest to `x`; where the caret
    /// enters from the block above (below).
    virtual NodePosition firstPositionNearX(qreal x) const = 0;
    virtual NodePosition lastPositionNearX(qreal x) const = 0;
    /// The word around `position` (a double click); the whole block by default.
    virtual std::pair<NodePosition, NodePosition> wordAt(const NodePosition &position) const;
    /// The whole block (a triple click).
    virtual std::pair<NodePosition, NodePosition> selectAll() const { return {firstPosition(), lastPosition()}; }
    /// What a triple click at `position` selects: the whole block unless the
    /// block has parts of its own (a table's cell).
    virtual std::pair<NodePosition, NodePosition> tripleClickRange(const NodePosition &) const { return selectAll(); }

    /// The pointer shape over `point`.
    virtual Qt::CursorShape cursorShapeAt(const QPointF &point) const;
    /// A press at `point` that the component handles itself (a checkbox);
    /// answers false to let the view place the caret.
    virtual bool handlePress(const QPointF &point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

    /// Offered the component this one replaces after an edit of the same
    /// block, before the first `layout`: a component may take over what it
    /// can of the old layout (the unchanged lines of a long text) instead of
    /// laying everything out again. The default takes nothing.
    virtual void reuseLayoutOf(BlockComponent &) {}

    /// The pointer moved over the block (hover, no button held): answers the
    /// part of the block to repaint, empty when nothing changed.
    virtual QRegion hoverMove(const QPointF &point);
    /// The pointer left the block: answers the part to repaint.
    virtual QRegion hoverLeave() { return {}; }
    /// A left press at `point` that starts a drag of the component's own;
    /// null lets the press go on to `handlePress` and the view.
    virtual std::unique_ptr<PointerDrag> startDrag(const QPointF &point, const QPointF &documentPoint);
    /// A secondary click: answers true when the component showed a menu of
    /// its own (at `globalPos`, owned by `parent`).
    virtual bool showContextMenu(const QPointF &point, const QPoint &globalPos, QWidget *parent);

    /// Shows or clears the input method's preedit; the caller lays the block
    /// out again afterwards. Components without text ignore it.
    virtual void setPreedit(const std::optional<PreeditText> &preedit);
    /// The caret rectangle inside the preedit (the input method's cursor).
    virtual std::optional<QRectF> preeditCursorRect() const { return std::nullopt; }

    virtual QAccessible::Role accessibleRole() const { return QAccessible::Paragraph; }
    /// The block's text as a screen reader reads it.
    virtual QString accessibleText() const { return {}; }
    /// The controls shown over the block now; none by default.
    virtual QVector<AccessibleControl> accessibleControls() const { return {}; }

protected:
    void setSize(qreal width, qreal height)
    {
        m_width = width;
        m_height = height;
    }

private:
    qreal m_width = 0;
    qreal m_height = 0;
};

} // namespace nobrel::framework
