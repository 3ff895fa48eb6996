// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "../support/typing_test_support.h"
#include "blocks/md_table_cell_position.h"
#include "typing/typed_markdown_conversions.h"

#include <gtest/gtest.h>

using namespace nobrel::editor;
using namespace nobrel::editor::typingtest;

namespace {

// Types Markdown into an editor and checks what it turns into. Inline markers and links convert
// during typing, while images and pipe rows wait for Enter at the end of a paragraph that holds
// nothing else. Inline results are compared as StyledText, since the text picture shows no styles;
// Enter results are compared by the picture, which shows the block kinds. The last test calls
// pipeRowCells on its own.
StyledText styled(const QString &text, const Attribution &attribution, int start, int end)
{
    StyledText result(text);
    result.addAttribution(attribution, start, end);
    return result;
}

} // namespace

TEST(TypedInlineMarkdownTest, TypedMarkersBecomeStyles)
{
    // Typing "~~gone~~" passes through "~~gone~", so a single tilde must not close a double one,
    // or the double form could never be finished. In "so gone now" the style ends at offset 6:
    // text typed after a conversion stays plain.
    const struct
    {
        const char *what;
        TestDoc start;
        QString typed;
        StyledText expected;
    } cases[] = {
        {"single tildes", doc({para("|")}), "~gone~", styled("gone", Attribution::strikethrough(), 0, 3)},
        {"double tildes", doc({para("|")}), "~~gone~~", styled("gone", Attribution::strikethrough(), 0, 3)},
        {"tildes after text", doc({para("so |")}), "~~gone~~ now",
         styled("so gone now", Attribution::strikethrough(), 3, 6)},
        {"a lone closing tilde after a double one", doc({para("|")}), "~~a~", StyledText("~~a~")},
        {"bold through the framework", doc({para("|")}), "say **hi**", styled("say hi", Attribution::bold(), 4, 5)},
        {"code span", doc({para("|")}), "`x`", styled("x", Attribution::code(), 0, 0)},
        {"a typed link", doc({para("|")}), "[docs](https://example.com) ",
         styled("docs ", Attribution::link("https://example.com"), 0, 3)},
        {"a typed link in a heading", doc({heading(1, "|")}), "[a](b)", styled("a", Attribution::link("b"), 0, 0)},
        {"a typed image stays text", doc({para("|")}), "![alt](x.png) ", StyledText("![alt](x.png) ")},
        {"nothing in a code block", doc({code("|")}), "**hi** ~x~ [a](b) ", StyledText("**hi** ~x~ [a](b) ")},
    };
    for (const auto &c : cases) {
        TypingEditor ed(c.start);
        ed.type(c.typed);
        EXPECT_EQ(*textOf(*ed.block(0)), c.expected) << c.what << ": " << ed.show().toStdString();
    }
}

TEST(TypedInlineMarkdownTest, TheCaretEndsAfterTheConvertedText)
{
    TypingEditor ed(doc({para("see |.")}));
    ed.type(QStringLiteral("[docs](https://example.com) "));
    // The markup shrinks to "docs", so the caret has to move back with it, to offset 9 between the
    // typed space and the full stop.
    EXPECT_EQ(ed.show(), "p: see docs |.");
    const std::optional<DocRange> region = ed.controller->composer().composingRegion();
    ASSERT_TRUE(region);
    // The composing region must be collapsed too, not left spanning text that the conversion
    // removed.
    EXPECT_EQ(region->start, region->end);
}

TEST(TypedInlineMarkdownTest, ThePluginAddsItsReactionOnceAndTakesItAway)
{
    TypingEditor ed(doc({para("|")}), false);
    const int plain = ed.editor().reactions().size();
    CodeBlockSafeMarkdownPlugin plugin;
    plugin.attach(ed.editor());
    // A second attach to the same editor must not add the reaction again, or one detach would not
    // bring the count back to `plain`.
    plugin.attach(ed.editor());
    EXPECT_EQ(ed.editor().reactions().size(), plain + 1);
    plugin.detach(ed.editor());
    EXPECT_EQ(ed.editor().reactions().size(), plain);
    ed.type(QStringLiteral("**x**"));
    EXPECT_EQ(ed.show(), "p: **x**|");
}

