// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// The framework's block components: paragraphs and headings, block quotes,
// list items, tasks, images and horizontal rules, plus a decorator that
// wraps any component to add room and drawing around it.
//
//   // A heading with a line under it, from the framework's paragraph:
//   class Hairline : public DecoratedComponent {
//   public:
//       explicit Hairline(std::unique_ptr<BlockComponent> inner)
//           : DecoratedComponent(std::move(inner), Padding{0, 0, 0, 8}) {}
//       void paintDecoration(QPainter &p, const PaintContext &) const override { p.drawLine(...); }
//   };
//
// Text components lay out their text with a `TextComponent` inside their
// padding; the text starts after a leading area (a bullet, a number, a
// checkbox) that subclasses size and paint.

#include "framework/view/block_component.h"
#include "framework/view/text_component.h"
#include "framework/view/view_model.h"

#include <QImage>

#include <memory>

namespace nobrel::framework {

/// A block of styled text inside its padding, centred when the maximum width
/// is narrower than the view. Positions are text offsets.
class TextBlockComponent : public BlockComponent
{
public:
    explicit TextBlockComponent(const TextViewModel &viewModel, const ComponentContext &context = {});

    qreal layout(qreal width) override;
    void paint(QPainter &painter, const PaintContext &context) const override;

    NodePosition firstPosition() const override { return NodePosition::text(0); }
    NodePosition lastPosition() const override { return NodePosition::text(m_text.length()); }
    NodePosition positionAt(const QPointF &point) const override;
    QRectF caretRect(const NodePosition &position) const override;
    QVector<QRectF> rectsForRange(const NodePosition &start, const NodePosition &end) const override;
    std::optional<NodePosition> move(const NodePosition &position, CaretMovement movement) const override;
    std::optional<NodePosition> moveUp(const NodePosition &position, qreal x) const override;
    std::optional<NodePosition> moveDown(const NodePosition &position, qreal x) const override;
    NodePosition firstPositionNearX(qreal x) const override;
    NodePosition lastPositionNearX(qreal x) const override;
    std::pair<NodePosition, NodePosition> wordAt(const NodePosition &position) const override;
    Qt::CursorShape cursorShapeAt(const QPointF &point) const override;
    void reuseLayoutOf(BlockComponent &previous) override;
    void setPreedit(const std::optional<PreeditText> &preedit) override;
    std::optional<QRectF> preeditCursorRect() const override;
    QString accessibleText() const override { return m_text.text().text(); }

    /// The text's layout; (0, 0) of it lies at `textOrigin()`.
    const TextComponent &textLayout() const { return m_text; }
    QPointF textOrigin() const { return m_textOrigin; }
    const Padding &padding() const { return m_padding; }

protected:
    /// The width of the area before the text (bullets, numbers, checkboxes).
    virtual qreal leadingWidth() const { return 0; }
    /// Paints the leading area; `area` spans its width and the first line.
    virtual void paintLeading(QPainter &painter, const QRectF &area) const {}
    /// Paints behind the text (backgrounds); the content box is given.
    virtual void paintBackground(QPainter &painter, const QRectF &contentBox) const;
    /// While painting: the part of the component being painted (invalid for
    /// all of it), so that decorations of a long text draw only what shows.
    const QRectF &paintExposed() const { return m_paintExposed; }

    ComponentContext m_context;
    TextComponent m_text;
    mutable QRectF m_paintExposed;
    Padding m_padding;
    qreal m_maxWidth = unlimitedWidth;
    std::optional<QColor> m_backgroundColor;
    qreal m_borderRadius = 0;
    QPointF m_textOrigin;
    QRectF m_contentBox;
};

/// Paragraphs and headings.
class ParagraphComponent : public TextBlockComponent
{
public:
    explicit ParagraphComponent(const ParagraphViewModel &viewModel, const ComponentContext &context = {});
    QAccessible::Role accessibleRole() const override;
    const QString &blockType() const { return m_blockType; }

private:
    QString m_blockType;
};

/// Block quotes: the text set in from the left with a background when the
/// stylesheet gives one.
class BlockquoteComponent : public TextBlockComponent
{
public:
    explicit BlockquoteComponent(const ParagraphViewModel &viewModel, const ComponentContext &context = {});
    /// How far the text is set in from the padding.
    static constexpr qreal inset = 16;

protected:
    qreal leadingWidth() const override { return inset; }
};

/// List items: a bullet by depth (•, ◦, ▪) or the item's number, indented by depth.
class ListItemComponent : public TextBlockComponent
{
public:
    explicit ListItemComponent(const ListItemViewModel &viewModel, const ComponentContext &context = {});
    QAccessible::Role accessibleRole() const override { return QAccessible::ListItem; }
    /// The marker text: a bullet for the depth or "n.".
    QString markerText() const;
    /// The indent of one depth level, in logical pixels: one marker gutter,
    /// so that a nested item's marker stands under its parent's text.
    qreal indentStep() const;
    /// The width of the column that bullets, numbers and checkboxes stand in
    /// before an item's text, for items in `style`. Every kind of item shares
    /// it, so that their markers start on one edge and their text on one
    /// column whatever the marker.
    static qreal markerGutter(const TextStyle &style);

protected:
    qreal leadingWidth() const override;
    void paintLeading(QPainter &painter, const QRectF &area) const override;

