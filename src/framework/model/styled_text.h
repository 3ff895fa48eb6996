// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/model/attribution.h"

#include <QString>
#include <QVector>

#include <memory>
#include <type_traits>
#include <vector>

namespace nobrel::framework {

/// One attribution over the inclusive range [start, end] of a text.
struct AttributionSpan
{
    Attribution attribution;
    int start = 0;
    int end = 0; ///< inclusive

    bool operator==(const AttributionSpan &other) const
    {
        return start == other.start && end == other.end && attribution == other.attribution;
    }
    bool operator!=(const AttributionSpan &other) const { return !(*this == other); }
};

} // namespace nobrel::framework

// Span lists are copied and compared as bytes: keep a span plain data without padding.
static_assert(
    std::is_trivially_copyable_v<
        nobrel::framework::
            AttributionSpan> && sizeof(nobrel::framework::AttributionSpan) == sizeof(nobrel::framework::Attribution) + 2 * sizeof(int));
Q_DECLARE_TYPEINFO(nobrel::framework::AttributionSpan, Q_PRIMITIVE_TYPE);

namespace nobrel::framework {

/// A string plus attribution spans. Offsets count UTF-16 code units, so they
/// are QString indices; span ends are inclusive.
///
/// The span list is kept canonical: spans are sorted by start, spans of equal
/// attributions never overlap or touch (they are merged), and no span reaches
/// outside the text. Two texts are therefore equal exactly when their strings
/// and span lists are.
///
/// A value type: copies are cheap (the string is implicitly shared) and
/// changing one copy never changes another.
///
/// A long text (a 2 MB line pasted into a note) is kept in chunks of a few
/// thousand characters, each with its spans clipped to it, and the chunks
/// are shared between copies. An edit copies only the chunks it touches, so
/// a keystroke in a huge paragraph costs a chunk, not the paragraph, while
/// the document's previous version keeps the rest. `text()` and `spans()`
/// still answer the whole text: for a chunked text they join the chunks once
/// per version, which costs the whole length. Code that runs on every
/// keystroke asks `textIn`, `at` and `spansWithin` instead.
class StyledText
{
public:
    StyledText() = default;
    StyledText(const QString &text); // NOLINT: plain text converts implicitly
    StyledText(const QString &text, const QVector<AttributionSpan> &spans);

    const QString &text() const { return m_chunks ? joinedText() : m_text; }
    int length() const { return m_chunks ? chunkedLength() : int(m_text.size()); }
    bool isEmpty() const { return length() == 0; }
    const QVector<AttributionSpan> &spans() const { return m_chunks ? joinedSpans() : m_spans; }
    bool hasSpans() const { return m_chunks ? chunkedHasSpans() : !m_spans.isEmpty(); }

    /// The characters [start, endExclusive), clamped to the text; costs
    /// their number however long the text is.
    QString textIn(int start, int endExclusive) const;
    /// The character at `offset`, which must be inside the text.
    QChar at(int offset) const;
    /// The spans that meet [start, endExclusive), whole (not clipped) and in
    /// the order of `spans()`; costs about the range, not the text.
    QVector<AttributionSpan> spansWithin(int start, int endExclusive) const;

    /// Where this text differs from `before`, an earlier version of it.
    struct Difference
    {
        int prefix = 0; ///< characters equal at the start of both
        int suffix = 0; ///< characters equal at the end of both, not overlapping the prefix
        /// The range of this text whose characters or styles changed:
        /// [changeStart, changeEnd), empty when nothing did.
        int changeStart = 0;
        int changeEnd = 0;
    };
    /// Compares with `before`; between two versions of one long text it costs
    /// the chunks that differ, since the others are shared.
    Difference differenceFrom(const StyledText &before) const;

    /// The attributions present at `offset`.
    QVector<Attribution> attributionsAt(int offset) const;
    bool hasAttributionAt(const Attribution &attribution, int offset) const;
    /// Whether `attribution` covers every offset of the inclusive range.
    bool hasAttributionThroughout(const Attribution &attribution, int start, int end) const;
    /// Whether any span of the attribution touches the inclusive range.
    bool hasAttributionWithin(const Attribution &attribution, int start, int end) const;

