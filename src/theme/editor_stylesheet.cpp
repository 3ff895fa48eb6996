// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "theme/editor_stylesheet.h"

#include "blocks/container_context.h"
#include "blocks/markdown_keys.h"
#include "blocks/md_table_node.h"
#include "framework/view/default_components.h"
#include "theme/syntax_colors.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace nobrel::editor {

using framework::Attribution;
using framework::Block;
using framework::BlockSelector;
using framework::Padding;
using framework::StyleRule;
using framework::Styles;
using framework::Stylesheet;
using framework::TextStyle;

namespace {

// Styles compare through QVariant: without a comparator a border would
// compare byte by byte (see the framework's text styles).
[[maybe_unused]] const bool kBorderComparatorRegistered = QMetaType::registerEqualsComparator<MdTableBorder>();

constexpr int kHeadingWeight = 600;

// The other sides stay unset rather than zero, so this padding says nothing about the gutters that
// the rule for all blocks sets.
Padding topOnly(qreal top)
{
    return Padding{std::nullopt, std::nullopt, top, std::nullopt};
}

Padding topAndBottom(qreal top, qreal bottom)
{
    return Padding{std::nullopt, std::nullopt, top, bottom};
}

Styles headingStyles(const EditorPalette &palette, qreal size, std::optional<qreal> topPadding)
{
    TextStyle style;
    style.color = palette.heading;
    // Semibold where the face has it (bold where it does not), at every
    // level: the smallest heading is the body size and would otherwise read
    // as a line of body text.
    style.fontWeight = kHeadingWeight;
    style.lineHeight = 1.15;
    style.fontSize = size;
    Styles styles;
    styles.setTextStyle(style);
    if (topPadding)
        styles.setPadding(topOnly(*topPadding));
    return styles;
}

Styles tableStyles(const EditorPalette &palette)
{
    TextStyle header;
    header.color = palette.tableHeaderText;
    header.fontWeight = 600;
    Styles styles;
    // Stored under its own key instead of as the block's text style, so that it describes the
    // header row and not the whole table.
    styles.set(EditorStyleKeys::tableHeaderTextStyle, QVariant::fromValue(header));
    styles.set(EditorStyleKeys::tableCellPadding, QVariant::fromValue(Padding{12, 12, 10, 10}));
    styles.set(EditorStyleKeys::tableBorder, QVariant::fromValue(MdTableBorder{palette.tableBorderLine, 1}));
    styles.set(EditorStyleKeys::tableHeaderBackgroundColor, palette.tableHeaderBackground);
    styles.set(EditorStyleKeys::tableZebraRowColor, palette.tableZebraRow);
    return styles;
}

} // namespace

QStringList monospaceFontFamilies()
{
    QStringList families{QStringLiteral("JetBrains Mono"), QStringLiteral("Menlo"), QStringLiteral("Courier"),
                         QStringLiteral("monospace")};
    // The fixed font the desktop names comes first. Without a desktop
    // theme Qt names its general font there, which is no face for code.
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QString desktop = QFontInfo(fixed).fixedPitch() ? fixed.family() : QString();
    families.erase(
        std::remove_if(families.begin(), families.end(),
                       [&](const QString &family) { return family.compare(desktop, Qt::CaseInsensitive) == 0; }),
        families.end());
    if (!desktop.isEmpty())
        families.prepend(desktop);
    return families;
}

QColor readableOn(const QColor &colour, const QColor &background)
{
    constexpr qreal kMinimumContrast = 4.5;
    if (contrastRatio(colour, background) >= kMinimumContrast)
        return colour;
    // Same hue and saturation, lighter on a dark background and darker on
    // a light one until it reads; white or black always do.
    const bool lighten = relativeLuminance(background) < 0.18;
    QColor shifted = colour.toHsl();
    for (int lightness = shifted.lightness(); lightness >= 0 && lightness <= 255; lightness += lighten ? 4 : -4) {
        shifted.setHsl(shifted.hslHue(), shifted.hslSaturation(), lightness, colour.alpha());
        if (contrastRatio(shifted, background) >= kMinimumContrast)
            return shifted.toRgb();
    }
    return lighten ? QColor(255, 255, 255, colour.alpha()) : QColor(0, 0, 0, colour.alpha());
}

