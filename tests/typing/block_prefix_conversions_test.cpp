// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "../support/typing_test_support.h"
#include "typing/block_prefix_conversions.h"

#include <gtest/gtest.h>

using namespace nobrel::editor;
using namespace nobrel::editor::typingtest;

namespace {

// Types block prefixes such as "# ", "> " and "[ ] " into small documents and compares a text
// picture of the result, where "|" is the caret. The table tests hand their rows to runCases,
// which gives each row a fresh TypingEditor, so no row depends on another. The other tests check
// what those pictures leave out: kept styles, undo steps and the order of the pipeline's
// reactions.
struct TypingCase
{
    const char *what;
    TestDoc start;
    QString typed;
    QString expected;
};

void runCases(const std::vector<TypingCase> &cases)
{
    for (const TypingCase &c : cases) {
        TypingEditor ed(c.start);
        ed.type(c.typed);
        // A mismatch does not stop the loop, so `what` is needed to tell which row failed.
        EXPECT_EQ(ed.show(), c.expected) << c.what;
    }
}

} // namespace

TEST(BlockPrefixConversionTest, HeadingsAndQuotesFromATypedPrefix)
{
    // A prefix converts only when it opens the block and the caret stands right behind it: "ab|cd"
    // becomes "ab# |cd", and a space typed after "# x" changes nothing but the text.
    runCases({
        {"# in an empty paragraph", doc({para("|")}), "# ", "h1: |"},
        {"###### is the deepest", doc({para("|")}), "###### ", "h6: |"},
        {"seven # stay text", doc({para("|")}), "####### ", "p: ####### |"},
        {"## in front of existing text keeps it", doc({para("|Title")}), "## ", "h2: |Title"},
        {"# in the middle of a paragraph", doc({para("ab|cd")}), "# ", "p: ab# |cd"},
        {"a prefix the caret left behind", doc({para("# x|")}), " ", "p: # x |"},
        {"# in a code block is code", doc({code("|")}), "# ", "code: # |"},
        {"> makes a quote", doc({para("|")}), "> ", "quote: |"},
        {"> in front of existing text", doc({para("|said so")}), "> ", "quote: |said so"},
        {"> in a code block is code", doc({code("x\n|")}), "> ", "code: x⏎> |"},
        {"# in a quote makes a heading", doc({quote("|")}), "# ", "h1: |"},
    });
}

TEST(BlockPrefixConversionTest, TasksFromATypedCheckbox)
{
    // In "- [ ] " the "- " has already made a list item when the checkbox is completed, so this
    // row converts an item, not a paragraph. The digit in the picture is the indent: an item at
    // indent 2 becomes a task at 0.
    runCases({
        {"[] is unchecked", doc({para("|")}), "[] ", "task[ ]0: |"},
        {"[ ] is unchecked", doc({para("|")}), "[ ] ", "task[ ]0: |"},
        {"[X] is checked", doc({para("|")}), "[X] ", "task[x]0: |"},
        {"[y] stays text", doc({para("|")}), "[y] ", "p: [y] |"},
        {"[x] in front of existing text", doc({para("|buy milk")}), "[x] ", "task[x]0: |buy milk"},
        {"- [ ] goes through a list item", doc({para("|")}), "- [ ] ", "task[ ]0: |"},
        {"a nested list item becomes a top-level task", doc({bullet("a"), bullet("b", 1), bullet("|", 2)}), "[ ] ",
         "ul0: a\nul1: b\ntask[ ]0: |"},
        {"headings never convert", doc({heading(2, "|")}), "[ ] ", "h2: [ ] |"},
        {"code blocks never convert", doc({code("|")}), "[x] ", "code: [x] |"},
        {"not at the caret", doc({para("[ ] x|")}), " ", "p: [ ] x |"},
    });
}

TEST(BlockPrefixConversionTest, TaskKeepsTheStylesOfTheRestOfTheText)
{
    StyledText text(QStringLiteral("buy milk"));
    text.addAttribution(Attribution::bold(), 4, 7);
    TestDoc start;
    start.blocks = {ParagraphBlock::make(QStringLiteral("b1"), text)};
    start.selection = DocSelection::collapsed({QStringLiteral("b1"), NodePosition::text(0)});
    TypingEditor ed(start);
    ed.type(QStringLiteral("[x] "));
    const auto *task = ed.block(0)->as<TaskBlock>();
    ASSERT_TRUE(task);
    EXPECT_TRUE(task->checked());
    // Bold covers "milk", offsets 4 to 7 with the end included. The four typed characters push it
    // to 8 to 11, and removing them must bring it back.
    EXPECT_EQ(task->text(), text);
}

TEST(BlockPrefixConversionTest, UndoTakesBackTheConversionBeforeTheTyping)
{
    TypingEditor ed(doc({para("|")}));
    ed.type(QStringLiteral("# "));
    ASSERT_EQ(ed.show(), "h1: |");
    // One undo reverts just the conversion, which leaves the typed "# " as text.
    ed.controller->undo();
    EXPECT_EQ(ed.show(), "p: # |");
}

TEST(BlockPrefixConversionTest, InstallReplacesTheFrameworkRulesInPlace)
{
    EditorDocument document;
    EditComposer composer;
    EditPipeline pipeline(document, composer);
    pipeline.reactions() = defaultReactions();
    QStringList before;
    for (const EditReactionPtr &reaction : pipeline.reactions())
        before << reaction->name();
    installBlockPrefixConversions(pipeline);
    QStringList after;
    for (const EditReactionPtr &reaction : pipeline.reactions())
        after << reaction->name();
    // Swapping the names at their old indexes makes the comparison cover position too: a rule
    // appended at the end would fail.
    before.replace(before.indexOf("headerConversion"), "MdHeaderConversionReaction");
    before.replace(before.indexOf("blockquoteConversion"), "MdBlockquoteConversionReaction");
    EXPECT_EQ(after, before);
}
