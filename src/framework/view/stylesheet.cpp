// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/view/stylesheet.h"

namespace nobrel::framework {

// Resolves how a block looks by merging, in order, the styles of each stylesheet rule whose
// selector matches it. `stylesFor` starts from empty styles and `mergeFrom` lays each match over
// the result, so a rule's place in the list is its precedence and later rules win. Inline
// attributions are applied separately, on top of a base text style. The default stylesheet relies
// on the order: a rule for all blocks comes first, and the rules after it state only what differs.
// The `with` methods change a copy and leave the original alone.
Styles Styles::withTextStyle(const TextStyle &style) const
{
    Styles copy = *this;
    copy.setTextStyle(style);
    return copy;
}

Styles Styles::withPadding(const Padding &padding) const
{
    Styles copy = *this;
    copy.setPadding(padding);
    return copy;
}

Styles Styles::with(const QString &key, const QVariant &value) const
{
    Styles copy = *this;
    copy.set(key, value);
    return copy;
}

void Styles::mergeFrom(const Styles &over)
{
    const int textStyleType = qMetaTypeId<TextStyle>();
    const int paddingType = qMetaTypeId<Padding>();
    for (auto it = over.m_values.constBegin(); it != over.m_values.constEnd(); ++it) {
        auto mine = m_values.find(it.key());
        // Text styles and paddings present on both sides are combined through `mergedWith`, so a
        // later rule that sets only a colour does not displace the whole text style. Any other
        // value, or one whose type differs, replaces the earlier one.
        if (mine != m_values.end() && mine->userType() == it->userType()) {
            if (it->userType() == textStyleType) {
                *mine = QVariant::fromValue(mine->value<TextStyle>().mergedWith(it->value<TextStyle>()));
                continue;
            }
            if (it->userType() == paddingType) {
                *mine = QVariant::fromValue(mine->value<Padding>().mergedWith(it->value<Padding>()));
                continue;
            }
        }
        m_values.insert(it.key(), it.value());
    }
}

QString blockTypeNameOf(const Block &block)
{
    switch (block.kind()) {
    case BlockKind::Paragraph: return static_cast<const ParagraphBlock &>(block).blockType();
    case BlockKind::ListItem: return BlockTypeNames::listItem;
    case BlockKind::Task: return BlockTypes::task;
    case BlockKind::Image: return BlockTypeNames::image;
    case BlockKind::HorizontalRule: return BlockTypeNames::horizontalRule;
    case BlockKind::Text:
    case BlockKind::Custom: break;
    }
    // Text and custom blocks are named by their metadata. Without a usable value the name is
    // empty, and a selector that asks for a type does not match.
    return block.metadataValue(MetadataKeys::blockType).toString();
}

// Both conditions must hold, and an empty one accepts anything. The first block has no
// predecessor, so a selector with `afterBlockType` does not match it.
bool BlockSelector::matches(const Block &block, const Block *previous) const
{
    if (!blockType.isEmpty() && blockTypeNameOf(block) != blockType)
        return false;
    if (!afterBlockType.isEmpty() && (!previous || blockTypeNameOf(*previous) != afterBlockType))
        return false;
    return true;
}

// Colour and link are collected first and applied after the loop, so the order of attributions
// does not matter between them: a link with a colour of its own keeps that colour and is still
// underlined. Among several colours the last one wins. Unknown names change nothing.
TextStyle defaultInlineTextStyler(const QVector<Attribution> &attributions, const TextStyle &base)
{
    TextStyle style = base;
    std::optional<QColor> color;
    bool link = false;
    for (const Attribution &attribution : attributions) {
        if (attribution.isColor()) {
            color = QColor::fromRgba(attribution.argb());
            continue;
        }
        if (attribution.isLink()) {
            link = true;
            continue;
        }
        const QString name = attribution.name();
        if (name == QLatin1String("bold"))
            style.fontWeight = 700;
        else if (name == QLatin1String("italics"))
            style.italic = true;
        else if (name == QLatin1String("underline"))
            style.underline = true;
        else if (name == QLatin1String("strikethrough"))
            style.strikethrough = true;
        else if (name == QLatin1String("code")) {
            style.fontFamilies = QStringList{QStringLiteral("JetBrains Mono"), QStringLiteral("DejaVu Sans Mono"),
                                             QStringLiteral("monospace")};
            // Taken from `base`, so a repeated code attribution does not shrink the text twice: 16
            // gives 14.4.
            style.fontSize = base.fontSizeOr(16) * 0.9;
            style.backgroundColor = QColor(0xF0, 0xF0, 0xF0);
        }
    }
    if (link) {
        style.color = QColor(0x1E, 0x6B, 0xC6);
        style.underline = true;
    }
    if (color)
        style.color = color;
    return style;
}

// A replaced rule keeps its place and so its precedence; a new one goes to the end, over all
// others. The result tells whether a rule was replaced.
bool Stylesheet::replaceRule(const BlockSelector &selector, StyleRule rule)
{
    for (StyleRule &existing : m_rules) {
        if (existing.selector == selector) {
            existing = std::move(rule);
            return true;
        }
    }
    m_rules.append(std::move(rule));
    return false;
}

// The pointer leads into the rule list, so it must not be kept across a change to the rules.
const StyleRule *Stylesheet::ruleFor(const BlockSelector &selector) const
{
    for (const StyleRule &rule : m_rules) {
        if (rule.selector == selector)
            return &rule;
    }
    return nullptr;
}

Styles Stylesheet::stylesFor(const Block &block, const Block *previous) const
{
    Styles result;
    for (const StyleRule &rule : m_rules) {
        if (rule.selector.matches(block, previous))
            result.mergeFrom(rule.stylesFor(block));
    }
    return result;
}

namespace {

// Without a padding the key stays unset, which leaves the padding of earlier rules in force; a
// zero padding would be merged over it.
Styles textStyles(const TextStyle &text, std::optional<Padding> padding = {})
{
    Styles styles;
    styles.setTextStyle(text);
    if (padding)
        styles.setPadding(*padding);
    return styles;
}

TextStyle heading(qreal size, int weight = 700)
{
    TextStyle style;
    style.fontSize = size;
    style.fontWeight = weight;
    style.lineHeight = 1.25;
    return style;
}

} // namespace

Stylesheet defaultStylesheet()
{
    Stylesheet sheet;
    TextStyle body;
    body.color = QColor(Qt::black);
    body.fontSize = 16;
    body.lineHeight = 1.5;
    Styles all = textStyles(body, Padding{24, 24, 0, 0});
    all.setMaxWidth(640);
    // Has to be the first rule: added later, it would override the sizes and colours of the block
    // types.
    sheet.addRule({BlockSelector::all(), all});

    const qreal headingSizes[] = {32, 26, 22, 19, 17, 16};
    const qreal headingTops[] = {32, 28, 24, 20, 16, 16};
    // Both tables are indexed by level - 1, so level 3 gets size 22 and a top padding of 24. Only
    // level 6 sets a colour.
    for (int level = 1; level <= 6; ++level) {
        TextStyle style = heading(headingSizes[level - 1]);
        if (level == 6)
            style.color = QColor(0x55, 0x55, 0x55);
        sheet.addRule({BlockSelector::of(BlockTypes::header(level)),
                       textStyles(style, Padding::onlyTop(headingTops[level - 1]))});
    }
    sheet.addRule({BlockSelector::of(BlockTypes::paragraph), Styles().withPadding(Padding::onlyTop(12))});

    TextStyle quote;
    quote.color = QColor(0x66, 0x66, 0x66);
    sheet.addRule({BlockSelector::of(BlockTypes::blockquote), textStyles(quote, Padding::onlyTop(12))});

    TextStyle code;
    code.fontFamilies =
        QStringList{QStringLiteral("JetBrains Mono"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")};
    code.fontSize = 14;
    Styles codeStyles = textStyles(code, Padding::onlyTop(12));
    codeStyles.set(StyleKeys::backgroundColor, QColor(0xF5, 0xF5, 0xF5));
    codeStyles.set(StyleKeys::borderRadius, 4.0);
    sheet.addRule({BlockSelector::of(BlockTypes::code), codeStyles});

    sheet.addRule({BlockSelector::of(BlockTypeNames::listItem), Styles().withPadding(Padding::onlyTop(6))});
    sheet.addRule({BlockSelector::of(BlockTypes::task), Styles().withPadding(Padding::onlyTop(6))});
    // The sides given as std::nullopt carry no value, unlike the zeros in the first rule, which
    // are set.
    sheet.addRule(
        {BlockSelector::of(BlockTypeNames::image), Styles().withPadding({std::nullopt, std::nullopt, 16, 16})});
    sheet.addRule(
        {BlockSelector::of(BlockTypeNames::horizontalRule), Styles()
                                                                .withPadding({std::nullopt, std::nullopt, 16, 16})
                                                                .with(StyleKeys::ruleColor, QColor(0xCC, 0xCC, 0xCC))});
    return sheet;
}

} // namespace nobrel::framework
