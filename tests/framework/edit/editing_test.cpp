// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "doc_builder.h"

#include "framework/edit/deletion_commands.h"

#include <gtest/gtest.h>

using namespace nobrel::framework;
using namespace nobrel::framework::testkit;

namespace {

using Action = std::function<void(TestEditor &)>;

// Captures the text by value, because the action runs long after the string passed in here is
// gone.
Action typeText(const QString &text)
{
    return [text](TestEditor &ed) { ed.type(text); };
}
// The new block always gets the id "new". An id already in use makes the request do nothing, so a
// case can split a block with this action just once.
const Action enter = [](TestEditor &ed) { ed.submit(NewlineAtCaretRequest(QStringLiteral("new"))); };
const Action backspace = [](TestEditor &ed) { ed.submit(DeleteBackwardRequest()); };
// With a selection the backward delete removes the selected range; the word unit matters only for
// a collapsed caret.
const Action wordBackspace = [](TestEditor &ed) { ed.submit(DeleteBackwardRequest(DeletionUnit::Word)); };
const Action del = [](TestEditor &ed) { ed.submit(DeleteForwardRequest()); };
const Action wordDelete = [](TestEditor &ed) { ed.submit(DeleteForwardRequest(DeletionUnit::Word)); };
// The caret's block id is looked up when the action runs, not when the table is built, so a
// repeated tab acts on wherever the caret is by then.
const Action tab = [](TestEditor &ed) { ed.submit(IndentListItemRequest(ed.caret().blockId)); };
const Action shiftTab = [](TestEditor &ed) { ed.submit(OutdentListItemRequest(ed.caret().blockId)); };
Action paste(const QString &text)
{
    return [text](TestEditor &ed) { ed.submit(PasteRequest(ed.caret(), text)); };
}

// One row of the tables below. The start document and the expected string share a notation: "|" is
// the caret or the moving end of a selection, "^" is the fixed end, and a collapsed selection
// shows only "|". The number after "ul", "ol" or "task[ ]" is the indent.
struct Case
{
    // Becomes the last part of the test's name, so within a table it must be unique and made of
    // letters, digits and underscores.
    const char *name;
    TestDoc start;
    // Run in order on the same editor, so later actions see the document and caret left by earlier
    // ones.
    QVector<Action> actions;
    QString expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Case. Without it a failing row would be printed as raw bytes.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

// Carries no state: each row builds its own editor in the test body. The plain tests further down
// use the same suite name but don't clash with it, since the parameterized ones are registered
// under a prefix such as "Typing/".
class DefaultEditingTest : public ::testing::TestWithParam<Case>
{};

} // namespace

TEST_P(DefaultEditingTest, GivesTheExpectedDocumentAndCaret)
{
    const Case &c = GetParam();
    TestEditor ed(c.start);
    for (const Action &action : c.actions)
        action(ed);
    // One string holds block types, indents, text and caret, so a right text with a misplaced
    // caret still fails.
    EXPECT_EQ(ed.describe(), c.expected);
}

// Typing replaces an expanded selection first. From "ab^c", "mid", "x|yz" the deletion leaves
// "ab|yz" in the first block, and "Q" then goes in at offset 2. A typed line feed is ordinary text
// and doesn't split the block. An image or rule can't take text, so a paragraph is added on the
// side of the caret: below the image, above the rule.
INSTANTIATE_TEST_SUITE_P(
    Typing, DefaultEditingTest,
    ::testing::Values(
        Case{"typesAtCaret", doc({para("he|o")}), {typeText("ll")}, "p: hell|o"},
        Case{"replacesExpandedSelection", doc({para("a^bc|d")}), {typeText("X")}, "p: aX|d"},
        Case{"replacesSelectionAcrossBlocks",
             doc({para("ab^c"), bullet("mid"), para("x|yz")}),
             {typeText("Q")},
             "p: abQ|yz"},
        Case{"softNewlineStaysInTheBlock", doc({para("ab|c")}), {typeText("\n")}, "p: ab\n|c"},
        Case{"typingAfterImageStartsAParagraph", doc({image("a.png|")}), {typeText("x")}, "img(a.png)\np: x|"},
        Case{"typingBeforeRuleStartsAParagraph", doc({rule("|-")}), {typeText("x")}, "p: x|\nhr"}),
    [](const auto &info) { return std::string(info.param.name); });

// The new block's type depends on where the caret is. A heading split in the middle gives two
// headings, at its end a paragraph follows, and at its start an empty paragraph goes above while
// the heading keeps its text. List items pass on kind and indent, but a task's second half starts
// unchecked even when the first is checked. An empty item or quote isn't split at all: it turns
// into a paragraph, from indent 2 in a single step. With a selection, "a^bc|d" first becomes "a|d"
// and is then split.
INSTANTIATE_TEST_SUITE_P(
    Enter, DefaultEditingTest,
    ::testing::Values(
        Case{"splitsParagraph", doc({para("ab|cd")}), {enter}, "p: ab\np: |cd"},
        Case{"headingAtEndContinuesAsParagraph", doc({heading(2, "Title|")}), {enter}, "h2: Title\np: |"},
        Case{"headingSplitInTheMiddleStaysHeading", doc({heading(1, "Ti|tle")}), {enter}, "h1: Ti\nh1: |tle"},
        Case{"atStartKeepsTextInItsBlock", doc({heading(1, "|Title")}), {enter}, "p: \nh1: |Title"},
        Case{"listItemContinuesSameKindAndIndent", doc({numbered("one|", 1)}), {enter}, "ol1: one\nol1: |"},
        Case{"taskContinuesUnchecked",
             doc({task(false, "p"), task(true, "do|ne", 1)}),
             {enter},
             "task[ ]0: p\ntask[x]1: do\ntask[ ]1: |ne"},
        Case{"emptyItemLeavesTheList", doc({bullet("a"), bullet("|")}), {enter}, "ul0: a\np: |"},
        Case{"emptyTaskLeavesTheList", doc({task(false, "|", 2)}), {enter}, "p: |"},
        Case{"emptyQuoteLeavesTheQuote", doc({quote("|")}), {enter}, "p: |"},
        Case{"quoteContinues", doc({quote("said|")}), {enter}, "quote: said\nquote: |"},
        Case{"replacesSelectionThenSplits", doc({para("a^bc|d")}), {enter}, "p: a\np: |d"},
        Case{"afterImageAddsParagraph", doc({image("a.png|"), para("x")}), {enter}, "img(a.png)\np: |\np: x"}),
    [](const auto &info) { return std::string(info.param.name); });

// One press removes a whole user-visible character: the emoji with its skin tone is four UTF-16
// units, the accented "e" two. By word, "one two  |" loses the two spaces and "two", five units,
// and keeps the space after "one". At the start of a list item, task, heading or quote the first
// press only turns the block into a paragraph, and joining takes a second one. An image or rule
// before the caret is likewise selected first and removed by the next press. Deleting the last
// block leaves an empty paragraph, so the caret has somewhere to go.
INSTANTIATE_TEST_SUITE_P(
    Backspace, DefaultEditingTest,
    ::testing::Values(
        Case{"removesOneCharacter", doc({para("abc|")}), {backspace}, "p: ab|"},
        Case{"removesAWholeEmojiCluster", doc({para("a\U0001F44D\U0001F3FD|")}), {backspace}, "p: a|"},
        Case{"removesACombiningSequence", doc({para("e\u0301|x")}), {backspace}, "p: |x"},
        Case{"byWordSkipsSpacesBeforeTheWord", doc({para("one two  |")}), {wordBackspace}, "p: one |"},
        Case{"byWordInsideAWord", doc({para("one tw|o")}), {wordBackspace}, "p: one |o"},
        Case{"joinsParagraphs", doc({para("ab"), para("|cd")}), {backspace}, "p: ab|cd"},
        Case{"joinsIntoPreviousListItem", doc({bullet("ab"), para("|cd")}), {backspace}, "ul0: ab|cd"},
        Case{"listItemFirstBecomesParagraph", doc({para("ab"), bullet("|cd", 1)}), {backspace}, "p: ab\np: |cd"},
        Case{"thenJoins", doc({para("ab"), task(true, "|cd")}), {backspace, backspace}, "p: ab|cd"},
        Case{"headingBecomesParagraph", doc({heading(3, "|T")}), {backspace}, "p: |T"},
        Case{"quoteBecomesParagraph", doc({quote("|q")}), {backspace}, "p: |q"},
        Case{"atDocumentStartDoesNothing", doc({para("|a")}), {backspace}, "p: |a"},
        Case{"selectsImageBeforeThenRemovesIt", doc({image("a.png"), para("|x")}), {backspace}, "^img(a.png)|\np: x"},
        Case{"secondBackspaceRemovesTheImage", doc({image("a.png"), para("|x")}), {backspace, backspace}, "p: |x"},
        Case{"emptyParagraphAfterRuleGoesAndRuleIsSelected",
             doc({para("a"), rule(), para("|")}),
             {backspace},
             "p: a\n^hr|"},
        Case{"removingOnlyBlockLeavesEmptyParagraph", doc({image("^a.png|")}), {backspace}, "p: |"},
        Case{"deletesSelectionAcrossBlocks",
             doc({para("a^b"), image("x.png"), task(false, "c|d")}),
             {backspace},
             "p: a|d"}),
    [](const auto &info) { return std::string(info.param.name); });

// Mirrors the Backspace rules in the other direction. By word, "|  one two" loses the leading
// spaces and "one", five units, and stops before the next space. When blocks join, the caret's
// block keeps its type, so the bullet's text ends up in the paragraph. A rule after the caret is
// selected rather than removed.
INSTANTIATE_TEST_SUITE_P(
    Delete, DefaultEditingTest,
    ::testing::Values(Case{"removesOneCharacter", doc({para("|abc")}), {del}, "p: |bc"},
                      Case{"removesASurrogatePair", doc({para("|\U0001F600b")}), {del}, "p: |b"},
                      Case{"byWord", doc({para("|  one two")}), {wordDelete}, "p: | two"},
                      Case{"joinsNextBlocksText", doc({para("ab|"), bullet("cd")}), {del}, "p: ab|cd"},
                      Case{"selectsRuleAfter", doc({para("ab|"), rule()}), {del}, "p: ab\n^hr|"},
                      Case{"atDocumentEndDoesNothing", doc({para("ab|")}), {del}, "p: ab|"}),
    [](const auto &info) { return std::string(info.param.name); });

// An item may sit at most one level below the item before it, and these rows keep that true from
// both sides. Under "a" at 0, the first tab takes "b" to 1 and the second changes nothing.
// Outdenting "b" from 1 to 0 must pull its nested items along, so "c" goes from 2 to 1 and "d"
// from 3 to 2. Deleting "p" does the same: "c" ends at 0 and "g" at 1, where leaving "g" at 2
// would skip a level.
INSTANTIATE_TEST_SUITE_P(
    Indentation, DefaultEditingTest,
    ::testing::Values(
        Case{"tabIndentsUnderPreviousItem", doc({bullet("a"), bullet("|b")}), {tab}, "ul0: a\nul1: |b"},
        Case{"tabNeverDeeperThanOneBelowPrevious", doc({bullet("a"), bullet("|b")}), {tab, tab}, "ul0: a\nul1: |b"},
        Case{"firstItemCannotIndent", doc({task(false, "|a")}), {tab}, "task[ ]0: |a"},
        Case{
            "shiftTabOutdents", doc({task(false, "a"), task(false, "|b", 1)}), {shiftTab}, "task[ ]0: a\ntask[ ]0: |b"},
        Case{"shiftTabAtTopLevelStays", doc({bullet("|a")}), {shiftTab}, "ul0: |a"},
        Case{"outdentingAParentKeepsChildrenNested",
             doc({task(false, "a"), task(false, "|b", 1), task(false, "c", 2), task(false, "d", 3)}),
             {shiftTab},
             "task[ ]0: a\ntask[ ]0: |b\ntask[ ]1: c\ntask[ ]2: d"},
        Case{"deletingAParentTaskOutdentsItsSubTasks",
             doc({para("x"), task(false, "^p", 0), task(false, "|c", 1), task(false, "g", 2)}),
             {backspace},
             "p: x\ntask[ ]0: |c\ntask[ ]1: g"}),
    [](const auto &info) { return std::string(info.param.name); });

// Both "\r\n" and "\n" count as one line break. The first pasted line joins the text before the
// caret and the last one the text after it, so "a|b" with three lines gives "ax", "y" and "zb",
// with the caret after the pasted "z".
INSTANTIATE_TEST_SUITE_P(
    Paste, DefaultEditingTest,
    ::testing::Values(
        Case{"oneLineGoesIntoTheText", doc({para("a|b")}), {paste("xyz")}, "p: axyz|b"},
        Case{"severalLinesSplitTheBlock", doc({para("a|b")}), {paste("x\r\ny\nz")}, "p: ax\np: y\np: z|b"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DefaultEditingTest, StylesToggleOverASelectionAcrossBlocksAndSkipBlocksWithoutText)
{
    TestEditor ed(doc({para("a^bc"), image("x.png"), para("de|f")}));
    // Copied out once so that both toggles cover the same range: offset 1 in "b1" to offset 2 in
    // "b3".
    const DocRange range{ed.composer.selection()->base, ed.composer.selection()->extent};
    ed.submit(ToggleStylesRequest(range, {Attribution::bold()}));
    // Looks the block up afresh on each call and returns a copy, so nothing read before an edit is
    // used after it.
    auto text = [&](const QString &id) { return *textOf(*ed.document.blockById(id)); };
    // Attribution ranges include both ends, so 1 to 2 is "bc".
    EXPECT_TRUE(text("b1").hasAttributionThroughout(Attribution::bold(), 1, 2));
    EXPECT_FALSE(text("b1").hasAttributionAt(Attribution::bold(), 0));
    // The selection ends at caret offset 2, before "f", which makes offset 1 the last bold
    // character.
    EXPECT_TRUE(text("b3").hasAttributionThroughout(Attribution::bold(), 0, 1));
    EXPECT_FALSE(text("b3").hasAttributionAt(Attribution::bold(), 2));
    // All of it bold now: toggling again removes it everywhere.
    ed.submit(ToggleStylesRequest(range, {Attribution::bold()}));
    // The image inside the range has no text and must not count as "not bold"; otherwise the
    // second toggle would apply the style again instead of removing it.
    EXPECT_FALSE(text("b1").hasSpans());
    EXPECT_FALSE(text("b3").hasSpans());
}

TEST(DefaultEditingTest, TypedTextTakesThePreferenceStylesToggledAtTheCaret)
{
    TestEditor ed(doc({para("a|")}));
    // With a collapsed caret there is no text to restyle, so the toggle affects what is typed
    // next.
    ed.submit(TogglePreferenceStylesRequest({Attribution::italics()}));
    ed.type(QStringLiteral("bc"));
    ed.submit(TogglePreferenceStylesRequest({Attribution::italics()}));
    ed.type(QStringLiteral("d"));
    const StyledText &text = *textOf(*ed.document.blockById("b1"));
    EXPECT_EQ(text.text(), "abcd");
    // Checked with ASSERT because first() below needs a non-empty list. "b" and "c" are typed one
    // at a time, yet must end up in one span.
    ASSERT_EQ(text.spans().size(), 1);
    // Both ends are inclusive: 1 is "b" and 2 is "c", while "d" at 3 was typed after the style was
    // switched off.
    EXPECT_EQ(text.spans().first(), (AttributionSpan{Attribution::italics(), 1, 2}));
}

TEST(DefaultEditingTest, CaretAfterDeletingARangeIsWhereRangeDeletionLeavesIt)
{
    // The caret goes to the end of what is left before the range. When the range starts with the
    // document's first block and that block goes completely, it goes to the start of what follows,
    // as in "|d" and "|y".
    const QVector<TestDoc> docs{
        doc({para("a^b"), para("c|d")}),
        doc({image("^a.png"), para("c|d")}),
        doc({para("x"), image("^a.png|")}),
        doc({image("^a.png|"), para("y")}),
        doc({para("x"), image("^a.png"), rule("-|")}),
    };
    // Matched to the documents above by index, so both lists must change together.
    const QStringList expected{"p: a|d", "p: |d", "p: x|", "p: |y", "p: x|"};
    for (int i = 0; i < docs.size(); ++i) {
        TestEditor ed(docs[i]);
        ed.submit(DeleteBackwardRequest());
        // The index in the message tells which document failed.
        EXPECT_EQ(ed.describe(), expected[i]) << i;
    }
}

TEST(DefaultEditingTest, ReplaceAllBlocksClearsSelectionAndUndoesAsOneStep)
{
    TestEditor ed(doc({para("a|"), para("b")}));
    // The caret was in "b1", which is not among the new blocks, so there is no position left for
    // the selection to keep.
    ed.submit(ReplaceAllBlocksRequest(
        {ParagraphBlock::make("n1", StyledText("x")), std::make_shared<HorizontalRuleBlock>("n2")}));
    EXPECT_EQ(ed.describe(), "p: x\nhr");
    EXPECT_FALSE(ed.composer.selection());
    // A single undo has to bring back both the old blocks and the caret.
    ed.pipeline.undo();
    EXPECT_EQ(ed.describe(), "p: a|\np: b");
}

TEST(DefaultEditingTest, ParagraphAndTaskConvertBothWaysKeepingIdAndText)
{
    TestEditor ed(doc({para("buy |milk")}));
    // The caret refers to its block by id. Since the id survives the conversion, the caret stays
    // at offset 4 without being set again.
    ed.submit(ParagraphToTaskRequest("b1", true));
    EXPECT_EQ(ed.describe(), "task[x]0: buy |milk");
    // The checked state has no place in a paragraph and is dropped.
    ed.submit(TaskToParagraphRequest("b1"));
    EXPECT_EQ(ed.describe(), "p: buy |milk");
}

TEST(DefaultEditingTest, EnterEndsWithTheParagraphSubmitMarkerAfterTheSelectionChange)
{
    TestEditor ed(doc({para("ab|")}), false);
    ChangeList events;
    // Keeps the last transaction's events for use after the submit. A second transaction would
    // overwrite them.
    ed.pipeline.addTransactionListener([&](const ChangeList &changes) { events = changes; });
    ed.submit(NewlineAtCaretRequest("n"));
    // Must stop the test here, because the index size() - 2 below would be negative for a shorter
    // list.
    ASSERT_GE(events.size(), 2);
    EXPECT_TRUE(events.last()->as<ParagraphSubmitMarker>());
    // The marker has to come last, so that whoever reacts to it finds the caret already in the new
    // block.
    const auto *selection = events[events.size() - 2]->as<SelectionChangeEvent>();
    // The cast gives null for another event type, and the pointer is dereferenced next.
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->oldSelection()->extent.blockId, "b1");
    EXPECT_EQ(selection->newSelection()->extent.blockId, "n");
}