framework::InlineTextStyler editorInlineTextStyler(const EditorPalette &palette, const QStringList &monospace)
{
    const QColor linkColour = palette.link;
    // The syntax colours are stored in the document, one set for both
    // appearances: on the code background of each they are lightened or
    // darkened until they can be read (the comment grey of the light set
    // is a shade too light even there).
    // Other colours laid over text (find matches, selected links) have their
    // own backgrounds and stay as they are.
    QHash<QRgb, QColor> syntaxColours;
    for (const char *className : {"keyword", "string", "comment", "number", "literal", "title", "built_in"}) {
        if (const std::optional<quint32> argb = highlightClassColor(QString::fromLatin1(className))) {
            const QColor readable = readableOn(QColor::fromRgba(*argb), palette.codeBlockBackground);
            if (readable.rgba() != *argb)
                syntaxColours.insert(QRgb(*argb), readable);
        }
    }
    return [linkColour, syntaxColours, monospace](const QVector<Attribution> &attributions, const TextStyle &base) {
        TextStyle style = framework::defaultInlineTextStyler(attributions, base);
        bool link = false;
        bool code = false;
        std::optional<QColor> laidOver;
        for (const Attribution &attribution : attributions) {
            if (attribution.isLink())
                link = true;
            else if (attribution.isColor())
                laidOver = QColor::fromRgba(attribution.argb());
            else if (attribution == Attribution::code())
                code = true;
        }
        if (link)
            style.color = laidOver.value_or(linkColour);
        else if (laidOver && syntaxColours.contains(laidOver->rgba()))
            style.color = syntaxColours.value(laidOver->rgba());
        if (code) {
            style.fontFamilies = monospace;
            style.ligatures = false;
            style.fontSize = 0.88 * base.fontSizeOr(kBodyFontSize);
            // The inline code component draws its own rounded box behind the
            // span; a flat background from the text layout would cover it.
            style.backgroundColor = base.backgroundColor;
        }
        return style;
    };
}

namespace {

// What a file holds for other programs rather than for its reader, kept as
// written: HTML blocks and comments, drawn as muted source in the code face,
// and link reference definitions, muted and small. Neither should read as
// the note's own text.
StyleRule sourcePlumbingRule(const EditorPalette &palette, const QStringList &monospace)
{
    TextStyle html;
    html.color = palette.mutedText;
    html.fontFamilies = monospace;
    html.fontSize = 0.82 * kBodyFontSize;
    html.lineHeight = 1.5;
    html.ligatures = false;
    TextStyle definition;
    definition.color = palette.mutedText;
    definition.fontSize = 0.82 * kBodyFontSize;
    definition.lineHeight = 1.5;
    const Styles htmlStyles = Styles().withTextStyle(html).withPadding(topOnly(EditorSpacing::listItem * 2));
    const Styles definitionStyles =
        Styles().withTextStyle(definition).withPadding(topOnly(EditorSpacing::listItem * 2));
    return StyleRule::computed(BlockSelector::of(framework::BlockTypes::paragraph), [=](const Block &block) {
        if (!block.metadataValue(MarkdownKeys::rawMarkdown).toBool())
            return Styles();
        // Raw paragraphs are HTML, which opens with "<", or definitions,
        // which open with "[" (links and footnotes).
        const auto *paragraph = block.as<framework::ParagraphBlock>();
        return paragraph && paragraph->text().text().startsWith(u'[') ? definitionStyles : htmlStyles;
    });
}

// Sets in the blocks that stand inside quotes and list items: a bar for
// each quote, where a quote paragraph of that depth draws its own, and the
// room up to the text of the item continued, where that item's text starts.
StyleRule containerRule(const EditorPalette &palette, qreal gutterWidth, const TextStyle &body)
{
    // A block that continues an item starts on the item's text column.
    const qreal itemStep = framework::ListItemComponent::markerGutter(body);
    const QColor bar = palette.blockquoteBar;
    return StyleRule::computed(BlockSelector::all(), [=](const Block &block) {
        const QString context = containerOf(block);
        const bool quoteGoesOn = block.metadataValue(MarkdownKeys::quoteContinues).toBool();
        if (context.isEmpty())
            return quoteGoesOn ? Styles().with(EditorStyleKeys::quoteBarFullHeight, true) : Styles();
        qreal indent = 0;
        QVariantList bars;
        for (const ContainerLevel &level : containerLevels(context)) {
            if (level.kind == ContainerLevel::Kind::Quote) {
                bars.append(gutterWidth + indent);
                indent += framework::BlockquoteComponent::inset + kBlockquoteBarWidth;
            } else {
                indent += (level.itemIndent + 1) * itemStep;
            }
        }
        Styles styles;
        if (quoteGoesOn)
            styles.set(EditorStyleKeys::quoteBarFullHeight, true);
        styles.set(framework::StyleKeys::containerIndent, indent);
        if (!bars.isEmpty()) {
            styles.set(framework::StyleKeys::containerBars, bars);
            styles.set(framework::StyleKeys::containerBarWidth, kBlockquoteBarWidth);
            styles.set(framework::StyleKeys::containerBarColor, bar);
        }
        return styles;
    });
}

} // namespace