    /// The sub-range [start, endExclusive) with its spans clipped and shifted.
    StyledText copyText(int start, int endExclusive) const;
    StyledText copyText(int start) const { return copyText(start, length()); }

    /// This text followed by `other`; spans of equal attributions that meet are joined.
    StyledText operator+(const StyledText &other) const;
    StyledText &operator+=(const StyledText &other);

    /// Adds `attribution` over the inclusive range, clamped to the text.
    void addAttribution(const Attribution &attribution, int start, int end);
    /// Removes `attribution` from the inclusive range; spans around it are cut.
    void removeAttribution(const Attribution &attribution, int start, int end);
    /// Removes every span (of any attribution) from the inclusive range.
    void clearAttributions(int start, int end);

    /// Inserts `text` at `offset` carrying exactly `attributions`. Spans that
    /// straddle the offset are split around the insertion, so the new text
    /// takes no style it was not given.
    void insertText(int offset, const QString &text, const QVector<Attribution> &attributions = {});
    /// Inserts styled text at `offset`, splitting spans that straddle it.
    void insertStyledText(int offset, const StyledText &text);
    /// Removes [start, endExclusive) and shifts the spans behind it.
    void removeRange(int start, int endExclusive);
    /// Replaces the styles of [start, endExclusive) by `spans` (offsets in this
    /// text, clipped to the range); spans reaching outside the range keep their
    /// parts outside it. Costs one pass over the spans, however many there are.
    void replaceSpans(int start, int endExclusive, const QVector<AttributionSpan> &spans);

    bool operator==(const StyledText &other) const;
    bool operator!=(const StyledText &other) const { return !(*this == other); }

    /// A readable form for test output: the text followed by its spans.
    QString toDebugString() const;

    /// How many chunks the text is kept in; zero for a text kept whole.
    int chunkCount() const;
    /// How many times a chunked text was joined into one string, in this
    /// process: what tests and benchmarks watch to see that typing in a huge
    /// text never touches all of it.
    static int joinCount();
    /// Sets the length above which texts are chunked and the chunks' usual
    /// length, so tests can run every operation over tiny chunks. Only for
    /// tests; call before any text is made.
    static void setChunkingForTesting(int longText, int chunkLength);

    /// One chunk of a long text: its characters with its spans, clipped to
    /// it and canonical for it. Both are defined with the class's code.
    struct Chunk;
    /// The chunks of one version of a long text.
    class Chunks;

private:
    using ChunkList = std::vector<std::shared_ptr<const Chunk>>;
    /// Appends `whole` to `list` cut into chunks of about the usual length.
    static void appendChunks(const StyledText &whole, ChunkList &list);
    /// Chunk `index` as a text kept whole.
    StyledText chunkText(int index) const;

    void normalize();
    bool isCanonical() const;
    bool isCanonicalWithOverlaps() const;
    void splice(int from, int to, int insertedLength, QVector<AttributionSpan> inserted);

    const QString &joinedText() const;
    const QVector<AttributionSpan> &joinedSpans() const;
    int chunkedLength() const;
    bool chunkedHasSpans() const;
    /// Keeps a long text in chunks and a short one whole.
    void rebalance();
    /// The chunks [first, last] as one whole text, with offsets from the first.
    StyledText joinChunks(int first, int last) const;
    /// Runs `edit` on the chunks holding the characters [from, to] (or the
    /// insertion point `from` when to < from) as one whole text, given the
    /// offset of that text, and puts the result back in their place.
    template<typename Edit>
    void editChunks(int from, int to, Edit edit);

    QString m_text;
    QVector<AttributionSpan> m_spans;
    /// Set for a chunked text; m_text and m_spans are then empty.
    std::shared_ptr<const Chunks> m_chunks;
};

} // namespace nobrel::framework
