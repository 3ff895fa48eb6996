// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "markdown/markdown_layout_passes.h"

#include <gtest/gtest.h>

namespace nobrel::editor {
namespace {

MarkdownLayout layoutOf(const QString &text, QVector<int> imageLines = {}, QVector<int> tableStarts = {},
                        QVector<int> tableLineCounts = {})
{
    MarkdownLayout layout;
    layout.text = text;
    layout.verbatim.fill(false, int(text.count(u'\n')) + 1);
    layout.imageLines = std::move(imageLines);
    layout.tableStarts = std::move(tableStarts);
    layout.tableLineCounts = std::move(tableLineCounts);
    return layout;
}

using Pass = MarkdownLayout (*)(MarkdownLayout, MarkdownPassStorage *);

// A pass moves its output into place inside the input's own buffer when it
// owns it and it has room, and copies it out otherwise: both ways must give
// the same text, with and without borrowed storage, also where the output is
// shorter than the input or the buffer too small.
TEST(MarkdownLayoutPasses, InPlaceAndCopiedOutputsAgree)
{
    const struct
    {
        Pass pass;
        MarkdownLayout layout;
        QString expected;
    } cases[] = {
        {separateImageLines, layoutOf("a\n![i](p.png)\nb\n![j](q.png)", {1, 3}),
         "a\n\n![i](p.png)\n\nb\n\n![j](q.png)"},
        {separateTables, layoutOf("x\n| a |\n| --- |\ny\n| b |\n| --- |", {}, {1, 4}, {2, 2}),
         "x\n\n| a |\n| --- |\n\ny\n\n| b |\n| --- |"},
        {indentNestedLists, layoutOf("  1. a\n    1. b\n      - c"), "  1. a\n     1. b\n        - c"},
        // A continuation line loses more leading spaces than it gains.
        {indentNestedLists, layoutOf("* a  \n            b\n* c"), "* a  \n  b\n* c"},
        // Nothing to change.
        {indentNestedLists, layoutOf("plain\n\ntext"), "plain\n\ntext"},
    };
    for (const auto &c : cases) {
        const MarkdownLayout shared = c.layout;
        EXPECT_EQ(c.pass(shared, nullptr).text, c.expected);

        for (const int room : {0, 64}) {
            MarkdownLayout owned = c.layout;
            owned.text.detach();
            owned.text.reserve(int(owned.text.size()) + room);
            MarkdownPassStorage storage;
            const MarkdownLayout out = c.pass(std::move(owned), &storage);
            EXPECT_EQ(out.text, c.expected) << "room " << room;
            EXPECT_EQ(out.verbatim.size(), c.expected.count(u'\n') + 1);
        }
    }
}

} // namespace
} // namespace nobrel::editor
