// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "blocks/markdown_keys.h"
#include "blocks/md_table_node.h"
#include "markdown/markdown_readback.h"
#include "markdown/markdown_reader.h"
#include "markdown/markdown_writer.h"

#include <gtest/gtest.h>

using namespace nobrel::editor;
using namespace nobrel::framework;

namespace {

// A style over the inclusive range [start, end].
struct Style
{
    Attribution attribution;
    // Both ends belong to the style, so bold from 0 to 1 on "ab cd" covers "ab", and a style on a
    // single character has equal start and end, like the code span from 2 to 2 on the "x" of "a x
    // b". Offsets count UTF-16 units, as QString does.
    int start;
    int end;
};

// Hands the spans on in the order given, with no sorting, merging or range check here. Spans may
// overlap without nesting, which Markdown cannot spell directly: bold from 0 to 1 with italics
// from 1 to 2 on "abc" is one of the cases below. Without styles the text is plain.
StyledText styled(const QString &text, const QVector<Style> &styles = {})
{
    QVector<AttributionSpan> spans;
    for (const Style &s : styles)
        spans.append({s.attribution, s.start, s.end});
    return StyledText(text, spans);
}

const Attribution bold = Attribution::bold();
const Attribution italics = Attribution::italics();
const Attribution code = Attribution::code();
const Attribution strike = Attribution::strikethrough();
const Attribution underline = Attribution::underline();
// Marks characters that are Markdown or HTML source already, so the writer must copy them without
// escapes. In "a <span>b</span> c" it covers 2 to 7 and 9 to 15, and just the "b" between the tags
// takes ordinary styling. The same key set as metadata on a block makes the whole block verbatim.
const Attribution raw = Attribution::named(MarkdownKeys::rawMarkdown);
// A function where the other styles are constants, because the attribution carries its target: two
// links with different targets are different attributions.
Attribution link(const QString &target)
{
    return Attribution::link(target);
}

// Lets a builder take a plain string or a styled text.
struct Text
{
    // The constructors are left implicit on purpose: that is what lets a case say para("a") and
    // para(styled(...)) alike. Narrow strings are taken as UTF-8.
    Text(const char *text) : value(QString::fromUtf8(text)) {}
    Text(const QString &text) : value(text) {}
    Text(const StyledText &text) : value(text) {}
    // Returns a reference into this object, so it may be used only while the Text lives. The
    // builders pass it straight on within their own call, which keeps to that.
    operator const StyledText &() const { return value; }
    StyledText value;
};

// Shared by all builders and never reset, so blocks built in different cases get different ids
// too. No expected value may depend on an id, since its number changes with the order in which
// cases are built.
int nextId = 0;
QString id()
{
    return QStringLiteral("id-%1").arg(++nextId);
}

// Plain paragraphs, headings and quotes are one block class told apart by their type, so the
// heading and quote builders below only choose the type and come through here.
BlockPtr para(const Text &text, const QString &type = BlockTypes::paragraph)
{
    return ParagraphBlock::make(id(), text, type);
}
BlockPtr heading(int level, const Text &text)
{
    return para(text, BlockTypes::header(level));
}
BlockPtr quote(const Text &text)
{
    return para(text, BlockTypes::blockquote);
}
// The text is the code between the fences, without them. A final line break in it counts as one
// more, empty line: "a\n" is written as the line "a" and an empty line before the closing fence.
BlockPtr codeBlock(const QString &text, const QString &language = {})
{
    Metadata metadata{{MetadataKeys::blockType, BlockTypes::code}};
    // Tests for null, not for empty: the default argument is a null string and leaves the key out,
    // while an empty but non-null language would still be stored.
    if (!language.isNull())
        metadata.insert(MarkdownKeys::codeLanguage, language);
    return std::make_shared<ParagraphBlock>(id(), StyledText(text), metadata);
}
// Lists have no container block. Items stand side by side in the block list, and the indent alone
// gives their depth, so an item's parent follows from the items before it. That is why the order
// of blocks in a case matters: bullet("b", 1) after numbered("a") is written three columns in from
// the "1." marker, under the text of "a".
BlockPtr bullet(const Text &text, int indent = 0)
{
    return std::make_shared<ListItemBlock>(id(), ListItemType::Unordered, indent, text);
}
// The item holds no number of its own, and the writer gives every ordered item "1.", so two in a
// row come out as "1. a" and "1. b".
BlockPtr numbered(const Text &text, int indent = 0)
{
    return std::make_shared<ListItemBlock>(id(), ListItemType::Ordered, indent, text);
}
// A class of its own and not a third list item type, yet it can share a list with bullets. Its
// marker then depends on its neighbours: "- [ ]" in a list of tasks alone, "* [ ]" at the margin
// beside a bullet.
BlockPtr task(bool checked, const Text &text, int indent = 0)
{
    return std::make_shared<TaskBlock>(id(), checked, indent, text);
}
BlockPtr image(const QString &url, const QString &alt = {})
{
    return std::make_shared<ImageBlock>(id(), url, alt);
}
BlockPtr rule()
{
    return std::make_shared<HorizontalRuleBlock>(id());
}
// The metadata can set the cell's alignment, or mark its text as raw Markdown. A raw cell keeps
// "a\|b" as it stands, where the writer would otherwise escape both the backslash and the pipe.
MdTableCell cell(const Text &text, Metadata metadata = {})
{
    return std::make_shared<TextBlock>(id(), text, metadata);
}
// The first row is the header, written above the delimiter line. All rows should have the same
// number of cells, as the cases here do; nothing in this builder checks it.
BlockPtr table(const QVector<QVector<MdTableCell>> &rows, const QStringList &alignments = {})
{
    Metadata metadata;
    // Without the key, the writer derives each column's alignment from its cells, which the case
    // AlignmentsFromBodyCells depends on. A stored list would take precedence over the cells.
    if (!alignments.isEmpty())
        metadata.insert(MdTableKeys::tableAlignments, alignments);
    return std::make_shared<MdTableNode>(id(), rows, metadata);
}

QString write(const BlockList &blocks)
{
    return documentToMarkdown(blocks);
}

struct WriteCase
{
    // Shown through PrintTo when a case fails. It is not part of the test's name: the suites are
    // instantiated without a name generator, so the framework numbers the cases, and one inserted
    // in the middle shifts the numbers of those after it.
    const char *name;
    BlockList blocks;
    QString markdown;
};

// Found by argument-dependent lookup, so it must stay in the same namespace as WriteCase. Without
// it the test framework would print the case as raw bytes.
void PrintTo(const WriteCase &c, std::ostream *os)
{
    *os << c.name;
}

// Empty because the cases need no set-up. The three lists below, for the plain forms, for tables
// and for texts that need escapes, all run through the one test on this class.
class WriteForms : public testing::TestWithParam<WriteCase>
{};

TEST_P(WriteForms, WritesTheNormalForm)
{
    // The whole text is compared, so spaces at line ends and the lack of a final line ending count
    // too. The conversion to standard strings lets a failure print readable text. Only the writing
    // is tested here; no case is read back.
    EXPECT_EQ(write(GetParam().blocks).toStdString(), GetParam().markdown.toStdString());
}

// The forms the normal form gives each block and each style.
INSTANTIATE_TEST_SUITE_P(
    Markdown, WriteForms,
    testing::Values(
        WriteCase{"StyleEndingInsideAnotherClosesAndReopens",
                  {para(styled("ab cd", {{bold, 0, 1}, {italics, 0, 4}}))},
                  "***ab** cd*"},
        WriteCase{"CodeInsideBold", {para(styled("a x b", {{bold, 0, 4}, {code, 2, 2}}))}, "**a `x` b**"},
        WriteCase{"LinkOutermostCodeInnermost",
                  {para(styled("see docs now", {{link("https://x.org"), 4, 7}, {code, 4, 7}, {bold, 0, 7}}))},
                  "**see [`docs`](https://x.org)** now"},
        WriteCase{"StrikeAndUnderline",
                  {para(styled("gone under", {{strike, 0, 3}, {underline, 5, 9}}))},
                  QStringLiteral("~gone~ \u00ACunder\u00AC")},
        WriteCase{"HeadingLevels", {heading(1, "One"), heading(6, "Six")}, "# One\n\n###### Six"},
        WriteCase{"QuoteHardBreak", {quote("a\nb"), para("c")}, "> a  \n> b\n\nc"},
        WriteCase{"ParagraphHardBreak", {para("a\nb")}, "a  \nb"},
        WriteCase{"CodeFenceSizedAgainstCode",
                  {codeBlock("x\n```\ny"), codeBlock("a `b` c")},
                  "````\nx\n```\ny\n````\n\n```\na `b` c\n```"},
        WriteCase{"CodeLanguage", {codeBlock("print(1)", "python")}, "```python\nprint(1)\n```"},
        // A code block's last line is the empty one its text ends with.
        WriteCase{"CodeEndingInAnEmptyLine", {codeBlock("a\n")}, "```\na\n\n```"},
        WriteCase{"EmptyCodeBlock", {codeBlock("")}, "```\n```"},
        WriteCase{"ListItemsOfOneKind", {bullet("a"), bullet("b"), para("after")}, "  * a\n  * b\n\nafter"},
        WriteCase{"OrderedItemsAreAllOne", {numbered("a"), numbered("b")}, "  1. a\n  1. b"},
        WriteCase{"BulletUnderOrdered", {numbered("a"), bullet("b", 1)}, "  1. a\n     * b"},
        WriteCase{
            "NestedContinuationAfterHardBreak", {bullet("a"), bullet("b\nmore", 1)}, "  * a\n    * b  \n      more"},
        WriteCase{
            "TasksAtTheMargin", {task(false, "todo"), task(true, "done"), para("p")}, "- [ ] todo\n- [x] done\n\np"},
        WriteCase{"NestedTasksUnderTheirParent",
                  {task(false, "a"), task(true, "b", 1), task(false, "c", 2), bullet("d"), task(false, "e", 1)},
                  "* [ ] a\n  - [x] b\n    - [ ] c\n* d\n  - [ ] e"},
        // Tasks in a list with bullet items take their "*": a "-" would end
        // the list at each task and start another.
        WriteCase{"TasksAmongBulletsShareTheirList",
                  {task(false, "a"), bullet("b"), task(true, "c"), bullet("d", 1), task(false, "e", 1)},
                  "* [ ] a\n* b\n* [x] c\n  * d\n  * [ ] e"},
        WriteCase{"TaskAfterBullet", {bullet("a"), task(false, "b")}, "  * a\n* [ ] b"},
        WriteCase{"TaskAfterOrderedItem", {numbered("a"), task(false, "b")}, "  1. a\n\n- [ ] b"},
        // A typed line break is a hard break in a task too; its next line
        // stays at the margin, as a continuation of the task's text.
        WriteCase{"TaskLineBreakIsHard", {task(false, "a\nb")}, "- [ ] a  \nb"},
        // Nested, its second line stays inside the list, so "d" stays nested.
        WriteCase{"NestedTaskLineBreakStaysInTheList",
                  {bullet("a"), task(false, "b\nc", 1), bullet("d", 2)},
                  "  * a\n    - [ ] b  \n      c\n\n      * d"},
        WriteCase{
            "ImageBetweenParagraphs", {para("a"), image("pic.png", "alt"), para("b")}, "a\n\n![alt](pic.png)\n\nb"},
        // A leading "---" and a later one would read as front matter.
        WriteCase{"ImageAfterRule", {rule(), image("x.png"), rule()}, "***\n\n![](x.png)\n\n---"},
        WriteCase{"RuleAfterRule", {rule(), rule(), para("a")}, "***\n---\na"},
        WriteCase{"RuleBeforeText", {rule(), para("a")}, "---\na"},
        WriteCase{
            "TableAfterListItem", {bullet("a"), table({{cell("h")}, {cell("v")}})}, "  * a\n\n| h |\n| --- |\n| v |"},
        WriteCase{"ParagraphAfterTable", {table({{cell("h")}}), para("p")}, "| h |\n| --- |\n\np"},
        // A table ends with its block: a line starting with "|" after it
        // would otherwise read as one more row.
        WriteCase{"PipeParagraphAfterTable",
                  {table({{cell("h")}, {cell("v")}}), para("|x"), table({{cell("a")}}), para("| b\n|c")},
                  "| h |\n| --- |\n| v |\n\n|x\n\n| a |\n| --- |\n\n| b  \n|c"},
        // Whitespace other than spaces and tabs before a continuation line
        // is text: it stays after the item's content column.
        WriteCase{"ContinuationKeepsLeadingControlWhitespace",
                  {bullet("a\n\vb\n\f"), bullet(QString("c\n") + QChar(0x00A0) + "d", 1)},
                  QString("  * a  \n    \vb  \n    \f\n    * c  \n      ") + QChar(0x00A0) + "d"},
        // Two spaces on an empty line would leave it blank and end the
        // block: a break there is a backslash.
        WriteCase{"LineBreakOnAnEmptyLine",
                  {para("\nb"), quote("a\n\nb"), bullet("a"), bullet("\n\nc", 1), bullet("d", 2), task(false, "\nx")},
                  "\\\nb\n\n> a  \n> \\\n> b\n\n  * a\n    * \\\n      \\\n      c\n      * d\n* [ ] \\\nx"},
        WriteCase{"EmptyParagraphAddsTwoLines", {para("a"), para(""), para("b")}, "a\n\n\n\nb"},
        WriteCase{"NoLineEndingAtTheEnd", {para("a"), rule()}, "a\n\n---"}));

// The Part's table form: delimiters from alignments, cell escapes, <br>.
INSTANTIATE_TEST_SUITE_P(
    Tables, WriteForms,
    testing::Values(
        WriteCase{"Alignments",
                  {table({{cell("a"), cell("b"), cell("c"), cell("d")}, {cell("1"), cell("2"), cell("3"), cell("4")}},
                         {"left", "center", "right", "none"})},
                  "| a | b | c | d |\n| :--- | :---: | ---: | --- |\n| 1 | 2 | 3 | 4 |"},
        WriteCase{"AlignmentsFromBodyCells",
                  {table({{cell("a"), cell("b")}, {cell("1", {{MdTableKeys::textAlign, "right"}}), cell("2")}})},
                  "| a | b |\n| ---: | --- |\n| 1 | 2 |"},
        WriteCase{"PipeAndBackslash", {table({{cell("a|b"), cell("a\\b")}})}, "| a\\|b | a\\\\b |\n| --- | --- |"},
        WriteCase{"RawImageCellKeepsEscapedPipe",
                  {table({{cell("![x](a\\|b.png)", {{MdTableKeys::rawMarkdown, true}})}})},
                  "| ![x](a\\|b.png) |\n| --- |"},
        WriteCase{"CodeSpanWithPipe", {table({{cell(styled("a|b", {{code, 0, 2}}))}})}, "| `a\\|b` |\n| --- |"},
        WriteCase{"CodeSpanWithEscapedPipeLosesBackticks",
                  {table({{cell(styled("a\\|b", {{code, 0, 3}}))}})},
                  "| a\\\\\\|b |\n| --- |"},
        WriteCase{"LineBreakInCell", {table({{cell("a\nb"), cell("c\r\nd")}})}, "| a<br>b | c<br>d |\n| --- | --- |"},
        WriteCase{"StyledCell",
                  {table({{cell(styled("bold link", {{bold, 0, 3}, {link("u.md"), 5, 8}}))}})},
                  "| **bold** [link](u.md) |\n| --- |"},
        WriteCase{"NoRows", {table({})}, ""},
        WriteCase{
            "TwoTablesInARow", {table({{cell("a")}}), table({{cell("b")}})}, "| a |\n| --- |\n\n| b |\n| --- |"}));

// Where the plain normal form would change the document on the next read,
// the writer escapes or re-arranges as little as it can.
INSTANTIATE_TEST_SUITE_P(
    ReadsBack, WriteForms,
    testing::Values(
        // ‹**a*b****c*› would read as a literal "**a": the italics re-open with underscores.
        WriteCase{"OverlappingStyles", {para(styled("abc", {{bold, 0, 1}, {italics, 1, 2}}))}, "**a*b***_c_"},
        // Two spaces after the "*" would keep it from opening.
        WriteCase{"StyleStartingWithALineBreak", {para(styled("a.\nb", {{italics, 2, 3}}))}, "a.*\\\nb*"},
        WriteCase{"LiteralAsterisks", {para("*not emphasis*")}, "\\*not emphasis\\*"},
        WriteCase{"LiteralHash", {para("# not a heading")}, "\\# not a heading"},
        WriteCase{"LiteralListMarkers", {para("1. one\n- two\n> three")}, "1\\. one  \n\\- two  \n\\> three"},
        WriteCase{"ProseKeepsItsCharacters", {para("2 * 3 = 6, snake_case & co.")}, "2 * 3 = 6, snake_case & co."},
        WriteCase{"WikiLinksAndFootnotes", {para("See [[Home]] and note[^1].")}, "See [[Home]] and note[^1]."},
        WriteCase{"Entity", {para("&amp; stays")}, "\\&amp; stays"},
        WriteCase{"ListTextThatLooksLikeATask", {bullet("[ ] not a task")}, "  * \\[ ] not a task"},
        WriteCase{"CodeSpanWithBackticks", {para(styled("a `b` c", {{code, 0, 6}}))}, "``a `b` c``"},
        WriteCase{"CodeSpanStartingWithBacktick", {para(styled("`x", {{code, 0, 1}}))}, "`` `x ``"},
        // ‹![x](u)› would be an image.
        WriteCase{"LinkAfterExclamationMark", {para(styled("Hi!x", {{link("u"), 3, 3}}))}, "Hi\\![x](u)"},
        WriteCase{"LinkTargetWithSpace", {para(styled("doc", {{link("my file.md"), 0, 2}}))}, "[doc](<my file.md>)"},
        WriteCase{"LinkTargetWithParenthesis", {para(styled("doc", {{link("a)b"), 0, 2}}))}, "[doc](a\\)b)"},
        WriteCase{"SetextHeadingKeepsItsLines",
                  {heading(1, "two\nlines"), heading(2, "x\ny")},
                  "two  \nlines\n===\n\nx  \ny\n---"},
        WriteCase{"HeadingEndingInHashes", {heading(2, "C #")}, "## C \\#"},
        WriteCase{"HtmlBlockVerbatim",
                  {para("x"),
                   ParagraphBlock::make(id(), QStringLiteral("<div>\n  - item\n![a](b.png)\n</div>"))
                       ->withMetadataValue(MarkdownKeys::rawMarkdown, true),
                   para("y")},
                  "x\n\n<div>\n  - item\n![a](b.png)\n</div>\n\ny"},
        WriteCase{"InlineHtmlVerbatim",
                  {para(styled("a <span>b</span> c", {{raw, 2, 7}, {italics, 8, 8}, {raw, 9, 15}}))},
                  "a <span>*b*</span> c"},
        WriteCase{
            "FrontMatterByteForByte",
            {codeBlock("title: x\ntags:\n  - a\n    - b", "yaml")->withMetadataValue(MarkdownKeys::frontMatter, true),
             heading(1, "T")},
            "---\ntitle: x\ntags:\n  - a\n    - b\n---\n\n# T"}));

TEST(MarkdownWriter, AlignmentNames)
{
    // Covers both ways a cell can state its alignment: by name, as "center" in the first column,
    // and as a Qt alignment flag stored as an int, as in the third. The middle column states none.
    const QVector<MdTableRow> rows{{cell("a"), cell("b"), cell("c")},
                                   {cell("1", {{MdTableKeys::textAlign, "center"}}), cell("2"),
                                    cell("3", {{MdTableKeys::textAlign, int(Qt::AlignRight)}})}};
    EXPECT_EQ(tableColumnAlignmentNames(3, std::nullopt, rows), (QStringList{"center", "none", "right"}));
    // A given list wins over the cells even when it is too short. The first column is "left"
    // although its cell says "center", and the third is filled up with "none" although its cell
    // says right.
    EXPECT_EQ(tableColumnAlignmentNames(3, QStringList{"left"}, rows), (QStringList{"left", "none", "none"}));
    // Only the header row is passed and it states no alignment, so the columns fall back to
    // "none". The result has as many names as asked for, here two, though the row has three cells.
    EXPECT_EQ(tableColumnAlignmentNames(2, std::nullopt, rows.mid(0, 1)), (QStringList{"none", "none"}));
}

// The last resort keeps every character and drops as little styling as lets
// the text read back: one span (the shortest first), then one style, then all.
TEST(MarkdownWriter, LastResortDropsAsLittleStyleAsReadsBack)
{
    // These predicates take the place of the real read-back check, so the test fixes the order in
    // which styles are given up without depending on what the reader accepts.
    const auto noBold = [](const StyledText &t) {
        return std::none_of(t.spans().begin(), t.spans().end(),
                            [](const AttributionSpan &s) { return s.attribution == bold; });
    };
    const auto noShortBold = [](const StyledText &t) {
        return std::none_of(t.spans().begin(), t.spans().end(),
                            [](const AttributionSpan &s) { return s.attribution == bold && s.start == s.end; });
    };
    // Bold lies on "a" and on "ef", italics on "bcdef", raw on "cd". The bold spans differ in
    // length, so it shows which one is tried first.
    const StyledText text = styled("abcdef", {{bold, 0, 0}, {bold, 4, 5}, {italics, 1, 5}, {raw, 2, 3}});
    EXPECT_EQ(stylesThatReadBack(text, noShortBold), styled("abcdef", {{bold, 4, 5}, {italics, 1, 5}, {raw, 2, 3}}));
    // Dropping any single span leaves one of the two bold ones, so the next stage must remove bold
    // as a style. Italics survive, as they are not what the check refuses.
    EXPECT_EQ(stylesThatReadBack(text, noBold), styled("abcdef", {{italics, 1, 5}, {raw, 2, 3}}));
    const auto unstyled = [](const StyledText &t) {
        return std::all_of(t.spans().begin(), t.spans().end(),
                           [](const AttributionSpan &s) { return s.attribution == raw; });
    };
    // Raw stays even when all styling goes: it is no decoration but says that the characters are
    // source, and without it they would be escaped.
    EXPECT_EQ(stylesThatReadBack(text, unstyled), styled("abcdef", {{raw, 2, 3}}));
    // When no attempt is accepted, the text comes back with all its styles, so a result alone does
    // not prove that the check passed.
    EXPECT_EQ(stylesThatReadBack(text, [](const StyledText &) { return false; }), text);

    // Two short spans must both go; the long one stays, and the last call
    // is on the text returned.
    const StyledText crowded = styled("abcdef", {{bold, 0, 0}, {strike, 1, 1}, {italics, 0, 5}});
    StyledText lastCall;
    const StyledText kept = stylesThatReadBack(crowded, [&](const StyledText &t) {
        // Keeps the text of the latest attempt. A caller whose predicate stores something as it
        // runs can then rely on it describing the returned text and not an attempt that was
        // rejected.
        lastCall = t;
        return std::none_of(t.spans().begin(), t.spans().end(),
                            [](const AttributionSpan &s) { return s.start == s.end; });
    });
    EXPECT_EQ(kept, styled("abcdef", {{italics, 0, 5}}));
    EXPECT_EQ(lastCall, kept);
}

TEST(MarkdownWriter, OffsetMapping)
{
    const EditorDocument document(BlockList{para("ab"), bullet("c"), bullet("d"), para("ef")});
    // "ab" | "\n\n  * c" | "\n  * d" | "\n\nef"
    EXPECT_EQ(approximateMarkdownOffsetForNodeIndex(document, 0), 0);
    // Each block's piece begins with the separator before it, so the second block starts at 2,
    // right after "ab", and not at its "*". The pieces are 2, 7, 6 and 4 long, which puts the
    // third block at 9 and the end at 19.
    EXPECT_EQ(approximateMarkdownOffsetForNodeIndex(document, 1), 2);
    EXPECT_EQ(approximateMarkdownOffsetForNodeIndex(document, 2), 9);
    // An index past the last block gives the end of the text.
    EXPECT_EQ(approximateMarkdownOffsetForNodeIndex(document, 9), int(documentToMarkdown(document).size()));
    EXPECT_EQ(approximateNodeIndexForMarkdownOffset(document, 0), 0);
    EXPECT_EQ(approximateNodeIndexForMarkdownOffset(document, 3), 1);
    // An offset on a border belongs to the piece that ends there, so the two functions are not
    // exact inverses: block 2 maps to offset 9, but 9 maps back to block 1, and only 10 reaches
    // block 2.
    EXPECT_EQ(approximateNodeIndexForMarkdownOffset(document, 9), 1);
    EXPECT_EQ(approximateNodeIndexForMarkdownOffset(document, 10), 2);
    // Offsets past the end give the last block. An empty document gives 0 although it has no such
    // block, so a caller must still check before using the index.
    EXPECT_EQ(approximateNodeIndexForMarkdownOffset(document, 1000), 3);
    EXPECT_EQ(approximateNodeIndexForMarkdownOffset(EditorDocument(), 5), 0);
}

} // namespace
