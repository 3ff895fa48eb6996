// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/model/styled_text.h"

#include <QHash>
#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <mutex>

namespace nobrel::framework {

StyledText::StyledText(const QString &text)
    : m_text(text)
{
    rebalance();
}

StyledText::StyledText(const QString &text, const QVector<AttributionSpan> &spans)
    : m_text(text), m_spans(spans)
{
    normalize();
    rebalance();
}

namespace {

/// The order of a canonical span list: by start, then end, then attribution.
bool spanBefore(const AttributionSpan &a, const AttributionSpan &b)
{
    if (a.start != b.start)
        return a.start < b.start;
    if (a.end != b.end)
        return a.end < b.end;
    return a.attribution < b.attribution;
}

/// The latest span of each attribution seen so far, for the canonical check.
/// Span lists hold few distinct attributions (a code block has a handful of
/// colours), so a short list searched from its most recent entry beats a hash.
class LatestSpans
{
public:
    explicit LatestSpans(const QVector<AttributionSpan> &spans)
        : m_spans(spans)
    {
    }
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
        if (!merged.isEmpty() && merged.last().attribution == span.attribution
            && span.start <= merged.last().end + 1) {
            merged.last().end = std::max(merged.last().end, span.end);
        } else {
            merged.append(span);
        }
    }
    std::sort(merged.begin(), merged.end(), spanBefore);
    spans = std::move(merged);
}

} // namespace


namespace {

/// Texts longer than this are kept in chunks; chunked texts that shrink to
/// half of it are kept whole again, so a text near the limit does not switch
/// back and forth on every keystroke.
int longTextLength = 16384;
/// The usual length of a chunk: what an edit in a long text copies.
int usualChunkLength = 2048;
std::atomic<int> joins{0};

/// The length of the common start of two strings.
int commonPrefix(const QString &a, const QString &b)
{
    const int limit = int(std::min(a.size(), b.size()));
    const QChar *x = a.constData();
    const QChar *y = b.constData();
    int i = 0;
    // Compare in blocks first: long texts are compared on every keystroke.
    constexpr int block = 64;
    while (i + block <= limit && std::memcmp(x + i, y + i, block * sizeof(QChar)) == 0)
        i += block;
    while (i < limit && x[i] == y[i])
        ++i;
    return i;
}

/// The length of the common end of two strings, at most `limit`.
int commonSuffix(const QString &a, const QString &b, int limit)
{
    const QChar *x = a.constData() + a.size();
    const QChar *y = b.constData() + b.size();
    int i = 0;
    while (i < limit && x[-1 - i] == y[-1 - i])
        ++i;
    return i;
}

/// Where two texts kept whole differ: the characters that changed, widened by
/// every span that differs (a style added or taken away).
StyledText::Difference wholeDifference(const StyledText &after, const StyledText &before)
{
    const QString &oldText = before.text();
    const QString &newText = after.text();
    const int oldLength = int(oldText.size());
    const int newLength = int(newText.size());
    StyledText::Difference difference;
    difference.prefix = commonPrefix(oldText, newText);
    difference.suffix = commonSuffix(oldText, newText, std::min(oldLength, newLength) - difference.prefix);
    const int prefix = difference.prefix;
    const int suffix = difference.suffix;
    const int delta = newLength - oldLength;
    const bool sameText = prefix == oldLength && oldLength == newLength;
    // Where the unchanged end of the old text begins; all of it when only styles changed.
    const int unchangedEnd = sameText ? 0 : oldLength - suffix;
    int changeStart = sameText ? newLength : prefix;
    int changeEnd = sameText ? 0 : newLength - suffix;
    const QVector<AttributionSpan> &oldSpans = before.spans();
    const QVector<AttributionSpan> &newSpans = after.spans();
    int same = 0;
    const int common = int(std::min(oldSpans.size(), newSpans.size()));
    // Offsets first: they tell most spans apart without comparing attributions.
    const auto equal = [](const AttributionSpan &a, const AttributionSpan &b, int shift) {
        return a.start + shift == b.start && a.end + shift == b.end && a.attribution == b.attribution;
    };
    while (same < common && equal(oldSpans[same], newSpans[same], 0))
        ++same;
    int sameAtEnd = 0;
    while (sameAtEnd < common - same) {
        const AttributionSpan &o = oldSpans[oldSpans.size() - 1 - sameAtEnd];
        const AttributionSpan &n = newSpans[newSpans.size() - 1 - sameAtEnd];
        if (o.start < unchangedEnd || !equal(o, n, delta))
            break;
        ++sameAtEnd;
    }
    const auto toNew = [&](int oldOffset) {
        if (oldOffset < prefix)
            return oldOffset;
        return oldOffset >= oldLength - suffix ? oldOffset + delta : newLength - suffix;
    };
    for (int i = same; i < newSpans.size() - sameAtEnd; ++i) {
        changeStart = std::min(changeStart, newSpans[i].start);
        changeEnd = std::max(changeEnd, newSpans[i].end + 1);
    }
    for (int i = same; i < oldSpans.size() - sameAtEnd; ++i) {
        changeStart = std::min(changeStart, toNew(oldSpans[i].start));
        changeEnd = std::max(changeEnd, toNew(oldSpans[i].end + 1));
    }
    difference.changeStart = changeStart;
    difference.changeEnd = changeEnd;
    return difference;
}

} // namespace

