// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/model/styled_text.h"

#include <QSet>

#include <gtest/gtest.h>

#include <random>
#include <tuple>

using namespace nobrel::framework;

namespace {

// Checks StyledText: how spans merge, clip and shift under edits, how links compare and open, and
// that texts kept in chunks answer like whole ones. Small cases compare with a text built by this
// helper, whose spans run from first to last character, both included. The broad check is a random
// run that edits a StyledText and a per-character model together and tests after each step that
// they agree; its chunked form also tests partial reads and differences. The chunk sizes are
// global, so a TinyChunks object must live as long as the test that wants small chunks.
StyledText styled(const QString &text, QVector<AttributionSpan> spans)
{
    return StyledText(text, spans);
}

const Attribution bold = Attribution::bold();
const Attribution italics = Attribution::italics();

/// Whether the span list is canonical, checked pair by pair rather than the
/// way the class checks it: sorted, inside the text, and no two spans of one
/// attribution overlapping or touching.
bool isCanonical(const StyledText &text)
{
    const QVector<AttributionSpan> &spans = text.spans();
    for (int i = 0; i < spans.size(); ++i) {
        const AttributionSpan &span = spans[i];
        if (span.start < 0 || span.start > span.end || span.end >= text.length())
            return false;
        if (i > 0) {
            const AttributionSpan &previous = spans[i - 1];
            // Order is by start, then end, then attribution, and the last comparison is strict:
            // the same span twice fails.
            if (std::tie(previous.start, previous.end) > std::tie(span.start, span.end)
                || (previous.start == span.start && previous.end == span.end
                    && !(previous.attribution < span.attribution)))
                return false;
        }
        // Looks at all earlier spans, not just the neighbour, because spans of other attributions
        // can stand between two of the same one. The + 1 catches touching: after 0 to 1, a span
        // from 2 fails, as 2 <= 1 + 1.
        for (int j = 0; j < i; ++j) {
            if (spans[j].attribution == span.attribution && span.start <= spans[j].end + 1)
                return false;
        }
    }
    return true;
}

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
    // The URL passed beside the target does not count for equality; target, title and kind do.
    EXPECT_EQ(Attribution::link("a", QUrl("https://x")), Attribution::link("a", std::nullopt));
    EXPECT_NE(Attribution::link("a"), Attribution::link("b"));
    // A title is part of the link: a save must not drop or change it unseen.
    EXPECT_NE(Attribution::titledLink("a", std::nullopt, "T"), Attribution::link("a"));
    EXPECT_EQ(Attribution::titledLink("a", QUrl("https://x"), "T"), Attribution::titledLink("a", std::nullopt, "T"));
    EXPECT_EQ(Attribution::titledLink("a", std::nullopt, "T").linkTitle(), "T");
    EXPECT_EQ(Attribution::color(0xff112233), Attribution::color(0xff112233));
    EXPECT_NE(Attribution::color(1), Attribution::color(2));
    EXPECT_NE(Attribution::named("code"), Attribution::link("code"));
}

TEST(StyledTextTest, LinkTargetsWithoutSchemeOpenByTheirShape)
{
    EXPECT_EQ(Attribution::link("https://a.b/c").openableUrl(), QUrl("https://a.b/c"));
    // Without a scheme linkUrl is empty, and openableUrl works one out from the shape: an address
    // with @ gives mailto, a host name https. linkTarget still returns what was written.
    EXPECT_FALSE(Attribution::link("notes/page.md").linkUrl().has_value());
    EXPECT_EQ(Attribution::link("me@host.org").openableUrl(), QUrl("mailto:me@host.org"));
    EXPECT_EQ(Attribution::link("example.com").openableUrl(), QUrl("https://example.com"));
    EXPECT_EQ(Attribution::link("example.com").linkTarget(), "example.com");
}

