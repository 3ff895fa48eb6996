// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "code_blocks/code_highlighter.h"
#include "theme/editor_stylesheet.h"
#include "blocks/md_table_node.h"
#include "../support/qt_printers.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <cmath>

using namespace nobrel::editor;
using namespace nobrel::framework;

namespace {

BlockPtr para(const QString &type, const QString &id = QStringLiteral("p"))
{
    return ParagraphBlock::make(id, StyledText(QStringLiteral("text")), type);
}

Styles stylesOf(const Stylesheet &sheet, const BlockPtr &block, const BlockPtr &previous = {})
{
    return sheet.stylesFor(*block, previous.get());
}

} // namespace

TEST(EditorStylesheetTest, GutterWidthSetsBothSideMarginsOfEveryBlock)
{
    for (const qreal gutter : {8.0, 200.0}) {
        const Stylesheet sheet = buildEditorStylesheet(Brightness::light, gutter);
        for (const QString &type : {BlockTypes::paragraph, BlockTypes::header1, BlockTypes::code}) {
            const Padding padding = stylesOf(sheet, para(type)).padding();
            EXPECT_EQ(padding.left, gutter) << type.toStdString();
            EXPECT_EQ(padding.right, gutter) << type.toStdString();
        }
        EXPECT_EQ(stylesOf(sheet, para(BlockTypes::paragraph)).maxWidth(), unlimitedWidth);
    }
}

TEST(EditorStylesheetTest, ParagraphSpacingFollowsTheHeadingAboveIt)
{
    const Stylesheet sheet = buildEditorStylesheet(Brightness::light, 48);
    struct Case
    {
        QString previous;
        qreal top;
    };
    const Case cases[] = {{BlockTypes::header4, 0}, {BlockTypes::header5, 0}, {BlockTypes::header3, 16},
                          {BlockTypes::paragraph, 16}};
    for (const Case &c : cases) {
        EXPECT_EQ(stylesOf(sheet, para(BlockTypes::paragraph), para(c.previous, QStringLiteral("h"))).padding().top,
                  c.top)
            << c.previous.toStdString();
    }
    EXPECT_EQ(stylesOf(sheet, para(BlockTypes::header4)).padding().top, 24);
    EXPECT_EQ(stylesOf(sheet, para(BlockTypes::header5)).padding().top, 20);
}

TEST(EditorStylesheetTest, HeadingsBodyQuotesAndCodeTakeTheirTextStyles)
{
    const Stylesheet sheet = buildEditorStylesheet(Brightness::light, 48, NoteFont{{QStringLiteral("Chosen Face")}, 17.5});
    const qreal sizes[] = {39.375, 30.625, 26.25, 21.875, 17.5};
    for (int level = 1; level <= 5; ++level) {
        const TextStyle style = stylesOf(sheet, para(BlockTypes::header(level))).textStyle();
        EXPECT_DOUBLE_EQ(style.fontSize.value_or(0), sizes[level - 1]);
        EXPECT_EQ(style.fontWeight, 500);
        EXPECT_EQ(style.lineHeight, 1.15);
        EXPECT_EQ(style.color, EditorPalette::light().heading);
        EXPECT_EQ(style.fontFamilies->first(), QStringLiteral("Chosen Face")) << "the body's face carries over";
    }
    const TextStyle body = stylesOf(sheet, para(BlockTypes::paragraph)).textStyle();
    EXPECT_EQ(body.fontSize, 17.5);
    EXPECT_EQ(body.lineHeight, 1.75);
    EXPECT_EQ(body.color, QColor(0x33, 0x33, 0x33));

    const Styles quote = stylesOf(sheet, para(BlockTypes::blockquote));
    EXPECT_EQ(quote.textStyle().color, EditorPalette::light().blockquoteText);
    EXPECT_EQ(quote.padding().top, 28);
    EXPECT_EQ(quote.padding().bottom, 28);

    const Styles code = stylesOf(sheet, para(BlockTypes::code));
    EXPECT_EQ(code.textStyle().fontFamilies->first(), QStringLiteral("JetBrains Mono"));
    EXPECT_EQ(code.color(StyleKeys::backgroundColor), EditorPalette::light().codeBlockBackground);
    EXPECT_EQ(code.color(EditorStyleKeys::codeBlockBorderColor), EditorPalette::light().codeBlockBorder);
    EXPECT_EQ(code.get<qreal>(StyleKeys::borderRadius), 4);
}