    ListItemType m_type;
    int m_indent;
    int m_ordinal;
};

/// Tasks: a checkbox before the text; a click on it toggles the task.
class TaskComponent : public TextBlockComponent
{
public:
    explicit TaskComponent(const TaskViewModel &viewModel, const ComponentContext &context = {});
    QAccessible::Role accessibleRole() const override { return QAccessible::CheckBox; }
    Qt::CursorShape cursorShapeAt(const QPointF &point) const override;
    bool handlePress(const QPointF &point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) override;
    /// The checkbox in component coordinates.
    QRectF checkboxRect() const;
    bool isChecked() const { return m_checked; }

protected:
    qreal leadingWidth() const override;
    void paintLeading(QPainter &painter, const QRectF &area) const override;

private:
    QString m_blockId;
    bool m_checked;
    int m_indent;
    QColor m_checkboxColor;
};

/// A block without text positions: only its two edges. The caret sits on its
/// left (upstream) or right (downstream) side; a selection over it fills it.
class EdgeBlockComponent : public BlockComponent
{
public:
    NodePosition firstPosition() const override { return NodePosition::upstream(); }
    NodePosition lastPosition() const override { return NodePosition::downstream(); }
    NodePosition positionAt(const QPointF &point) const override;
    QRectF caretRect(const NodePosition &position) const override;
    std::optional<NodePosition> move(const NodePosition &position, CaretMovement movement) const override;
    std::optional<NodePosition> moveUp(const NodePosition &, qreal) const override { return std::nullopt; }
    std::optional<NodePosition> moveDown(const NodePosition &, qreal) const override { return std::nullopt; }
    NodePosition firstPositionNearX(qreal x) const override;
    NodePosition lastPositionNearX(qreal x) const override { return firstPositionNearX(x); }

protected:
    /// The drawn content box inside the padding.
    QRectF m_contentBox;
    /// Fills the content box with the selection colour when the selection covers it.
    void paintSelection(QPainter &painter, const PaintContext &context) const;
};

/// The framework's image: a box of the expected size (or 16:9 of the width)
/// with the alternative text, for applications that load no images.
class ImageComponent : public EdgeBlockComponent
{
public:
    explicit ImageComponent(const ImageViewModel &viewModel);
    qreal layout(qreal width) override;
    void paint(QPainter &painter, const PaintContext &context) const override;
    QAccessible::Role accessibleRole() const override { return QAccessible::Graphic; }
    QString accessibleText() const override { return m_altText; }

protected:
    Padding m_padding;
    qreal m_maxWidth;
    QString m_url;
    QString m_altText;
    std::optional<QSize> m_expectedSize;
};

/// An image decoded from inline data, scaled to the width.
class BitmapImageComponent : public ImageComponent
{
public:
    BitmapImageComponent(const ImageViewModel &viewModel, QImage image);
    qreal layout(qreal width) override;
    void paint(QPainter &painter, const PaintContext &context) const override;

private:
    QImage m_image;
};

/// A thematic break: a one-pixel line across the content box.
class HorizontalRuleComponent : public EdgeBlockComponent
{
public:
    explicit HorizontalRuleComponent(const HorizontalRuleViewModel &viewModel);
    qreal layout(qreal width) override;
    void paint(QPainter &painter, const PaintContext &context) const override;
    QAccessible::Role accessibleRole() const override { return QAccessible::Separator; }

private:
    Padding m_padding;
    qreal m_maxWidth;
    QColor m_color;
};

/// Wraps a component to add room around it and paint beside it. Geometry is
/// forwarded to the inner component, shifted by the room on the left and top.
class DecoratedComponent : public BlockComponent
{
public:
    DecoratedComponent(std::unique_ptr<BlockComponent> inner, Padding room);

