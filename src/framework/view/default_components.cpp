// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/view/default_components.h"

#include "framework/edit/document_positions.h"
#include "framework/edit/edit_pipeline.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace nobrel::framework {

namespace {

/// The text offsets a selection part covers in a text block.
std::pair<int, int> textRangeOf(const SelectionPart &part, int length)
{
    // An end that is not a text offset stands for the block's own edge, so such a part covers the
    // text from 0 or up to its length.
    const int start = part.start.isText() ? part.start.asText().offset : 0;
    const int end = part.end.isText() ? part.end.asText().offset : length;
    // Clamping keeps an offset past the text from reaching the painter: 3 to 20 in a text of 12
    // characters gives {3, 12}.
    return {std::clamp(start, 0, length), std::clamp(end, 0, length)};
}

// Turns a point in component coordinates into one counted from an origin inside the component:
// (30, 12) with the origin at (24, 4) becomes (6, 8).
QPointF shifted(const QPointF &point, const QPointF &by)
{
    return point - by;
}

} // namespace

// --- TextBlockComponent ------------------------------------------------------

TextBlockComponent::TextBlockComponent(const TextViewModel &viewModel, const ComponentContext &context)
    : m_context(context), m_padding(viewModel.padding), m_maxWidth(viewModel.maxWidth)
{
    m_text.setText(viewModel.text, viewModel.textStyle, viewModel.inlineTextStyler, viewModel.flowingBreak);
    // Decorations that name a cell are dropped here, since their offsets count in that cell's text
    // and would land on the wrong characters.
    m_text.setDecorations(decorationsOfCell(viewModel.decorations, -1, -1));
    m_text.setAlignment(viewModel.textAlignment);
    m_backgroundColor = viewModel.styles.color(StyleKeys::backgroundColor);
    m_borderRadius = viewModel.styles.get<qreal>(StyleKeys::borderRadius).value_or(0);
}

// Sets the text origin and content box that painting, hit testing and the caret methods read, so
// it has to run before them and again when the width changes. With width 800, padding 20 on both
// sides and a maximum of 640, 760 is available, the content takes 640 and starts at 20 + 60 = 80.
qreal TextBlockComponent::layout(qreal width)
{
    // A view narrower than its padding still leaves a width of 1, so the text is not laid out in
    // zero or negative space.
    const qreal available = std::max<qreal>(1, width - m_padding.leftOr0() - m_padding.rightOr0());
    const qreal contentWidth = std::min(available, m_maxWidth);
    const qreal x0 = m_padding.leftOr0() + (available - contentWidth) / 2;
    const qreal leading = leadingWidth();
    // A filled box (a code block) keeps its text off the edges.
    const qreal inner = m_backgroundColor && m_backgroundColor->alpha() > 0 ? 8 : 0;
    // The leading area and the box's inner margin both come out of the content width: 640 with a
    // leading of 16 in a filled box leaves 640 - 16 - 2 * 8 = 608 for the text.
    const qreal textWidth = std::max<qreal>(1, contentWidth - leading - 2 * inner);
    const qreal textHeight = m_text.layout(textWidth);
    m_contentBox = QRectF(x0, m_padding.topOr0(), contentWidth, textHeight + 2 * inner);
    // Every conversion between component and text coordinates goes through this point, so it must
    // count the same leading and inner margin as the text width above.
    m_textOrigin = QPointF(x0 + leading + inner, m_padding.topOr0() + inner);
    const qreal height = m_padding.topOr0() + m_contentBox.height() + m_padding.bottomOr0();
    setSize(width, height);
    return height;
}

