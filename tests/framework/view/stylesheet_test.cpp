// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/view/stylesheet.h"
#include "framework/view/text_component.h"

#include <gmock/gmock.h>

namespace nobrel::framework {
namespace {

// Checks how the rules of a stylesheet combine into the styles of one block, and how inline
// attributions turn into text formats. A stylesheet test adds rules with selectors and asks
// stylesFor() for a block together with the block before it, null standing for no block before.
// Matching rules apply in the order they were added, a later one winning property by property. The
// inline tests hand attributions and a base style to a styler, directly or through
// formatRangesFor().
BlockPtr paragraph(const QString &type, const QString &text = QStringLiteral("x"))
{
    return ParagraphBlock::make(QStringLiteral("p"), StyledText(text), type);
}

TEST(Stylesheet, LaterRulesMergeTextStylesAndPaddingsPropertyByProperty)
{
    Stylesheet sheet;
    TextStyle body;
    body.color = QColor(Qt::red);
    body.fontSize = 17.5;
    body.lineHeight = 1.75;
    sheet.addRule({BlockSelector::all(), Styles().withTextStyle(body).withPadding({8, 8, 4, 4})});
    TextStyle h1;
    // Only size and weight are set, so the heading must still get its colour and line height from
    // the rule for all blocks.
    h1.fontSize = 39.375;
    h1.fontWeight = 500;
    sheet.addRule(
        {BlockSelector::of(BlockTypes::header1), Styles().withTextStyle(h1).withPadding(Padding::onlyTop(24))});

    const Styles styles = sheet.stylesFor(*paragraph(BlockTypes::header1), nullptr);
    EXPECT_EQ(styles.textStyle().color, QColor(Qt::red));
    EXPECT_EQ(styles.textStyle().fontSize, 39.375);
    EXPECT_EQ(styles.textStyle().fontWeight, 500);
    EXPECT_EQ(styles.textStyle().lineHeight, 1.75);
    // The third value is the top. The heading's rule replaces the 4 there with 24 and leaves the
    // other three sides as they were.
    EXPECT_EQ(styles.padding(), (Padding{8, 8, 24, 4}));

    // A paragraph takes only the rule for all blocks.
    EXPECT_EQ(sheet.stylesFor(*paragraph(BlockTypes::paragraph), nullptr).textStyle().fontSize, 17.5);
}

TEST(Stylesheet, AfterSelectorMatchesOnlyDirectlyAfterTheNamedType)
{
    Stylesheet sheet;
    sheet.addRule({BlockSelector::of(BlockTypes::paragraph), Styles().withPadding(Padding::onlyTop(16))});
    // A paragraph after a header4 matches both rules. The later one wins, and its 0 has to count
    // as a value that was set, or the 16 would remain.
    sheet.addRule({BlockSelector::of(BlockTypes::paragraph).after(BlockTypes::header4),
                   Styles().withPadding(Padding::onlyTop(0))});
    const BlockPtr para = paragraph(BlockTypes::paragraph);
    EXPECT_EQ(sheet.stylesFor(*para, paragraph(BlockTypes::header4).get()).padding().top, 0);
    EXPECT_EQ(sheet.stylesFor(*para, paragraph(BlockTypes::header3).get()).padding().top, 16);
    EXPECT_EQ(sheet.stylesFor(*para, nullptr).padding().top, 16);
}

TEST(Stylesheet, ComputedRulesSetCustomKeysForOneBlockKindOnly)
{
    Stylesheet sheet;
    // The function is run for the block being styled. Returning empty styles adds nothing, so
    // other kinds don't even contain the key.
    sheet.addRule(StyleRule::computed(BlockSelector::all(), [](const Block &block) {
        return block.kind() == BlockKind::Task ? Styles().with(QStringLiteral("mdZebra"), QColor(Qt::blue)) : Styles();
    }));
    const TaskBlock task(QStringLiteral("t"), false, 0, StyledText(QStringLiteral("a")));
    EXPECT_EQ(sheet.stylesFor(task, nullptr).color(QStringLiteral("mdZebra")), QColor(Qt::blue));
    EXPECT_FALSE(sheet.stylesFor(*paragraph(BlockTypes::paragraph), nullptr).contains(QStringLiteral("mdZebra")));
}

TEST(Stylesheet, ReplacingARuleKeepsItsPlaceAmongTheOthers)
{
    Stylesheet sheet = defaultStylesheet();
    const int count = sheet.rules().size();
    // These styles hold a maximum width and nothing else, so the replaced rule no longer gives any
    // text style.
    Styles all;
    all.setMaxWidth(unlimitedWidth);
    // True means that a rule with this selector was found. The new one takes its place at the
    // front; at the end it would override the rules for single block types.
    EXPECT_TRUE(sheet.replaceRule(BlockSelector::all(), {BlockSelector::all(), all}));
    EXPECT_EQ(sheet.rules().size(), count);
    EXPECT_EQ(sheet.rules().first().styles.maxWidth(), unlimitedWidth);
    // Default headings keep their own sizes over the body text.
    const Styles h6 = sheet.stylesFor(*paragraph(BlockTypes::header6), nullptr);
    EXPECT_TRUE(h6.textStyle().fontSize.has_value());
}

TEST(Stylesheet, BlockTypeNamesCoverEveryFrameworkKind)
{
    // A paragraph block answers with its own type, here "code", while the other kinds below have a
    // fixed name.
    EXPECT_EQ(blockTypeNameOf(*paragraph(BlockTypes::code)), QStringLiteral("code"));
    EXPECT_EQ(blockTypeNameOf(ListItemBlock(QStringLiteral("l"), ListItemType::Ordered, 0, {})),
              QStringLiteral("listItem"));
    EXPECT_EQ(blockTypeNameOf(TaskBlock(QStringLiteral("t"), true, 0, {})), QStringLiteral("task"));
    EXPECT_EQ(blockTypeNameOf(ImageBlock(QStringLiteral("i"), QStringLiteral("a.png"))), QStringLiteral("image"));
    EXPECT_EQ(blockTypeNameOf(HorizontalRuleBlock(QStringLiteral("h"))), QStringLiteral("horizontalRule"));
}

TEST(InlineTextStyler, MapsEachAttributionAndTheLastColourWins)
{
    TextStyle base;
    base.fontSize = 20;
    base.color = QColor(Qt::black);
    const TextStyle styled =
        defaultInlineTextStyler({Attribution::bold(), Attribution::italics(), Attribution::underline(),
                                 Attribution::strikethrough(), Attribution::link(QStringLiteral("https://a.example")),
                                 Attribution::color(0xFF112233), Attribution::color(0xFF445566)},
                                base);
    EXPECT_EQ(styled.fontWeight, 700);
    EXPECT_EQ(styled.italic, true);
    EXPECT_EQ(styled.underline, true);
    EXPECT_EQ(styled.strikethrough, true);
    // The link and both colours set the text colour. They apply in list order, so the last one
    // stands over the link's colour and the base's black.
    EXPECT_EQ(styled.color, QColor::fromRgba(0xFF445566));

    const TextStyle code = defaultInlineTextStyler({Attribution::code()}, base);
    // Code is drawn at nine tenths of the base size: 20 gives 18.
    EXPECT_DOUBLE_EQ(*code.fontSize, 18);
    EXPECT_TRUE(code.fontFamilies.has_value());

    const TextStyle link = defaultInlineTextStyler({Attribution::link(QStringLiteral("x"))}, base);
    // A link sets a colour of its own, so it differs from the black of the base.
    EXPECT_NE(link.color, base.color);
}

TEST(InlineTextStyler, ReplaceableStylerDrivesTheFormatsOfEverySpan)
{
    StyledText text(QStringLiteral("plain bold plain"));
    // The inclusive 6 to 9 covers "bold" and splits the 16 characters into ranges starting at 0, 6
    // and 10, the middle one 4 long.
    text.addAttribution(Attribution::bold(), 6, 9);
    int calls = 0;
    const InlineTextStyler styler = [&calls](const QVector<Attribution> &attributions, const TextStyle &base) {
        ++calls;
        TextStyle style = base;
        if (!attributions.isEmpty())
            style.color = QColor(Qt::green);
        return style;
    };
    const auto ranges = formatRangesFor(text, TextStyle{}, styler);
    ASSERT_EQ(ranges.size(), 3);
    EXPECT_EQ(ranges[1].start, 6);
    EXPECT_EQ(ranges[1].length, 4);
    EXPECT_EQ(ranges[1].format.foreground().color(), QColor(Qt::green));
    // Neither the base style nor the styler sets a colour for the plain text, so it falls back to
    // black.
    EXPECT_EQ(ranges[2].format.foreground().color(), QColor(Qt::black));
    // The styler has to run at least once for plain and once for bold. The check leaves open
    // whether the two plain spans share a call.
    EXPECT_GE(calls, 2);
}

} // namespace
} // namespace nobrel::framework
