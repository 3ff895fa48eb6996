// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "blocks/markdown_keys.h"
#include "blocks/md_table_node.h"
#include "markdown/markdown_reader.h"
#include "markdown/markdown_writer.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace nobrel::editor;
using namespace nobrel::framework;

namespace {

// One line per block, in the blocks' own debug form (ids left out), with
// the containers it stands in and whether it continues the quote before.
QString dump(const EditorDocument &document)
{
    QStringList lines;
    for (const BlockPtr &block : document.blocks()) {
        // The blocks' own text may hold line breaks, so one block can take several lines of the
        // result: "a\nb" read as a single paragraph prints over two lines. Expected strings are
        // therefore compared whole and not line by line.
        QString line = block->toDebugString();
        // A block outside any container gives an empty string here and gets no " in " part. In the
        // expected strings ">" stands for a quote and a letter for a list item, chosen by its
        // indent: a for indent 0, b for indent 1. "A>a" is thus a loose item in a quote in a tight
        // item, and the letters start again at a inside the quote.
        const QString container = block->metadataValue(MarkdownKeys::container).toString();
        if (!container.isEmpty())
            line += QStringLiteral(" in ") + container;
        if (block->metadataValue(MarkdownKeys::quoteContinues).toBool())
            line += QStringLiteral(" continues");
        // This asks whether the key is present and not whether its value is true, because 0 is a
        // meaningful value: the second of two separate quotes prints "new@0", and a test of the
        // value would drop exactly that mark.
        if (block->metadata().contains(MarkdownKeys::containerStart))
            line += QStringLiteral(" new@") + block->metadataValue(MarkdownKeys::containerStart).toString();
        lines.append(line);
    }
    return lines.join(u'\n');
}

// Most tests pass plain C++ literals, which QString takes as UTF-8, so "¬" in a test arrives as
// one character and counts as one offset in the expected ranges.
QString read(const QString &markdown)
{
    return dump(markdownToDocument(markdown));
}

// The result refers into the document, so the document must be held in a variable that outlives
// it. Passing a temporary document would leave the reference dangling.
const MdTableNode &tableAt(const EditorDocument &document, int index)
{
    static const MdTableNode none(QString(), {});
    const auto *table = document.blockAt(index)->as<MdTableNode>();
    // Both branches are const lvalues of the same type, so the conditional yields a reference to
    // one of them and copies no table.
    return table ? *table : none;
}

// Collects the log lines written while it lives.
class LogCapture
{
public:
    // Installs the handler for the whole process. While the object lives, messages go into the
    // list instead of to the handler that was there before, so it has to be created before the
    // read whose messages matter.
    LogCapture()
    {
        // The list outlives each capture, so lines left by an earlier test are dropped here. For
        // the same reason a second capture made inside a first one would empty the first one's
        // lines.
        s_lines.clear();
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &message) { s_lines.append(message); });
    }
    // Puts the earlier handler back, so captures must end in the reverse order of their creation.
    // A local variable in a test does this also when an ASSERT leaves the test early.
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    const QStringList &lines() const { return s_lines; }

private:
    // Qt takes a plain function pointer as its handler. A lambda converts to one only if it
    // captures nothing, so it cannot reach a member of the object and writes to this static list
    // instead.
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

// One row of the tables below: the source, and the dump it must give. The name is free text with
// spaces and serves the failure output; it is not part of the test's own name.
struct ReadCase
{
    const char *name;
    QString markdown;
    QString expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stand in the namespace
// of ReadCase. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.name;
}

// Has no state of its own; it ties the row type to the TEST_P below, which both the block rows and
// the inline rows run through.
class MarkdownReadTest : public ::testing::TestWithParam<ReadCase>
{};

TEST_P(MarkdownReadTest, ReadsBlocksAndStyles)
{
    // Compared as std::string because GoogleTest prints those readably and shows a line diff when
    // they span several lines. The conversion goes by length, so the row with a NUL character is
    // compared past that character too.
    EXPECT_EQ(read(GetParam().markdown).toStdString(), GetParam().expected.toStdString());
}

