// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/model/styled_text.h"

#include <QSet>

#include <gtest/gtest.h>

#include <random>

using namespace nobrel::framework;

namespace {

StyledText styled(const QString &text, QVector<AttributionSpan> spans)
{
    return StyledText(text, spans);
}

const Attribution bold = Attribution::bold();
const Attribution italics = Attribution::italics();

} // namespace

TEST(StyledTextTest, SpansOfOneAttributionMergeSoEqualityIsCanonical)
{
    const StyledText a = styled("abcdef", {{bold, 0, 1}, {bold, 2, 3}});
    const StyledText b = styled("abcdef", {{bold, 0, 3}});
    EXPECT_EQ(a, b);
    EXPECT_NE(a, styled("abcdef", {{italics, 0, 3}}));
    EXPECT_EQ(a.spans().size(), 1);
}

TEST(StyledTextTest, AttributionEqualityRules)
{
    EXPECT_EQ(Attribution::named("bold"), Attribution::bold());
    EXPECT_EQ(Attribution::link("a", QUrl("https://x")), Attribution::link("a", std::nullopt));
    EXPECT_NE(Attribution::link("a"), Attribution::link("b"));
    EXPECT_EQ(Attribution::color(0xff112233), Attribution::color(0xff112233));
    EXPECT_NE(Attribution::color(1), Attribution::color(2));
    EXPECT_NE(Attribution::named("code"), Attribution::link("code"));
}

TEST(StyledTextTest, LinkTargetsWithoutSchemeOpenByTheirShape)
{
    EXPECT_EQ(Attribution::link("https://a.b/c").openableUrl(), QUrl("https://a.b/c"));
    EXPECT_FALSE(Attribution::link("notes/page.md").linkUrl().has_value());
    EXPECT_EQ(Attribution::link("me@host.org").openableUrl(), QUrl("mailto:me@host.org"));
    EXPECT_EQ(Attribution::link("example.com").openableUrl(), QUrl("https://example.com"));
    EXPECT_EQ(Attribution::link("example.com").linkTarget(), "example.com");
}

TEST(StyledTextTest, InsertedTextTakesOnlyTheStylesItIsGiven)
{
    StyledText text = styled("abcd", {{bold, 0, 3}});
    text.insertText(2, "XY");
    EXPECT_EQ(text, styled("abXYcd", {{bold, 0, 1}, {bold, 4, 5}}));
    text.insertText(2, "Z", {bold});
    EXPECT_EQ(text, styled("abZXYcd", {{bold, 0, 2}, {bold, 5, 6}}));
}

TEST(StyledTextTest, RemoveRangeClipsAndShiftsSpans)
{
    StyledText text = styled("0123456789", {{bold, 2, 5}, {italics, 7, 8}});
    text.removeRange(4, 8);
    EXPECT_EQ(text, styled("012389", {{bold, 2, 3}, {italics, 4, 4}}));
    text.removeRange(0, 6);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(text.hasSpans());
}

TEST(StyledTextTest, CopyAndConcatenateRoundTrip)
{
    const StyledText text = styled("hello world", {{bold, 3, 7}, {italics, 0, 10}});
    for (int cut = 0; cut <= text.length(); ++cut)
        EXPECT_EQ(text.copyText(0, cut) + text.copyText(cut), text) << cut;
}

TEST(StyledTextTest, AddRemoveAndQueryAttributions)
{
    StyledText text("abcdef");
    text.addAttribution(bold, 1, 4);
    EXPECT_TRUE(text.hasAttributionThroughout(bold, 1, 4));
    EXPECT_FALSE(text.hasAttributionThroughout(bold, 0, 4));
    text.removeAttribution(bold, 2, 3);
    EXPECT_EQ(text, styled("abcdef", {{bold, 1, 1}, {bold, 4, 4}}));
    EXPECT_EQ(text.attributionsAt(4), QVector<Attribution>{bold});
    EXPECT_TRUE(text.attributionsAt(2).isEmpty());
    text.addAttribution(italics, -5, 100); // clamped to the text
    EXPECT_TRUE(text.hasAttributionThroughout(italics, 0, 5));
}

// Every operation must agree with a naive model that keeps the set of
// attributions per character; the canonical span list must describe exactly
// those sets.
TEST(StyledTextTest, RandomEditsAgreeWithPerCharacterStyles)
{
    const QVector<Attribution> palette = {bold, italics, Attribution::link("a"), Attribution::color(7)};
    std::mt19937 rng(11);
    StyledText text;
    QString plain;
    QVector<QSet<int>> styles; // palette indices per character
    for (int step = 0; step < 3000; ++step) {
        const int length = int(plain.size());
        const int op = int(rng() % 4);
        const int a = length ? int(rng() % (length + 1)) : 0;
        const int b = length ? int(rng() % (length + 1)) : 0;
        const int lo = std::min(a, b);
        const int hi = std::max(a, b);
        const int style = int(rng() % palette.size());
        if (op == 0 || length < 3) {
            const QString piece = QString(QChar('a' + int(rng() % 26))).repeated(1 + int(rng() % 3));
            const bool styled = rng() % 2;
            text.insertText(a, piece, styled ? QVector<Attribution>{palette[style]} : QVector<Attribution>{});
            plain.insert(a, piece);
            for (int i = 0; i < piece.size(); ++i)
                styles.insert(a, styled ? QSet<int>{style} : QSet<int>{});
        } else if (op == 1) {
            text.removeRange(lo, hi);
            plain.remove(lo, hi - lo);
            styles.remove(lo, hi - lo);
        } else if (op == 2 && hi > lo) {
            text.addAttribution(palette[style], lo, hi - 1);
            for (int i = lo; i < hi; ++i)
                styles[i].insert(style);
        } else if (hi > lo) {
            text.removeAttribution(palette[style], lo, hi - 1);
            for (int i = lo; i < hi; ++i)
                styles[i].remove(style);
        }
        ASSERT_EQ(text.text(), plain);
        for (int i = 0; i < plain.size(); ++i) {
            QSet<int> actual;
            for (const Attribution &attribution : text.attributionsAt(i))
                actual.insert(int(palette.indexOf(attribution)));
            ASSERT_EQ(actual, styles[i]) << "step " << step << " offset " << i;
        }
        // Canonical: rebuilding from the same spans gives an equal text.
        ASSERT_EQ(StyledText(text.text(), text.spans()), text);
    }
}