struct StyledText::Chunk
{
    QString text;
    QVector<AttributionSpan> spans;
};

class StyledText::Chunks
{
public:
    ChunkList list;
    /// Where each chunk starts, and the text's length last.
    std::vector<int> starts;
    bool anySpans = false;

    /// Fills in the starts once the list is complete.
    void finish()
    {
        starts.resize(list.size() + 1);
        int at = 0;
        anySpans = false;
        for (size_t i = 0; i < list.size(); ++i) {
            starts[i] = at;
            at += int(list[i]->text.size());
            anySpans = anySpans || !list[i]->spans.isEmpty();
        }
        starts.back() = at;
    }
    int count() const { return int(list.size()); }
    int length() const { return starts.back(); }
    int lengthOf(int index) const { return starts[size_t(index) + 1] - starts[size_t(index)]; }
    /// The chunk holding `offset`; the last one for the text's end.
    int chunkAt(int offset) const
    {
        const auto it = std::upper_bound(starts.begin(), starts.end() - 1, offset);
        return std::clamp(int(it - starts.begin()) - 1, 0, count() - 1);
    }
    /// The whole text, joined on first demand. Versions of a text are read
    /// from the saving thread too, hence the once-only guard.
    const StyledText &whole(const StyledText &owner) const
    {
        std::call_once(m_joinedOnce, [&] {
            m_joined = owner.joinChunks(0, count() - 1);
            ++joins;
        });
        return m_joined;
    }

private:
    mutable std::once_flag m_joinedOnce;
    mutable StyledText m_joined;
};

const QString &StyledText::joinedText() const
{
    return m_chunks->whole(*this).m_text;
}

const QVector<AttributionSpan> &StyledText::joinedSpans() const
{
    return m_chunks->whole(*this).m_spans;
}

int StyledText::chunkedLength() const
{
    return m_chunks->length();
}

bool StyledText::chunkedHasSpans() const
{
    return m_chunks->anySpans;
}

int StyledText::chunkCount() const
{
    return m_chunks ? m_chunks->count() : 0;
}

int StyledText::joinCount()
{
    return joins;
}

void StyledText::setChunkingForTesting(int longText, int chunkLength)
{
    longTextLength = longText;
    usualChunkLength = chunkLength;
}

StyledText StyledText::chunkText(int index) const
{
    StyledText text;
    const Chunk &chunk = *m_chunks->list[size_t(index)];
    text.m_text = chunk.text;
    text.m_spans = chunk.spans;
    return text;
}

