// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "typing/inline_typing_rules.h"

#include <gtest/gtest.h>

using namespace nobrel::editor;
using namespace nobrel::framework;

// Calls typedInlineStyle and pastedLinkUrl directly on strings, without an editor, to pin down
// which spans and addresses they accept.
TEST(InlineTypingRulesTest, RecognisesTypedSpans)
{
    const struct
    {
        // Offsets count from the start of the text and contentEnd is exclusive: in "say **hi**"
        // the marker opens at 4 and "hi" runs from 6 up to 8.
        QString text;
        int opening, contentStart, contentEnd;
        QString style; ///< empty: no match
    } cases[] = {
        {"say **hi**", 4, 6, 8, "bold"},
        {"x *a*", 2, 3, 4, "italics"},
        {"x **a*", 0, 0, 0, ""},
        {"a_b_", 0, 0, 0, ""},
        {"see [x](y", 0, 0, 0, ""},
        {"~~gone~~", 0, 2, 6, "strikethrough"},
        {"~gone~", 0, 1, 5, "strikethrough"},
        {"** a**", 0, 0, 0, ""},
        {"`co de`", 0, 1, 6, "code"},
        {"*", 0, 0, 0, ""},
    };
    for (const auto &c : cases) {
        const auto typed = typedInlineStyle(c.text);
        // Rows without a match skip the offset checks, as there is no result to read them from.
        if (c.style.isEmpty()) {
            EXPECT_FALSE(typed) << c.text.toStdString();
            continue;
        }
        ASSERT_TRUE(typed) << c.text.toStdString();
        EXPECT_EQ(typed->openingStart, c.opening);
        EXPECT_EQ(typed->contentStart, c.contentStart);
        EXPECT_EQ(typed->contentEnd, c.contentEnd);
        EXPECT_EQ(typed->attribution, Attribution::named(c.style)) << c.text.toStdString();
    }
    // Outer spaces are dropped, but an inner space, a missing scheme or a scheme with nothing
    // after it is refused.
    EXPECT_EQ(pastedLinkUrl(" https://example.org/a "), QString("https://example.org/a"));
    EXPECT_EQ(pastedLinkUrl("mailto:me@example.org"), QString("mailto:me@example.org"));
    EXPECT_FALSE(pastedLinkUrl("example.org"));
    EXPECT_FALSE(pastedLinkUrl("https://a b"));
    EXPECT_FALSE(pastedLinkUrl("https://"));
}
