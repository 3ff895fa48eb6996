// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "../support/typing_test_support.h"
#include "code_blocks/code_block_editing.h"
#include "code_blocks/code_highlighter.h"
#include "markdown/markdown_writer.h"

#include <gtest/gtest.h>

using namespace nobrel::editor;
using namespace nobrel::editor::typingtest;

namespace {

// Types into a small test editor and compares the whole document, written as one string, with the
// expected one. In these strings "|" is the caret, "^" the other end of a selection and "⏎" a line
// break inside a block. The tests cover how a code block is opened, edited, left, recoloured and
// undone. Colours are not part of the string, so they are compared separately with what the
// highlighter gives for the same code.
TestDoc codeIn(const QString &language, const QString &marked)
{
    TestDoc start = doc({code(marked)});
    // The language is stored as metadata on a changed copy of the block, which takes the old one's
    // place. The text is unchanged, so the caret set by the marked text still fits.
    start.blocks[0] = start.blocks[0]->withMetadataValue(MarkdownKeys::codeLanguage, language);
    return start;
}

} // namespace

TEST(CodeBlockEditingTest, AFenceAndEnterOpenACodeBlock)
{
    // Exactly three backticks open a block, alone or directly followed by a word; "klingon_2"
    // shows that digits and underscores are allowed. In the other cases Enter just splits the
    // paragraph and the typed characters stay.
    const struct
    {
        const char *what;
        QString typed;
        QString expected;
    } cases[] = {
        {"with a language", "```python", "code[python]: |\np: after"},
        {"without a language", "```", "code: |\np: after"},
        {"an unknown language word is kept", "```klingon_2", "code[klingon_2]: |\np: after"},
        {"a space before the word", "``` js", "p: ``` js\np: |\np: after"},
        {"a word with other characters", "```c++", "p: ```c++\np: |\np: after"},
        {"four backticks", "````", "p: ````\np: |\np: after"},
        {"tildes", "~~~", "p: ~~~\np: |\np: after"},
    };
    for (const auto &c : cases) {
        // Each case gets its own editor, so no text or undo history carries over. The second
        // paragraph shows that the blocks below are left alone.
        TypingEditor ed(doc({para("|"), para("after")}));
        ed.type(c.typed);
        ed.enter();
        EXPECT_EQ(ed.show(), c.expected) << c.what;
    }
}

TEST(CodeBlockEditingTest, EnterInsideACodeBlock)
{
    // After an opening bracket, white space behind it ignored, Enter adds an indented line and
    // puts the closer on a line of its own. With "  if (x) {" the caret line gets the two existing
    // spaces plus two more, and the brace gets two. Otherwise the line's own indentation is
    // repeated.
    const struct
    {
        const char *what;
        QString marked;
        QString expected;
    } cases[] = {
        {"after an opening brace", "  if (x) {|", "code:   if (x) {⏎    |⏎  }"},
        {"after an opening parenthesis", "foo(|", "code: foo(⏎  |⏎)"},
        {"after a bracket with white space behind it", "x = [  |", "code: x = [  ⏎  |⏎]"},
        {"the closer comes even when one follows", "x[|]", "code: x[⏎  |⏎]]"},
        {"keeps the indentation", "    return x|", "code:     return x⏎    |"},
        {"keeps tab indentation", "\tcall()|", "code: \tcall()⏎\t|"},
        {"in the middle of a line", "ab|cd", "code: ab⏎|cd"},
        {"on an empty last line it leaves the block", "a\n|", "code: a\np: |"},
        {"on an empty block it stays", "|", "code: ⏎|"},
    };
    // An empty last line is dropped when Enter leaves the block, so "a" keeps no trailing line
    // break. A block that is empty altogether only gets a new line.
    for (const auto &c : cases) {
        TypingEditor ed(doc({code(c.marked)}));
        ed.enter();
        EXPECT_EQ(ed.show(), c.expected) << c.what;
    }
}

