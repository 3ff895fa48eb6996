// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "doc_builder.h"

#include "framework/edit/inline_markdown.h"

#include <gtest/gtest.h>

using namespace nobrel::framework;
using namespace nobrel::framework::testkit;

namespace {

// Types text into small documents and checks how the editor's reactions rewrite it. A document is
// written in a short notation where "|" marks the caret; a TestEditor takes it, keystrokes or
// requests go in, and describe() gives back the result to compare. Plain typing cases sit in
// tables run by one parameterised test, while those that need undo, Enter, paste or a moved caret
// have tests of their own. Tests that rely on inline markers such as ** being converted append
// that reaction to the pipeline before typing.
struct TypingCase
{
    const char *name;
    TestDoc start;
    QString typed;
    QString expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TypingCase; a failing case is then shown by its name instead of a dump of its bytes.
void PrintTo(const TypingCase &c, std::ostream *os)
{
    *os << c.name;
}

class TypingReactionTest : public ::testing::TestWithParam<TypingCase>
{};

struct InlineEditor : TestEditor
{
    explicit InlineEditor(const TestDoc &start) : TestEditor(start)
    {
        pipeline.reactions().append(std::make_shared<InlineMarkdownConversionReaction>());
    }
};

} // namespace

TEST_P(TypingReactionTest, ConvertsTypedSyntax)
{
    const TypingCase &c = GetParam();
    TestEditor ed(c.start);
    ed.pipeline.reactions().append(std::make_shared<InlineMarkdownConversionReaction>());
    ed.type(c.typed);
    EXPECT_EQ(ed.describe(), c.expected);
}

// The marker is dropped once the space is typed: "### " leaves an empty h3. Seven hashes, a number
// other than 1, text before the marker and a block that is not a plain paragraph all keep what was
// typed. A header also needs nothing behind the caret, while a bullet takes the rest of the text
// along. The last argument makes each name part of a test name, so names must be unique here and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    BlockPrefixes, TypingReactionTest,
    ::testing::Values(TypingCase{"headerInEmptyParagraph", doc({para("|")}), "### ", "h3: |"},
                      TypingCase{"sevenHashesStayText", doc({para("|")}), "####### ", "p: ####### |"},
                      TypingCase{"headerNeedsAnOtherwiseEmptyParagraph", doc({para("|Title")}), "# ", "p: # |Title"},
                      TypingCase{"bulletDash", doc({para("|")}), "- x", "ul0: x|"},
                      TypingCase{"bulletStarKeepsRestOfText", doc({para("|tail")}), "* ", "ul0: |tail"},
                      TypingCase{"bulletPlus", doc({para("|")}), "+ ", "ul0: |"},
                      TypingCase{"numbered", doc({para("|")}), "1. one", "ol0: one|"},
                      TypingCase{"otherNumbersStayText", doc({para("|")}), "2. ", "p: 2. |"},
                      TypingCase{"blockquote", doc({para("|")}), "> hi", "quote: hi|"},
                      TypingCase{"notInTheMiddleOfText", doc({para("ab|")}), "- ", "p: ab- |"},
                      TypingCase{"notInCodeBlocks", doc({code("|")}), "# ", "code: # |"},
                      TypingCase{"notInHeadings", doc({heading(1, "|")}), "- ", "h1: - |"},
                      TypingCase{"ruleFromDashes", doc({para("|"), para("after")}), "--- ", "hr\np: |\np: after"},
                      TypingCase{"ruleFromUnderscores", doc({para("|")}), "___ ", "hr\np: |"}),
    [](const auto &info) { return std::string(info.param.name); });

