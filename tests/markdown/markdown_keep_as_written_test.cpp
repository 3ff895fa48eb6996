// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "markdown/markdown_reader.h"
#include "markdown/markdown_source.h"
#include "markdown/markdown_writer.h"

#include "../support/test_data.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace nobrel::editor;
using namespace nobrel::framework;

namespace {

QStringList corpusFiles()
{
    const QString data = nobrel::test::testDataDirectory();
    return nobrel::test::markdownFilesUnder(
        QStringList{data + QStringLiteral("/corpus"), data + QStringLiteral("/fidelity")}
        + nobrel::test::extraNoteFolders());
}

// The blocks with the text of block `index` ending in one more word.
BlockList edited(BlockList blocks, int index)
{
    const auto *text = blocks[index]->as<TextBlock>();
    blocks[index] = text->withText(StyledText(text->text().text() + QStringLiteral(" edited")));
    return blocks;
}

} // namespace

// Saving an unedited note changes no byte; after an edit of any one
// paragraph or heading outside lists and quotes, every unit of the file but
// the edited one (a top-level block, or a whole list or quote) keeps its
// bytes, and the note reads back as its normal form would. Every such block
// of every file is tried in turn, so that what is tested does not hang on a
// random pick.
TEST(KeepUntouchedMarkdown, KeepsEveryUntouchedUnitOfRealFiles)
{
    const QStringList files = corpusFiles();
    ASSERT_FALSE(files.isEmpty());
    int edits = 0;
    QStringList changed;
    for (const QString &path : files) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
        const QString original = QString::fromUtf8(file.readAll());
        MarkdownSource source;
        const BlockList blocks = markdownToBlocksWithSource(original, source);
        EXPECT_EQ(documentToMarkdownKeepingSource(blocks, source), original) << qPrintable(path);

        for (const MarkdownSource::Unit &unit : std::as_const(source.units)) {
            const Block &block = *blocks[unit.firstBlock];
            if (unit.blockCount != 1 || block.kind() != BlockKind::Paragraph || isCodeBlock(block)
                || block.metadata().size() > 1)
                continue;
            ++edits;
            const BlockList after = edited(blocks, unit.firstBlock);
            const QString saved = documentToMarkdownKeepingSource(after, source);
            const bool same = saved.startsWith(QStringView(original).left(unit.start))
                              && saved.endsWith(QStringView(original).mid(unit.end))
                              && saved.contains(QStringLiteral(" edited"));
            if (!same)
                changed.append(QStringLiteral("%1: block %2").arg(path).arg(unit.firstBlock));
            EXPECT_EQ(documentToMarkdown(markdownToBlocks(saved)), documentToMarkdown(after))
                << qPrintable(path) << " block " << unit.firstBlock;
        }
    }
    std::printf("[ keep ] %lld of %d edits keep every other unit's bytes\n", edits - qsizetype(changed.size()), edits);
    EXPECT_EQ(changed.join(u'\n').toStdString(), "");
}

// The file's line endings, its last line ending and the empty lines around an
// edited block stay; an edit that would
// join the kept text around it to itself is written so that it does not.
TEST(KeepUntouchedMarkdown, KeepsLineEndingsAndFallsBackWhereTheMixWouldReadOtherwise)
{
    const QString crlf = QStringLiteral("# A\r\n\r\n\r\ntext  \r\nmore\r\n\r\n- a\r\n- b\r\n");
    MarkdownSource source;
    BlockList blocks = markdownToBlocksWithSource(crlf, source);
    ASSERT_EQ(blocks.size(), 4);
    blocks = edited(blocks, 0);
    EXPECT_EQ(documentToMarkdownKeepingSource(blocks, source).toStdString(),
              "# A edited\r\n\r\n\r\ntext  \r\nmore\r\n\r\n- a\r\n- b\r\n");

    // The empty lines that end a file stay when its last block is edited.
    blocks = markdownToBlocksWithSource(QStringLiteral("# A\n\ntext\n\n\n"), source);
    EXPECT_EQ(documentToMarkdownKeepingSource(edited(blocks, 1), source).toStdString(), "# A\n\ntext edited\n\n\n");

    // A new item after the list: in the normal form it would start a list
    // of its own ("*" after "-"), so the list is written anew with it.
    const QString list = QStringLiteral("- a\n- b\n\npara");
    blocks = markdownToBlocksWithSource(list, source);
    ASSERT_EQ(blocks.size(), 3);
    blocks.insert(2, std::make_shared<ListItemBlock>(QStringLiteral("n"), ListItemType::Unordered, 0,
                                                     StyledText(QStringLiteral("c"))));
    const QString saved = documentToMarkdownKeepingSource(blocks, source);
    EXPECT_EQ(documentToMarkdown(markdownToBlocks(saved)), documentToMarkdown(blocks)) << qPrintable(saved);
    EXPECT_TRUE(saved.endsWith(QLatin1String("\n\npara"))) << qPrintable(saved);
}

// A heading edited to hold "[encoding]", in a note that defines that label:
// written alone in the normal form, its brackets are escaped as they are in
// the whole note, so that they stay text and the units around it keep
// their bytes.
TEST(KeepUntouchedMarkdown, AnEditedBlockDoesNotResolveToTheNotesLabels)
{
    const QString note = QStringLiteral("# Title\n\n* The [encoding][] to use.\n\n[encoding]: buffer.md#encodings\n");
    MarkdownSource source;
    BlockList blocks = markdownToBlocksWithSource(note, source);
    const auto *heading = blocks[0]->as<TextBlock>();
    blocks[0] = heading->withText(StyledText(QStringLiteral("Decoder([encoding])")));
    const QString saved = documentToMarkdownKeepingSource(blocks, source);
    EXPECT_EQ(saved.toStdString(),
              "# Decoder(\\[encoding])\n\n* The [encoding][] to use.\n\n[encoding]: buffer.md#encodings\n");
    EXPECT_EQ(documentToMarkdown(markdownToBlocks(saved)), documentToMarkdown(blocks));
}
