// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
//
// Hostile and extreme files: they must open (or fail with a clear error),
// save, and open again without crashing, and lose no text on the way.

#include "markdown/document_content_equality.h"
#include "markdown/markdown_reader.h"
#include "markdown/markdown_writer.h"

#include <gtest/gtest.h>

using namespace nobrel::editor;
using namespace nobrel::framework;

namespace {

QString repeated(const QString &piece, int count)
{
    QString text;
    text.reserve(piece.size() * count);
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

/// Every character of the document's texts, cells included.
QString allText(const EditorDocument &document)
{
    QString text;
    for (const BlockPtr &block : document.blocks()) {
        if (const StyledText *styled = textOf(*block))
            text += styled->text();
        if (const auto *table = block->as<MdTableNode>()) {
            for (const MdTableRow &row : table->rows())
                for (const MdTableCell &cell : row)
                    text += cell->text().text();
        }
        if (const auto *image = block->as<ImageBlock>())
            text += image->altText() + image->url();
    }
    return text;
}

/// Opens, saves and opens again, as the editor does with a file. The read
/// may fail only with the parser's own error; everything after it must work.
void openSaveAndReopen(const QString &markdown, int expectedBlocks = -1)
{
    const EditorDocument opened = safeMarkdownToDocumentWithParser(markdown);
    if (expectedBlocks >= 0) {
        EXPECT_EQ(opened.blockCount(), expectedBlocks);
    }
    ASSERT_GT(opened.blockCount(), 0);
    const QString saved = documentToMarkdown(opened);
    const EditorDocument reopened = safeMarkdownToDocumentWithParser(saved);
    EXPECT_EQ(firstContentDifference(opened, reopened), QString());
}

} // namespace

TEST(MarkdownRobustnessTest, DeepNestingOpensAndSaves)
{
    const int depth = 5000;
    const int listDepth = 1000;
    const struct
    {
        const char *name;
        QString markdown;
    } cases[] = {
        {"block quotes", repeated(QStringLiteral("> "), depth) + QStringLiteral("deep")},
        {"bullet lists on one line", repeated(QStringLiteral("- "), listDepth) + QStringLiteral("deep")},
        {"ordered lists on one line", repeated(QStringLiteral("1. "), listDepth) + QStringLiteral("deep")},
        {"quotes and lists", repeated(QStringLiteral("> - "), listDepth) + QStringLiteral("deep")},
        {"indented lists",
         [] {
             QString text;
             for (int i = 0; i < 1000; ++i)
                 text += QString(2 * i, QLatin1Char(' ')) + QStringLiteral("- item\n");
             return text;
         }()},
        {"brackets", repeated(QStringLiteral("["), depth) + QStringLiteral("x") + repeated(QStringLiteral("]"), depth)},
        {"links in links", repeated(QStringLiteral("["), depth) + QStringLiteral("x")
                               + repeated(QStringLiteral("](https://example.com/)"), depth)},
        {"unclosed links", repeated(QStringLiteral("[a]("), depth)},
        {"emphasis", repeated(QStringLiteral("*"), depth) + QStringLiteral("x") + repeated(QStringLiteral("*"), depth)},
        {"alternating emphasis",
         repeated(QStringLiteral("*_"), depth) + QStringLiteral("x") + repeated(QStringLiteral("_*"), depth)},
        {"strikethrough and underline",
         repeated(QStringLiteral("~¬"), depth) + QStringLiteral("x") + repeated(QStringLiteral("¬~"), depth)},
        {"images in links", repeated(QStringLiteral("[!["), depth) + QStringLiteral("x")
                                + repeated(QStringLiteral("](a.png)](b)"), depth)},
        {"backtick runs", repeated(QStringLiteral("`"), depth) + QStringLiteral("x")},
        {"inline html", repeated(QStringLiteral("<span>"), depth) + QStringLiteral("x")},
        {"table cells",
         QStringLiteral("| a |\n|---|\n| ") + repeated(QStringLiteral("*["), depth) + QStringLiteral(" |")},
        {"fences", repeated(QStringLiteral("```\n"), depth)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        openSaveAndReopen(c.markdown);
    }
}

// A note nested deeper than the reader keeps is written as the reader reads
// it: its deeper blocks stand at the deepest level, one line each, so the
// written size grows with the depth, not with its square (ten thousand "- "
// once took 100 MB), and one more level in the file is a few more bytes.
TEST(MarkdownRobustnessTest, DeepNestingIsWrittenWithinAFactorOfItsSize)
{
    // Every line stands behind at most the deepest prefix the reader keeps:
    // about 32 levels of item columns and quote markers, the widest ordered
    // items in quotes taking about 40 characters for each level of the file.
    const int factor = 48;
    const QString pieces[] = {
        QStringLiteral("- "),   QStringLiteral("> "),     QStringLiteral("1. "),    QStringLiteral("- > "),
        QStringLiteral("> - "), QStringLiteral("* - + "), QStringLiteral("- [ ] "), QStringLiteral("1. > 1) "),
    };
    // What ends the nesting: text, or a quote and code that continue the
    // deepest item (found by the fuzzer: they named an item deeper than the
    // deepest one read).
    const QString endings[] = {QStringLiteral("deep"), QStringLiteral("> deep"),
                               QStringLiteral("deep\n\n```\ncode\n```")};
    for (const QString &piece : pieces) {
        for (const QString &ending : endings) {
            for (const int depth : {1, 31, 32, 33, 100, 1000, 10000}) {
                if (depth > 1000 && ending != endings[0])
                    continue;
                SCOPED_TRACE(QStringLiteral("%1 x %2 %3").arg(depth).arg(piece, ending).toStdString());
                const QString markdown = repeated(piece, depth) + ending;
                const EditorDocument opened = markdownToDocument(markdown);
                const QString saved = documentToMarkdown(opened);
                EXPECT_LE(saved.size(), factor * markdown.size());
                const EditorDocument reopened = markdownToDocument(saved);
                ASSERT_EQ(firstContentDifference(opened, reopened), QString());
                EXPECT_EQ(documentToMarkdown(reopened), saved);
                // One more level in the file, one line more in the note.
                const QString deeper = documentToMarkdown(markdownToDocument(piece + markdown));
                EXPECT_LE(deeper.size() - saved.size(), factor * piece.size());
            }
        }
    }
}

// Items indented past the deepest indent the reader gives (a tab typed in a
// note nested that deep) are written at that indent, and read back so.
TEST(MarkdownRobustnessTest, ItemsIndentedPastTheDeepestIndentAreWrittenThere)
{
    BlockList blocks;
    for (int indent = 0; indent < 60; ++indent)
        blocks.append(std::make_shared<ListItemBlock>(QString::number(indent), ListItemType::Unordered, indent,
                                                      StyledText(QStringLiteral("item"))));
    const QString saved = documentToMarkdown(blocks);
    const EditorDocument reopened = markdownToDocument(saved);
    ASSERT_EQ(reopened.blockCount(), 60);
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(reopened.blockAt(i)->as<ListItemBlock>()->indent(), std::min(i, maxListItemIndent)) << i;
    EXPECT_EQ(documentToMarkdown(reopened), saved);
}

TEST(MarkdownRobustnessTest, VeryLongSingleLinesOpenAndSave)
{
    // A 10 MB line of prose, and a shorter line with styles and links spread
    // through it: cmark-gfm 0.29.0.gfm.6 (Debian 12) takes time quadratic in
    // the number of emphasis runs and links within one paragraph, so a
    // styled 10 MB line would take minutes there; that is measured by the
    // benchmarks, not here.
    const int tenMegabytes = 10 * 1024 * 1024;
    const QString words = repeated(QStringLiteral("word "), 200);
    const struct
    {
        const char *name;
        QString line;
    } cases[] = {
        {"10 MB of words", repeated(QStringLiteral("word "), tenMegabytes / 5)},
        {"2 MB with styles", repeated(words + QStringLiteral("*a* **b** [c](d) `e` ¬u¬ "), 2000)},
        {"2 MB of footnote-like labels", QStringLiteral("x ") + repeated(QStringLiteral("[^a]: "), 300000)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        openSaveAndReopen(c.line, 1);
    }
}

TEST(MarkdownRobustnessTest, NulBytesAndStrayLineEndingsAreKept)
{
    const QString nul(QChar(0));
    const QString markdown = QStringLiteral("a") + nul + QStringLiteral("b\r\n\r\n# he") + nul
                             + QStringLiteral("ad\r\r- item ") + nul + QStringLiteral("\n\n| x") + nul
                             + QStringLiteral(" |\n|---|\n| ") + nul + QStringLiteral(" |\n\n```\ncode") + nul
                             + QStringLiteral("\n```");
    const EditorDocument opened = markdownToDocument(markdown);
    EXPECT_EQ(allText(opened).count(nul), 6);
    openSaveAndReopen(markdown);
}

TEST(MarkdownRobustnessTest, ReadBackHoldsOnInputsTheFuzzerFound)
{
    const QString cases[] = {
        // A short row whose cell holds an image: the parser pads the row, so
        // the source table does not match until the writer has padded it.
        QStringLiteral("| A | B |\n|---|---|\n| ![i](a.png) |"),
    };
    for (const QString &markdown : cases) {
        SCOPED_TRACE(markdown.toStdString());
        openSaveAndReopen(markdown);
        const QString saved = documentToMarkdown(markdownToDocument(markdown));
        EXPECT_EQ(documentToMarkdown(markdownToDocument(saved)), saved);
    }
}

// Found by the fuzzer: a body row that looks like a delimiter row must not
// split the table when blank lines are placed around tables.
TEST(MarkdownRobustnessTest, ReadBackOfTableBodyRowsThatLookLikeADelimiterRow)
{
    // The body row ‹| :-- |› is taken for the delimiter row of a new table
    // when the blank lines around tables are placed, which splits the table
    // and drops rows on the next read.
    openSaveAndReopen(QStringLiteral("| A |\n|---|\n| b |\n| :-- |"));
}