TEST(StyledTextTest, InsertedTextTakesOnlyTheStylesItIsGiven)
{
    StyledText text = styled("abcd", {{bold, 0, 3}});
    // Given no styles, the new text splits the bold run 0 to 3 into 0 to 1 and 4 to 5. The bold Z
    // then extends the left part to 2 and pushes the right one to 5 to 6.
    text.insertText(2, "XY");
    EXPECT_EQ(text, styled("abXYcd", {{bold, 0, 1}, {bold, 4, 5}}));
    text.insertText(2, "Z", {bold});
    EXPECT_EQ(text, styled("abZXYcd", {{bold, 0, 2}, {bold, 5, 6}}));
}

TEST(StyledTextTest, RemoveRangeClipsAndShiftsSpans)
{
    StyledText text = styled("0123456789", {{bold, 2, 5}, {italics, 7, 8}});
    // Characters 4 to 7 go, 8 being exclusive. Bold 2 to 5 is cut to 2 to 3, and of italics 7 to 8
    // only the last character is left, now at 4.
    text.removeRange(4, 8);
    EXPECT_EQ(text, styled("012389", {{bold, 2, 3}, {italics, 4, 4}}));
    text.removeRange(0, 6);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(text.hasSpans());
}

TEST(StyledTextTest, CopyAndConcatenateRoundTrip)
{
    const StyledText text = styled("hello world", {{bold, 3, 7}, {italics, 0, 10}});
    // Each inner cut goes through the italic run, so + has to merge the halves again; the cuts at
    // 0 and 11 give an empty half.
    for (int cut = 0; cut <= text.length(); ++cut)
        EXPECT_EQ(text.copyText(0, cut) + text.copyText(cut), text) << cut;
}

TEST(StyledTextTest, SpansMergeAmongManyDistinctAttributions)
{
    // More attributions than the canonical check keeps in its short list; the
    // list is sorted, so only the check for touching spans can catch the last.
    QVector<AttributionSpan> spans;
    for (int k = 0; k < 20; ++k)
        spans.append({Attribution::link(QStringLiteral("t%1").arg(k)), k, k});
    spans.append({Attribution::link(QStringLiteral("t19")), 20, 20});
    const StyledText text(QString(25, QLatin1Char('x')), spans);
    EXPECT_TRUE(isCanonical(text)) << text.toDebugString().toStdString();
    EXPECT_EQ(text.spans().size(), 20);
    EXPECT_TRUE(text.hasAttributionThroughout(Attribution::link(QStringLiteral("t19")), 19, 20));
}

