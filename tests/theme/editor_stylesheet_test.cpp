// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "../support/qt_printers.h"
#include "blocks/markdown_keys.h"
#include "blocks/md_table_node.h"
#include "code_blocks/code_highlighter.h"
#include "theme/editor_stylesheet.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

using namespace nobrel::editor;
using namespace nobrel::framework;

namespace {

// Checks what buildEditorStylesheet produces by asking the sheet for the styles of single blocks,
// without drawing anything. A block made by para() or by a test's own lambda goes through
// stylesOf(), if needed with the block above it, and the Styles that come out are read for
// padding, text style, colours and keys. Text inside a block is checked through the sheet's inline
// styler, which takes attributions and a base style. Expected values are partly literal numbers
// and partly entries of EditorPalette and EditorSpacing: changing such an entry moves both sides
// of a comparison, while changing a value written out here needs an edit to the test.
BlockPtr para(const QString &type, const QString &id = QStringLiteral("p"))
{
    return ParagraphBlock::make(id, StyledText(QStringLiteral("text")), type);
}

// An empty previous reaches stylesFor as a null pointer and stands for a block with nothing above
// it. The sheet gets plain pointers, so the caller's shared pointers keep both blocks alive for
// the call.
Styles stylesOf(const Stylesheet &sheet, const BlockPtr &block, const BlockPtr &previous = {})
{
    return sheet.stylesFor(*block, previous.get());
}

} // namespace