TEST(CodeBlockEditingTest, AClosingFenceTypedInACodeBlockEndsIt)
{
    // The fence must start its line. Whatever follows it moves to a paragraph below, with the
    // caret at its end: in the middle case that text is a line break and "c".
    const struct
    {
        const char *what;
        QString marked;
        QString expected;
    } cases[] = {
        {"on the last line", "a\n|", "code: a\np: |"},
        {"in the middle, the rest moves below", "a\n|\nc", "code: a\np: ⏎c|"},
        {"on the first line", "|abc", "code: \np: abc|"},
        {"after other text on the line nothing happens", "a |", "code: a ```|"},
    };
    for (const auto &c : cases) {
        TypingEditor ed(doc({code(c.marked)}));
        // No Enter follows: the third backtick alone ends the block.
        ed.type(QStringLiteral("```"));
        EXPECT_EQ(ed.show(), c.expected) << c.what;
    }
}

TEST(CodeBlockEditingTest, TabIndentsOnlyInCodeBlocks)
{
    // Only a plain caret in a code block gets the two spaces. A selection there stays as it is,
    // and outside code blocks the key is left to the framework, which may indent a list item.
    const struct
    {
        const char *what;
        TestDoc start;
        Qt::KeyboardModifiers modifiers;
        QString expected;
    } cases[] = {
        {"caret in a code block", doc({code("x|")}), Qt::NoModifier, "code: x  |"},
        {"in a paragraph the framework decides", doc({para("x|")}), Qt::NoModifier, "p: x|"},
        {"a list item is indented by the framework", doc({bullet("a"), bullet("b|")}), Qt::NoModifier,
         "ul0: a\nul1: b|"},
        {"a selection in a code block", doc({code("^ab|")}), Qt::NoModifier, "code: ^ab|"},
    };
    for (const auto &c : cases) {
        TypingEditor ed(c.start);
        ed.key(Qt::Key_Tab, c.modifiers);
        EXPECT_EQ(ed.show(), c.expected) << c.what;
    }
    TypingEditor ed(doc({code("x|")}));
    EXPECT_EQ(ed.key(Qt::Key_Backtab, Qt::ShiftModifier), KeyResult::handled); // the framework's outdent, not ours
    EXPECT_EQ(ed.show(), "code: x|");
}

TEST(CodeBlockEditingTest, ChangingTheLanguageRecoloursInTheSameTransaction)
{
    TypingEditor ed(codeIn(QStringLiteral("js"), QStringLiteral("var x = 1;|")));
    // Reads the block afresh on each use, because an edit puts a new block in the old one's place
    // and an earlier pointer would show the old state.
    const auto text = [&] { return *textOf(*ed.block(0)); };
    // Without colours at the start, the later check that they are gone would prove nothing.
    ASSERT_TRUE(text().hasSpans()) << "js is coloured on the way in";

    // A null language removes the metadata key instead of storing an empty value. The colours go
    // with it, while the code itself stays the same.
    ed.editor().submit(makeRequest(ChangeCodeBlockLanguageRequest(QStringLiteral("b1"), QString())));
    EXPECT_FALSE(ed.block(0)->metadata().contains(MarkdownKeys::codeLanguage));
    EXPECT_FALSE(text().hasSpans());
    EXPECT_EQ(text().text(), "var x = 1;");

    ed.editor().submit(makeRequest(ChangeCodeBlockLanguageRequest(QStringLiteral("b1"), QStringLiteral("python"))));
    EXPECT_EQ(ed.show(), "code[python]: var x = 1;|");
    // Compares the styled text, colours included, with a fresh highlighting of the same code.
    EXPECT_EQ(text(), highlightCode(QStringLiteral("var x = 1;"), QStringLiteral("python")));
}