// Two hyphens become an em dash unless the caret is in code, and an unclosed backtick already
// counts as code. A backslash stops a backtick from opening a span. In "``a`b``" the single
// backtick does not end the run of two, so only the final pair closes it and the dash behind it
// converts.
INSTANTIATE_TEST_SUITE_P(
    InlineText, TypingReactionTest,
    ::testing::Values(TypingCase{"emDash", doc({para("a|")}), " -- b", "p: a \u2014 b|"},
                      TypingCase{"singleDashStays", doc({para("|")}), "a-b", "p: a-b|"},
                      TypingCase{"dashNotInCode", doc({code("|")}), "--", "code: --|"},
                      TypingCase{"dashNotInATypedCodeSpan", doc({para("|")}), "`ls --all` ok", "p: ls --all ok|"},
                      TypingCase{"dashNotInAnOpenCodeSpan", doc({para("|")}), "run `ls --", "p: run `ls --|"},
                      TypingCase{"dashAfterAClosedCodeSpan", doc({para("|")}), "`a` --", "p: a \u2014|"},
                      TypingCase{"dashAfterAnEscapedBacktick", doc({para("|")}), "\\` --", "p: \\` \u2014|"},
                      TypingCase{"dashAfterARunClosedByItsOwnLength", doc({para("``a`b`` |")}), "--",
                                 "p: ``a`b`` \u2014|"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TypingReactionTest, TypedWebAddressFollowedBySpaceBecomesALink)
{
    struct Case
    {
        QString typed;
        QString linked;
    };
    const QVector<Case> cases{
        {"see https://example.com/a?b=1 ", "https://example.com/a?b=1"},
        {"at www.example.org. ", "www.example.org"},
        {"no link.here ", ""},
        {"http:// ", ""},
    };
    for (const Case &c : cases) {
        TestEditor ed(doc({para("|")}));
        ed.type(c.typed);
        // A copy: typing on below replaces the block that holds the text.
        const StyledText text = *textOf(*ed.document.blockById("b1"));
        QString linked;
        for (const AttributionSpan &span : text.spans()) {
            if (span.attribution.isLink()) {
                // span.end is the last character covered, hence the + 1 for a length.
                linked = text.text().mid(span.start, span.end - span.start + 1);
                EXPECT_EQ(span.attribution.linkTarget(), linked);
            }
        }
        EXPECT_EQ(linked, c.linked) << c.typed.toStdString();
        // Typing on after the link does not extend it.
        ed.type(QStringLiteral("x"));
        // text is the copy from before the x, so its length is the offset at which the x now
        // stands: 13 for "no link.here ".
        EXPECT_FALSE(
            textOf(*ed.document.blockById("b1"))->attributionsAt(text.length()).contains(Attribution::link(c.linked)));
    }
}

TEST(TypingReactionTest, ConversionIsUndoneBeforeTheTypingBehindIt)
{
    TestEditor ed(doc({para("|")}));
    ed.type(QStringLiteral("- "));
    EXPECT_EQ(ed.describe(), "ul0: |");
    ed.pipeline.undo();
    EXPECT_EQ(ed.describe(), "p: - |");
}

TEST(TypingReactionTest, DashInStyledCodeStaysTwoHyphens)
{
    TestEditor ed(doc({para("ls -|all")}));
    // The code style is set directly, with no backticks in the text, so only the attribution can
    // tell the dash rule to hold off. Offsets 0 to 7 span all of "ls -all"; the caret mark is not
    // counted.
    ed.submit(AddStylesRequest({{"b1", NodePosition::text(0)}, {"b1", NodePosition::text(7)}}, {Attribution::code()}));
    ed.type(QStringLiteral("-"));
    EXPECT_EQ(ed.describe(), "p: ls --|all");
}

TEST(TypingReactionTest, RuleCharactersFollowedByEnterMakeARule)
{
    struct Case
    {
        QString typed;
        QString expected;
    };
    // Hyphens pair up from the left as they are typed: "----" turns into two em dashes, and "a---"
    // into a, an em dash and a hyphen. Neither makes a rule.
    const QVector<Case> cases{
        {"---", "hr\np: |"}, // the dash rule has made it "—-" by then
        {"***", "hr\np: |"}, {"___", "hr\np: |"}, {"----", "p: \u2014\u2014\np: |"}, {"a---", "p: a\u2014-\np: |"},
    };
    for (const Case &c : cases) {
        TestEditor ed(doc({para("|")}));
        ed.type(c.typed);
        ed.submit(NewlineAtCaretRequest(QStringLiteral("new")));
        EXPECT_EQ(ed.describe(), c.expected) << c.typed.toStdString();
    }
    // Enter before the characters only pushes them down.
    TestEditor before(doc({para("|***")}));
    before.submit(NewlineAtCaretRequest(QStringLiteral("new")));
    EXPECT_EQ(before.describe(), "p: \np: |***");
    // Undo takes back the rule and leaves what was typed.
    TestEditor undone(doc({para("|")}));
    undone.type(QStringLiteral("***"));
    undone.submit(NewlineAtCaretRequest(QStringLiteral("new")));
    // The empty paragraph made by Enter is still there afterwards, so the rule is undone on its
    // own and the split is not part of that step.
    undone.pipeline.undo();
    EXPECT_EQ(undone.describe(), "p: ***\np: |");
}

TEST(TypingReactionTest, PastedImageAddressMakingUpAParagraphBecomesAnImage)
{
    struct Case
    {
        QString pasted;
        QString expected;
    };
    const QVector<Case> cases{
        {"https://example.com/pics/cat.PNG", "img(https://example.com/pics/cat.PNG)|"},
        {"https://example.com/page.html", "p: https://example.com/page.html|"},
        {"cat.png", "p: cat.png|"},
    };
    for (const Case &c : cases) {
        TestEditor ed(doc({para("|")}));
        ed.submit(PasteRequest(ed.caret(), c.pasted));
        EXPECT_EQ(ed.describe(), c.expected);
    }
    // The same kind of address arriving by keystrokes stays text; here it takes a paste to make an
    // image.
    TestEditor typed(doc({para("|")}));
    typed.type(QStringLiteral("https://example.com/cat.png"));
    EXPECT_EQ(typed.describe(), "p: https://example.com/cat.png|");
}

TEST(TypingReactionTest, PreferenceStylesFollowTheCaretWhenItIsPlaced)
{
    TestEditor ed(doc({para("ab|")}));
    StyledText text(QStringLiteral("plain bold"));
    text.addAttribution(Attribution::bold(), 6, 9);
    text.addAttribution(Attribution::link("x"), 6, 9);
    ed.submit(ReplaceBlockRequest("b1", ParagraphBlock::make("b1", text)));
    auto place = [&](int offset) {
        ed.submit(SetSelectionRequest(DocSelection::collapsed({"b1", NodePosition::text(offset)}),
                                      SelectionChangeKind::caretPlacement, SelectionReasons::userInteraction));
    };
    // Offset 10 is right behind the last bold character. The styles are picked up from there, so
    // "er" comes out bold and the run grows to 6 to 11; offset 3 lies in plain text and clears
    // them.
    place(10);
    EXPECT_EQ(ed.composer.preferenceStyles(), QVector<Attribution>{Attribution::bold()}); // links are not carried on
    ed.type(QStringLiteral("er"));
    EXPECT_TRUE(textOf(*ed.document.blockById("b1"))->hasAttributionThroughout(Attribution::bold(), 6, 11));
    place(3);
    EXPECT_TRUE(ed.composer.preferenceStyles().isEmpty());
}

TEST(InlineMarkdownTest, DefaultParserRecognisesClosedSpans)
{
    struct Case
    {
        QString before;
        int open;
        int contentStart;
        int contentEnd;
        QString style;
    };
    // contentEnd is one past the last content character. In "say **hi**" the marker opens at 4,
    // "hi" fills 6 and 7, and contentEnd is 8, where the closing marker starts.
    const QVector<Case> hits{
        {"say **hi**", 4, 6, 8, "bold"}, {"x *a*", 2, 3, 4, "italics"}, {"__b__", 0, 2, 3, "bold"},
        {"use `code`", 4, 5, 9, "code"}, {"(_it_", 1, 2, 4, "italics"},
    };
    DefaultUpstreamSyntaxParser parser;
    for (const Case &c : hits) {
        const auto match = parser.parse(c.before);
        ASSERT_TRUE(match) << c.before.toStdString();
        EXPECT_EQ(match->openStart, c.open);
        EXPECT_EQ(match->contentStart, c.contentStart);
        EXPECT_EQ(match->contentEnd, c.contentEnd);
        EXPECT_EQ(match->attributions, QVector<Attribution>{Attribution::named(c.style)});
    }
    // In turn: a double opener met by a single closer, an underscore inside a word, markers inside
    // a link target, a space behind the opener, nothing between the markers, and no opener at all.
    for (const char *miss : {"x **a*", "a_b_", "see [x](y*a*", "* a*", "**", "a*"})
        EXPECT_FALSE(parser.parse(miss)) << miss;
}

TEST(InlineMarkdownTest, TypedClosingMarkerStylesTheSpanAndRemovesTheMarkers)
{
    InlineEditor ed(doc({para("|")}));
    ed.type(QStringLiteral("a **bold** b"));
    // This refers into the block as it stands now; it is read before the undos and not after,
    // since an edit can replace the block.
    const StyledText &text = *textOf(*ed.document.blockById("b1"));
    EXPECT_EQ(ed.describe(), "p: a bold b|");
    EXPECT_TRUE(text.hasAttributionThroughout(Attribution::bold(), 2, 5));
    EXPECT_FALSE(text.hasAttributionAt(Attribution::bold(), 6)); // text typed after is plain
    ed.pipeline.undo(); // "b"
    EXPECT_EQ(ed.describe(), "p: a bold |");
    ed.pipeline.undo(); // " "
    EXPECT_EQ(ed.describe(), "p: a bold|");
    ed.pipeline.undo(); // the conversion, before the typing behind it
    EXPECT_EQ(ed.describe(), "p: a **bold**|");
}

TEST(InlineMarkdownTest, TypedMarkersInALongParagraphStyleTheSpanWithoutReadingItAll)
{
    const QString start = QStringLiteral("word ").repeated(8000); // kept in chunks
    InlineEditor ed(doc({para(start + QStringLiteral("|"))}));
    // Taken after the document is built, so only joins caused by typing count. The checks below
    // use textIn and offset queries because text() would itself join the chunks.
    const int joins = StyledText::joinCount();
    ed.type(QStringLiteral("a **bold** b"));
    const StyledText &text = *textOf(*ed.document.blockById("b1"));
    EXPECT_EQ(text.length(), start.size() + 8);
    EXPECT_EQ(text.textIn(int(start.size()), text.length()), QStringLiteral("a bold b"));
    EXPECT_TRUE(text.hasAttributionThroughout(Attribution::bold(), int(start.size()) + 2, int(start.size()) + 5));
    EXPECT_FALSE(text.hasAttributionAt(Attribution::bold(), int(start.size()) + 1));
    EXPECT_FALSE(text.hasAttributionAt(Attribution::bold(), int(start.size()) + 6));
    EXPECT_EQ(StyledText::joinCount(), joins);
}

TEST(InlineMarkdownTest, ParsersAreReplaceableAndNeverRunInCodeBlocks)
{
    // A parser of the application's own: "~x~" strikes through.
    class TildeParser : public UpstreamSyntaxParser
    {
    public:
        std::optional<InlineSyntaxMatch> parse(const QString &s) const override
        {
            // The search starts one before the last character so that the closing tilde is not
            // taken for the opening one.
            const int open = s.lastIndexOf('~', s.size() - 2);
            // Refuses empty content: for "~~" open is 0, and 0 + 1 is not below 2 - 1. "~x~"
            // passes and gives 0, 1, 2 and 3.
            if (!s.endsWith('~') || open < 0 || open + 1 >= s.size() - 1)
                return std::nullopt;
            return InlineSyntaxMatch{
                int(open), int(open) + 1, int(s.size()) - 1, int(s.size()), {Attribution::strikethrough()}};
        }
    };
    TestEditor ed(doc({para("|"), code("")}));
    auto reaction = std::make_shared<InlineMarkdownConversionReaction>();
    // setParsers replaces the default parsers instead of adding to them, which is why *kept* keeps
    // its asterisks.
    reaction->setParsers({std::make_shared<TildeParser>()});
    ed.pipeline.reactions().append(reaction);
    ed.type(QStringLiteral("~gone~ *kept*"));
    EXPECT_EQ(ed.describe(), "p: gone *kept*|\ncode: ");
    EXPECT_TRUE(textOf(*ed.document.blockById("b1"))->hasAttributionThroughout(Attribution::strikethrough(), 0, 3));

    ed.submit(SetSelectionRequest(DocSelection::collapsed({"b2", NodePosition::text(0)}),
                                  SelectionChangeKind::caretPlacement, SelectionReasons::userInteraction));
    // The same parser converted ~gone~ in the paragraph, so it is the block type that holds it
    // back here.
    ed.type(QStringLiteral("~x~"));
    EXPECT_EQ(ed.describe(), "p: gone *kept*\ncode: ~x~|");
}
