// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "markdown/markdown_parser_memory.h"
#include "markdown/markdown_reader.h"
#include "markdown/markdown_writer.h"

#include <cmark-gfm.h>

#include <QtConcurrent>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

using namespace nobrel::editor;

namespace {

bool allZero(const void *piece, size_t size)
{
    const auto *bytes = static_cast<const unsigned char *>(piece);
    return std::all_of(bytes, bytes + size, [](unsigned char b) { return b == 0; });
}

// A parse frees pieces in any order and reuses memory it gave back; cmark
// relies on calloc'd nodes being zero and on realloc keeping contents.
TEST(MarkdownParserMemoryTest, ZeroesReusedMemoryAndKeepsContentsWhenGrowing)
{
    for (int round = 0; round < 2; ++round) { // the second round reuses the kept region
        const MarkdownParserMemory memory;
        cmark_mem *mem = MarkdownParserMemory::allocator();

        auto *scratch = static_cast<unsigned char *>(mem->calloc(1, 300));
        std::memset(scratch, 0xAB, 300);
        mem->free(scratch); // the latest piece: its memory is handed out again
        void *node = mem->calloc(3, 100);
        EXPECT_TRUE(allZero(node, 300));

        // A buffer growing past several regions while other pieces are
        // made between its steps, as a long line read into cmark's buffers.
        auto *buffer = static_cast<unsigned char *>(mem->realloc(nullptr, 16));
        size_t size = 16;
        for (size_t i = 0; i < size; ++i)
            buffer[i] = static_cast<unsigned char>(i * 7);
        while (size < size_t(40) * 1024 * 1024) {
            const size_t grown = size * 2;
            buffer = static_cast<unsigned char *>(mem->realloc(buffer, grown));
            for (size_t i = size; i < grown; ++i)
                buffer[i] = static_cast<unsigned char>(i * 7);
            size = grown;
            void *between = mem->calloc(1, 200);
            ASSERT_TRUE(allZero(between, 200));
            std::memset(between, 0xCD, 200);
        }
        bool kept = true;
        for (size_t i = 0; i < size && kept; ++i)
            kept = buffer[i] == static_cast<unsigned char>(i * 7);
        EXPECT_TRUE(kept);
        // Shrinking keeps the front.
        buffer = static_cast<unsigned char *>(mem->realloc(buffer, 64));
        EXPECT_EQ(buffer[63], static_cast<unsigned char>(63 * 7));
    }
}

// A small piece freed while later pieces stand after it (a text node that
// emphasis replaced) goes to the next piece of its size: zeroed when the
// parser asks for zeros, and handed out once.
TEST(MarkdownParserMemoryTest, HandsFreedSmallPiecesToTheNextOfTheirSize)
{
    const MarkdownParserMemory memory;
    cmark_mem *mem = MarkdownParserMemory::allocator();
    auto *freed = static_cast<unsigned char *>(mem->calloc(1, 200));
    void *after = mem->calloc(1, 200); // so that `freed` is not the latest piece
    std::memset(freed, 0xAB, 200);
    mem->free(freed);

    void *otherSize = mem->calloc(1, 40);
    EXPECT_NE(otherSize, static_cast<void *>(freed));
    void *reused = mem->calloc(2, 100);
    EXPECT_EQ(reused, static_cast<void *>(freed));
    EXPECT_TRUE(allZero(reused, 200));
    void *next = mem->calloc(1, 200);
    EXPECT_NE(next, reused);
    EXPECT_NE(next, after);
}

// Reads nest (a read inside a read) and run on several threads at once
// (a save in one window while another opens), each with its own regions;
// none may lose another's styles.
TEST(MarkdownParserMemoryTest, ReadsOnSeveralThreadsAndNestedScopesAgree)
{
    const QString text = QStringLiteral("# Title\n\nSome *styled* ¬text¬ and a [link](a.md).\n\n"
                                        "| a | b |\n|---|---|\n| 1 | ![i](x.png) |\n\n- [ ] task\n");
    const QString expected = documentToMarkdown(markdownToDocument(text));
    {
        const MarkdownParserMemory outer;
        EXPECT_EQ(documentToMarkdown(markdownToDocument(text)), expected);
    }
    const QString longText = text.repeated(3000); // large enough to be read in regions
    const QString expectedLong = documentToMarkdown(markdownToDocument(longText));
    const QVector<QString> texts(16, longText);
    const std::function<QString(const QString &)> readAndWrite = [](const QString &t) {
        return documentToMarkdown(markdownToDocument(t));
    };
    const QVector<QString> written = QtConcurrent::blockingMapped(texts, readAndWrite);
    for (const QString &w : written)
        EXPECT_EQ(w, expectedLong);
}

} // namespace