TEST(CodeBlockEditingTest, LanguageChangesOfOtherBlocksAreIgnored)
{
    TypingEditor ed(doc({para("text|")}));
    // "b1" exists but is a paragraph, and "missing" is no block at all. Both requests must pass
    // without an error and without leaving a language behind.
    ed.editor().submit(makeRequest(ChangeCodeBlockLanguageRequest(QStringLiteral("b1"), QStringLiteral("js"))));
    ed.editor().submit(makeRequest(ChangeCodeBlockLanguageRequest(QStringLiteral("missing"), QStringLiteral("js"))));
    EXPECT_EQ(ed.show(), "p: text|");
    EXPECT_FALSE(ed.block(0)->metadata().contains(MarkdownKeys::codeLanguage));
}

TEST(CodeBlockEditingTest, TypingIntoANewBlockKeepsItColouredAndWritesPlainCode)
{
    TypingEditor ed(doc({para("|")}));
    ed.type(QStringLiteral("```js"));
    ed.enter();
    ed.type(QStringLiteral("if (x) {"));
    // Enter after the brace already adds the indentation and the closing brace, so only the
    // statement is typed next.
    ed.enter();
    ed.type(QStringLiteral("return 1;"));
    EXPECT_EQ(ed.show(), "code[js]: if (x) {⏎  return 1;|⏎}");
    const QString code = QStringLiteral("if (x) {\n  return 1;\n}");
    EXPECT_EQ(*textOf(*ed.block(0)), highlightCode(code, QStringLiteral("js")));
    // The written Markdown holds the fence, the language and the bare code; the colours leave no
    // trace in it.
    EXPECT_EQ(documentToMarkdown(ed.document()), "```js\n" + code + "\n```");
}

TEST(CodeBlockEditingTest, ColoursAreReplacedOnlyWhenAKeystrokeChangesThem)
{
    TypingEditor ed(codeIn(QStringLiteral("cpp"), QStringLiteral("in|\nint value = 1; // note")));
    // Counts edits that replace a whole block. Typing a character is not such an edit, so the
    // count shows only how often the colours had to be set anew.
    int replacements = 0;
    ed.editor().addTransactionListener([&](const ChangeList &changes) {
        for (const DocumentEdit &edit : documentEditsOf(changes))
            replacements += edit.kind == DocumentEdit::Kind::BlockReplaced;
    });
    const auto expectColoured = [&](const QString &code) {
        EXPECT_EQ(*textOf(*ed.block(0)), highlightCode(code, QStringLiteral("cpp")));
    };

    ed.type(QStringLiteral("t")); // "int" becomes a keyword
    expectColoured(QStringLiteral("int\nint value = 1; // note"));
    EXPECT_EQ(replacements, 1);

    // A letter typed inside a name or between operators moves the colours
    // behind it along; inside a comment it cuts the comment's colour, which
    // the block gets back.
    const auto typeAfter = [&](const QString &before) {
        // Finds the first occurrence in the current text, so the order of the calls below matters:
        // once "val" has become "valx", the text no longer contains "value ".
        const int offset = int(textOf(*ed.block(0))->text().indexOf(before)) + int(before.size());
        ed.select(DocSelection::collapsed({QStringLiteral("b1"), NodePosition::text(offset)}));
        // Reset after the caret has been moved, so that only the keystroke is counted.
        replacements = 0;
        ed.type(QStringLiteral("x"));
        return replacements;
    };
    EXPECT_EQ(typeAfter(QStringLiteral("value ")), 0);
    EXPECT_EQ(typeAfter(QStringLiteral("val")), 0);
    EXPECT_EQ(typeAfter(QStringLiteral("// no")), 1);
    expectColoured(QStringLiteral("int\nint valxue x= 1; // noxte"));
}

TEST(CodeBlockEditingTest, EachStepIsUndoneOnItsOwn)
{
    TypingEditor ed(doc({para("|")}));
    ed.type(QStringLiteral("```"));
    ed.enter();
    ASSERT_EQ(ed.show(), "code: |");
    // One undo takes back only the change into a code block. The paragraph split made by Enter
    // remains, which shows that the two are separate steps.
    ed.controller->undo();
    EXPECT_EQ(ed.show(), "p: ```\np: |");
}
