// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/model/attribution.h"

#include <QString>
#include <QVector>

#include <type_traits>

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
static_assert(std::is_trivially_copyable_v<nobrel::framework::AttributionSpan>
              && sizeof(nobrel::framework::AttributionSpan) == sizeof(nobrel::framework::Attribution) + 2 * sizeof(int));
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
class StyledText
{
public:
    StyledText() = default;
    StyledText(const QString &text); // NOLINT: plain text converts implicitly
    StyledText(const QString &text, const QVector<AttributionSpan> &spans);

    const QString &text() const { return m_text; }
    int length() const { return int(m_text.size()); }
    bool isEmpty() const { return m_text.isEmpty(); }
    const QVector<AttributionSpan> &spans() const { return m_spans; }
    bool hasSpans() const { return !m_spans.isEmpty(); }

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

    bool operator==(const StyledText &other) const
    {
        return m_text == other.m_text && m_spans == other.m_spans;
    }
    bool operator!=(const StyledText &other) const { return !(*this == other); }

    /// A readable form for test output: the text followed by its spans.
    QString toDebugString() const;

private:
    void normalize();
    bool isCanonical() const;
    bool isCanonicalWithOverlaps() const;
    void splice(int from, int to, int insertedLength, QVector<AttributionSpan> inserted);

    QString m_text;
    QVector<AttributionSpan> m_spans;
};

} // namespace nobrel::framework
