// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/model/styled_text.h"

#include <QHash>

#include <algorithm>

namespace nobrel::framework {

StyledText::StyledText(const QString &text)
    : m_text(text)
{
}

StyledText::StyledText(const QString &text, const QVector<AttributionSpan> &spans)
    : m_text(text), m_spans(spans)
{
    normalize();
}

bool StyledText::isCanonical() const
{
    constexpr int smallSpanCount = 12;
    // One linear pass: sorted by (start, end, attribution), inside the text,
    // and no two spans of one attribution overlapping or touching. Most edits
    // keep the list canonical, so this spares them the sorts below, which
    // matter for code blocks holding thousands of colour spans.
    const int last = length() - 1;
    QHash<Attribution, int> lastEnd;
    for (int i = 0; i < m_spans.size(); ++i) {
        const AttributionSpan &span = m_spans[i];
        if (span.start < 0 || span.end > last || span.start > span.end)
            return false;
        if (i > 0) {
            const AttributionSpan &previous = m_spans[i - 1];
            if (previous.start > span.start
                || (previous.start == span.start
                    && (previous.end > span.end
                        || (previous.end == span.end && !(previous.attribution < span.attribution)))))
                return false;
        }
        if (m_spans.size() <= smallSpanCount) {
            // Few spans (the usual text): compare with the earlier ones
            // directly rather than build a hash for each text.
            for (int j = 0; j < i; ++j) {
                if (m_spans[j].attribution == span.attribution && span.start <= m_spans[j].end + 1)
                    return false;
            }
            continue;
        }
        const auto found = lastEnd.constFind(span.attribution);
        if (found != lastEnd.constEnd() && span.start <= *found + 1)
            return false;
        lastEnd.insert(span.attribution, span.end);
    }
    return true;
}

void StyledText::normalize()
{
    if (m_spans.isEmpty() || isCanonical())
        return;
    const int last = length() - 1;
    QVector<AttributionSpan> kept;
    kept.reserve(m_spans.size());
    for (AttributionSpan span : std::as_const(m_spans)) {
        span.start = std::max(span.start, 0);
        span.end = std::min(span.end, last);
        if (span.start <= span.end)
            kept.append(span);
    }
    // Group equal attributions, then merge the spans of each group that overlap or touch.
    std::sort(kept.begin(), kept.end(), [](const AttributionSpan &a, const AttributionSpan &b) {
        if (a.attribution != b.attribution)
            return a.attribution < b.attribution;
        return a.start < b.start;
    });
    QVector<AttributionSpan> merged;
    merged.reserve(kept.size());
    for (const AttributionSpan &span : std::as_const(kept)) {
        if (!merged.isEmpty() && merged.last().attribution == span.attribution
            && span.start <= merged.last().end + 1) {
            merged.last().end = std::max(merged.last().end, span.end);
        } else {
            merged.append(span);
        }
    }
    std::sort(merged.begin(), merged.end(), [](const AttributionSpan &a, const AttributionSpan &b) {
        if (a.start != b.start)
            return a.start < b.start;
        if (a.end != b.end)
            return a.end < b.end;
        return a.attribution < b.attribution;
    });
    m_spans = std::move(merged);
}

QVector<Attribution> StyledText::attributionsAt(int offset) const
{
    QVector<Attribution> result;
    for (const AttributionSpan &span : m_spans) {
        if (span.start > offset)
            break;
        if (span.end >= offset)
            result.append(span.attribution);
    }
    return result;
}

bool StyledText::hasAttributionAt(const Attribution &attribution, int offset) const
{
    for (const AttributionSpan &span : m_spans) {
        if (span.start > offset)
            break;
        if (span.end >= offset && span.attribution == attribution)
            return true;
    }
    return false;
}

bool StyledText::hasAttributionThroughout(const Attribution &attribution, int start, int end) const
{
    if (start > end)
        return false;
    // Spans of one attribution are merged, so a single span must cover the range.
    for (const AttributionSpan &span : m_spans) {
        if (span.start > start)
            break;
        if (span.attribution == attribution && span.end >= end)
            return true;
    }
    return false;
}

bool StyledText::hasAttributionWithin(const Attribution &attribution, int start, int end) const
{
    for (const AttributionSpan &span : m_spans) {
        if (span.start > end)
            break;
        if (span.end >= start && span.attribution == attribution)
            return true;
    }
    return false;
}

StyledText StyledText::copyText(int start, int endExclusive) const
{
    start = std::clamp(start, 0, length());
    endExclusive = std::clamp(endExclusive, start, length());
    StyledText result;
    result.m_text = m_text.mid(start, endExclusive - start);
    bool clipped = false;
    for (const AttributionSpan &span : m_spans) {
        if (span.start >= endExclusive)
            break;
        if (span.end < start)
            continue;
        clipped = clipped || span.start < start || span.end >= endExclusive;
        result.m_spans.append({span.attribution, std::max(span.start, start) - start,
                               std::min(span.end, endExclusive - 1) - start});
    }
    // Clipping keeps equal attributions apart, but spans cut to the same
    // start or end may now stand out of order (‹[0..11] [1..10]› cut at 1
    // gives ‹[0..10] [0..9]›), and equal texts must have equal span lists.
    if (clipped)
        result.normalize();
    return result;
}

StyledText StyledText::operator+(const StyledText &other) const
{
    StyledText result = *this;
    result += other;
    return result;
}

StyledText &StyledText::operator+=(const StyledText &other)
{
    const int shift = length();
    m_text += other.m_text;
    if (!other.m_spans.isEmpty()) {
        for (AttributionSpan span : other.m_spans) {
            span.start += shift;
            span.end += shift;
            m_spans.append(span);
        }
        normalize();
    }
    return *this;
}

void StyledText::addAttribution(const Attribution &attribution, int start, int end)
{
    m_spans.append({attribution, start, end});
    normalize();
}

void StyledText::removeAttribution(const Attribution &attribution, int start, int end)
{
    if (start > end)
        return;
    QVector<AttributionSpan> result;
    result.reserve(m_spans.size() + 1);
    for (const AttributionSpan &span : std::as_const(m_spans)) {
        if (span.attribution != attribution || span.end < start || span.start > end) {
            result.append(span);
            continue;
        }
        if (span.start < start)
            result.append({span.attribution, span.start, start - 1});
        if (span.end > end)
            result.append({span.attribution, end + 1, span.end});
    }
    m_spans = std::move(result);
    normalize();
}

void StyledText::clearAttributions(int start, int end)
{
    QVector<AttributionSpan> covered;
    for (const AttributionSpan &span : std::as_const(m_spans)) {
        if (span.end >= start && span.start <= end && !covered.contains(span))
            covered.append(span);
    }
    for (const AttributionSpan &span : std::as_const(covered))
        removeAttribution(span.attribution, start, end);
}

void StyledText::insertText(int offset, const QString &text, const QVector<Attribution> &attributions)
{
    StyledText inserted(text);
    if (!text.isEmpty()) {
        for (const Attribution &attribution : attributions)
            inserted.m_spans.append({attribution, 0, int(text.size()) - 1});
        inserted.normalize();
    }
    insertStyledText(offset, inserted);
}

void StyledText::insertStyledText(int offset, const StyledText &text)
{
    if (text.isEmpty())
        return;
    offset = std::clamp(offset, 0, length());
    const int shift = text.length();
    QVector<AttributionSpan> result;
    result.reserve(m_spans.size() + text.m_spans.size() + 2);
    for (const AttributionSpan &span : std::as_const(m_spans)) {
        if (span.end < offset) {
            result.append(span);
        } else if (span.start >= offset) {
            result.append({span.attribution, span.start + shift, span.end + shift});
        } else {
            // The span straddles the insertion point: split it around the new text.
            result.append({span.attribution, span.start, offset - 1});
            result.append({span.attribution, offset + shift, span.end + shift});
        }
    }
    for (const AttributionSpan &span : text.m_spans)
        result.append({span.attribution, span.start + offset, span.end + offset});
    m_text.insert(offset, text.m_text);
    m_spans = std::move(result);
    normalize();
}

void StyledText::removeRange(int start, int endExclusive)
{
    start = std::clamp(start, 0, length());
    endExclusive = std::clamp(endExclusive, start, length());
    const int removed = endExclusive - start;
    if (removed == 0)
        return;
    QVector<AttributionSpan> result;
    result.reserve(m_spans.size());
    for (const AttributionSpan &span : std::as_const(m_spans)) {
        auto map = [&](int offset) {
            if (offset < start)
                return offset;
            if (offset >= endExclusive)
                return offset - removed;
            return -1; // inside the removed range
        };
        int newStart = map(span.start);
        int newEnd = map(span.end);
        if (newStart < 0)
            newStart = start; // the span began inside the removed range
        if (newEnd < 0)
            newEnd = start - 1; // the span ended inside the removed range
        if (newStart <= newEnd)
            result.append({span.attribution, newStart, newEnd});
    }
    m_text.remove(start, removed);
    m_spans = std::move(result);
    normalize();
}

QString StyledText::toDebugString() const
{
    QString out = QLatin1Char('"') + m_text + QLatin1Char('"');
    for (const AttributionSpan &span : m_spans)
        out += QStringLiteral(" %1[%2..%3]").arg(span.attribution.toString()).arg(span.start).arg(span.end);
    return out;
}

} // namespace nobrel::framework