void StyledText::appendChunks(const StyledText &whole, ChunkList &list)
{
    if (whole.m_chunks) {
        list.insert(list.end(), whole.m_chunks->list.begin(), whole.m_chunks->list.end());
        return;
    }
    const int length = whole.length();
    if (length == 0)
        return;
    const int count = std::max(1, (length + usualChunkLength / 2) / usualChunkLength);
    std::vector<int> bounds(size_t(count) + 1);
    for (int i = 0; i <= count; ++i)
        bounds[size_t(i)] = int(qint64(length) * i / count);
    std::vector<StyledText> parts(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        parts[size_t(i)].m_text = whole.m_text.mid(bounds[size_t(i)], bounds[size_t(i) + 1] - bounds[size_t(i)]);
    // One pass over the spans, each clipped to the chunks it reaches.
    const auto chunkOf = [&](int offset) {
        return int(std::upper_bound(bounds.begin(), bounds.end() - 1, offset) - bounds.begin()) - 1;
    };
    for (const AttributionSpan &span : whole.m_spans) {
        for (int i = chunkOf(span.start), last = chunkOf(span.end); i <= last; ++i) {
            const int from = bounds[size_t(i)];
            const int to = bounds[size_t(i) + 1] - 1;
            parts[size_t(i)].m_spans.append(
                {span.attribution, std::max(span.start, from) - from, std::min(span.end, to) - from});
        }
    }
    for (StyledText &part : parts) {
        // Clipping may put spans cut to the same start out of order.
        part.normalize();
        list.push_back(std::make_shared<const Chunk>(Chunk{std::move(part.m_text), std::move(part.m_spans)}));
    }
}

StyledText StyledText::joinChunks(int first, int last) const
{
    StyledText result;
    if (!m_chunks || first > last)
        return result;
    const Chunks &chunks = *m_chunks;
    const int base = chunks.starts[size_t(first)];
    result.m_text.reserve(chunks.starts[size_t(last) + 1] - base);
    // Spans that end at a chunk's last character, which the next chunk's
    // spans of the same attribution starting at its first character continue.
    QVarLengthArray<int, 16> open;
    QVarLengthArray<int, 16> nextOpen;
    bool merged = false;
    for (int i = first; i <= last; ++i) {
        const Chunk &chunk = *chunks.list[size_t(i)];
        const int shift = chunks.starts[size_t(i)] - base;
        const int chunkEnd = shift + int(chunk.text.size()) - 1;
        result.m_text += chunk.text;
        nextOpen.clear();
        for (const AttributionSpan &span : chunk.spans) {
            int index = -1;
            if (span.start == 0) {
                for (const int candidate : std::as_const(open)) {
                    if (result.m_spans[candidate].attribution == span.attribution) {
                        index = candidate;
                        break;
                    }
                }
            }
            if (index >= 0) {
                result.m_spans[index].end = span.end + shift;
                merged = true;
            } else {
                index = int(result.m_spans.size());
                result.m_spans.append({span.attribution, span.start + shift, span.end + shift});
            }
            if (result.m_spans[index].end == chunkEnd)
                nextOpen.append(index);
        }
        std::swap(open, nextOpen);
    }
    // A span grown across a chunk's end may now stand after spans that end
    // before it; the list is otherwise in order.
    if (merged)
        result.normalize();
    return result;
}

void StyledText::rebalance()
{
    if (m_chunks) {
        if (m_chunks->length() > longTextLength / 2)
            return;
        StyledText whole = joinChunks(0, m_chunks->count() - 1);
        m_text = std::move(whole.m_text);
        m_spans = std::move(whole.m_spans);
        m_chunks.reset();
        return;
    }
    if (m_text.size() <= longTextLength)
        return;
    auto chunks = std::make_shared<Chunks>();
    appendChunks(*this, chunks->list);
    chunks->finish();
    m_chunks = std::move(chunks);
    m_text.clear();
    m_spans.clear();
}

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

QString StyledText::textIn(int start, int endExclusive) const
{
    start = std::clamp(start, 0, length());
    endExclusive = std::clamp(endExclusive, start, length());
    if (!m_chunks)
        return m_text.mid(start, endExclusive - start);
    QString result;
    if (endExclusive == start)
        return result;
    result.reserve(endExclusive - start);
    const Chunks &chunks = *m_chunks;
    for (int i = chunks.chunkAt(start); i < chunks.count() && chunks.starts[size_t(i)] < endExclusive; ++i) {
        const int from = std::max(start, chunks.starts[size_t(i)]);
        const int to = std::min(endExclusive, chunks.starts[size_t(i) + 1]);
        result.append(chunks.list[size_t(i)]->text.constData() + (from - chunks.starts[size_t(i)]), to - from);
    }
    return result;
}

QChar StyledText::at(int offset) const
{
    if (!m_chunks)
        return m_text.at(offset);
    const int index = m_chunks->chunkAt(offset);
    return m_chunks->list[size_t(index)]->text.at(offset - m_chunks->starts[size_t(index)]);
}

QVector<AttributionSpan> StyledText::spansWithin(int start, int endExclusive) const
{
    QVector<AttributionSpan> result;
    if (!m_chunks) {
        for (const AttributionSpan &span : m_spans) {
            if (span.start >= endExclusive)
                break;
            if (span.end >= start)
                result.append(span);
        }
        return result;
    }
    start = std::clamp(start, 0, length());
    endExclusive = std::clamp(endExclusive, start, length());
    if (endExclusive == start)
        return result;
    const Chunks &chunks = *m_chunks;
    const int first = chunks.chunkAt(start);
    const int last = chunks.chunkAt(endExclusive - 1);
    const int base = chunks.starts[size_t(first)];
    const int top = chunks.starts[size_t(last) + 1] - 1;
    // A span that reaches the edge of the joined chunks may go on in the
    // chunks beyond: follow it to its real start and end.
    const auto continuing = [&](int index, const Attribution &attribution, bool atEnd) -> const AttributionSpan * {
        const Chunk &chunk = *chunks.list[size_t(index)];
        const int edge = atEnd ? int(chunk.text.size()) - 1 : 0;
        for (const AttributionSpan &span : chunk.spans) {
            if (span.attribution == attribution && (atEnd ? span.end : span.start) == edge)
                return &span;
        }
        return nullptr;
    };
    const StyledText local = joinChunks(first, last);
    for (AttributionSpan span : local.m_spans) {
        span.start += base;
        span.end += base;
        if (span.start >= endExclusive || span.end < start)
            continue;
        for (int i = first - 1; i >= 0 && span.start == chunks.starts[size_t(i) + 1]; --i) {
            const AttributionSpan *before = continuing(i, span.attribution, true);
            if (!before)
                break;
            span.start = chunks.starts[size_t(i)] + before->start;
        }
        if (span.end == top) {
            for (int i = last + 1; i < chunks.count() && span.end == chunks.starts[size_t(i)] - 1; ++i) {
                const AttributionSpan *after = continuing(i, span.attribution, false);
                if (!after)
                    break;
                span.end = chunks.starts[size_t(i)] + after->end;
            }
        }
        result.append(span);
    }
    std::sort(result.begin(), result.end(), spanBefore);
    return result;
}

StyledText::Difference StyledText::differenceFrom(const StyledText &before) const
{
    if (!m_chunks || !before.m_chunks)
        return wholeDifference(*this, before);
    // The chunks both versions share at their start and at their end are
    // equal; only the middle is compared.
    const Chunks &now = *m_chunks;
    const Chunks &then = *before.m_chunks;
    int front = 0;
    while (front < now.count() && front < then.count() && now.list[size_t(front)] == then.list[size_t(front)]
           && now.starts[size_t(front)] == then.starts[size_t(front)])
        ++front;
    int back = 0;
    while (back < now.count() - front && back < then.count() - front) {
        const int n = now.count() - 1 - back;
        const int o = then.count() - 1 - back;
        if (now.list[size_t(n)] != then.list[size_t(o)]
            || now.length() - now.starts[size_t(n)] != then.length() - then.starts[size_t(o)])
            break;
        ++back;
    }
    const int head = now.starts[size_t(front)];
    const int tail = now.length() - now.starts[size_t(now.count() - back)];
    Difference difference = wholeDifference(joinChunks(front, now.count() - 1 - back),
                                            before.joinChunks(front, then.count() - 1 - back));
    difference.prefix += head;
    difference.suffix += tail;
    difference.changeStart += head;
    difference.changeEnd += head;
    if (now.length() == then.length() && difference.prefix + difference.suffix == now.length()) {
        // Equal texts: the whole of it is the common start, as for texts kept whole.
        difference.prefix = now.length();
        difference.suffix = 0;
    }
    return difference;
}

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
