// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "markdown/markdown_reader.h"
#include "markdown/markdown_source.h"
#include "markdown/markdown_writer.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <random>

using namespace nobrel::editor;
using namespace nobrel::framework;

namespace {

QStringList corpusFiles()
{
    QString data = qEnvironmentVariable("NOBREL_TEST_DATA");
    if (data.isEmpty())
        data = QStringLiteral(NOBREL_TEST_DATA_DIR);
    QStringList files;
    for (const QString &root : {data + QStringLiteral("/corpus"), data + QStringLiteral("/fidelity"),
                                QStringLiteral("/usr/share/doc")}) {
        QDirIterator it(root, {QStringLiteral("*.md")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
    }
    files.sort();
    return files;
}

// The blocks with the text of block `index` ending in one more word.
BlockList edited(BlockList blocks, int index)
{
    const auto *text = blocks[index]->as<TextBlock>();
    blocks[index] = text->withText(StyledText(text->text().text() + QStringLiteral(" edited")));
    return blocks;
}

} // namespace

// Saving an unedited note changes no byte; after one edit, every unit of the
// file but the edited one (a top-level block, or a whole list or quote) keeps
// its bytes, and the note reads back as its normal form would.
TEST(KeepUntouchedMarkdown, KeepsEveryUntouchedUnitOfRealFiles)
{
    const QStringList files = corpusFiles();
    ASSERT_FALSE(files.isEmpty());
    std::mt19937 random(7);
    int kept = 0;
    int editedFiles = 0;
    QStringList changed;
    for (const QString &path : files) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
        const QString original = QString::fromUtf8(file.readAll());
        MarkdownSource source;
        const BlockList blocks = markdownToBlocksWithSource(original, source);
        EXPECT_EQ(documentToMarkdownKeepingSource(blocks, source), original) << qPrintable(path);

        // One edit in a paragraph or heading outside lists and quotes.
        QVector<int> candidates;
        for (const MarkdownSource::Unit &unit : std::as_const(source.units)) {
            const Block &block = *blocks[unit.firstBlock];
            if (unit.blockCount == 1 && block.kind() == BlockKind::Paragraph && !isCodeBlock(block)
                && block.metadata().size() <= 1)
                candidates.append(unit.firstBlock);
        }
        if (candidates.isEmpty())
            continue;
        ++editedFiles;
        const int index = candidates[std::uniform_int_distribution<int>(0, int(candidates.size()) - 1)(random)];
        const BlockList after = edited(blocks, index);
        const QString saved = documentToMarkdownKeepingSource(after, source);
        const auto unit = std::find_if(source.units.begin(), source.units.end(),
                                       [&](const MarkdownSource::Unit &u) { return u.firstBlock == index; });
        const bool same = saved.startsWith(QStringView(original).left(unit->start))
                          && saved.endsWith(QStringView(original).mid(unit->end))
                          && saved.contains(QStringLiteral(" edited"));
        if (same)
            ++kept;
        else
            changed.append(path);
        EXPECT_EQ(documentToMarkdown(markdownToBlocks(saved)), documentToMarkdown(after)) << qPrintable(path);
    }
    std::printf("[ keep ] %d of %d edited files keep every other unit's bytes\n", kept, editedFiles);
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
