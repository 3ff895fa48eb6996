// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// The builders of the application's text block components: block quotes with
// their bar, headings with their hairline, inline code boxes and bullets.
#include "components/md_blockquote_component.h"
#include "components/md_heading_hairline_component.h"
#include "components/md_inline_code_component.h"
#include "components/md_list_item_bullet_component.h"

#include <QFontMetricsF>

namespace nobrel::editor {

using framework::Attribution;
using framework::BlockComponent;
using framework::ComponentContext;
using framework::ParagraphViewModel;
using framework::ViewModel;
using framework::ViewModelPtr;

namespace {

// Chooses and builds the components that draw text blocks with extras, and works out where the
// boxes behind inline code and the list bullets go. Each createComponent checks the view model's
// type and returns null for a block it does not handle; the text builders leave the view models
// themselves to the framework. A block gets one component, so the inline code builder wraps the
// quote or heading component to keep its bar or hairline along with the boxes. The box functions
// work from the laid-out text, the bullet from the item's own style.
bool isBlockquote(const ParagraphViewModel &viewModel)
{
    return viewModel.blockType == framework::BlockTypes::blockquote;
}

} // namespace

// --- block quotes ------------------------------------------------------------

ViewModelPtr MdBlockquoteComponentBuilder::createViewModel(const framework::Block &,
                                                           const framework::ViewModelContext &) const
{
    return nullptr; // the framework's block quote builder makes the view model
}

std::unique_ptr<BlockComponent> MdBlockquoteComponentBuilder::createComponent(const ViewModel &viewModel,
                                                                              const ComponentContext &context) const
{
    // The cast gives null for a view model of another kind, so it is tested before the block type
    // is read.
    const auto *paragraph = viewModel.as<ParagraphViewModel>();
    if (!paragraph || !isBlockquote(*paragraph))
        return nullptr;
    return std::make_unique<MdBlockquoteComponent>(m_barColour, *paragraph, context);
}

// --- heading hairline --------------------------------------------------------

const QStringList &hairlineBlockTypes()
{
    // Built once, on first use, and handed out by reference. The hairline builder and the inline
    // code builder both ask this list, so a heading level added here gets its line with and
    // without code in it.
    static const QStringList types = {framework::BlockTypes::header1, framework::BlockTypes::header2};
    return types;
}

ViewModelPtr MdHeadingHairlineComponentBuilder::createViewModel(const framework::Block &,
                                                                const framework::ViewModelContext &) const
{
    return nullptr; // the framework's paragraph builder makes the view model
}

std::unique_ptr<BlockComponent>
MdHeadingHairlineComponentBuilder::createComponent(const ViewModel &viewModel, const ComponentContext &context) const
{
    const auto *paragraph = viewModel.as<ParagraphViewModel>();
    if (!paragraph || !hairlineBlockTypes().contains(paragraph->blockType))
        return nullptr;
    return std::make_unique<MdHeadingHairlineComponent>(m_lineColour, *paragraph, context);
}

// --- inline code -------------------------------------------------------------

bool hasInlineCode(const framework::StyledText &text)
{
    // One code span is enough, so the scan stops at the first.
    for (const framework::AttributionSpan &span : text.spans()) {
        if (span.attribution == Attribution::code())
            return true;
    }
    return false;
}

namespace {

// Takes offsets into the text, both ends included, and gives one box for each rectangle the layout
// returns, so code that wraps over two lines gets two boxes. A span that only touches the range is
// still measured whole.
QVector<QRectF> inlineCodeBoxesBetween(const framework::TextComponent &text, int from, int to)
{
    QVector<QRectF> boxes;
    const QString &plain = text.text().text();
    for (const framework::AttributionSpan &span : text.text().spans()) {
        if (span.attribution != Attribution::code() || span.end < from || span.start > to)
            continue;
        // A span's end is its last character, while rectsForRange takes the offset after it: code
        // on characters 4 to 7 is measured as 4 to 8.
        const int after = span.end + 1;
        // A full stop right after the code sits close to it, as in prose.
        const qreal right = after < plain.size() && plain.at(after) == QLatin1Char('.') ? 0 : 1.5;
        // Widens the box by 1.5 at the sides and trims 1 from top and bottom: a rectangle from x
        // 10 to 30 and y 0 to 18 becomes 8.5 to 31.5 and 1 to 17. Before a full stop the right
        // edge stays at 30.
        for (const QRectF &line : text.rectsForRange(span.start, after))
            boxes.append(line.adjusted(-1.5, 1, right, -1));
    }
    return boxes;
}

} // namespace

QVector<QRectF> inlineCodeBoxes(const framework::TextComponent &text)
{
    return inlineCodeBoxesBetween(text, 0, text.length());
}

QVector<QRectF> inlineCodeBoxes(const framework::TextComponent &text, const QRectF &exposed)
{
    // The exposed area is widened to whole lines, because a box reaches a little past its
    // characters: a strip just beside some code can map to an offset outside the span, and the box
    // would be left out. Where no line start is found, the text's start is used.
    const int from = text.move(text.positionAt(exposed.topLeft()), framework::CaretMovement::LineStart)
                         .value_or(framework::TextOffsetPosition{0})
                         .offset;
    const int to = text.move(text.positionAt(exposed.bottomRight()), framework::CaretMovement::LineEnd)
                       .value_or(framework::TextOffsetPosition{text.length()})
                       .offset;
    // The extra character keeps a span that starts right after the line end: with a line end at
    // 20, a span starting at 21 still gets its boxes.
    return inlineCodeBoxesBetween(text, from, to + 1);
}

ViewModelPtr MdInlineCodeComponentBuilder::createViewModel(const framework::Block &,
                                                           const framework::ViewModelContext &) const
{
    return nullptr; // the framework's paragraph and block quote builders make the view models
}

std::unique_ptr<BlockComponent> MdInlineCodeComponentBuilder::createComponent(const ViewModel &viewModel,
                                                                              const ComponentContext &context) const
{
    const auto *paragraph = viewModel.as<ParagraphViewModel>();
    // Code blocks are turned down even if their text carries code spans, and text without inline
    // code is left to the plainer components.
    if (!paragraph || paragraph->blockType == framework::BlockTypes::code || !hasInlineCode(paragraph->text))
        return nullptr;
    const QColor fill = m_palette.inlineCodeBackground;
    const QColor outline = m_palette.inlineCodeBorder;
    // A quote with code in it also fits MdBlockquoteComponentBuilder, so the component made here
    // has to draw the bar as well as the boxes.
    if (isBlockquote(*paragraph)) {
        return std::make_unique<WithInlineCodeBoxes<MdBlockquoteComponent>>(fill, outline, m_palette.blockquoteBar,
                                                                            *paragraph, context);
    }
    if (hairlineBlockTypes().contains(paragraph->blockType)) {
        return std::make_unique<WithInlineCodeBoxes<MdHeadingHairlineComponent>>(
            fill, outline, m_palette.headingHairline, *paragraph, context);
    }
    // Everything else ends here, including headings that are not in the hairline list.
    return std::make_unique<WithInlineCodeBoxes<framework::ParagraphComponent>>(fill, outline, *paragraph, context);
}

// --- bullets -----------------------------------------------------------------

MdListItemBulletComponent::MdListItemBulletComponent(const framework::ListItemViewModel &viewModel,
                                                     const ComponentContext &context)
    : ListItemComponent(viewModel, context)
{
    // An empty item has no character 0 to ask about, so the styler gets an empty list and answers
    // with the style of plain text.
    const QVector<Attribution> first =
        viewModel.text.isEmpty() ? QVector<Attribution>() : viewModel.text.attributionsAt(0);
    // Without a styler the item's own style stands in, and the bullet then simply has the item's
    // colour.
    const framework::TextStyle firstStyle =
        viewModel.inlineTextStyler ? viewModel.inlineTextStyler(first, viewModel.textStyle) : viewModel.textStyle;
    // The bullet takes the first word's colour (a link's blue) but the item's
    // own face and size: an item that starts with inline code or a small
    // span would otherwise get a smaller bullet than its neighbours.
    m_bulletStyle = viewModel.textStyle;
    // The styled colour may be unset, in which case the item's own colour is kept.
    m_bulletStyle.color = firstStyle.color ? firstStyle.color : viewModel.textStyle.color;
    // Line and background decorations belong to the words; left in the style, they could end up on
    // the bullet too.
    m_bulletStyle.underline = false;
    m_bulletStyle.strikethrough = false;
    m_bulletStyle.backgroundColor.reset();
}

void MdListItemBulletComponent::paintLeading(QPainter &painter, const QRectF &area) const
{
    // The bullet starts on the markers' edge, centred on the first line.
    const QFont font = m_bulletStyle.font();
    const qreal indent = m_indent * indentStep();
    const QString bullet = markerText();
    // The bearing is the gap between a glyph's origin and its ink. Taking it off puts the ink
    // itself on the edge: with an indent of 40 and a bearing of 1.5, the area starts at 38.5 and
    // the bullet shows from 40. Reading the first character needs a marker text that is not empty.
    const qreal bearing = QFontMetricsF(font).leftBearing(bullet.at(0));
    // A deep indent in a narrow area could make the width negative, so it stops at 0.
    const QRectF bulletArea(area.left() + indent - bearing, area.top(), std::max<qreal>(0, area.width() - indent),
                            area.height());
    // Saved and restored so that the bullet's font and pen do not carry over to what the same
    // painter draws next.
    painter.save();
    painter.setFont(font);
    painter.setPen(m_bulletStyle.color.value_or(QColor(Qt::black)));
    painter.drawText(bulletArea, Qt::AlignLeft | Qt::AlignVCenter, bullet);
    painter.restore();
}

std::unique_ptr<BlockComponent>
MdListItemBulletFixComponentBuilder::createComponent(const ViewModel &viewModel, const ComponentContext &context) const
{
    const auto *item = viewModel.as<framework::ListItemViewModel>();
    // Only unordered items get this bullet; for other list types null is returned, as for blocks
    // that are not list items.
    if (!item || item->type != framework::ListItemType::Unordered)
        return nullptr;
    return std::make_unique<MdListItemBulletComponent>(*item, context);
}

} // namespace nobrel::editor