    BlockComponent &inner() { return *m_inner; }
    const BlockComponent &inner() const { return *m_inner; }
    QPointF innerOrigin() const { return {m_room.leftOr0(), m_room.topOr0()}; }

    qreal layout(qreal width) override;
    void paint(QPainter &painter, const PaintContext &context) const override;
    NodePosition firstPosition() const override { return m_inner->firstPosition(); }
    NodePosition lastPosition() const override { return m_inner->lastPosition(); }
    NodePosition positionAt(const QPointF &point) const override;
    QRectF caretRect(const NodePosition &position) const override;
    QVector<QRectF> rectsForRange(const NodePosition &start, const NodePosition &end) const override;
    std::optional<NodePosition> move(const NodePosition &position, CaretMovement movement) const override;
    std::optional<NodePosition> moveUp(const NodePosition &position, qreal x) const override;
    std::optional<NodePosition> moveDown(const NodePosition &position, qreal x) const override;
    NodePosition firstPositionNearX(qreal x) const override;
    NodePosition lastPositionNearX(qreal x) const override;
    std::pair<NodePosition, NodePosition> wordAt(const NodePosition &position) const override;
    std::pair<NodePosition, NodePosition> selectAll() const override { return m_inner->selectAll(); }
    std::pair<NodePosition, NodePosition> tripleClickRange(const NodePosition &position) const override
    {
        return m_inner->tripleClickRange(position);
    }
    void reuseLayoutOf(BlockComponent &previous) override;
    QRegion hoverMove(const QPointF &point) override;
    QRegion hoverLeave() override;
    std::unique_ptr<PointerDrag> startDrag(const QPointF &point, const QPointF &documentPoint) override;
    bool showContextMenu(const QPointF &point, const QPoint &globalPos, QWidget *parent) override;
    Qt::CursorShape cursorShapeAt(const QPointF &point) const override;
    bool handlePress(const QPointF &point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) override;
    void setPreedit(const std::optional<PreeditText> &preedit) override { m_inner->setPreedit(preedit); }
    std::optional<QRectF> preeditCursorRect() const override;
    QAccessible::Role accessibleRole() const override { return m_inner->accessibleRole(); }
    QString accessibleText() const override { return m_inner->accessibleText(); }
    QVector<AccessibleControl> accessibleControls() const override;

protected:
    /// Paints before the inner component (`behind`) or after it.
    virtual void paintDecoration(QPainter &painter, const PaintContext &context) const {}
    virtual void paintBehind(QPainter &painter, const PaintContext &context) const {}

    std::unique_ptr<BlockComponent> m_inner;
    Padding m_room;
};

namespace StyleKeys {
/// qreal: how far a block stands in from its left edge, padding aside,
/// because it continues containers (a quote, the content of a list item).
inline const QString containerIndent = QStringLiteral("containerIndent");
/// QVariantList of qreal: where the bars of the quotes around a block are
/// drawn, from its left edge; each runs the block's full height, so that the
/// bars of consecutive blocks of one quote join.
inline const QString containerBars = QStringLiteral("containerBars");
/// qreal width and QColor of those bars.
inline const QString containerBarWidth = QStringLiteral("containerBarWidth");
inline const QString containerBarColor = QStringLiteral("containerBarColor");
} // namespace StyleKeys

/// A block inside containers (the quotes and list items it continues): set
/// in by their room, with a bar down its full height for each quote.
class ContainedComponent : public DecoratedComponent
{
public:
    ContainedComponent(std::unique_ptr<BlockComponent> inner, qreal indent, QVector<qreal> bars, qreal barWidth,
                       QColor barColor);

    /// `inner` wrapped when `styles` set it in or give it bars, else `inner`.
    static std::unique_ptr<BlockComponent> wrapIfContained(std::unique_ptr<BlockComponent> inner, const Styles &styles);

protected:
    void paintBehind(QPainter &painter, const PaintContext &context) const override;

private:
    QVector<qreal> m_bars;
    qreal m_barWidth;
    QColor m_barColor;
};

} // namespace nobrel::framework
