// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "../support/typing_test_support.h"
#include "blocks/container_context.h"
#include "markdown/markdown_reader.h"
#include "markdown/markdown_writer.h"

#include <cmark-gfm.h>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace nobrel::editor;
using namespace nobrel::editor::typingtest;

namespace {

// An editor on the note `markdown`, the caret in block `index` at `offset`.
std::unique_ptr<TypingEditor> editorOn(const QString &markdown, int index, int offset)
{
    const EditorDocument document = markdownToDocument(markdown);
    TestDoc start;
    start.blocks = document.blocks();
    start.selection = DocSelection::collapsed({document.blockAt(index)->id(), NodePosition::text(offset)});
    return std::make_unique<TypingEditor>(start);
}

int countOf(const QString &html, const QString &tag)
{
    return int(html.count(tag));
}

QString html(const QString &markdown)
{
    const QByteArray utf8 = markdown.toUtf8();
    char *out = cmark_markdown_to_html(utf8.constData(), size_t(utf8.size()), CMARK_OPT_DEFAULT);
    const QString result = QString::fromUtf8(out);
    std::free(out);
    return result;
}

} // namespace

// Enter in a paragraph that continues a list item keeps the new paragraph in
// the item; Enter again in the empty paragraph leaves the item, as an empty
// item ends a list.
TEST(ContainerKeys, EnterKeepsTheItemAndEnterOnAnEmptyParagraphLeavesIt)
{
    auto ed = editorOn(QStringLiteral("1. step\n\n   more\n"), 1, 4);
    const QString context = containerOf(*ed->block(1));
    ASSERT_FALSE(context.isEmpty());
    ed->enter();
    ed->type(QStringLiteral("x"));
    ASSERT_EQ(ed->document().blockCount(), 3);
    EXPECT_EQ(containerOf(*ed->block(2)), context);
    EXPECT_EQ(countOf(html(documentToMarkdown(ed->document())), QStringLiteral("<li>")), 1);

    ed->enter();
    ed->enter();
    ed->type(QStringLiteral("out"));
    ASSERT_EQ(ed->document().blockCount(), 4);
    EXPECT_EQ(containerOf(*ed->block(3)), QString());
    const QString written = html(documentToMarkdown(ed->document()));
    EXPECT_TRUE(written.endsWith(QLatin1String("</ol>\n<p>out</p>\n"))) << qPrintable(written);
}

// Backspace at the start of a heading in a quote takes it out of the quote,
// text and all; inside a list item it leaves the item.
TEST(ContainerKeys, BackspaceAtTheStartLeavesTheInnermostContainer)
{
    auto ed = editorOn(QStringLiteral("> # Title\n>\n> quoted\n"), 0, 0);
    ed->key(Qt::Key_Backspace);
    EXPECT_EQ(containerOf(*ed->block(0)), QString());
    EXPECT_EQ(ed->show().section(u'\n', 0, 0), QStringLiteral("h1: |Title"));
    const QString written = html(documentToMarkdown(ed->document()));
    EXPECT_TRUE(written.startsWith(QLatin1String("<h1>Title</h1>\n<blockquote>"))) << qPrintable(written);

    // Elsewhere in the text Backspace deletes as usual.
    auto mid = editorOn(QStringLiteral("> # Title\n"), 0, 2);
    mid->key(Qt::Key_Backspace);
    EXPECT_EQ(mid->show(), QStringLiteral("h1: T|tle"));
    EXPECT_FALSE(containerOf(*mid->block(0)).isEmpty());
}

// A block that starts the second of two quotes in a row, split by Enter:
// both halves stay in that second quote instead of making a third.
TEST(ContainerKeys, SplittingTheFirstBlockOfAQuoteKeepsOneQuote)
{
    const QString markdown = QStringLiteral("> # One\n\n> # Two halves\n");
    ASSERT_EQ(countOf(html(markdown), QStringLiteral("<blockquote>")), 2);
    for (const int offset : {3, 0}) {
        auto ed = editorOn(markdown, 1, offset);
        ed->enter();
        ASSERT_EQ(ed->document().blockCount(), 3) << offset;
        const QString written = html(documentToMarkdown(ed->document()));
        EXPECT_EQ(countOf(written, QStringLiteral("<blockquote>")), 2) << offset << qPrintable(written);
    }
}

// Tab in a paragraph after a step makes it the step's next paragraph, and
// Shift+Tab takes it out again; a paragraph after other text ignores Tab.
TEST(ContainerKeys, TabPutsAParagraphIntoTheItemBeforeAndShiftTabTakesItOut)
{
    auto ed = editorOn(QStringLiteral("1. step\n\nmore\n"), 1, 2);
    ed->key(Qt::Key_Tab);
    EXPECT_EQ(continuedItemIndentOf(*ed->block(1)), 0);
    EXPECT_EQ(ed->show().section(u'\n', 1), QStringLiteral("p: mo|re"));
    QString written = html(documentToMarkdown(ed->document()));
    EXPECT_TRUE(written.contains(QLatin1String("<p>step</p>\n<p>more</p>\n</li>"))) << qPrintable(written);

    ed->key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(containerOf(*ed->block(1)), QString());
    written = html(documentToMarkdown(ed->document()));
    EXPECT_TRUE(written.endsWith(QLatin1String("</ol>\n<p>more</p>\n"))) << qPrintable(written);

    auto plain = editorOn(QStringLiteral("text\n\nmore\n"), 1, 0);
    plain->key(Qt::Key_Tab);
    EXPECT_EQ(containerOf(*plain->block(1)), QString());
}