// Ranges in the expected strings count characters of the read text from 0 and include both ends.
// In "see ![a](p.png)!" the image source has 11 characters from offset 4, hence
// rawMarkdown[4..14]. The "~" in the raw string delimiters is needed because many dumps contain
// `)"`, which would end a plain raw string early. The NUL row is joined from parts, since a C
// string literal would end at its NUL.
const ReadCase blockCases[] = {
    {"empty source", "", R"~(Paragraph[paragraph](""))~"},
    {"blank lines only", "\n\n  \n", R"~(Paragraph[paragraph](""))~"},
    {"headings atx and setext", "# One\n\n###### Six\n\nTwo\n---",
     "Paragraph[header1](\"One\")\nParagraph[header6](\"Six\")\nParagraph[header2](\"Two\")"},
    // Only the soft break (a wrapped line) carries the mark; the writer
    // writes it back as a plain line end.
    {"soft and hard breaks are line breaks", "a\nb  \nc\\\nd", R"(Paragraph[paragraph]("a
b
c
d" softBreak[1..1]))"},
    {"block quote paragraphs", "> a\n>\n> b\n\n> c",
     "Paragraph[blockquote](\"a\")\nParagraph[blockquote](\"b\") continues\nParagraph[blockquote](\"c\")"},
    // Blocks inside quotes and list items keep their containers: quote
    // paragraphs their outer ones, every other block all of them. An item
    // names only the innermost item a block continues (upper case: tight).
    {"quote holding a heading, a list and code", "> ### Note\n> text\n> - a\n> ```\n> x\n> ```",
     "Paragraph[header3](\"Note\") in >\nParagraph[blockquote](\"text\") continues\nListItem[unordered,0](\"a\") in >\n"
     "Paragraph[code](\"x\") in >"},
    {"callout inside a callout", "> a\n>\n> > b\n>\n> c",
     "Paragraph[blockquote](\"a\")\nParagraph[blockquote](\"b\") in >\nParagraph[blockquote](\"c\") continues"},
    {"two quotes of headings one after the other", "> # a\n\n> # b",
     "Paragraph[header1](\"a\") in >\nParagraph[header1](\"b\") in > new@0"},
    {"quote and list inside a list item", "- a\n\n  > q\n\n  - b\n\n    ```\n    x\n    ```\n- c",
     "ListItem[unordered,0](\"a\")\nParagraph[blockquote](\"q\") in a\nListItem[unordered,1](\"b\")\n"
     "Paragraph[code](\"x\") in b\nListItem[unordered,0](\"c\")"},
    {"list inside a quote inside a list item", "1. a\n   > - b\n   >\n   >   more",
     "ListItem[ordered,0](\"a\")\nListItem[unordered,0](\"b\") in A>\nParagraph[paragraph](\"more\") in A>a"},
    {"code right under the text of a tight item", "1. a\n   ```\n   x\n   ```\n2. b",
     "ListItem[ordered,0](\"a\")\nParagraph[code](\"x\") in A\nListItem[ordered,0](\"b\")"},
    {"rule", "a\n\n***\n\nb", "Paragraph[paragraph](\"a\")\nHorizontalRule\nParagraph[paragraph](\"b\")"},
    {"code block keeps text and language", "```js title\nx = 1\n```", "Paragraph[code](\"x = 1\") lang=js"},
    {"tilde fence without info", "~~~\ny\n~~~", "Paragraph[code](\"y\")"},
    {"indented code", "a\n\n    code\n\n```py\nz\n```",
     "Paragraph[paragraph](\"a\")\nParagraph[code](\"code\")\nParagraph[code](\"z\") lang=py"},
    {"four backticks close three", "```\na\n````\nb", "Paragraph[code](\"a\")\nParagraph[paragraph](\"b\")"},
    {"three backticks do not close four", "````\na\n```\n", "Paragraph[code](\"a\n```\")"},
    {"backtick info with backtick is no fence", "``` a`b\nc", "Paragraph[paragraph](\"``` a`b\nc\" softBreak[7..7])"},
    {"fence inside list item keeps its own language", "- a\n\n  ```rb\n  x\n  ```\n\n```py\ny\n```",
     "ListItem[unordered,0](\"a\")\nParagraph[code](\"x\") lang=rb in a\nParagraph[code](\"y\") lang=py"},
    {"nested lists", "- a\n  1. b\n     - c\n- d",
     "ListItem[unordered,0](\"a\")\nListItem[ordered,1](\"b\")\nListItem[unordered,2](\"c\")\nListItem[unordered,0]("
     "\"d\")"},
    {"item with second paragraph", "1. a\n\n   more\n2. b",
     "ListItem[ordered,0](\"a\")\nParagraph[paragraph](\"more\") in a\nListItem[ordered,0](\"b\")"},
    {"sub-item after its parent's code block", "4. a\n\n   * b\n\n   ```sh\n   x\n   ```\n\n   * c",
     "ListItem[ordered,0](\"a\")\nListItem[unordered,1](\"b\")\nParagraph[code](\"x\") lang=sh in "
     "a\nListItem[unordered,1](\"c\")"},
    {"sub-item after its parent's second paragraph", "- a\n\n  more\n\n  - [ ] b\n    - c",
     "ListItem[unordered,0](\"a\")\nParagraph[paragraph](\"more\") in a\nTask[ "
     ",1](\"b\")\nListItem[unordered,2](\"c\")"},
    {"empty item", "-\n- b", "ListItem[unordered,0](\"\")\nListItem[unordered,0](\"b\")"},
    {"tasks", "- [ ] todo\n- [x] done\n  - [X] nested",
     "Task[ ,0](\"todo\")\nTask[x,0](\"done\")\nTask[x,1](\"nested\")"},
    {"image alone is an image block", "![alt text](pic.png)", "Image(pic.png, alt=alt text)"},
    {"image with title stays inline", "![a](p.png \"T\")",
     R"~(Paragraph[paragraph]("![a](p.png "T")" rawMarkdown[0..14]))~"},
    {"image among text stays inline", "see ![a](p.png)!",
     R"~(Paragraph[paragraph]("see ![a](p.png)!" rawMarkdown[4..14]))~"},
    {"image in a quote keeps the quote", "> ![a](p.png)",
     R"~(Paragraph[blockquote]("![a](p.png)" rawMarkdown[0..10]))~"},
    {"image address with spaces", "![a](<my pic.png>)",
     R"~(Paragraph[paragraph]("![a](<my pic.png>)" rawMarkdown[0..17]))~"},
    {"html block is raw", "<div>\n*x*\n</div>\n\ntext",
     "Paragraph[paragraph](\"<div>\n*x*\n</div>\")\nParagraph[paragraph](\"text\")"},
    {"inline html is raw", "a <b>x</b>", R"~(Paragraph[paragraph]("a <b>x</b>" rawMarkdown[2..4] rawMarkdown[6..9]))~"},
    {"front matter", "---\ntitle: x\nlist: [a]\n---\n# Heading",
     "Paragraph[code](\"title: x\nlist: [a]\") lang=yaml\nParagraph[header1](\"Heading\")"},
    {"front matter with dots and CRLF", "---\r\na: 1\r\n...\r\nbody",
     "Paragraph[code](\"a: 1\") lang=yaml\nParagraph[paragraph](\"body\")"},
    {"unclosed front matter is markdown", "---\na", "HorizontalRule\nParagraph[paragraph](\"a\")"},
    {"footnotes and wiki links stay text", "See [^1] and [[Page]].",
     R"~(Paragraph[paragraph]("See [^1] and [[Page]]."))~"},
    {"reference links resolve and definitions stay", "[x][r]\n\n[r]: http://a.b/c\n[s]: /unused",
     "Paragraph[paragraph](\"x\" link(http://a.b/c)[0..0])\nParagraph[paragraph](\"[r]: http://a.b/c\n[s]: /unused\")"},
    {"footnote definitions stay in place", "a[^1]\n\n[^1]: the note\n\n# b",
     "Paragraph[paragraph](\"a[^1]\")\nParagraph[paragraph](\"[^1]: the note\")\nParagraph[header1](\"b\")"},
    {"footnote references stay text beside their definitions", "a[^1] b[^x]\n\n[^1]: note\n[^x]: other",
     "Paragraph[paragraph](\"a[^1] b[^x]\")\nParagraph[paragraph](\"[^1]: note\n[^x]: other\")"},
    {"inline image description keeps its characters", "x ![\\*a\\* \\&amp;](p.png)",
     R"~(Paragraph[paragraph]("x ![\*a\* \&amp;](p.png)" rawMarkdown[2..23]))~"},
    {"NUL is kept", QStringLiteral("a") + QChar(0) + QStringLiteral("b"),
     QStringLiteral("Paragraph[paragraph](\"a") + QChar(0) + QStringLiteral("b\")")},
};
// The tests are numbered by row, as in Blocks/MarkdownReadTest.ReadsBlocksAndStyles/0. A row put
// in the middle shifts the numbers of those after it, which matters to anyone running one by a
// filter.
INSTANTIATE_TEST_SUITE_P(Blocks, MarkdownReadTest, ::testing::ValuesIn(blockCases));