TEST(StyledTextTest, AddRemoveAndQueryAttributions)
{
    StyledText text("abcdef");
    text.addAttribution(bold, 1, 4);
    EXPECT_TRUE(text.hasAttributionThroughout(bold, 1, 4));
    EXPECT_FALSE(text.hasAttributionThroughout(bold, 0, 4));
    // Taking a range out of the middle leaves 1 and 4 as spans of one character each.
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
namespace {

/// Keeps texts longer than a few characters in chunks of about four while
/// it lives, so that every operation meets spans cut at chunk edges.
struct TinyChunks
{
    TinyChunks() { StyledText::setChunkingForTesting(12, 4); }
    // Runs also when an ASSERT leaves the test early, so later tests get large chunks again. The
    // values are fixed and not those found on entry, so an inner object would end the setting for
    // an outer one too.
    ~TinyChunks() { StyledText::setChunkingForTesting(16384, 2048); }
};

/// Whether the characters outside [changeStart, changeEnd) of `after` are
/// those of `before` with the same styles, and the prefix and suffix match.
::testing::AssertionResult differenceHolds(const StyledText &after, const StyledText &before)
{
    const StyledText::Difference d = after.differenceFrom(before);
    const int delta = after.length() - before.length();
    // Repeated characters make this matter: from "aa" to "aaa" both prefix and suffix could be 2,
    // counting the same characters twice.
    if (d.prefix + d.suffix > std::min(after.length(), before.length()))
        return ::testing::AssertionFailure() << "prefix and suffix overlap";
    if (after.text().left(d.prefix) != before.text().left(d.prefix)
        || after.text().right(d.suffix) != before.text().right(d.suffix))
        return ::testing::AssertionFailure() << "prefix " << d.prefix << " or suffix " << d.suffix << " differs";
    const auto sameAt = [&](int offset, int oldOffset) {
        QVector<Attribution> a = after.attributionsAt(offset);
        QVector<Attribution> b = before.attributionsAt(oldOffset);
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        return after.text().at(offset) == before.text().at(oldOffset) && a == b;
    };
    // With an empty range nothing counts as after the change. Offsets in the prefix are compared
    // in place, and if the prefix is all of before, every offset is: two equal texts of length 4
    // have all 4 compared.
    const bool empty = d.changeStart >= d.changeEnd;
    for (int i = 0; i < after.length(); ++i) {
        const bool before_ = empty ? i < d.prefix || d.prefix == before.length() : i < d.changeStart;
        const bool after_ = !empty && i >= d.changeEnd;
        if (before_ && (i >= before.length() || !sameAt(i, i)))
            return ::testing::AssertionFailure() << "offset " << i << " before the change differs";
        // Behind the change, offset i was at i - delta: with two characters inserted, 7 was 5. The
        // bounds are tested first so that no read falls outside before.
        if (after_ && (i - delta < 0 || i - delta >= before.length() || !sameAt(i, i - delta)))
            return ::testing::AssertionFailure() << "offset " << i << " after the change differs";
    }
    return ::testing::AssertionSuccess();
}

void randomEditsAgreeWithPerCharacterStyles(bool chunked)
{
    const QVector<Attribution> palette = {bold,
                                          italics,
                                          Attribution::link("a"),
                                          Attribution::color(7),
                                          Attribution::color(9),
                                          Attribution::named("heading")};
    std::mt19937 rng(11);
    StyledText text;
    StyledText previous;
    QString plain;
    // Must stay as long as plain; each branch below that changes the length changes both.
    QVector<QSet<int>> styles; // palette indices per character
    for (int step = 0; step < 6000; ++step) {
        const int length = int(plain.size());
        const int op = int(rng() % 4);
        const int a = length ? int(rng() % (length + 1)) : 0;
        const int b = length ? int(rng() % (length + 1)) : 0;
        const int lo = std::min(a, b);
        const int hi = std::max(a, b);
        const int style = int(rng() % palette.size());
        const int other = int(rng() % palette.size());
        // Short texts always grow, so the run cannot get stuck at an empty one.
        if (op == 0 || length < 3) {
            const QString piece = QString(QChar('a' + int(rng() % 26))).repeated(1 + int(rng() % 3));
            const bool styled = rng() % 2;
            // Sometimes two styles, so the new text may join spans on both sides.
            const QSet<int> given = styled ? QSet<int>{style, other} : QSet<int>{};
            QVector<Attribution> attributions;
            for (const int index : given)
                attributions.append(palette[index]);
            text.insertText(a, piece, attributions);
            plain.insert(a, piece);
            for (int i = 0; i < piece.size(); ++i)
                styles.insert(a, given);
        } else if (op == 1 && rng() % 3 == 0) {
            // New styles for a range: inside it exactly the given spans hold.
            QVector<AttributionSpan> spans;
            for (int k = int(rng() % 3); k > 0; --k) {
                // Starts run from lo - 2 to hi + 1 and lengths from 1 to 4, so spans may stick out
                // of the range or miss it; with lo 3 and hi 5, from is 1 to 6. The model applies
                // only what lies in [lo, hi), and an empty list just clears the range.
                const int from = lo - 2 + int(rng() % (hi - lo + 4));
                spans.append({palette[int(rng() % palette.size())], from, from + int(rng() % 4)});
            }
            text.replaceSpans(lo, hi, spans);
            for (int i = lo; i < hi; ++i) {
                styles[i].clear();
                for (const AttributionSpan &span : std::as_const(spans)) {
                    if (span.start <= i && i <= span.end)
                        styles[i].insert(int(palette.indexOf(span.attribution)));
                }
            }
        } else if (op == 1) {
            text.removeRange(lo, hi);
            plain.remove(lo, hi - lo);
            styles.remove(lo, hi - lo);
        } else if (op == 2 && hi > lo) {
            // lo and hi are half-open but addAttribution takes the last character, hence hi - 1;
            // the test for hi > lo keeps an empty range from turning into a backward one.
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
        ASSERT_TRUE(isCanonical(text)) << "step " << step << ": " << text.toDebugString().toStdString();
        ASSERT_EQ(StyledText(text.text(), text.spans()), text);
        if (!chunked)
            continue;
        // The piecewise questions answer what the whole text does.
        ASSERT_EQ(text.textIn(lo, hi), plain.mid(lo, hi - lo));
        // lo and hi were drawn before the edit and may now lie past the end: removing [2, 9) from
        // 10 characters leaves 3, and only offset 2 is read.
        for (int i = lo; i < std::min(hi, int(plain.size())); ++i)
            ASSERT_EQ(text.at(i), plain.at(i));
        QVector<AttributionSpan> meeting;
        for (const AttributionSpan &span : text.spans()) {
            // Whole spans are expected, not clipped to the range, and end counts as covered.
            if (span.start < hi && span.end >= lo)
                meeting.append(span);
        }
        if (hi > lo) {
            ASSERT_EQ(text.spansWithin(lo, hi), meeting) << "step " << step << " [" << lo << ", " << hi << ")";
        }
        ASSERT_TRUE(differenceHolds(text, previous)) << "step " << step;
        // Versions sharing chunks compare by the chunks they do not share.
        ASSERT_EQ(text == previous, text.text() == previous.text() && text.spans() == previous.spans())
            << "step " << step;
        ASSERT_TRUE(differenceHolds(text.copyText(0), text)) << "step " << step;
        previous = text;
    }
    if (chunked) {
        // Makes sure the run ended with a text in several chunks; with a single chunk the checks
        // would show little.
        EXPECT_GT(text.chunkCount(), 1);
    }
}

} // namespace

TEST(StyledTextTest, RandomEditsAgreeWithPerCharacterStyles)
{
    randomEditsAgreeWithPerCharacterStyles(false);
}

TEST(StyledTextTest, RandomEditsAgreeWithPerCharacterStylesInChunks)
{
    // Needs a name: an unnamed object would be destroyed at the end of this line and the run would
    // use large chunks.
    const TinyChunks tiny;
    randomEditsAgreeWithPerCharacterStyles(true);
}

TEST(StyledTextTest, TypingInAChunkedTextNeverJoinsIt)
{
    const TinyChunks tiny;
    QString plain;
    QVector<AttributionSpan> spans;
    for (int i = 0; i < 200; ++i) {
        spans.append({i % 2 ? Attribution::bold() : Attribution::link(QString::number(i)), int(plain.size()),
                      int(plain.size()) + 2});
        plain += QStringLiteral("abc ");
    }
    spans.append({Attribution::italics(), 3, 700}); // across many chunks
    StyledText text(plain, spans);
    ASSERT_GT(text.chunkCount(), 50);
    // Read once the text is built, so joins from the setup do not count.
    const int joins = StyledText::joinCount();
    StyledText typed = text;
    typed.insertText(401, QStringLiteral("x"), typed.attributionsAt(400));
    typed.removeRange(300, 302);
    typed.addAttribution(Attribution::code(), 10, 12);
    EXPECT_TRUE(typed.hasAttributionAt(Attribution::italics(), 500));
    // Same order as above: the insert at 401 comes first, and removing 300 and 301 then moves the
    // x to 399.
    plain.insert(401, QLatin1Char('x'));
    plain.remove(300, 2);
    EXPECT_EQ(typed.textIn(396, 406), plain.mid(396, 10));
    // The changes run from the code style at 10 to the x at 399, so changeEnd is at least 400; the
    // upper limit allows some slack but not the whole tail.
    const StyledText::Difference d = typed.differenceFrom(text);
    EXPECT_LE(d.changeStart, 10);
    EXPECT_GE(d.changeEnd, 400);
    EXPECT_LT(d.changeEnd, 420);
    EXPECT_EQ(StyledText::joinCount(), joins);
    // The whole text, asked for, is still right.
    EXPECT_EQ(typed.text(), plain);
    EXPECT_EQ(StyledText::joinCount(), joins + 1);
    // Comes after the count, because differenceHolds calls text() itself.
    EXPECT_TRUE(differenceHolds(typed, text));
}
