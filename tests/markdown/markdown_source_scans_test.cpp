// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "markdown/markdown_source_scans.h"

#include <gtest/gtest.h>

namespace nobrel::editor {
namespace {

// Characters beyond U+FFFF take two UTF-16 units; a source table is matched
// to the parser's by their code points, whether written out or as numeric
// references.
TEST(SourceTableMatches, ComparesCharactersBeyondTheBasicPlaneByCodePoint)
{
    struct Case
    {
        const char *source;
        const char *parsed;
        bool matches;
    };
    const Case cases[] = {
        {"\U00020000", "\U00020000", true},
        {"&#x20000;", "\U00020000", true},
        {"&#131072;b", "\U00020000b", true},
        {"a\U0001D400", "a\U0001D400", true},
        {"\U00020000", "\U00020001", false},
        {"&#x20001;", "\U00020000", false},
        {"\U00020000", "\U00020000\U00020000", false},
    };
    for (const Case &c : cases) {
        SourceTable source;
        source.alignments = QStringList{QStringLiteral("none")};
        source.rows = {QStringList{QString::fromUtf8(c.source)}};
        EXPECT_EQ(sourceTableMatches(source, {QStringList{QString::fromUtf8(c.parsed)}}), c.matches)
            << c.source << " against " << c.parsed;
    }
}

} // namespace
} // namespace nobrel::editor