// Offsets refer to the text after markers, escapes and entities are resolved. In the row with the
// escaped carets the text starts "[^abc] [^de] [^f] [^g] ", which is 23 characters, so the linked
// "^1" is [23..24], although it stands much further along in the source.
const ReadCase inlineCases[] = {
    {"bold italics code", "**b** *i* _j_ `c`",
     R"~(Paragraph[paragraph]("b i j c" bold[0..0] italics[2..2] italics[4..4] code[6..6]))~"},
    {"strikethrough single and double", "~a~ ~~b~~",
     R"~(Paragraph[paragraph]("a b" strikethrough[0..0] strikethrough[2..2]))~"},
    {"underline", "x ¬under¬ y", R"~(Paragraph[paragraph]("x under y" underline[2..6]))~"},
    {"double underline", "¬¬u¬¬", R"~(Paragraph[paragraph]("u" underline[0..0]))~"},
    {"unmatched underline is text", "a ¬ b ¬¬c¬", R"~(Paragraph[paragraph]("a ¬ b ¬¬c¬"))~"},
    {"underline sign in code and code block", "`¬x¬`\n\n```\n¬y¬\n```",
     "Paragraph[paragraph](\"¬x¬\" code[0..2])\nParagraph[code](\"¬y¬\")"},
    {"underline nested with bold", "**¬a¬b**", R"~(Paragraph[paragraph]("ab" underline[0..0] bold[0..1]))~"},
    {"underline in link text and target", "[¬u¬](http://x/¬)",
     R"~(Paragraph[paragraph]("u" underline[0..0] link(http://x/¬)[0..0]))~"},
    // A mark that pairs counts as punctuation to the runs beside it; a lone
    // one leaves them as they were.
    {"strikethrough closing before an underline", "~---~¬-¬",
     R"~(Paragraph[paragraph]("----" strikethrough[0..2] underline[3..3]))~"},
    {"italics closing before an underline", "*(a)*¬-¬",
     R"~(Paragraph[paragraph]("(a)-" italics[0..2] underline[3..3]))~"},
    {"strong emphasis closing before an underline", "**a-**¬¬-¬¬",
     R"~(Paragraph[paragraph]("a--" bold[0..1] underline[2..2]))~"},
    {"strikethrough opening after an underline", "¬a¬~-x~",
     R"~(Paragraph[paragraph]("a-x" underline[0..0] strikethrough[1..2]))~"},
    {"runs beside a lone underline sign stay text", "~p (~¬q)", R"~(Paragraph[paragraph]("~p (~¬q)"))~"},
    {"no pairing across a link's bracket", "*a [b -*¬c¬](u)",
     R"~(Paragraph[paragraph]("*a b -*c" link(u)[3..7] underline[7..7]))~"},
    {"escaped markers are text", "\\*not\\* \\# x", R"~(Paragraph[paragraph]("*not* # x"))~"},
    {"link keeps target text", "[a **b**](docs/x.md#top)",
     R"~(Paragraph[paragraph]("a b" link(docs/x.md#top)[0..2] bold[2..2]))~"},
    {"autolink", "<https://e.org>", R"~(Paragraph[paragraph]("https://e.org" link(https://e.org)[0..12]))~"},
    // A target the address parser refuses stays a link with its target as
    // written, and the text keeps its styles.
    {"unparsable link target stays a link", "[a *b*](http://[x) ok *c*",
     R"~(Paragraph[paragraph]("a b ok c" link(http://[x)[0..2] italics[2..2] italics[7..7]))~"},
    {"link target with a backslash stays a link", "[link](foo\\)\\:)",
     R"~(Paragraph[paragraph]("link" link(foo):)[0..3]))~"},
    {"link title", "[a](u \"T \\\"x\\\"\") [b](v 'W')",
     R"~(Paragraph[paragraph]("a b" link(u "T "x"")[0..0] link(v "W")[2..2]))~"},
    {"link target with a space", "[a](<my file.md>)", R"~(Paragraph[paragraph]("a" link(my file.md)[0..0]))~"},
    {"empty link target stays a link", "[a]()", R"~(Paragraph[paragraph]("a" link()[0..0]))~"},
    {"styles in a heading", "## a `b`", R"~(Paragraph[header2]("a b" code[2..2]))~"},
    {"task text is styled", "- [ ] **x**", R"~(Task[ ,0]("x" bold[0..0]))~"},
    // Footnote-like brackets that are no footnote keep all their text, with
    // a definition in the file (which turns footnotes on) or without.
    {"bracket and caret over a line break", "x [^ab\ncd] y\n\n[^n]: note",
     "Paragraph[paragraph](\"x [^ab\ncd] y\" softBreak[6..6])\nParagraph[paragraph](\"[^n]: note\")"},
    {"escaped caret after a bracket", "[\\^abc] [&#94;de] [&#x5e;f] [&Hat;g] [\\^1](u) [&#94;h][x]\n\n[^n]: note",
     "Paragraph[paragraph](\"[^abc] [^de] [^f] [^g] ^1 [^h][x]\" link(u)[23..24])\nParagraph[paragraph](\"[^n]: "
     "note\")"},
    // A reference without a definition reads alike whether the file has
    // other definitions (and footnotes are parsed) or not.
    {"undefined footnote reference beside a definition", "a [^*1*] b [^N]\n\n[^n]: note",
     "Paragraph[paragraph](\"a [^1] b [^n]\" italics[4..4])\nParagraph[paragraph](\"[^n]: note\")"},
    {"undefined footnote reference alone", "a [^*1*] b", R"~(Paragraph[paragraph]("a [^1] b" italics[4..4]))~"},
};
// Uses the same TEST_P with another prefix; the prefix keeps the names of these tests apart from
// those of the block rows, whose numbers also start at 0.
INSTANTIATE_TEST_SUITE_P(Inline, MarkdownReadTest, ::testing::ValuesIn(inlineCases));

TEST(MarkdownReaderTest, BlocksHaveDistinctFreshIds)
{
    const EditorDocument document = markdownToDocument("a\n\nb\n\n- c");
    ASSERT_EQ(document.blockCount(), 3);
    QSet<QString> ids;
    // The form of a random (version 4) UUID in lower case without braces: the third group starts
    // with 4 and the fourth with 8, 9, a or b.
    const QRegularExpression uuid("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    for (const BlockPtr &block : document.blocks()) {
        EXPECT_TRUE(uuid.match(block->id()).hasMatch()) << block->id().toStdString();
        ids.insert(block->id());
    }
    // A set keeps equal ids once, so two blocks sharing an id would leave fewer than three
    // entries.
    EXPECT_EQ(ids.size(), 3);
}

TEST(MarkdownReaderTest, RawBlocksAndSpansAreMarked)
{
    // Gives four blocks in this order: the front matter, the HTML comment, the paragraph with
    // inline HTML and the link definition. The front matter has to open the source, as "---"
    // further down would be read as a rule or a heading underline.
    const EditorDocument document = markdownToDocument("---\na: 1\n---\n<!-- note -->\n\nx <i>y</i>\n\n[d]: /x");
    ASSERT_EQ(document.blockCount(), 4);
    EXPECT_EQ(document.blockAt(3)->metadataValue(MarkdownKeys::rawMarkdown), QVariant(true));
    // Front matter carries a key of its own, which tells it apart from a fenced block that also
    // has yaml as its language.
    EXPECT_EQ(document.blockAt(0)->metadataValue(MarkdownKeys::frontMatter), QVariant(true));
    EXPECT_EQ(document.blockAt(1)->metadataValue(MarkdownKeys::rawMarkdown), QVariant(true));
    EXPECT_EQ(textOf(*document.blockAt(1))->text(), QStringLiteral("<!-- note -->"));
    // Inline HTML marks a range of the text and not the block, so the rest of the paragraph stays
    // ordinary styled text. The same key is used on both levels; offset 2, tested next, is the "<"
    // of "<i>" in "x <i>y</i>".
    EXPECT_FALSE(document.blockAt(2)->metadata().contains(MarkdownKeys::rawMarkdown));
    EXPECT_TRUE(textOf(*document.blockAt(2))->hasAttributionAt(Attribution::named(MarkdownKeys::rawMarkdown), 2));
}

TEST(MarkdownReaderTest, UnparsableLinkStaysALinkWithoutWarning)
{
    // Stands before the read, since messages sent earlier are not collected.
    LogCapture log;
    const QString out = read("[go](http://[x)\n\n# next");
    EXPECT_EQ(out, QStringLiteral("Paragraph[paragraph](\"go\" link(http://[x)[0..1])\nParagraph[header1](\"next\")"));
    // Takes in messages from Qt itself as well as the reader's, so a complaint about the malformed
    // address from either would fail the test.
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(u'\n').toStdString();
}

TEST(MarkdownReaderTest, TablesTakeSourceAlignmentsAndCells)
{
    const EditorDocument document = markdownToDocument(
        "| A | B | C |\n|:--|:-:|--:|\n| *x* | a<br>b | ![logo](a.png) |\n| `p\\|q` | a<BR/>**b** | c<br />d |");
    ASSERT_EQ(document.blockCount(), 1);
    const MdTableNode &table = tableAt(document, 0);
    // The delimiter row is no row of the table, so four source lines give three rows. The check
    // stops the test before the cells below are asked for.
    ASSERT_EQ(table.rowCount(), 3);
    EXPECT_EQ(table.metadata().value(MdTableKeys::tableAlignments).toStringList(),
              QStringList({"left", "center", "right"}));
    EXPECT_EQ(table.cellAt(0, 0)->text().text(), QStringLiteral("A"));
    // Equality of styled texts covers the spans as well as the characters, so a missing or an
    // extra style fails here too.
    EXPECT_EQ(table.cellAt(1, 0)->text(), StyledText("x", {{Attribution::italics(), 0, 0}}));
    EXPECT_EQ(table.cellAt(1, 1)->text(), StyledText("a\nb"));
    // A cell with an image holds its Markdown source as text. The mark checked next is what tells
    // this text from one that merely looks like an image.
    EXPECT_EQ(table.cellAt(1, 2)->text(), StyledText("![logo](a.png)"));
    EXPECT_EQ(table.cellAt(1, 2)->metadataValue(MdTableKeys::rawMarkdown), QVariant(true));
    // A table splits its cells before code spans are read, so the pipe needs its backslash even
    // inside backticks. The backslash is then dropped: three characters remain, and the code style
    // covers 0 to 2.
    EXPECT_EQ(table.cellAt(2, 0)->text(), StyledText("p|q", {{Attribution::code(), 0, 2}}));
    // The break tag becomes one line break, which puts the bold "b" at offset 2. The three break
    // cells use three spellings of the tag, differing in letter case, slash and space.
    EXPECT_EQ(table.cellAt(2, 1)->text(), StyledText("a\nb", {{Attribution::bold(), 2, 2}}));
    EXPECT_EQ(table.cellAt(2, 2)->text(), StyledText("c\nd"));
    EXPECT_EQ(table.cellAt(1, 2)->metadataValue(MdTableKeys::textAlign), QVariant("right"));
    // The header cell of the same right-aligned column has no alignment of its own; the column's
    // value is found in the table's list, while body cells such as the one above carry it
    // themselves.
    EXPECT_FALSE(table.cellAt(0, 2)->metadata().contains(MdTableKeys::textAlign));
}

TEST(MarkdownReaderTest, TableCellsCarryUnderlineAndEscapedPipes)
{
    const EditorDocument document = markdownToDocument("| ¬a¬ | x \\| y |\n|---|---|");
    const MdTableNode &table = tableAt(document, 0);
    // A header with its delimiter row is a complete table, here with no body rows.
    ASSERT_EQ(table.rowCount(), 1);
    EXPECT_EQ(table.cellAt(0, 0)->text(), StyledText("a", {{Attribution::underline(), 0, 0}}));
    // Had the escaped pipe split the cell, the header would have three cells over two delimiters,
    // and the lines would not form a table at all.
    EXPECT_EQ(table.cellAt(0, 1)->text().text(), QStringLiteral("x | y"));
    // Columns without colons still get an entry, so the list is as long as the table is wide.
    EXPECT_EQ(table.metadata().value(MdTableKeys::tableAlignments).toStringList(), QStringList({"none", "none"}));
}

TEST(MarkdownReaderTest, TablesPairWithSourceTablesInOrder)
{
    // The pipe lines in the fence never start a table; the first parsed table
    // stands in a block quote, whose markers the source scan reads past, and
    // each table finds its own alignments.
    const QString markdown = "```\n| no | table |\n|---|---|\n```\n\n"
                             "> | a |\n> |:-:|\n> | b |\n\n"
                             "| d | e |\n|--:|:--|\n| f | g |";
    const EditorDocument document = markdownToDocument(markdown);
    ASSERT_EQ(document.blockCount(), 3);
    const MdTableNode &first = tableAt(document, 1);
    const MdTableNode &second = tableAt(document, 2);
    // The three pipe tables in the source have different delimiters so that a wrong pairing shows:
    // taking the lines in the fence for this table would give two "none" entries instead of one
    // "center".
    EXPECT_EQ(first.metadata().value(MdTableKeys::tableAlignments).toStringList(), QStringList({"center"}));
    EXPECT_EQ(first.cellAt(1, 0)->metadataValue(MdTableKeys::textAlign), QVariant("center"));
    EXPECT_EQ(second.metadata().value(MdTableKeys::tableAlignments).toStringList(), QStringList({"right", "left"}));

    // A body row with more cells than the header (the parser drops the
    // rest) or fewer (it fills them) still pairs its table with the source.
    const EditorDocument ragged = markdownToDocument("| a | b |\n|:-:|--:|\n| 1 | 2 | 3 |\n| 4 |");
    EXPECT_EQ(tableAt(ragged, 0).metadata().value(MdTableKeys::tableAlignments).toStringList(),
              QStringList({"center", "right"}));

    // A cell whose letters stand only in a link target pairs by its line,
    // not with the image table after it; so does a header that ends a
    // paragraph.
    const EditorDocument linked = markdownToDocument("before\n| [`](a.md) |\n|--:|\n\n| ![i](p.png) t |\n|:--|");
    ASSERT_EQ(linked.blockCount(), 3);
    EXPECT_EQ(tableAt(linked, 1).metadata().value(MdTableKeys::tableAlignments).toStringList(), QStringList({"right"}));
    // This cell holds a link and no image, so it must not be marked raw. Paired with the source of
    // the table after it, it could take over that table's image text.
    EXPECT_FALSE(tableAt(linked, 1).cellAt(0, 0)->metadata().contains(MdTableKeys::rawMarkdown));
    EXPECT_EQ(tableAt(linked, 2).cellAt(0, 0)->text().text(), QStringLiteral("![i](p.png) t"));
    EXPECT_EQ(tableAt(linked, 2).metadata().value(MdTableKeys::tableAlignments).toStringList(), QStringList({"left"}));

    // A body row without a pipe continues the table; the image cell in the
    // row after it still takes its own source text.
    const EditorDocument pipeless = markdownToDocument("| A | B |\n|:--|:-:|\nx ow\n| ![i](a.png) (| a<b |");
    const MdTableNode &rows = tableAt(pipeless, 0);
    // The header, the line without a pipe and the image row. If the scan of the source stopped at
    // the line without a pipe, the last row would have no source text to take.
    ASSERT_EQ(rows.rowCount(), 3);
    EXPECT_EQ(rows.cellAt(1, 0)->text().text(), QStringLiteral("x ow"));
    // The text is what stands between the pipes with the outer spaces trimmed. The lone "(" after
    // the image belongs to it, while the "<" in the next cell starts no tag and stays plain text.
    EXPECT_EQ(rows.cellAt(2, 0)->text(), StyledText("![i](a.png) ("));
    EXPECT_EQ(rows.cellAt(2, 0)->metadataValue(MdTableKeys::rawMarkdown), QVariant(true));
    EXPECT_EQ(rows.cellAt(2, 1)->text().text(), QStringLiteral("a<b"));

    // The parser also reads a header row without a pipe over a delimiter row
    // as a table; its image cell keeps its source text as well.
    const EditorDocument bare = markdownToDocument("*![a](p.png) t\n--:|\n| x |");
    const MdTableNode &single = tableAt(bare, 0);
    // The star that opens nothing stays, because the whole cell is kept as written and not only
    // its image.
    EXPECT_EQ(single.cellAt(0, 0)->text(), StyledText("*![a](p.png) t"));
    EXPECT_EQ(single.cellAt(0, 0)->metadataValue(MdTableKeys::rawMarkdown), QVariant(true));
    EXPECT_EQ(single.metadata().value(MdTableKeys::tableAlignments).toStringList(), QStringList({"right"}));
}

TEST(MarkdownReaderTest, SafeReadNeverFails)
{
    LogCapture log;
    // Sound input must give the same blocks through this entry point as through the plain one, and
    // leave nothing in the log.
    const EditorDocument document = safeMarkdownToDocumentWithParser("# fine");
    EXPECT_EQ(dump(document), QStringLiteral("Paragraph[header1](\"fine\")"));
    EXPECT_TRUE(log.lines().isEmpty());
}

// Bad input must read without crashing and without exhausting the stack.
TEST(MarkdownReaderTest, ReadsDeepNestingAndLongLines)
{
    // Far more levels than a note would hold, so that work which recurses or grows with the square
    // of the nesting shows up.
    const int depth = 5000;
    const QStringList sources = {
        QString(depth, u'>') + QStringLiteral(" deep"),
        QString(depth, u'[') + QStringLiteral("x") + QString(depth, u']'),
        QString(depth, u'*') + QStringLiteral("x") + QString(depth, u'*'),
        QString(depth, u'¬') + QStringLiteral("x") + QString(depth, u'¬'),
        QStringLiteral("- ").repeated(depth) + QStringLiteral("x"),
        QStringLiteral("**a ").repeated(depth),
        QStringLiteral("| a ").repeated(depth) + QStringLiteral("|\n") + QStringLiteral("|---").repeated(depth) + u'|',
    };
    for (const QString &source : sources) {
        const EditorDocument document = markdownToDocument(source);
        // What counts is that the read returns at all; the blocks themselves are left open. The
        // message shows the first 20 characters, since a whole source can run to tens of
        // thousands.
        EXPECT_GE(document.blockCount(), 1) << source.left(20).toStdString();
    }
    const EditorDocument nested = markdownToDocument(QStringLiteral("- ").repeated(depth) + QStringLiteral("x"));
    const auto *last = nested.lastBlock()->as<ListItemBlock>();
    // The lines below read through this pointer, so the test has to stop here if the last block is
    // not a list item.
    ASSERT_NE(last, nullptr);
    // Items deeper than the reader nests stand at its deepest indent.
    EXPECT_EQ(nested.blockCount(), depth);
    // Indents start at 0, so the innermost of 5000 nested items would stand at 4999 without the
    // limit. The count above shows that the limit flattens items and drops none.
    EXPECT_EQ(last->indent(), maxListItemIndent);
    EXPECT_EQ(last->text().text(), QStringLiteral("x"));

    // A 10 MB line, and a long line full of inline styles.
    const EditorDocument plain = markdownToDocument(QStringLiteral("word ").repeated(2000000));
    ASSERT_EQ(plain.blockCount(), 1);
    // Each "word " has five characters and the paragraph loses its trailing space, which leaves
    // 9,999,999.
    EXPECT_EQ(textOf(*plain.blockAt(0))->length(), 5 * 2000000 - 1);
    const EditorDocument styled = markdownToDocument(QStringLiteral("w *em* ¬u¬ ").repeated(50000));
    ASSERT_EQ(styled.blockCount(), 1);
    // Each of the 50,000 repeats gives an italics span and an underline span. Plain characters
    // stand between them, so no two join into one.
    EXPECT_EQ(textOf(*styled.blockAt(0))->spans().size(), 100000);
}

} // namespace
