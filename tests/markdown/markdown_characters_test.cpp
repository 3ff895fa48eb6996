// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/model/block.h"
#include "markdown/markdown_characters.h"
#include "markdown/markdown_reader.h"

#include <gtest/gtest.h>

using namespace nobrel::editor;

// The reader's scans and the writer's escapes decode numeric references with
// the parser's own limits; a spelling the parser leaves as text must not be
// taken for the character.
TEST(MarkdownCharacters, NumericReferencesFollowTheParsersDigitLimits)
{
    const struct
    {
        const char *text;
        uint codePoint; // 0: not a reference
        int length;
    } cases[] = {
        {"&#94;", u'^', 5},
        {"&#x5E;", u'^', 6},
        {"&#X5e;x", u'^', 6},
        {"&#00000094;", u'^', 11},
        {"&#000000094;", 0, 0},
        {"&#x0000005E;", u'^', 12},
        {"&#x00000005E;", 0, 0},
        {"&#0;", 0xFFFD, 4},
        {"&#x110000;", 0xFFFD, 10},
        {"&#99999999;", 0xFFFD, 11},
        {"&#;", 0, 0},
        {"&#x;", 0, 0},
        {"&#94", 0, 0},
        {"&94;", 0, 0},
        {"&#9a;", 0, 0},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const auto reference = numericReferenceAt(text, 0);
        EXPECT_EQ(reference ? reference->codePoint : 0u, c.codePoint) << c.text;
        EXPECT_EQ(reference ? reference->length : 0, c.length) << c.text;
    }
    // The parser itself at the edge of the limits.
    const auto read = [](const char *markdown) {
        const auto document = markdownToDocument(QString::fromUtf8(markdown));
        return document.blockAt(0)->as<nobrel::framework::TextBlock>()->text().text();
    };
    EXPECT_EQ(read("a&#00000098;"), QStringLiteral("ab"));
    EXPECT_EQ(read("a&#000000098;"), QStringLiteral("a&#000000098;"));
    EXPECT_EQ(read("a&#x00000062;"), QStringLiteral("ab"));
    EXPECT_EQ(read("a&#x000000062;"), QStringLiteral("a&#x000000062;"));
}
