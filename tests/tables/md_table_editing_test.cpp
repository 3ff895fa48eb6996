// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "../support/md_table_test_support.h"

#include <gtest/gtest.h>

using namespace nobrel::editor;
using namespace nobrel::editor::tabletest;
using namespace nobrel::framework;
using namespace nobrel::framework::testkit;

namespace {

// The builder names the blocks in order, so the table is "b1" and the paragraph "b2". The
// paragraph shows that edits to the table leave its neighbour alone.
TestDoc twoByTwo()
{
    return doc({table({{"ab", "cd"}, {"ef", "gh"}}), para("after")});
}

/// A one-table document whose cell (1, 0) holds `text`.
TestDoc withStyledCell(const StyledText &text)
{
    TestDoc start = doc({table({{"h1", "h2"}, {"", "x"}})});
    // `withCellText` returns a changed table instead of altering the one in place, so its result
    // has to be stored back into the block list.
    start.blocks[0] = start.blocks[0]->as<MdTableNode>()->withCellText(1, 0, text);
    return start;
}

// Requires that block "b1" is still a table and has this cell. The reference points into the table
// the document holds now, so call this again after each edit instead of keeping the result.
const StyledText &cellText(const TableEditor &ed, int row, int column)
{
    return ed.table()->cellAt(row, column)->text();
}

// `end` is the last styled character, not the one after it: `styled("ab", bold, 0, 1)` styles both
// letters, and 0 to 0 styles one. Selection offsets differ, as their end lies after the last
// selected character.
StyledText styled(const QString &text, const Attribution &attribution, int start, int end)
{
    StyledText result(text);
    result.addAttribution(attribution, start, end);
    return result;
}

} // namespace

TEST(MdTableCellEditingTest, TypingAndReplacingSelections)
{
    // The range over cells is selected backwards, with its base in the lower row. In reading order
    // it covers "b", all of "cd" and "e", so "a" and "f" remain, the typed "Z" goes into the upper
    // cell, and the emptied cell stays. When all cells or the block itself are selected, typing
    // replaces the table with a paragraph.
    const struct
    {
        const char *what;
        DocSelection selection;
        QString typed;
        QString expected;
    } cases[] = {
        {"caret in a cell", caretIn("b1", 1, 0, 1), "XY", "table: [ab, cd] [eXY|f, gh]\np: after"},
        {"range in one cell", DocSelection{{"b1", cell(0, 1, 0)}, {"b1", cell(0, 1, 1)}}, "Z",
         "table: [ab, Z|d] [ef, gh]\np: after"},
        {"range over cells empties them but keeps the grid", DocSelection{{"b1", cell(1, 0, 1)}, {"b1", cell(0, 0, 1)}},
         "Z", "table: [aZ|, ] [f, gh]\np: after"},
        {"all cells selected", DocSelection{{"b1", cell(0, 0, 0)}, {"b1", cell(1, 1, 2)}}, "Q", "p: Q|\np: after"},
        {"the block selected", DocSelection{{"b1", NodePosition::upstream()}, {"b1", NodePosition::downstream()}}, "Q",
         "p: Q|\np: after"},
    };
    for (const auto &c : cases) {
        // Each case gets a fresh editor, so no edit or undo step carries over to the next.
        TableEditor ed(twoByTwo(), c.selection);
        ed.type(c.typed);
        EXPECT_EQ(ed.show(), c.expected) << c.what;
    }
}

TEST(MdTableCellEditingTest, TypingTakesComposerStylesAndPasteDoesNot)
{
    TableEditor ed(twoByTwo(), caretIn("b1", 0, 0, 2));
    // Bold is set on the composer alone. The text typed next takes it, so "x" at index 2 is the
    // only bold character.
    ed.submit(SetPreferenceStylesRequest({Attribution::bold()}));
    ed.type("x");
    EXPECT_EQ(cellText(ed, 0, 0), styled("abx", Attribution::bold(), 2, 2));
    // The pasted text mixes two kinds of line break. "\r\n" has to become one "\n", not two, and a
    // lone "\r" becomes "\n" as well. The pasted characters stay plain although the caret follows
    // a bold one.
    ed.submit(PasteRequest(ed.caret(), "p\r\nq\rr"));
    EXPECT_EQ(cellText(ed, 0, 0), styled("abxp\nq\nr", Attribution::bold(), 2, 2));
    EXPECT_EQ(ed.show(), "table: [abxp\\nq\\nr|, cd] [ef, gh]\np: after");
    // A typed run is one undo step; the paste is another.
    ed.pipeline.undo();
    EXPECT_EQ(cellText(ed, 0, 0).text(), "abx");
    ed.pipeline.undo();
    EXPECT_EQ(cellText(ed, 0, 0).text(), "ab");
}