void TextBlockComponent::paintBackground(QPainter &painter, const QRectF &contentBox) const
{
    // The same test as in `layout`, so a box is drawn just when the text was given a margin inside
    // it.
    if (!m_backgroundColor || m_backgroundColor->alpha() == 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(*m_backgroundColor);
    painter.drawRoundedRect(contentBox, m_borderRadius, m_borderRadius);
    painter.restore();
}

void TextBlockComponent::paint(QPainter &painter, const PaintContext &context) const
{
    // Set before the painting hooks run, because subclasses read it through `paintExposed()`; it
    // is mutable since painting is const.
    m_paintExposed = context.exposed;
    paintBackground(painter, m_contentBox);
    // The caret at offset 0 is as tall as the first line, which lets a marker or checkbox line up
    // with that line and not with the whole text.
    const qreal firstLine = m_text.caretRect(0).height();
    paintLeading(painter, QRectF(m_contentBox.left(), m_textOrigin.y(), leadingWidth(), firstLine));
    std::optional<std::pair<int, int>> selection;
    bool selectEnd = false;
    if (context.selection) {
        selection = textRangeOf(*context.selection, m_text.length());
        selectEnd = context.selection->continuesAfter;
    }
    // The text component expects the exposed part in its own coordinates. An invalid rectangle
    // means that everything is painted, and is passed on as no limit at all.
    const std::optional<QRectF> exposed =
        context.exposed.isValid() ? std::optional<QRectF>(context.exposed.translated(-m_textOrigin)) : std::nullopt;
    m_text.paint(painter, m_textOrigin, selection, context.selectionColor, context.selectedTextColor, selectEnd,
                 exposed);
}

void TextBlockComponent::reuseLayoutOf(BlockComponent &previous)
{
    // The cast accepts any text block, so a paragraph that has become a list item can still hand
    // over its text layout. Any other kind of component is ignored, and the text is then laid out
    // from scratch.
    if (auto *text = dynamic_cast<TextBlockComponent *>(&previous))
        m_text.reuseLayoutOf(text->m_text);
}

NodePosition TextBlockComponent::positionAt(const QPointF &point) const
{
    return m_text.positionAt(shifted(point, m_textOrigin));
}

QRectF TextBlockComponent::caretRect(const NodePosition &position) const
{
    // A position that is not in text falls back to a default text position, so the caller still
    // gets a caret rectangle.
    const TextOffsetPosition at = position.isText() ? position.asText() : TextOffsetPosition{};
    return m_text.caretRect(at).translated(m_textOrigin);
}

QVector<QRectF> TextBlockComponent::rectsForRange(const NodePosition &start, const NodePosition &end) const
{
    QVector<QRectF> rects = m_text.rectsForRange(textOffsetOf(start), textOffsetOf(end));
    for (QRectF &rect : rects)
        rect.translate(m_textOrigin);
    return rects;
}

std::optional<NodePosition> TextBlockComponent::move(const NodePosition &position, CaretMovement movement) const
{
    // An edge position has no offset to move from, so the answer is that no move exists, just as
    // when the text itself finds none.
    if (!position.isText())
        return std::nullopt;
    const std::optional<TextOffsetPosition> to = m_text.move(position.asText(), movement);
    return to ? std::optional<NodePosition>(*to) : std::nullopt;
}

std::optional<NodePosition> TextBlockComponent::moveUp(const NodePosition &position, qreal x) const
{
    if (!position.isText())
        return std::nullopt;
    // `x` comes in component coordinates while the text counts from its own left edge: 90 with the
    // text starting at 80 is asked for as 10. `moveDown` and the two methods for the nearest
    // position to an x shift it the same way.
    const auto to = m_text.moveUp(position.asText(), x - m_textOrigin.x());
    return to ? std::optional<NodePosition>(*to) : std::nullopt;
}

std::optional<NodePosition> TextBlockComponent::moveDown(const NodePosition &position, qreal x) const
{
    if (!position.isText())
        return std::nullopt;
    const auto to = m_text.moveDown(position.asText(), x - m_textOrigin.x());
    return to ? std::optional<NodePosition>(*to) : std::nullopt;
}

NodePosition TextBlockComponent::firstPositionNearX(qreal x) const
{
    return m_text.firstPositionNearX(x - m_textOrigin.x());
}

NodePosition TextBlockComponent::lastPositionNearX(qreal x) const
{
    return m_text.lastPositionNearX(x - m_textOrigin.x());
}

std::pair<NodePosition, NodePosition> TextBlockComponent::wordAt(const NodePosition &position) const
{
    // A negative offset is taken as the start of the text, so a word is looked up in any case.
    const auto [start, end] = m_text.wordAt(textOffsetOf(position) < 0 ? 0 : textOffsetOf(position));
    return {NodePosition::text(start), NodePosition::text(end)};
}

Qt::CursorShape TextBlockComponent::cursorShapeAt(const QPointF &point) const
{
    const QRectF textArea(m_textOrigin, QSizeF(m_text.width(), m_text.height()));
    // Two pixels of slack on both sides keep the text cursor from flickering to an arrow right at
    // the first or last character.
    return textArea.adjusted(-2, 0, 2, 0).contains(point) ? Qt::IBeamCursor : Qt::ArrowCursor;
}

void TextBlockComponent::setPreedit(const std::optional<PreeditText> &preedit)
{
    // Passing nothing, or a preedit that is not at a text position, clears the one shown before,
    // so a finished composition leaves no trace in the layout.
    if (preedit && preedit->at.isText())
        m_text.setPreedit(preedit->at.asText().offset, preedit->text, preedit->cursor);
    else
        m_text.setPreedit(std::nullopt);
}

std::optional<QRectF> TextBlockComponent::preeditCursorRect() const
{
    const std::optional<QRectF> rect = m_text.preeditCursorRect();
    return rect ? std::optional<QRectF>(rect->translated(m_textOrigin)) : std::nullopt;
}

// --- ParagraphComponent ------------------------------------------------------

ParagraphComponent::ParagraphComponent(const ParagraphViewModel &viewModel, const ComponentContext &context)
    : TextBlockComponent(viewModel, context), m_blockType(viewModel.blockType)
{}

QAccessible::Role ParagraphComponent::accessibleRole() const
{
    // Headings and paragraphs share this class, so the role has to come from the block type: a
    // header level above 0 is a heading, anything else a paragraph.
    if (BlockTypes::headerLevel(m_blockType) > 0)
        return QAccessible::Heading;
    return QAccessible::Paragraph;
}

BlockquoteComponent::BlockquoteComponent(const ParagraphViewModel &viewModel, const ComponentContext &context)
    : TextBlockComponent(viewModel, context)
{}

// --- ListItemComponent -------------------------------------------------------

ListItemComponent::ListItemComponent(const ListItemViewModel &viewModel, const ComponentContext &context)
    : TextBlockComponent(viewModel, context), m_type(viewModel.type), m_indent(std::max(0, viewModel.indent)),
      m_ordinal(viewModel.ordinal)
{}

QString ListItemComponent::markerText() const
{
    if (m_type == ListItemType::Ordered)
        return QString::number(m_ordinal) + QLatin1Char('.');
    static const QChar bullets[] = {QChar(0x2022), QChar(0x25E6), QChar(0x25AA)};
    // The bullets repeat every three levels: indents 0, 1 and 2 take the three in turn and 3
    // starts again with the first. The constructor raises a negative indent to 0, which keeps the
    // index inside the array.
    return QString(bullets[m_indent % 3]);
}

qreal ListItemComponent::markerGutter(const TextStyle &style)
{
    // Room for a two-digit number and a gap of half an em; a checkbox (0.9
    // em) and a bullet fit in it too.
    const QFontMetricsF metrics(style.font());
    const qreal size = style.fontSizeOr(16);
    // With a size of 16 and "00." measuring 21, this is max(21, 14.4) + 8 = 29. Rounding up keeps
    // the columns of nested items on whole pixels.
    return std::ceil(std::max(metrics.horizontalAdvance(QStringLiteral("00.")), size * 0.9) + size * 0.5);
}

qreal ListItemComponent::indentStep() const
{
    return markerGutter(m_text.baseStyle());
}

qreal ListItemComponent::leadingWidth() const
{
    // A marker wider than the gutter (item 100 and up) pushes its text on.
    const QFontMetricsF metrics(m_text.baseStyle().font());
    const qreal gutter = markerGutter(m_text.baseStyle());
    // The marker needs a gap of 0.3 em of its own, or a long number would touch the text.
    const qreal marker = metrics.horizontalAdvance(markerText()) + m_text.baseStyle().fontSizeOr(16) * 0.3;
    // One gutter goes to each level of depth, and the last column widens if the marker needs it.
    // At depth 2 with a gutter of 29, "100." measuring 30 at size 16 needs 34.8, so the text
    // starts at 58 + 34.8 = 92.8.
    return m_indent * gutter + std::max(gutter, marker);
}

void ListItemComponent::paintLeading(QPainter &painter, const QRectF &area) const
{
    // Markers start at the item's edge, where a checkbox starts too: their
    // ink, not their advance, so that a bullet's side bearing does not set
    // it in.
    const QString marker = markerText();
    // Reading the first character is fine here because a marker is never empty: it is either one
    // bullet or a number with its full stop.
    const qreal bearing = QFontMetricsF(m_text.baseStyle().font()).leftBearing(marker.at(0));
    // `area` covers the whole leading width, indent included, so the indent is added to the left
    // and taken off the width. At depth 2 with a gutter of 29 the marker starts 58 to the right of
    // the content box, less its bearing.
    const QRectF markerArea(area.left() + m_indent * indentStep() - bearing, area.top(),
                            std::max<qreal>(0, area.width() - m_indent * indentStep()), area.height());
    painter.save();
    painter.setFont(m_text.baseStyle().font());
    painter.setPen(m_text.baseStyle().color.value_or(QColor(Qt::black)));
    // `area` is one line high, so centring vertically puts the marker on the first line even when
    // the item's text wraps.
    painter.drawText(markerArea, Qt::AlignLeft | Qt::AlignVCenter, marker);
    painter.restore();
}

// --- TaskComponent -----------------------------------------------------------

TaskComponent::TaskComponent(const TaskViewModel &viewModel, const ComponentContext &context)
    : TextBlockComponent(viewModel, context), m_blockId(viewModel.blockId), m_checked(viewModel.checked),
      m_indent(std::max(0, viewModel.indent))
{
    // The stylesheet's checkbox colour wins, then the text's own colour, then black, so a checkbox
    // follows its text unless it is told otherwise.
    m_checkboxColor = viewModel.styles.color(StyleKeys::checkboxColor)
                          .value_or(viewModel.textStyle.color.value_or(QColor(Qt::black)));
}

qreal TaskComponent::leadingWidth() const
{
    // One gutter per level plus one for the checkbox itself: indent 1 with a gutter of 29 gives
    // 58, the same column as the text of a list item at that depth whose marker fits the gutter.
    return (m_indent + 1) * ListItemComponent::markerGutter(m_text.baseStyle());
}

QRectF TaskComponent::checkboxRect() const
{
    const qreal size = m_text.baseStyle().fontSizeOr(16);
    const qreal box = std::round(size * 0.9);
    const qreal firstLine = m_text.caretRect(0).height();
    const qreal left = m_contentBox.left() + m_indent * ListItemComponent::markerGutter(m_text.baseStyle());
    return QRectF(left, m_textOrigin.y() + (firstLine - box) / 2, box, box);
}

// The area passed in is not used: the box comes from `checkboxRect()`, which already counts the
// indent.
void TaskComponent::paintLeading(QPainter &painter, const QRectF &) const
{
    const QRectF box = checkboxRect();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_checkboxColor, 1.5);
    painter.setPen(pen);
    if (m_checked) {
        painter.setBrush(m_checkboxColor);
        painter.drawRoundedRect(box, 3, 3);
        QPen tick(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(tick);
        QPainterPath path;
        // The tick's points are fractions of the box, so it scales with the font: in a box of 14
        // it starts about 3.1 across and 7.3 down.
        path.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
        path.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.72);
        path.lineTo(box.left() + box.width() * 0.78, box.top() + box.height() * 0.3);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    } else {
        painter.setBrush(Qt::NoBrush);
        // Drawn in by half the pen's width of 1.5, so that the outline stays inside the box.
        painter.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 3, 3);
    }
    painter.restore();
}