TEST(TypedMarkdownOnEnterTest, ImagesAndTablesFromAWholeParagraph)
{
    // A typed row becomes the header and gets one empty body row, hence 2x2 for two cells. That
    // picture has no "|" because the caret is inside the table. Where nothing converts, Enter just
    // splits the block.
    const struct
    {
        const char *what;
        TestDoc start;
        QString typed;
        QString expected;
    } cases[] = {
        {"an image", doc({para("|")}), "![logo](img/logo.png)", "img(img/logo.png, logo)\np: |"},
        {"an image without alt text", doc({para("|")}), "![](a.png)", "img(a.png, )\np: |"},
        {"a space in the address", doc({para("|")}), "![logo](img/lo go.png)", "p: ![logo](img/lo go.png)\np: |"},
        {"text around the image", doc({para("|")}), "see ![a](b.png)", "p: see ![a](b.png)\np: |"},
        {"a pipe row", doc({para("|")}), "| a | b |", "table[2x2]\np: "},
        {"one cell stays text", doc({para("|")}), "| a |", "p: | a |\np: |"},
        {"a row in a heading stays text", doc({heading(2, "|")}), "| a | b |", "h2: | a | b |\np: |"},
        {"no pipe at the end", doc({para("|")}), "| a | b", "p: | a | b\np: |"},
    };
    for (const auto &c : cases) {
        TypingEditor ed(c.start);
        ed.type(c.typed);
        ed.enter();
        EXPECT_EQ(ed.show(), c.expected) << c.what;
    }
}

TEST(TypedMarkdownOnEnterTest, EnterBeforeAnImageOnlyPushesItDown)
{
    TypingEditor ed(doc({para("|![a](b.png)")}));
    ed.enter();
    // The paragraph is a complete image, but the caret is at its start, so Enter does not convert
    // it.
    EXPECT_EQ(ed.show(), "p: \np: |![a](b.png)");
}

TEST(TypedMarkdownOnEnterTest, ATypedRowBecomesATableWithTheCaretInTheFirstBodyCell)
{
    TypingEditor ed(doc({para("|"), para("next")}));
    // The escaped pipe belongs to the cell's text and does not split it: the row has two cells, "a
    // | b" and a bold "c".
    ed.type(QStringLiteral("| a \\| b | **c** |"));
    ed.enter();
    const auto *table = ed.block(0)->as<MdTableNode>();
    ASSERT_TRUE(table) << ed.show().toStdString();
    // The table takes over the id of the paragraph it replaces, so the expected selection below
    // can name "b1".
    EXPECT_EQ(table->id(), "b1");
    EXPECT_EQ(table->cellAt(0, 0)->text().text(), "a | b");
    EXPECT_EQ(table->cellAt(0, 1)->text(), styled("c", Attribution::bold(), 0, 0));
    EXPECT_EQ(table->cellAt(1, 0)->text().text(), "");
    EXPECT_EQ(ed.show(), "table[2x2]\np: \np: next");
    const DocSelection expected = DocSelection::collapsed({QStringLiteral("b1"), cellNodePosition(1, 0, 0)});
    EXPECT_EQ(ed.controller->selection(), std::optional<DocSelection>(expected));
    // Typing goes into the cell.
    ed.type(QStringLiteral("x"));
    // The block is looked up again because `table` was fetched before this typing changed the
    // cell.
    EXPECT_EQ(ed.block(0)->as<MdTableNode>()->cellAt(1, 0)->text().text(), "x");
}

TEST(TypedMarkdownOnEnterTest, PipeRowCells)
{
    // Cells come back trimmed but with their escapes, so "a \| b" keeps its backslash at this
    // stage. Empty cells count, which makes "| | |" a row of two, while a single cell or a missing
    // outer pipe gives no row.
    const struct
    {
        QString row;
        std::optional<QStringList> cells;
    } cases[] = {
        {"| a | b |", QStringList{"a", "b"}},
        {"  |a|b|  ", QStringList{"a", "b"}},
        {"| a \\| b | c |", QStringList{"a \\| b", "c"}},
        {"| | |", QStringList{"", ""}},
        {"| a |", std::nullopt},
        {"a | b", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pipeRowCells(c.row), c.cells) << c.row.toStdString();
}
