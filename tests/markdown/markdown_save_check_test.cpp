// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
//
// The check a save makes before it replaces a note's file: the text written
// must read back with every block the user did not edit as it was read.

#include "markdown/document_content_equality.h"
#include "markdown/markdown_reader.h"
#include "markdown/markdown_source.h"
#include "markdown/markdown_writer.h"

#include <gtest/gtest.h>

using namespace nobrel::editor;
using namespace nobrel::framework;

namespace {

// A unit whose normal form reads back otherwise: a stand-in for what the
// writer cannot yet spell. The test below says so first, so that when the
// writer learns it, another such unit is picked.
const QString unspellable = QStringLiteral("*x****x*\nx***");

BlockList withLastTextEnding(BlockList blocks, const QString &added)
{
    const auto *text = blocks.last()->as<TextBlock>();
    blocks.last() = text->withText(StyledText(text->text().text() + added));
    return blocks;
}

} // namespace

TEST(MarkdownSaveCheck, TheStandInUnitDoesNotReadBackInTheNormalForm)
{
    const EditorDocument read = markdownToDocument(unspellable);
    EXPECT_NE(firstContentDifference(read, markdownToDocument(documentToMarkdown(read))), QString());
}

TEST(MarkdownSaveCheck, KeepsAnUntouchedUnitAsWrittenWhenItsNormalFormWouldChangeIt)
{
    const QString original = unspellable + QStringLiteral("\n\n  * item\n\nlast");
    MarkdownSource source;
    const BlockList blocks = markdownToBlocksWithSource(original, source);
    const BlockList after = withLastTextEnding(blocks, QStringLiteral("!"));
    for (const bool keepUntouched : {false, true}) {
        SCOPED_TRACE(keepUntouched);
        const MarkdownToSave save = markdownToSave(after, source, keepUntouched);
        ASSERT_TRUE(save.markdown);
        EXPECT_EQ(*save.markdown, unspellable + QStringLiteral("\n\n  * item\n\nlast!"));
        EXPECT_NE(save.difference, QString());
        EXPECT_EQ(firstContentDifference(EditorDocument(markdownToBlocks(*save.markdown)), EditorDocument(after)),
                  QString());
    }
}

TEST(MarkdownSaveCheck, WritesTheNormalFormWhereItReadsBack)
{
    const QString original = QStringLiteral("Title\n=====\n\n+ a\n+ __b__\n\nlast");
    MarkdownSource source;
    const BlockList blocks = markdownToBlocksWithSource(original, source);
    EXPECT_EQ(markdownToSave(blocks, source, false).markdown, QStringLiteral("# Title\n\n  * a\n  * **b**\n\nlast"));
    EXPECT_EQ(markdownToSave(blocks, source, true).markdown, original);
    const MarkdownToSave edited = markdownToSave(withLastTextEnding(blocks, QStringLiteral("!")), source, false);
    EXPECT_EQ(edited.markdown, QStringLiteral("# Title\n\n  * a\n  * **b**\n\nlast!"));
    EXPECT_EQ(edited.difference, QString());
}

// Texts the fuzzer found whose normal form still reads back otherwise (the
// writer cannot spell them yet). Saved after an edit elsewhere, each keeps
// its text as the file wrote it, and the note reads back as it is shown.
TEST(MarkdownSaveCheck, KeepsWhatTheFuzzerFoundTheNormalFormCannotSpell)
{
    const QString cases[] = {
        "*x****x*\nx***", // a soft break inside strong emphasis that reopens
        "**t*****\u00c7**\na**", // ... next to a letter beyond ASCII
        "***1*i*****a***\ni", // ... after emphasis that closes and opens at once
        "- <b\n r>", // raw HTML whose lazy line starts with a space
        "><d\n\t>", // ... or with a tab, in a quote
        ">- v\n\t<div>", // ... in an item in a quote
    };
    for (const QString &unit : cases) {
        SCOPED_TRACE(unit.toStdString());
        const QString original = unit + QStringLiteral("\n\nlast");
        MarkdownSource source;
        const BlockList blocks = markdownToBlocksWithSource(original, source);
        const BlockList after = withLastTextEnding(blocks, QStringLiteral("!"));
        const MarkdownToSave save = markdownToSave(after, source, false);
        ASSERT_TRUE(save.markdown);
        EXPECT_TRUE(save.markdown->startsWith(unit)) << qPrintable(*save.markdown);
        EXPECT_EQ(firstContentDifference(EditorDocument(after), markdownToDocument(*save.markdown)), QString());
    }
}

// Blocks next to an edit may be read in other containers, at another list
// depth or in another list afterwards; that is the edit's doing, not a loss.
TEST(MarkdownSaveCheck, BlocksBesideAnEditMayChangeTheirPlaceButNotTheirText)
{
    const struct
    {
        const char *name;
        QString markdown;
        int removed;
    } cases[] = {
        {"a nested item whose parent is deleted", QStringLiteral("- a\n  - b\n  - c"), 0},
        {"a quote paragraph after a deleted one", QStringLiteral("> a\n>\n> b"), 0},
        {"an item after a deleted paragraph of its item", QStringLiteral("- a\n\n  b\n- c"), 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MarkdownSource source;
        BlockList blocks = markdownToBlocksWithSource(c.markdown, source);
        blocks.removeAt(c.removed);
        const MarkdownToSave save = markdownToSave(blocks, source, false);
        ASSERT_TRUE(save.markdown);
        EXPECT_EQ(*save.markdown, documentToMarkdown(blocks));
        EXPECT_EQ(save.difference, QString());
    }
}

// A file that reads as other blocks than those the note holds (here a
// source that does not match them) has no text that reads back: the file
// is left as it is.
TEST(MarkdownSaveCheck, WritesNothingWhenNoTextReadsBackAsTheNote)
{
    MarkdownSource source;
    const BlockList blocks = markdownToBlocksWithSource(unspellable, source);
    MarkdownSource mismatched = source;
    mismatched.text = QStringLiteral("other text");
    mismatched.units = {{0, int(mismatched.text.size()), 0, 1}};
    const BlockList after =
        blocks + BlockList{ParagraphBlock::make(QStringLiteral("new"), StyledText(QStringLiteral("new")))};
    const MarkdownToSave save = markdownToSave(after, mismatched, false);
    EXPECT_FALSE(save.markdown);
    EXPECT_NE(save.difference, QString());
}