Qt::CursorShape TaskComponent::cursorShapeAt(const QPointF &point) const
{
    // The margin of 3 must match the one in `handlePress`, or the hand would show where a press
    // does nothing.
    if (checkboxRect().adjusted(-3, -3, 3, 3).contains(point))
        return Qt::PointingHandCursor;
    return TextBlockComponent::cursorShapeAt(point);
}

bool TaskComponent::handlePress(const QPointF &point, Qt::MouseButton button, Qt::KeyboardModifiers)
{
    // False means that the press was not used here, which covers other buttons, points off the
    // checkbox and a component that was given no editor.
    if (button != Qt::LeftButton || !checkboxRect().adjusted(-3, -3, 3, 3).contains(point) || !m_context.editor)
        return false;
    // The block is looked up again by id because it may be gone or no longer be a task since this
    // component was built; either way the press is not used.
    const BlockPtr block = m_context.editor->document().blockById(m_blockId);
    const auto *task = block ? block->as<TaskBlock>() : nullptr;
    if (!task)
        return false;
    // The new state is the opposite of the document's, not of `m_checked`, which holds what the
    // view model said. The change goes through the editor as a request, and `m_checked` is left as
    // it is here.
    m_context.editor->submit(makeRequest(ReplaceBlockRequest(m_blockId, task->withChecked(!task->checked()))));
    return true;
}