TEST(MdTableCellEditingTest, ToggleStylesOverCells)
{
    const Attribution bold = Attribution::bold();
    // Every non-empty part already bold (the empty cell does not count): bold goes.
    {
        // The selection used below starts after the "a" and ends after "cd", so the plain "a" lies
        // outside it and must not count as a part that lacks bold.
        TestDoc start = doc({table({{"ab", ""}, {"cd", "x"}})});
        auto t = start.blocks[0]->as<MdTableNode>()->withCellText(0, 0, styled("ab", bold, 1, 1));
        t = t->withCellText(1, 0, styled("cd", bold, 0, 1));
        start.blocks[0] = t;
        TableEditor ed(start);
        ed.submit(ToggleStylesRequest({{"b1", cell(0, 0, 1)}, {"b1", cell(1, 0, 2)}}, {bold}));
        EXPECT_FALSE(cellText(ed, 0, 0).hasSpans());
        EXPECT_FALSE(cellText(ed, 1, 0).hasSpans());
        // "x" comes after the end of the selection and keeps its text.
        EXPECT_EQ(cellText(ed, 1, 1).text(), "x");
    }
    // One part lacks it: bold is added over the whole range, whole table included.
    {
        TableEditor ed(doc({table({{"ab", ""}, {"cd", "x"}})}));
        // Selecting from edge to edge stands for every cell. The empty cell in between must not
        // gain a span of its own.
        ed.submit(ToggleStylesRequest({{"b1", NodePosition::upstream()}, {"b1", NodePosition::downstream()}}, {bold}));
        EXPECT_EQ(cellText(ed, 0, 0), styled("ab", bold, 0, 1));
        EXPECT_EQ(cellText(ed, 1, 1), styled("x", bold, 0, 0));
        EXPECT_FALSE(cellText(ed, 0, 1).hasSpans());
    }
    // A new link replaces another link where they meet.
    {
        TableEditor ed(withStyledCell(styled("link", Attribution::link("a"), 0, 3)));
        // Selection offsets 0 to 2 cover "li", so those two characters get link "b", while "nk"
        // keeps link "a" as the spans 0 to 1 and 2 to 3. The two links must not overlap on any
        // character.
        ed.submit(ToggleStylesRequest({{"b1", cell(1, 0, 0)}, {"b1", cell(1, 0, 2)}}, {Attribution::link("b")}));
        StyledText expected("link");
        expected.addAttribution(Attribution::link("b"), 0, 1);
        expected.addAttribution(Attribution::link("a"), 2, 3);
        EXPECT_EQ(cellText(ed, 1, 0), expected);
    }
}

TEST(MdTableCellEditingTest, TypedMarkdownInACellBecomesStyles)
{
    // Conversion happens when the closing marker is typed. A space typed after a link stays
    // outside it, and an image's syntax must not be taken for a link just because it contains one.
    const struct
    {
        const char *what;
        QString typed;
        StyledText expected;
    } cases[] = {
        {"link", "[docs](https://x.org)", styled("docs", Attribution::link("https://x.org"), 0, 3)},
        {"link then space", "[docs](https://x.org) ", styled("docs ", Attribution::link("https://x.org"), 0, 3)},
        {"bold", "say **hi**", styled("say hi", Attribution::bold(), 4, 5)},
        {"code", "`x`", styled("x", Attribution::code(), 0, 0)},
        {"image stays text", "![a](b.png)", StyledText("![a](b.png)")},
    };
    for (const auto &c : cases) {
        TableEditor ed(doc({table({{"h"}, {""}})}), caretIn("b1", 1, 0, 0));
        ed.type(c.typed);
        EXPECT_EQ(cellText(ed, 1, 0), c.expected) << c.what;
        // The markers are gone by now, so the caret has to be counted in the shorter text: "say
        // **hi**" is ten characters typed, but the caret ends at offset 6.
        EXPECT_EQ(ed.caret(), (DocPosition{"b1", cell(1, 0, c.expected.length())})) << c.what;
    }
    // Undo takes back the conversion first, leaving the typed markers.
    TableEditor ed(doc({table({{"h"}, {""}})}), caretIn("b1", 1, 0, 0));
    ed.type("*a*");
    ed.pipeline.undo();
    EXPECT_EQ(cellText(ed, 1, 0), StyledText("*a*"));
}