NoteFont desktopNoteFont()
{
    const QFont general = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen && screen->logicalDotsPerInchY() > 0 ? screen->logicalDotsPerInchY() : 96.0;
    const qreal points = general.pointSizeF() > 0 ? general.pointSizeF() : kBodyFontSize * 72.0 / 96.0 / 1.2;
    return NoteFont{{general.family()}, points * 1.2 * dpi / 72.0};
}

Stylesheet buildEditorStylesheet(Brightness brightness, qreal gutterWidth, const std::optional<NoteFont> &noteFont,
                                 bool showSourceLineBreaks)
{
    const EditorPalette &palette = EditorPalette::forBrightness(brightness);
    // Asked of the desktop once per stylesheet: matching the fixed font is
    // not free.
    const QStringList monospace = monospaceFontFamilies();
    Stylesheet sheet = framework::defaultStylesheet();
    const NoteFont font = noteFont ? *noteFont : desktopNoteFont();
    const qreal bodySize = font.pixelSize;

    TextStyle body;
    {
        body.color = palette.text;
        body.fontSize = bodySize;
        body.lineHeight = 1.75;
        body.fontFamilies = font.families;
        Styles all;
        all.setMaxWidth(framework::unlimitedWidth);
        all.setPadding(Padding{gutterWidth, gutterWidth, std::nullopt, std::nullopt});
        all.setTextStyle(body);
        sheet.replaceRule(BlockSelector::all(), StyleRule{BlockSelector::all(), all, {}});
    }
    const BlockSelector paragraph = BlockSelector::of(framework::BlockTypes::paragraph);
    sheet.replaceRule(paragraph, StyleRule{paragraph, Styles().withPadding(topOnly(16)), {}});
    const BlockSelector listItem = BlockSelector::of(framework::BlockTypeNames::listItem);
    sheet.replaceRule(listItem, StyleRule{listItem, Styles().withPadding(topOnly(16)), {}});
    const BlockSelector task = BlockSelector::of(framework::BlockTypes::task);
    sheet.replaceRule(task, StyleRule{task, Styles().withPadding(topOnly(EditorSpacing::paragraph)), {}});
    // A list's first item keeps the paragraph gap above it; the items after
    // it stand one line pitch and a little apart, bullets, numbers and
    // tasks alike.
    for (const BlockSelector &item : {listItem, task}) {
        for (const QString &previous : {framework::BlockTypeNames::listItem, framework::BlockTypes::task})
            sheet.addRule({item.after(previous), Styles().withPadding(topOnly(EditorSpacing::listItem)), {}});
    }
    // The items of a loose list (empty lines between them in the file) stand
    // a paragraph's gap apart, as a loose list renders.
    const Styles looseGap = Styles().withPadding(topOnly(EditorSpacing::paragraph));
    for (const BlockSelector &item : {listItem, task}) {
        sheet.addRule(StyleRule::computed(item, [looseGap](const Block &block) {
            return block.metadataValue(MarkdownKeys::looseList).toBool() ? looseGap : Styles();
        }));
    }
    // The first item of a list right after another list (the file changed
    // its bullet there, or the user ended the list above) starts a list of
    // its own: the paragraph gap above it sets the two apart, and its
    // numbers start again.
    const auto startsList = [](const Block &block) {
        return (block.kind() == framework::BlockKind::ListItem || block.kind() == framework::BlockKind::Task)
               && block.metadataValue(MarkdownKeys::newList).toBool();
    };
    for (const BlockSelector &item : {listItem, task}) {
        const Styles apart = Styles().withPadding(topOnly(EditorSpacing::paragraph));
        sheet.addRule(
            StyleRule::computed(item, [=](const Block &block) { return startsList(block) ? apart : Styles(); }));
    }
    sheet.setListStart(startsList);
    for (const QString &edge : {framework::BlockTypeNames::image, framework::BlockTypeNames::horizontalRule}) {
        const BlockSelector selector = BlockSelector::of(edge);
        if (const StyleRule *framework = sheet.ruleFor(selector)) {
            Styles styles = framework->styles;
            styles.mergeFrom(Styles().withPadding(topAndBottom(EditorSpacing::rule, EditorSpacing::rule)));
            sheet.replaceRule(selector, StyleRule{selector, styles, {}});
        }
    }

    const qreal sizes[] = {2.25, 1.75, 1.5, 1.25, 1};
    const std::optional<qreal> tops[] = {std::nullopt, std::nullopt, std::nullopt, 24, 20};
    for (int level = 1; level <= 5; ++level) {
        sheet.addRule({BlockSelector::of(framework::BlockTypes::header(level)),
                       headingStyles(palette, sizes[level - 1] * bodySize, tops[level - 1]),
                       {}});
    }
    {
        // The smallest heading: the body size in the muted colour, set apart
        // by its weight.
        TextStyle h6;
        h6.color = palette.mutedText;
        h6.fontSize = kBodyFontSize;
        h6.fontWeight = kHeadingWeight;
        h6.lineHeight = 1.15;
        sheet.addRule({BlockSelector::of(framework::BlockTypes::header6), Styles().withTextStyle(h6), {}});
    }
    for (const QString &heading : {framework::BlockTypes::header4, framework::BlockTypes::header5})
        sheet.addRule({paragraph.after(heading), Styles().withPadding(topOnly(0)), {}});

    {
        // No room below a quote's text: the next block's gap is all the
        // space after the quote. A paragraph going on with the quote stands
        // a paragraph gap below the one before, its bar joining theirs.
        TextStyle quote;
        quote.color = palette.blockquoteText;
        sheet.addRule({BlockSelector::of(framework::BlockTypes::blockquote),
                       Styles().withTextStyle(quote).withPadding(topAndBottom(EditorSpacing::paragraph, 0)),
                       {}});
    }
    {
        TextStyle code;
        code.color = palette.text;
        code.fontFamilies = monospace;
        code.ligatures = false;
        Styles styles =
            Styles().withTextStyle(code).withPadding(topAndBottom(EditorSpacing::box, EditorSpacing::afterBox));
        styles.set(framework::StyleKeys::backgroundColor, palette.codeBlockBackground);
        styles.set(framework::StyleKeys::borderRadius, qreal(4));
        styles.set(EditorStyleKeys::codeBlockBorderColor, palette.codeBlockBorder);
        styles.set(EditorStyleKeys::codeLanguageLabelColor, palette.mutedText);
        sheet.addRule({BlockSelector::of(framework::BlockTypes::code), styles, {}});
    }
    {
        Styles table = tableStyles(palette);
        table.setPadding(topAndBottom(EditorSpacing::box, EditorSpacing::afterBox));
        sheet.addRule(StyleRule::computed(BlockSelector::all(), [table](const Block &block) {
            return dynamic_cast<const MdTableNode *>(&block) ? table : Styles();
        }));
    }

    {
        // An image that cannot be shown stands as its source, in red.
        const BlockSelector image = BlockSelector::of(framework::BlockTypeNames::image);
        sheet.addRule({image, Styles().with(EditorStyleKeys::brokenImageTextColor, palette.brokenImageText), {}});
    }
    sheet.addRule(sourcePlumbingRule(palette, monospace));
    sheet.addRule(containerRule(palette, gutterWidth, body));

    sheet.setInlineTextStyler(editorInlineTextStyler(palette, monospace));
    sheet.setSelectedTextColor(palette.selectedText);
    if (!showSourceLineBreaks)
        sheet.setFlowingBreak(Attribution::named(MarkdownKeys::softBreak));
    return sheet;
}

} // namespace nobrel::editor