// --- EdgeBlockComponent ------------------------------------------------------

NodePosition EdgeBlockComponent::positionAt(const QPointF &point) const
{
    // The half of the box that was hit decides the side: in a box from 100 to 300, 199 is upstream
    // and 200 downstream.
    return point.x() < m_contentBox.center().x() ? NodePosition::upstream() : NodePosition::downstream();
}

QRectF EdgeBlockComponent::caretRect(const NodePosition &position) const
{
    // Anything that is not a downstream edge, a text position included, counts as the left side;
    // `move` reads positions in the same way.
    const bool downstream = position.isEdge() && position.asEdge().isDownstream();
    const qreal x = downstream ? m_contentBox.right() : m_contentBox.left();
    // The rectangle has no width: it gives the caret's place and height.
    return QRectF(x, m_contentBox.top(), 0, m_contentBox.height());
}

std::optional<NodePosition> EdgeBlockComponent::move(const NodePosition &position, CaretMovement movement) const
{
    const bool downstream = position.isEdge() && position.asEdge().isDownstream();
    switch (movement) {
    case CaretMovement::Left:
    case CaretMovement::WordLeft:
        // A block like this has two stops, so a step left from the right side reaches the left
        // one, and a further step finds none inside the block. Words make no difference, and steps
        // to the right mirror this.
        return downstream ? std::optional<NodePosition>(NodePosition::upstream()) : std::nullopt;
    case CaretMovement::Right:
    case CaretMovement::WordRight:
        return downstream ? std::nullopt : std::optional<NodePosition>(NodePosition::downstream());
    // Unlike the steps, line start and line end answer even when the caret is already there.
    case CaretMovement::LineStart: return NodePosition::upstream();
    case CaretMovement::LineEnd: return NodePosition::downstream();
    }
    return std::nullopt;
}