TEST(MdTableCellEditingTest, CaretPlacementPicksUpCellStyles)
{
    const Attribution link = Attribution::link("https://x.org");
    // The link covers only "ab", while the italics run over all five characters, so each offset
    // below shows which of the two styles the caret picks up.
    StyledText text("ab cd");
    text.addAttribution(link, 0, 1);
    text.addAttribution(Attribution::italics(), 0, 4);
    const struct
    {
        int offset;
        QVector<Attribution> styles;
    } cases[] = {
        {1, {Attribution::italics(), link}}, // inside the link
        {2, {Attribution::italics()}}, // right after its last character
        {0, {Attribution::italics()}}, // the start reads the first character, never its link
    };
    for (const auto &c : cases) {
        // The caret starts in the neighbouring cell, so the selection that follows is a real move
        // into the styled cell.
        TableEditor ed(withStyledCell(text), caretIn("b1", 1, 1, 0));
        ed.select(caretIn("b1", 1, 0, c.offset));
        // The composer's styles are compared as a sorted list, so the expected ones are copied and
        // sorted to make the order they are written in irrelevant.
        QVector<Attribution> expected = c.styles;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ed.composer.preferenceStyles(), expected) << c.offset;
    }
    // The same rule seen through typing: the "z" lands at index 2, right after the link, and
    // continues the italics without extending the link.
    TableEditor ed(withStyledCell(text), caretIn("b1", 1, 0, 2));
    ed.type("z");
    EXPECT_FALSE(cellText(ed, 1, 0).hasAttributionAt(link, 2));
    EXPECT_TRUE(cellText(ed, 1, 0).hasAttributionAt(Attribution::italics(), 2));
}

TEST(MdTableCellEditingTest, ProgrammaticRequests)
{
    const StyledText bold = styled("B", Attribution::bold(), 0, 0);
    // An invalid range, a row outside the table or a block that is no table leaves the document as
    // it was. Offsets are not clamped: an end of 3 in the two-character "gh" is refused. The
    // styled paste over a range keeps "c" and "f" and puts "B" in the first cell. Over the whole
    // table it does nothing, unlike typing, which turns the table into a paragraph.
    const struct
    {
        const char *what;
        EditRequestPtr request;
        QString expected;
    } cases[] = {
        {"replace a cell range", makeRequest(ReplaceTableCellTextRequest("b1", 1, 1, 0, 1, bold)),
         "table: [ab, cd] [ef, B|h]\np: after"},
        {"end beyond the cell", makeRequest(ReplaceTableCellTextRequest("b1", 1, 1, 0, 3, bold)),
         "table: [ab, cd] [ef, gh]\np: after"},
        {"start after end", makeRequest(ReplaceTableCellTextRequest("b1", 1, 1, 2, 1, bold)),
         "table: [ab, cd] [ef, gh]\np: after"},
        {"row outside", makeRequest(ReplaceTableCellTextRequest("b1", 2, 0, 0, 0, bold)),
         "table: [ab, cd] [ef, gh]\np: after"},
        {"not a table", makeRequest(ReplaceTableCellTextRequest("b2", 0, 0, 0, 0, bold)),
         "table: [ab, cd] [ef, gh]\np: after"},
        {"styled paste over a range",
         makeRequest(PasteAttributedTextInTableRequest("b1", MdTableCellPosition(0, 1, {1}),
                                                       MdTableCellPosition(1, 0, {1}), bold)),
         "table: [ab, cB|] [f, gh]\np: after"},
        {"styled paste over the whole table does nothing",
         makeRequest(
             PasteAttributedTextInTableRequest("b1", MdTableCellPosition(0, 0), MdTableCellPosition(1, 1, {2}), bold)),
         "table: [ab, cd] [ef, gh]\np: after"},
        {"table to paragraph", makeRequest(ReplaceTableWithParagraphRequest("b1", bold)), "p: B|\np: after"},
    };
    for (const auto &c : cases) {
        // The editor starts without a selection, so a caret in the expected text was placed by the
        // request itself.
        TableEditor ed(twoByTwo());
        ed.submit(c.request);
        EXPECT_EQ(ed.show(), c.expected) << c.what;
    }
    // Replacing a table records its removal, then the new paragraph's insertion.
    TableEditor ed(twoByTwo());
    DocumentChangeLog log;
    // Each notification overwrites the log, so it holds the changes of the latest one.
    ed.document.addChangeListener([&](const DocumentChangeLog &changes) { log = changes; });
    // The request is kept in a variable because it carries the new paragraph's id, which the check
    // on the insertion needs.
    const ReplaceTableWithParagraphRequest request("b1");
    ed.submit(request);
    // Both entries are indexed below, so a wrong size has to stop the test.
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0], (DocumentEdit{DocumentEdit::Kind::BlockRemoved, "b1"}));
    EXPECT_EQ(log[1], (DocumentEdit{DocumentEdit::Kind::BlockInserted, request.newParagraphId}));
    // The link address comes first and the text second, and the link covers the whole text.
    EXPECT_EQ(linkedAttributedText("u", "ab"), styled("ab", Attribution::link("u"), 0, 1));
}