TEST(EditorStylesheetTest, TableKeysAreSetOnTablesOnly)
{
    const Stylesheet sheet = buildEditorStylesheet(Brightness::dark, 48);
    const auto cell = [](const QString &text) { return std::make_shared<TextBlock>(QStringLiteral("c"), StyledText(text)); };
    const BlockPtr table = std::make_shared<MdTableNode>(QStringLiteral("t"), QVector<MdTableRow>{{cell("a")}, {cell("b")}});
    const Styles styles = stylesOf(sheet, table);
    EXPECT_EQ(styles.color(EditorStyleKeys::tableZebraRowColor), QColor(0x40, 0x46, 0x4C));
    EXPECT_EQ(styles.color(EditorStyleKeys::tableHeaderBackgroundColor), EditorPalette::dark().tableHeaderBackground);
    EXPECT_EQ(styles.get<MdTableBorder>(EditorStyleKeys::tableBorder)->color, EditorPalette::dark().tableBorderLine);
    EXPECT_EQ(styles.get<Padding>(EditorStyleKeys::tableCellPadding), (Padding{12, 12, 10, 10}));
    EXPECT_EQ(styles.get<TextStyle>(EditorStyleKeys::tableHeaderTextStyle)->fontWeight, 600);
    EXPECT_FALSE(stylesOf(sheet, para(BlockTypes::paragraph)).contains(EditorStyleKeys::tableBorder));
}

TEST(EditorStylesheetTest, WithoutAChoiceTheNoteReadsInTheDesktopsFontAFifthLarger)
{
    const QFont general = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const TextStyle body = stylesOf(buildEditorStylesheet(Brightness::light, 48), para(BlockTypes::paragraph)).textStyle();
    ASSERT_TRUE(body.fontFamilies);
    EXPECT_EQ(body.fontFamilies->first(), general.family());
    const qreal dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    EXPECT_NEAR(body.fontSize.value_or(0) * 72.0 / dpi, general.pointSizeF() * 1.2, 0.01);
    // A larger note font makes every heading larger with it.
    const Stylesheet larger = buildEditorStylesheet(Brightness::light, 48, NoteFont{{general.family()}, 35});
    EXPECT_DOUBLE_EQ(stylesOf(larger, para(BlockTypes::header1)).textStyle().fontSize.value_or(0), 2.25 * 35);
}

TEST(EditorStylesheetTest, InlineStylerColoursLinksAndSetsCodeInTheMonospacedFace)
{
    const Stylesheet sheet = buildEditorStylesheet(Brightness::light, 48, NoteFont{{QStringLiteral("Face")}, 17.5});
    const InlineTextStyler &styler = sheet.inlineTextStyler();
    const TextStyle h1 = stylesOf(sheet, para(BlockTypes::header1)).textStyle();

    const TextStyle code = styler({Attribution::code()}, h1);
    EXPECT_DOUBLE_EQ(code.fontSize.value_or(0), 0.88 * 39.375);
    EXPECT_EQ(code.fontFamilies->first(), QStringLiteral("JetBrains Mono"));
    EXPECT_DOUBLE_EQ(styler({Attribution::code()}, TextStyle{}).fontSize.value_or(0), 0.88 * 17.5);

    const Attribution link = Attribution::link(QStringLiteral("https://example.com"));
    EXPECT_EQ(styler({link}, h1).color, EditorPalette::light().link);
    const QColor findText = EditorPalette::light().findMatchText;
    EXPECT_EQ(styler({link, Attribution::color(findText.rgba())}, h1).color, findText)
        << "a colour laid over a link wins";
    EXPECT_EQ(styler({Attribution::bold()}, h1).fontWeight, 700);
}

TEST(EditorStylesheetTest, OnlyTheDarkAppearanceRecoloursSelectedText)
{
    EXPECT_EQ(buildEditorStylesheet(Brightness::dark, 48).selectedTextColor(), QColor(0x1E, 0x22, 0x26));
    EXPECT_FALSE(buildEditorStylesheet(Brightness::light, 48).selectedTextColor().has_value());
}

// The syntax colours live in the document and suit a light background; the
// dark appearance lightens them on its code background, and nothing else.
TEST(EditorStylesheetTest, DarkAppearanceKeepsSyntaxColoursReadableOnTheCodeBackground)
{
    const EditorPalette &dark = EditorPalette::dark();
    const InlineTextStyler darkStyler = buildEditorStylesheet(Brightness::dark, 48).inlineTextStyler();
    const InlineTextStyler lightStyler = buildEditorStylesheet(Brightness::light, 48).inlineTextStyler();
    const auto luminance = [](const QColor &c) {
        const auto channel = [](qreal v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    for (const char *className : {"keyword", "string", "comment", "number", "title"}) {
        const QColor syntax = QColor::fromRgba(*highlightClassColor(QString::fromLatin1(className)));
        const QColor shown = *darkStyler({Attribution::color(syntax.rgba())}, TextStyle{}).color;
        EXPECT_GE((luminance(shown) + 0.05) / (luminance(dark.codeBlockBackground) + 0.05), 4.5) << className;
        EXPECT_NEAR(shown.hslHue(), syntax.hslHue(), 2) << className << " keeps its hue";
        EXPECT_EQ(*lightStyler({Attribution::color(syntax.rgba())}, TextStyle{}).color, syntax) << className;
    }
    EXPECT_EQ(*darkStyler({Attribution::color(dark.findMatchText.rgba())}, TextStyle{}).color, dark.findMatchText)
        << "colours that are not syntax colours are left alone";
}