NodePosition EdgeBlockComponent::firstPositionNearX(qreal x) const
{
    return x < m_contentBox.center().x() ? NodePosition::upstream() : NodePosition::downstream();
}

void EdgeBlockComponent::paintSelection(QPainter &painter, const PaintContext &context) const
{
    // A collapsed selection is just a caret and gets no fill.
    if (!context.selection || context.selection->start == context.selection->end)
        return;
    QColor fill = context.selectionColor;
    // Images paint this over their content, so the fill is thinned to let them show through: an
    // alpha of 0.5 becomes 0.3.
    fill.setAlphaF(fill.alphaF() * 0.6);
    painter.fillRect(m_contentBox, fill);
}

// --- ImageComponent ----------------------------------------------------------

ImageComponent::ImageComponent(const ImageViewModel &viewModel)
    : m_padding(viewModel.padding), m_maxWidth(viewModel.maxWidth), m_url(viewModel.url), m_altText(viewModel.altText),
      m_expectedSize(viewModel.expectedSize)
{}

qreal ImageComponent::layout(qreal width)
{
    const qreal available = std::max<qreal>(1, width - m_padding.leftOr0() - m_padding.rightOr0());
    const qreal contentWidth = std::min(available, m_maxWidth);
    qreal boxWidth = contentWidth;
    // Without a known size the box takes 16:9 up to a height of 240: a width of 320 gives 180,
    // while 640 would give 360 and is cut to 240.
    qreal boxHeight = std::min<qreal>(contentWidth * 9 / 16, 240);
    // Both sides must be above 0, since the width is divided by below; otherwise the default box
    // stays.
    if (m_expectedSize && m_expectedSize->width() > 0 && m_expectedSize->height() > 0) {
        // An image is shrunk to fit but never enlarged: 1200 by 800 in a content width of 600
        // becomes 600 by 400, and 300 by 200 stays as it is.
        boxWidth = std::min<qreal>(contentWidth, m_expectedSize->width());
        boxHeight = boxWidth * m_expectedSize->height() / m_expectedSize->width();
    }
    const qreal x = m_padding.leftOr0() + (available - boxWidth) / 2;
    m_contentBox = QRectF(x, m_padding.topOr0(), boxWidth, boxHeight);
    const qreal height = m_padding.topOr0() + boxHeight + m_padding.bottomOr0();
    setSize(width, height);
    return height;
}

