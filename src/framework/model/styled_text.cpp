// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/model/styled_text_storage.h"

#include <QHash>
#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <mutex>

namespace nobrel::framework {

using namespace styled_text_storage;

template<typename Edit>
void StyledText::editChunks(int from, int to, Edit edit)
{
    if (!m_chunks) {
        edit(*this, 0);
        rebalance();
        return;
    }
    const Chunks &chunks = *m_chunks;
    int first = chunks.chunkAt(std::max(from, 0));
    int last = std::max(first, chunks.chunkAt(std::max(from, to)));
    // Small chunks left by deletions join their neighbours when edited.
    if (first > 0 && chunks.lengthOf(first) < usualChunkLength / 2)
        --first;
    if (last + 1 < chunks.count() && chunks.lengthOf(last) < usualChunkLength / 2)
        ++last;
    StyledText local = joinChunks(first, last);
    edit(local, chunks.starts[size_t(first)]);
    auto next = std::make_shared<Chunks>();
    next->list.reserve(chunks.list.size() + 2);
    next->list.insert(next->list.end(), chunks.list.begin(), chunks.list.begin() + first);
    appendChunks(local, next->list);
    next->list.insert(next->list.end(), chunks.list.begin() + last + 1, chunks.list.end());
    next->finish();
    m_chunks = std::move(next);
    rebalance();
}

StyledText::StyledText(const QString &text) : m_text(text)
{
    rebalance();
}

StyledText::StyledText(const QString &text, const QVector<AttributionSpan> &spans) : m_text(text), m_spans(spans)
{
    normalize();
    rebalance();
}

namespace {

/// The latest span of each attribution seen so far, for the canonical check.
/// Span lists hold few distinct attributions (a code block has a handful of
/// colours), so a short list searched from its most recent entry beats a hash.
class LatestSpans
{
public:
    explicit LatestSpans(const QVector<AttributionSpan> &spans) : m_spans(spans) {}
    /// Where the index of the latest span of `attribution` is kept, or null.
    int *find(const Attribution &attribution)
    {
        for (int i = m_latest.size() - 1; i >= 0; --i) {
            if (m_spans[m_latest[i]].attribution == attribution)
                return &m_latest[i];
        }
        return nullptr;
    }
    void add(int index) { m_latest.append(index); }
    int size() const { return int(m_latest.size()); }

private:
    const QVector<AttributionSpan> &m_spans;
    QVarLengthArray<int, 16> m_latest;
};

/// `text` with [from, to) replaced by `replacement`. A text shared with
/// another copy (the document's version of a block) is written once into a
/// new string, where QString would copy it whole and then move its tail.
QString replacedText(QString &text, int from, int to, const QString &replacement)
{
    if (text.isDetached()) {
        text.replace(from, to - from, replacement);
        return std::move(text);
    }
    const int size = int(text.size());
    const int added = int(replacement.size());
    QString result(size - (to - from) + added, Qt::Uninitialized);
    QChar *out = result.data();
    std::copy(text.constData(), text.constData() + from, out);
    std::copy(replacement.constData(), replacement.constData() + added, out + from);
    std::copy(text.constData() + to, text.constData() + size, out + from + added);
    return result;
}

/// Makes `spans` canonical for a text of `length` characters: clipped to it,
/// spans of one attribution that overlap or touch merged, and sorted.
void canonicalize(QVector<AttributionSpan> &spans, int length)
{
    const int last = length - 1;
    QVector<AttributionSpan> kept;
    kept.reserve(spans.size());
    for (AttributionSpan span : std::as_const(spans)) {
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
        if (!merged.isEmpty() && merged.last().attribution == span.attribution && span.start <= merged.last().end + 1) {
            merged.last().end = std::max(merged.last().end, span.end);
        } else {
            merged.append(span);
        }
    }
    std::sort(merged.begin(), merged.end(), spanBefore);
    spans = std::move(merged);
}

} // namespace

bool StyledText::operator==(const StyledText &other) const
{
    if (!m_chunks && !other.m_chunks)
        return m_text == other.m_text && m_spans == other.m_spans;
    if (length() != other.length())
        return false;
    if (m_chunks == other.m_chunks)
        return true;
    if (!m_chunks || !other.m_chunks)
        return text() == other.text() && spans() == other.spans();
    // Two versions of one long text: only the chunks they do not share are compared.
    const Difference difference = differenceFrom(other);
    return difference.prefix + difference.suffix == length() && difference.changeStart >= difference.changeEnd;
}

bool StyledText::isCanonical() const
{
    // One linear pass: sorted by (start, end, attribution), inside the text,
    // and no two spans of one attribution overlapping or touching. Most edits
    // keep the list canonical, so this spares them the sorts of canonicalize().
    //
    // While each span starts after the one before it ends (a code block's
    // colours), two spans of one attribution can only touch when they are
    // neighbours; from the first overlap on, each attribution's latest span
    // is tracked.
    const int last = length() - 1;
    for (int i = 0; i < m_spans.size(); ++i) {
        const AttributionSpan &span = m_spans[i];
        if (span.start < 0 || span.end > last || span.start > span.end)
            return false;
        if (i == 0)
            continue;
        const AttributionSpan &previous = m_spans[i - 1];
        if (span.start <= previous.end)
            return isCanonicalWithOverlaps();
        if (span.start == previous.end + 1 && span.attribution == previous.attribution)
            return false;
    }
    return true;
}

bool StyledText::isCanonicalWithOverlaps() const
{
    constexpr int manyAttributions = 16;
    const int last = length() - 1;
    LatestSpans latest(m_spans);
    QHash<Attribution, int> many; // latest end per attribution, once there are many
    for (int i = 0; i < m_spans.size(); ++i) {
        const AttributionSpan &span = m_spans[i];
        if (span.start < 0 || span.end > last || span.start > span.end)
            return false;
        if (i > 0 && !spanBefore(m_spans[i - 1], span))
            return false;
        if (latest.size() < manyAttributions) {
            if (int *index = latest.find(span.attribution)) {
                if (span.start <= m_spans[*index].end + 1)
                    return false;
                *index = i;
                continue;
            }
            latest.add(i);
            if (latest.size() == manyAttributions) {
                // Beyond a handful of attributions (many links), hash them.
                for (int j = 0; j <= i; ++j)
                    many.insert(m_spans[j].attribution, m_spans[j].end);
            }
            continue;
        }
        const auto found = many.find(span.attribution);
        if (found != many.end() && span.start <= *found + 1)
            return false;
        many.insert(span.attribution, span.end);
    }
    return true;
}

void StyledText::normalize()
{
    if (m_spans.isEmpty() || isCanonical())
        return;
    canonicalize(m_spans, length());
}

// Replaces [from, to) of the old text by `insertedLength` characters whose
// spans are `inserted` (offsets in the new text) and fixes the span list; the
// caller changes the string. In a canonical list the spans that neither reach
// into [from - 1, to] nor start after it stay as they are, those after it only
// shift, and neither can meet the new or clipped spans (one attribution's
// spans keep a character between them). So only the few spans touching the
// edit are cut and merged, and the rest is one copying pass: typing in a code
// block of thousands of colour spans must not sort or check them all.
void StyledText::splice(int from, int to, int insertedLength, QVector<AttributionSpan> inserted)
{
    const int delta = insertedLength - (to - from);
    const int count = int(m_spans.size());
    const AttributionSpan *spans = m_spans.constData();
    // Spans starting after the edit only shift; those before it that end
    // before from - 1 stay. The rest is cut, merged with the new spans and
    // written back in place of the stretch that held it.
    const int after = int(std::upper_bound(spans, spans + count, to,
                                           [](int value, const AttributionSpan &span) { return value < span.start; })
                          - spans);
    int first = 0;
    while (first < after && spans[first].end < from - 1)
        ++first;
    QVector<AttributionSpan> stretch;
    for (int i = first; i < after; ++i) {
        const AttributionSpan &span = spans[i];
        if (span.end < from - 1) {
            stretch.append(span);
            continue;
        }
        if (span.start < from)
            inserted.append({span.attribution, span.start, std::min(span.end, from - 1)});
        if (span.end >= to)
            inserted.append({span.attribution, std::max(span.start, to) + delta, span.end + delta});
    }
    if (!inserted.isEmpty()) {
        canonicalize(inserted, length() + delta);
        QVector<AttributionSpan> merged;
        merged.reserve(stretch.size() + inserted.size());
        std::merge(stretch.begin(), stretch.end(), inserted.begin(), inserted.end(), std::back_inserter(merged),
                   spanBefore);
        stretch = std::move(merged);
    }
    const int removed = after - first;
    const int added = int(stretch.size());
    if (!m_spans.isDetached()) {
        // The list is shared (with the document's previous version): write
        // the new one in a single pass instead of copying it all and then
        // shifting its tail.
        QVector<AttributionSpan> result(count - removed + added);
        AttributionSpan *out = result.data();
        out = std::copy(spans, spans + first, out);
        out = std::copy(stretch.cbegin(), stretch.cend(), out);
        for (const AttributionSpan *span = spans + after; span != spans + count; ++span, ++out)
            *out = {span->attribution, span->start + delta, span->end + delta};
        m_spans = std::move(result);
        return;
    }
    if (added > removed)
        m_spans.insert(first, added - removed, stretch.first());
    else if (added < removed)
        m_spans.remove(first, removed - added);
    std::copy(stretch.cbegin(), stretch.cend(), m_spans.begin() + first);
    if (delta != 0) {
        AttributionSpan *span = m_spans.data() + first + added;
        AttributionSpan *const end = m_spans.data() + m_spans.size();
        for (; span != end; ++span) {
            span->start += delta;
            span->end += delta;
        }
    }
}

QVector<Attribution> StyledText::attributionsAt(int offset) const
{
    QVector<Attribution> result;
    const QVector<AttributionSpan> near = m_chunks ? spansWithin(offset, offset + 1) : QVector<AttributionSpan>();
    for (const AttributionSpan &span : m_chunks ? near : m_spans) {
        if (span.start > offset)
            break;
        if (span.end >= offset)
            result.append(span.attribution);
    }
    return result;
}

bool StyledText::hasAttributionAt(const Attribution &attribution, int offset) const
{
    const QVector<AttributionSpan> near = m_chunks ? spansWithin(offset, offset + 1) : QVector<AttributionSpan>();
    for (const AttributionSpan &span : m_chunks ? near : m_spans) {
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
    const QVector<AttributionSpan> near = m_chunks ? spansWithin(start, start + 1) : QVector<AttributionSpan>();
    for (const AttributionSpan &span : m_chunks ? near : m_spans) {
        if (span.start > start)
            break;
        if (span.attribution == attribution && span.end >= end)
            return true;
    }
    return false;
}

bool StyledText::hasAttributionWithin(const Attribution &attribution, int start, int end) const
{
    const QVector<AttributionSpan> near = m_chunks ? spansWithin(start, end + 1) : QVector<AttributionSpan>();
    for (const AttributionSpan &span : m_chunks ? near : m_spans) {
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
    if (m_chunks) {
        StyledText result;
        if (endExclusive == start)
            return result;
        const Chunks &chunks = *m_chunks;
        const int first = chunks.chunkAt(start);
        const int last = chunks.chunkAt(endExclusive - 1);
        if (endExclusive - start <= longTextLength) {
            const int base = chunks.starts[size_t(first)];
            return joinChunks(first, last).copyText(start - base, endExclusive - base);
        }
        // A long part shares the chunks it holds whole.
        auto part = std::make_shared<Chunks>();
        for (int i = first; i <= last; ++i) {
            const int from = chunks.starts[size_t(i)];
            const int to = chunks.starts[size_t(i) + 1];
            if (from >= start && to <= endExclusive)
                part->list.push_back(chunks.list[size_t(i)]);
            else
                appendChunks(chunkText(i).copyText(std::max(start, from) - from, std::min(endExclusive, to) - from),
                             part->list);
        }
        part->finish();
        result.m_chunks = std::move(part);
        result.rebalance();
        return result;
    }
    StyledText result;
    result.m_text = m_text.mid(start, endExclusive - start);
    bool clipped = false;
    for (const AttributionSpan &span : m_spans) {
        if (span.start >= endExclusive)
            break;
        if (span.end < start)
            continue;
        clipped = clipped || span.start < start || span.end >= endExclusive;
        result.m_spans.append(
            {span.attribution, std::max(span.start, start) - start, std::min(span.end, endExclusive - 1) - start});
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
    if (!m_chunks && !other.m_chunks && length() + other.length() <= longTextLength) {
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
    if (other.isEmpty())
        return *this;
    // Chunks meet without joining their spans: a span cut at a chunk's end
    // goes on in the next chunk, and the whole text reads them as one.
    auto joined = std::make_shared<Chunks>();
    if (m_chunks)
        joined->list = m_chunks->list;
    else
        appendChunks(*this, joined->list);
    if (!other.m_chunks && !joined->list.empty()
        && int(joined->list.back()->text.size()) + other.length() <= 2 * usualChunkLength) {
        // Appending a little at a time (a reader building a long paragraph)
        // grows the last chunk instead of adding tiny ones.
        StyledText tail;
        tail.m_text = joined->list.back()->text;
        tail.m_spans = joined->list.back()->spans;
        tail += other;
        joined->list.pop_back();
        appendChunks(tail, joined->list);
    } else {
        appendChunks(other, joined->list);
    }
    joined->finish();
    m_chunks = std::move(joined);
    m_text.clear();
    m_spans.clear();
    rebalance();
    return *this;
}

void StyledText::addAttribution(const Attribution &attribution, int start, int end)
{
    start = std::max(start, 0);
    end = std::min(end, length() - 1);
    if (start > end)
        return;
    editChunks(start, end, [&](StyledText &text, int shift) {
        text.m_spans.append({attribution, start - shift, end - shift});
        text.normalize();
    });
}

void StyledText::removeAttribution(const Attribution &attribution, int start, int end)
{
    start = std::max(start, 0);
    end = std::min(end, length() - 1);
    if (start > end)
        return;
    editChunks(start, end, [&](StyledText &text, int shift) {
        const int from = start - shift;
        const int to = end - shift;
        QVector<AttributionSpan> result;
        result.reserve(text.m_spans.size() + 1);
        for (const AttributionSpan &span : std::as_const(text.m_spans)) {
            if (span.attribution != attribution || span.end < from || span.start > to) {
                result.append(span);
                continue;
            }
            if (span.start < from)
                result.append({span.attribution, span.start, from - 1});
            if (span.end > to)
                result.append({span.attribution, to + 1, span.end});
        }
        text.m_spans = std::move(result);
        text.normalize();
    });
}

void StyledText::clearAttributions(int start, int end)
{
    start = std::max(start, 0);
    end = std::min(end, length() - 1);
    if (start > end)
        return;
    editChunks(start, end, [&](StyledText &text, int shift) {
        QVector<AttributionSpan> covered;
        for (const AttributionSpan &span : std::as_const(text.m_spans)) {
            if (span.end >= start - shift && span.start <= end - shift && !covered.contains(span))
                covered.append(span);
        }
        for (const AttributionSpan &span : std::as_const(covered))
            text.removeAttribution(span.attribution, start - shift, end - shift);
    });
}

void StyledText::insertText(int offset, const QString &text, const QVector<Attribution> &attributions)
{
    StyledText inserted(text);
    if (!text.isEmpty()) {
        for (const Attribution &attribution : attributions)
            inserted.addAttribution(attribution, 0, int(text.size()) - 1);
    }
    insertStyledText(offset, inserted);
}

void StyledText::insertStyledText(int offset, const StyledText &text)
{
    if (text.isEmpty())
        return;
    offset = std::clamp(offset, 0, length());
    editChunks(offset, offset - 1, [&](StyledText &into, int shift) {
        const int at = offset - shift;
        const QVector<AttributionSpan> &spans = text.spans();
        QVector<AttributionSpan> inserted;
        inserted.reserve(spans.size());
        for (const AttributionSpan &span : spans)
            inserted.append({span.attribution, span.start + at, span.end + at});
        into.splice(at, at, text.length(), std::move(inserted));
        into.m_text = replacedText(into.m_text, at, at, text.text());
    });
}

void StyledText::removeRange(int start, int endExclusive)
{
    start = std::clamp(start, 0, length());
    endExclusive = std::clamp(endExclusive, start, length());
    if (endExclusive == start)
        return;
    editChunks(start, endExclusive - 1, [&](StyledText &text, int shift) {
        text.splice(start - shift, endExclusive - shift, 0, {});
        text.m_text = replacedText(text.m_text, start - shift, endExclusive - shift, QString());
    });
}

void StyledText::replaceSpans(int start, int endExclusive, const QVector<AttributionSpan> &spans)
{
    start = std::clamp(start, 0, length());
    endExclusive = std::clamp(endExclusive, start, length());
    if (m_chunks && endExclusive == start)
        return;
    editChunks(start, endExclusive - 1, [&](StyledText &text, int shift) {
        QVector<AttributionSpan> inserted;
        inserted.reserve(spans.size());
        for (AttributionSpan span : spans) {
            span.start = std::max(span.start, start) - shift;
            span.end = std::min(span.end, endExclusive - 1) - shift;
            if (span.start <= span.end)
                inserted.append(span);
        }
        text.splice(start - shift, endExclusive - shift, endExclusive - start, std::move(inserted));
    });
}

QString StyledText::toDebugString() const
{
    QString out = QLatin1Char('"') + text() + QLatin1Char('"');
    for (const AttributionSpan &span : spans())
        out += QStringLiteral(" %1[%2..%3]").arg(span.attribution.toString()).arg(span.start).arg(span.end);
    return out;
}

} // namespace nobrel::framework