TEST(EditorStylesheetTest, GutterWidthSetsBothSideMarginsOfEveryBlock)
{
    // Two widths far apart show that the margin follows the argument instead of staying at a fixed
    // value.
    for (const qreal gutter : {8.0, 200.0}) {
        const Stylesheet sheet = buildEditorStylesheet(Brightness::light, gutter);
        for (const QString &type : {BlockTypes::paragraph, BlockTypes::header1, BlockTypes::code}) {
            const Padding padding = stylesOf(sheet, para(type)).padding();
            EXPECT_EQ(padding.left, gutter) << type.toStdString();
            EXPECT_EQ(padding.right, gutter) << type.toStdString();
        }
        // The gutter acts through padding alone: the block's own width stays unlimited at either
        // setting.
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
    // A paragraph sits flush under a level 4 or 5 heading (0) but keeps a gap of 16 under a level
    // 3 heading, the same as under another paragraph. Header3 and header4 mark the two sides of
    // that boundary.
    const Case cases[] = {
        {BlockTypes::header4, 0}, {BlockTypes::header5, 0}, {BlockTypes::header3, 16}, {BlockTypes::paragraph, 16}};
    for (const Case &c : cases) {
        EXPECT_EQ(stylesOf(sheet, para(BlockTypes::paragraph), para(c.previous, QStringLiteral("h"))).padding().top,
                  c.top)
            << c.previous.toStdString();
    }
    // No block above is given here, so these are the headings' own top gaps.
    EXPECT_EQ(stylesOf(sheet, para(BlockTypes::header4)).padding().top, 24);
    EXPECT_EQ(stylesOf(sheet, para(BlockTypes::header5)).padding().top, 20);
}

TEST(EditorStylesheetTest, HeadingsBodyQuotesAndCodeTakeTheirTextStyles)
{
    const Stylesheet sheet =
        buildEditorStylesheet(Brightness::light, 48, NoteFont{{QStringLiteral("Chosen Face")}, 17.5});
    // The sizes are fixed multiples of the note's size of 17.5: 2.25, 1.75, 1.5, 1.25 and 1. For
    // level 1 that is 2.25 * 17.5 = 39.375. Level 5 is as large as body text and is told apart by
    // weight, line height and colour.
    const qreal sizes[] = {39.375, 30.625, 26.25, 21.875, 17.5};
    for (int level = 1; level <= 5; ++level) {
        const TextStyle style = stylesOf(sheet, para(BlockTypes::header(level))).textStyle();
        // The size is optional; value_or(0) makes a missing one fail the comparison instead of
        // reading an empty optional.
        EXPECT_DOUBLE_EQ(style.fontSize.value_or(0), sizes[level - 1]);
        EXPECT_EQ(style.fontWeight, 600) << "semibold, so that the smallest heading reads as one";
        EXPECT_EQ(style.lineHeight, 1.15);
        EXPECT_EQ(style.color, EditorPalette::light().heading);
        EXPECT_EQ(style.fontFamilies->first(), QStringLiteral("Chosen Face")) << "the body's face carries over";
    }
    const TextStyle body = stylesOf(sheet, para(BlockTypes::paragraph)).textStyle();
    EXPECT_EQ(body.fontSize, 17.5);
    EXPECT_EQ(body.lineHeight, 1.75);
    EXPECT_EQ(body.color, QColor(0x33, 0x33, 0x33));

    // Level 6 stays out of the loop because its colour differs: it has the size and weight of
    // level 5 but the muted text colour.
    const TextStyle h6 = stylesOf(sheet, para(BlockTypes::header6)).textStyle();
    EXPECT_EQ(h6.fontSize, 17.5);
    EXPECT_EQ(h6.fontWeight, 600);
    EXPECT_EQ(h6.color, EditorPalette::light().mutedText);

    const Styles quote = stylesOf(sheet, para(BlockTypes::blockquote));
    EXPECT_EQ(quote.textStyle().color, EditorPalette::light().blockquoteText);
    EXPECT_EQ(quote.padding().top, 16);
    EXPECT_EQ(quote.padding().bottom, 0) << "no space left inside the quote below its text";

    const Styles code = stylesOf(sheet, para(BlockTypes::code));
    EXPECT_EQ(code.textStyle().fontFamilies, monospaceFontFamilies());
    EXPECT_EQ(code.textStyle().ligatures, false) << "-> stays two characters";
    // The style strategy is a set of flags, so one bit is masked out instead of comparing the
    // whole value. Ligatures are formed during shaping, so this shows that the setting reaches the
    // QFont built from the style.
    EXPECT_TRUE(code.textStyle().font().styleStrategy() & QFont::PreferNoShaping);
    EXPECT_EQ(code.color(StyleKeys::backgroundColor), EditorPalette::light().codeBlockBackground);
    EXPECT_EQ(code.color(EditorStyleKeys::codeBlockBorderColor), EditorPalette::light().codeBlockBorder);
    EXPECT_EQ(code.get<qreal>(StyleKeys::borderRadius), 4);
}

// One rhythm: the gap above a block is told by its kind and the kind before.
TEST(EditorStylesheetTest, GapsBetweenBlocksFollowOneRhythm)
{
    const Stylesheet sheet = buildEditorStylesheet(Brightness::light, 48);
    const auto item = [](const QString &id) {
        return std::make_shared<ListItemBlock>(id, ListItemType::Unordered, 0, StyledText(QStringLiteral("item")));
    };
    const auto task = [](const QString &id) {
        return std::make_shared<TaskBlock>(id, false, 0, StyledText(QStringLiteral("task")));
    };
    // The mark is read from the block that withMetadataValue returns, so callers must pass on that
    // result and not the block they handed in.
    const auto startsList = [](const BlockPtr &block) { return block->withMetadataValue(MarkdownKeys::newList, true); };
    const BlockPtr paragraph = para(BlockTypes::paragraph, QStringLiteral("before"));
    // In the last four rows a flag on the lower block alone lifts the gap from listItem to
    // paragraph. The block above is the same unflagged item or task as in the plain rows, so
    // neither looseList nor newList needs to be set on both.
    const struct
    {
        // Printed when a row fails; block types repeat between rows, so the type alone would not
        // tell which one it was.
        const char *what;
        BlockPtr block;
        BlockPtr previous;
        qreal top;
    } cases[] = {
        {"a list's first item", item(QStringLiteral("i")), paragraph, EditorSpacing::paragraph},
        {"an item after an item", item(QStringLiteral("i")), item(QStringLiteral("h")), EditorSpacing::listItem},
        {"a task after a task", task(QStringLiteral("t")), task(QStringLiteral("h")), EditorSpacing::listItem},
        {"a task after an item", task(QStringLiteral("t")), item(QStringLiteral("h")), EditorSpacing::listItem},
        {"a list's first task", task(QStringLiteral("t")), paragraph, EditorSpacing::paragraph},
        {"a quote", para(BlockTypes::blockquote), paragraph, EditorSpacing::paragraph},
        {"a code block", para(BlockTypes::code), paragraph, EditorSpacing::box},
        {"a paragraph after a list", para(BlockTypes::paragraph), item(QStringLiteral("h")), EditorSpacing::paragraph},
        {"an item of a loose list", item(QStringLiteral("i"))->withMetadataValue(MarkdownKeys::looseList, true),
         item(QStringLiteral("h")), EditorSpacing::paragraph},
        {"a task of a loose list", task(QStringLiteral("t"))->withMetadataValue(MarkdownKeys::looseList, true),
         task(QStringLiteral("h")), EditorSpacing::paragraph},
        {"the first item of a list right after a list", startsList(item(QStringLiteral("i"))),
         item(QStringLiteral("h")), EditorSpacing::paragraph},
        {"the first task of a list right after a list", startsList(task(QStringLiteral("t"))),
         task(QStringLiteral("h")), EditorSpacing::paragraph},
    };
    for (const auto &c : cases)
        EXPECT_EQ(stylesOf(sheet, c.block, c.previous).padding().top, c.top) << c.what;
    // The space below a box is the block's own bottom padding and does not depend on a neighbour,
    // so it is checked apart from the table of top gaps.
    EXPECT_EQ(stylesOf(sheet, para(BlockTypes::code)).padding().bottom, EditorSpacing::afterBox);
    // 1.75 is the body's line height, so the limit is a quarter of one line of body text. At a
    // font size of 16 it would be 0.25 * 1.75 * 16 = 7.
    EXPECT_LT(EditorSpacing::listItem, 0.25 * 1.75 * kBodyFontSize) << "items stand close to the line pitch";
}

// HTML and link definitions stay in the file as written; on screen they are
// muted source, never body text.
TEST(EditorStylesheetTest, SourceKeptAsWrittenIsDrawnMutedNotAsBodyText)
{
    const Stylesheet sheet = buildEditorStylesheet(Brightness::dark, 48);
    // The block type stays paragraph, so the rawMarkdown flag is what sets these blocks apart from
    // body text. para() has no way to pass that flag, hence the explicit Metadata.
    const auto raw = [](const QString &text) {
        return std::make_shared<ParagraphBlock>(
            QStringLiteral("r"), StyledText(text),
            Metadata{{MetadataKeys::blockType, BlockTypes::paragraph}, {MarkdownKeys::rawMarkdown, true}});
    };
    const TextStyle html = stylesOf(sheet, raw(QStringLiteral("<!-- ignore -->"))).textStyle();
    EXPECT_EQ(html.color, EditorPalette::dark().mutedText);
    EXPECT_EQ(html.fontFamilies, monospaceFontFamilies());
    // The sheet was built without a NoteFont, so the desktop's note font is the size to compare
    // with.
    EXPECT_LT(html.fontSize.value_or(0), desktopNoteFont().pixelSize);
    // This block differs from the HTML one in its text only, yet it must not be monospaced. The
    // face of raw source therefore depends on what the text holds, while muting and the smaller
    // size apply to both.
    const TextStyle definition = stylesOf(sheet, raw(QStringLiteral("[id]: https://example.com"))).textStyle();
    EXPECT_EQ(definition.color, EditorPalette::dark().mutedText);
    EXPECT_LT(definition.fontSize.value_or(0), desktopNoteFont().pixelSize);
    EXPECT_NE(definition.fontFamilies, monospaceFontFamilies());
    const TextStyle body = stylesOf(sheet, para(BlockTypes::paragraph)).textStyle();
    EXPECT_EQ(body.color, EditorPalette::dark().text) << "an ordinary paragraph is body text";
    EXPECT_EQ(body.fontSize, desktopNoteFont().pixelSize) << "in the note's font";
}

TEST(EditorStylesheetTest, TableKeysAreSetOnTablesOnly)
{
    const Stylesheet sheet = buildEditorStylesheet(Brightness::dark, 48);
    const auto cell = [](const QString &text) {
        return std::make_shared<TextBlock>(QStringLiteral("c"), StyledText(text));
    };
    // Two rows of one cell each are enough, since the keys are read from the table block as a
    // whole.
    const BlockPtr table =
        std::make_shared<MdTableNode>(QStringLiteral("t"), QVector<MdTableRow>{{cell("a")}, {cell("b")}});
    const Styles styles = stylesOf(sheet, table);
    EXPECT_EQ(styles.color(EditorStyleKeys::tableZebraRowColor), QColor(0x40, 0x46, 0x4C));
    EXPECT_EQ(styles.color(EditorStyleKeys::tableHeaderBackgroundColor), EditorPalette::dark().tableHeaderBackground);
    EXPECT_EQ(styles.get<MdTableBorder>(EditorStyleKeys::tableBorder)->color, EditorPalette::dark().tableBorderLine);
    // The extra parentheses are needed: the preprocessor would otherwise split the braced value at
    // its commas into several macro arguments.
    EXPECT_EQ(styles.get<Padding>(EditorStyleKeys::tableCellPadding), (Padding{12, 12, 10, 10}));
    EXPECT_EQ(styles.get<TextStyle>(EditorStyleKeys::tableHeaderTextStyle)->fontWeight, 600);
    // Asks whether the key is present at all, which also catches a border that is set on a
    // paragraph with some default value.
    EXPECT_FALSE(stylesOf(sheet, para(BlockTypes::paragraph)).contains(EditorStyleKeys::tableBorder));
}

TEST(EditorStylesheetTest, WithoutAChoiceTheNoteReadsInTheDesktopsFontAFifthLarger)
{
    const QFont general = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const TextStyle body =
        stylesOf(buildEditorStylesheet(Brightness::light, 48), para(BlockTypes::paragraph)).textStyle();
    // Must stop the test on failure, because the next line reads through the optional.
    ASSERT_TRUE(body.fontFamilies);
    EXPECT_EQ(body.fontFamilies->first(), general.family());
    const qreal dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    // The style holds pixels and the system font points, so the size is converted back with 72
    // points to the inch. A 10 point font at 96 dpi gives 12 points, which is 16 pixels, and 16 *
    // 72 / 96 = 12 again. The tolerance absorbs floating point rounding.
    EXPECT_NEAR(body.fontSize.value_or(0) * 72.0 / dpi, general.pointSizeF() * 1.2, 0.01);
    // A larger note font makes every heading larger with it.
    const Stylesheet larger = buildEditorStylesheet(Brightness::light, 48, NoteFont{{general.family()}, 35});
    // 2.25 is the level 1 factor, so a note size of 35 gives 78.75.
    EXPECT_DOUBLE_EQ(stylesOf(larger, para(BlockTypes::header1)).textStyle().fontSize.value_or(0), 2.25 * 35);
}

TEST(EditorStylesheetTest, InlineStylerColoursLinksAndSetsCodeInTheMonospacedFace)
{
    const Stylesheet sheet = buildEditorStylesheet(Brightness::light, 48, NoteFont{{QStringLiteral("Face")}, 17.5});
    // Bound by reference, so the sheet has to stay alive as long as the styler is used.
    const InlineTextStyler &styler = sheet.inlineTextStyler();
    const TextStyle h1 = stylesOf(sheet, para(BlockTypes::header1)).textStyle();

    const TextStyle code = styler({Attribution::code()}, h1);
    // Inline code scales with the text around it: inside this heading it is 0.88 * 39.375 = 34.65.
    EXPECT_DOUBLE_EQ(code.fontSize.value_or(0), 0.88 * 39.375);
    EXPECT_EQ(code.fontFamilies, monospaceFontFamilies());
    EXPECT_EQ(code.ligatures, false);
    // A base style without a size falls back to the note's size, giving 0.88 * 17.5 = 15.4.
    EXPECT_DOUBLE_EQ(styler({Attribution::code()}, TextStyle{}).fontSize.value_or(0), 0.88 * 17.5);

    const Attribution link = Attribution::link(QStringLiteral("https://example.com"));
    EXPECT_EQ(styler({link}, h1).color, EditorPalette::light().link);
    const QColor findText = EditorPalette::light().findMatchText;
    // Both attributions cover the same text, and the explicit colour must replace the link colour,
    // or a find match inside a link would not show in its own text colour.
    EXPECT_EQ(styler({link, Attribution::color(findText.rgba())}, h1).color, findText)
        << "a colour laid over a link wins";
    // The heading is already 600, so bold has to go above that to be seen inside it.
    EXPECT_EQ(styler({Attribution::bold()}, h1).fontWeight, 700);
}

TEST(EditorStylesheetTest, OnlyTheDarkAppearanceRecoloursSelectedText)
{
    EXPECT_EQ(buildEditorStylesheet(Brightness::dark, 48).selectedTextColor(), QColor(0x1E, 0x22, 0x26));
    // Light returns an empty optional, not a colour equal to the text, so a caller can tell that
    // nothing is to be recoloured.
    EXPECT_FALSE(buildEditorStylesheet(Brightness::light, 48).selectedTextColor().has_value());
}

// The syntax colours live in the document, one set for both appearances;
// each appearance shows them readable on its code background, keeping their
// hue, and leaves colours that read already, and other colours, alone.
TEST(EditorStylesheetTest, SyntaxColoursReadOnTheCodeBackgroundOfEitherAppearance)
{
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        const EditorPalette &palette = EditorPalette::forBrightness(brightness);
        // Copied into a value, not bound by reference, because the stylesheet is a temporary that
        // is gone after this statement.
        const InlineTextStyler styler = buildEditorStylesheet(brightness, 48).inlineTextStyler();
        for (const char *className : {"keyword", "string", "comment", "number", "title"}) {
            const QColor syntax = QColor::fromRgba(*highlightClassColor(QString::fromLatin1(className)));
            const QColor shown = *styler({Attribution::color(syntax.rgba())}, TextStyle{}).color;
            EXPECT_GE(contrastRatio(shown, palette.codeBlockBackground), 4.5) << className;
            // Hues are whole degrees and pass through rounded colour channels when the lightness
            // changes, so a drift of 2 is allowed.
            EXPECT_NEAR(shown.hslHue(), syntax.hslHue(), 2) << className << " keeps its hue";
            // The same limit of 4.5 decides here: a colour that reaches it unaided has to come
            // back exactly, not just with a similar hue.
            if (contrastRatio(syntax, palette.codeBlockBackground) >= 4.5) {
                EXPECT_EQ(shown, syntax) << className << " reads already";
            }
        }
        EXPECT_EQ(*styler({Attribution::color(palette.findMatchText.rgba())}, TextStyle{}).color, palette.findMatchText)
            << "colours that are not syntax colours are left alone";
    }
}