void ImageComponent::paint(QPainter &painter, const PaintContext &context) const
{
    painter.save();
    painter.setPen(QColor(0xCC, 0xCC, 0xCC));
    painter.setBrush(QColor(0xF4, 0xF4, 0xF4));
    // Moving in by half a pixel puts the one-pixel outline on pixel centres and inside the content
    // box.
    painter.drawRect(m_contentBox.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.setPen(QColor(0x77, 0x77, 0x77));
    // The address stands in when there is no alternative text, so the box still tells which image
    // it is for.
    const QString label = m_altText.isEmpty() ? m_url : m_altText;
    painter.drawText(m_contentBox.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, label);
    painter.restore();
    // Painted last and outside the save and restore, so the selection tints the finished box,
    // label included.
    paintSelection(painter, context);
}

BitmapImageComponent::BitmapImageComponent(const ImageViewModel &viewModel, QImage image)
    : ImageComponent(viewModel), m_image(std::move(image))
{}

// Measures the decoded image and pays no heed to the expected size: 1200 by 600 in a content width
// of 800 is drawn at 800 by 400.
qreal BitmapImageComponent::layout(qreal width)
{
    const qreal available = std::max<qreal>(1, width - m_padding.leftOr0() - m_padding.rightOr0());
    const qreal contentWidth = std::min(available, m_maxWidth);
    const qreal boxWidth = std::min<qreal>(contentWidth, m_image.width());
    // An empty image has width 0; the test avoids dividing by it, and the block then shrinks to
    // its padding.
    const qreal boxHeight = m_image.width() > 0 ? boxWidth * m_image.height() / m_image.width() : 0;
    const qreal x = m_padding.leftOr0() + (available - boxWidth) / 2;
    m_contentBox = QRectF(x, m_padding.topOr0(), boxWidth, boxHeight);
    const qreal height = m_padding.topOr0() + boxHeight + m_padding.bottomOr0();
    setSize(width, height);
    return height;
}

void BitmapImageComponent::paint(QPainter &painter, const PaintContext &context) const
{
    painter.save();
    // The image is usually scaled to the content box, and without smoothing it would look jagged.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(m_contentBox, m_image);
    painter.restore();
    paintSelection(painter, context);
}

// --- HorizontalRuleComponent -------------------------------------------------

HorizontalRuleComponent::HorizontalRuleComponent(const HorizontalRuleViewModel &viewModel)
    : m_padding(viewModel.padding), m_maxWidth(viewModel.maxWidth), m_color(viewModel.color)
{}

qreal HorizontalRuleComponent::layout(qreal width)
{
    const qreal available = std::max<qreal>(1, width - m_padding.leftOr0() - m_padding.rightOr0());
    const qreal contentWidth = std::min(available, m_maxWidth);
    const qreal x = m_padding.leftOr0() + (available - contentWidth) / 2;
    // A line's worth of height, so that the caret beside the rule is visible.
    m_contentBox = QRectF(x, m_padding.topOr0(), contentWidth, 16);
    const qreal height = m_padding.topOr0() + m_contentBox.height() + m_padding.bottomOr0();
    setSize(width, height);
    return height;
}

void HorizontalRuleComponent::paint(QPainter &painter, const PaintContext &context) const
{
    // Painted before the line, so that the rule stays visible on top of the selection's fill.
    paintSelection(painter, context);
    // The half pixel centres the line on one pixel row: with a top padding of 8 the box's centre
    // is at 16, and the line runs at 16.5 instead of blurring over two rows.
    const qreal y = std::floor(m_contentBox.center().y()) + 0.5;
    painter.save();
    painter.setPen(QPen(m_color, 1));
    painter.drawLine(QPointF(m_contentBox.left(), y), QPointF(m_contentBox.right(), y));
    painter.restore();
}

// --- DecoratedComponent ------------------------------------------------------

DecoratedComponent::DecoratedComponent(std::unique_ptr<BlockComponent> inner, Padding room)
    : m_inner(std::move(inner)), m_room(room)
{}

qreal DecoratedComponent::layout(qreal width)
{
    // The inner component sees only what the room leaves over, and does its own padding and
    // centring inside that: 600 with 24 of room on the left is 576.
    const qreal innerWidth = std::max<qreal>(1, width - m_room.leftOr0() - m_room.rightOr0());
    const qreal height = m_room.topOr0() + m_inner->layout(innerWidth) + m_room.bottomOr0();
    setSize(width, height);
    return height;
}

void DecoratedComponent::paint(QPainter &painter, const PaintContext &context) const
{
    // Painted first, so the inner component covers it. Both this hook and `paintDecoration` draw
    // in the wrapper's coordinates, as the shift below applies to the inner component alone.
    paintBehind(painter, context);
    painter.save();
    painter.translate(innerOrigin());
    PaintContext inner = context;
    // The exposed part has to move against the painter, or the inner component would skip the
    // wrong lines. Shifting leaves the size alone, so an invalid rectangle, which stands for
    // everything, stays invalid.
    inner.exposed = context.exposed.translated(-innerOrigin());
    m_inner->paint(painter, inner);
    painter.restore();
    paintDecoration(painter, context);
}

NodePosition DecoratedComponent::positionAt(const QPointF &point) const
{
    // Points going in lose the inner origin, and rectangles coming out, as in `caretRect`, gain
    // it; a forwarded method that misses its shift is off by the room.
    return m_inner->positionAt(point - innerOrigin());
}

QRectF DecoratedComponent::caretRect(const NodePosition &position) const
{
    return m_inner->caretRect(position).translated(innerOrigin());
}

QVector<QRectF> DecoratedComponent::rectsForRange(const NodePosition &start, const NodePosition &end) const
{
    QVector<QRectF> rects = m_inner->rectsForRange(start, end);
    for (QRectF &rect : rects)
        rect.translate(innerOrigin());
    return rects;
}

std::optional<NodePosition> DecoratedComponent::move(const NodePosition &position, CaretMovement movement) const
{
    // Positions are the same inside and outside the wrapper, so calls that take and return nothing
    // else, like this one and `wordAt`, pass straight through.
    return m_inner->move(position, movement);
}

std::optional<NodePosition> DecoratedComponent::moveUp(const NodePosition &position, qreal x) const
{
    return m_inner->moveUp(position, x - innerOrigin().x());
}

std::optional<NodePosition> DecoratedComponent::moveDown(const NodePosition &position, qreal x) const
{
    return m_inner->moveDown(position, x - innerOrigin().x());
}

NodePosition DecoratedComponent::firstPositionNearX(qreal x) const
{
    return m_inner->firstPositionNearX(x - innerOrigin().x());
}

NodePosition DecoratedComponent::lastPositionNearX(qreal x) const
{
    return m_inner->lastPositionNearX(x - innerOrigin().x());
}

std::pair<NodePosition, NodePosition> DecoratedComponent::wordAt(const NodePosition &position) const
{
    return m_inner->wordAt(position);
}

Qt::CursorShape DecoratedComponent::cursorShapeAt(const QPointF &point) const
{
    return m_inner->cursorShapeAt(point - innerOrigin());
}

bool DecoratedComponent::handlePress(const QPointF &point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    return m_inner->handlePress(point - innerOrigin(), button, modifiers);
}

void DecoratedComponent::reuseLayoutOf(BlockComponent &previous)
{
    // Unwraps the previous component when it was decorated too, so that like meets like. A bare
    // one is handed on as it is, which lets a block that has just gained a wrapper still reuse its
    // layout; nested wrappers are peeled off one by one.
    if (auto *decorated = dynamic_cast<DecoratedComponent *>(&previous))
        m_inner->reuseLayoutOf(*decorated->m_inner);
    else
        m_inner->reuseLayoutOf(previous);
}

QRegion DecoratedComponent::hoverMove(const QPointF &point)
{
    // The region to repaint comes back in inner coordinates. Regions hold whole pixels, so the
    // origin is rounded: 24.4 shifts it by 24.
    return m_inner->hoverMove(point - innerOrigin()).translated(innerOrigin().toPoint());
}

QRegion DecoratedComponent::hoverLeave()
{
    return m_inner->hoverLeave().translated(innerOrigin().toPoint());
}

std::unique_ptr<PointerDrag> DecoratedComponent::startDrag(const QPointF &point, const QPointF &documentPoint)
{
    // `documentPoint` is not counted from this component, so the room does not change it; the same
    // goes for `globalPos` in `showContextMenu`.
    return m_inner->startDrag(point - innerOrigin(), documentPoint);
}

bool DecoratedComponent::showContextMenu(const QPointF &point, const QPoint &globalPos, QWidget *parent)
{
    return m_inner->showContextMenu(point - innerOrigin(), globalPos, parent);
}

QVector<AccessibleControl> DecoratedComponent::accessibleControls() const
{
    QVector<AccessibleControl> controls = m_inner->accessibleControls();
    for (AccessibleControl &control : controls)
        control.rect.translate(innerOrigin());
    return controls;
}

std::optional<QRectF> DecoratedComponent::preeditCursorRect() const
{
    const std::optional<QRectF> rect = m_inner->preeditCursorRect();
    return rect ? std::optional<QRectF>(rect->translated(innerOrigin())) : std::nullopt;
}

// --- ContainedComponent ------------------------------------------------------

ContainedComponent::ContainedComponent(std::unique_ptr<BlockComponent> inner, qreal indent, QVector<qreal> bars,
                                       qreal barWidth, QColor barColor)
    : DecoratedComponent(std::move(inner),
                         Padding{std::max<qreal>(0, indent), std::nullopt, std::nullopt, std::nullopt}),
      m_bars(std::move(bars)), m_barWidth(barWidth), m_barColor(std::move(barColor))
{}

std::unique_ptr<BlockComponent> ContainedComponent::wrapIfContained(std::unique_ptr<BlockComponent> inner,
                                                                    const Styles &styles)
{
    // The indent and the bars are separate styles, and either one alone is enough for a wrapper.
    const qreal indent = styles.get<qreal>(StyleKeys::containerIndent).value_or(0);
    QVector<qreal> bars;
    for (const QVariant &bar : styles.value(StyleKeys::containerBars).toList())
        bars.append(bar.toReal());
    // Blocks outside containers keep their component without a wrapper, and a null `inner` is
    // returned as it came, since the wrapper calls its inner component without checking it.
    if (!inner || (indent <= 0 && bars.isEmpty()))
        return inner;
    return std::make_unique<ContainedComponent>(
        std::move(inner), indent, std::move(bars), styles.get<qreal>(StyleKeys::containerBarWidth).value_or(4),
        styles.color(StyleKeys::containerBarColor).value_or(QColor(0xDD, 0xDD, 0xDD)));
}

void ContainedComponent::paintBehind(QPainter &painter, const PaintContext &) const
{
    // The bars take up no room themselves; the indent must leave space for them. With bars at 0
    // and 20 and a width of 4 they cover 0 to 4 and 20 to 24, over the block's height including
    // its padding.
    for (const qreal x : m_bars)
        painter.fillRect(QRectF(x, 0, m_barWidth, height()), m_barColor);
}

} // namespace nobrel::framework
