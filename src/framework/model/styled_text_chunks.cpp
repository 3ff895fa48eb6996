// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// A long styled text kept in chunks shared between its versions: joining,
// cutting, editing only the chunks an edit touches, and reading parts of it
// without joining it.
#include "framework/model/styled_text_storage.h"

#include <QVarLengthArray>

#include <cstring>
#include <iterator>

namespace nobrel::framework {

using namespace styled_text_storage;

namespace {

/// The length of the common start of two strings.
int commonPrefix(const QString &a, const QString &b)
{
    // A difference inside a block ends the block loop, and the character loop then finds its exact
    // place. For strings that first differ at 130, two blocks bring `i` to 128 and two single
    // steps bring it to 130.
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
    // Both pointers stand one past the last character, so index -1 is the last one. The caller's
    // `limit` is what keeps the walk from running past the start of the shorter string.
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
    // Only what the prefix left over may count as suffix, or repeated characters would be counted
    // twice. From "aa" to "aaa" the prefix is 2 and the limit 0, so the change is [2, 3).
    difference.suffix = commonSuffix(oldText, newText, std::min(oldLength, newLength) - difference.prefix);
    const int prefix = difference.prefix;
    const int suffix = difference.suffix;
    const int delta = newLength - oldLength;
    const bool sameText = prefix == oldLength && oldLength == newLength;
    // Where the unchanged end of the old text begins; all of it when only styles changed.
    const int unchangedEnd = sameText ? 0 : oldLength - suffix;
    // With equal strings the range begins inverted, so that the loops over the spans below set it
    // to just the spans that differ. If none do, the start stays at the length and the end at 0,
    // so an empty range may have its end before its start.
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
    // The limit leaves out the spans already matched from the front, so no span is matched twice.
    while (sameAtEnd < common - same) {
        const AttributionSpan &o = oldSpans[oldSpans.size() - 1 - sameAtEnd];
        const AttributionSpan &n = newSpans[newSpans.size() - 1 - sameAtEnd];
        // A span may match with its offsets shifted only if it begins in the unchanged tail. After
        // inserting 3 characters at 10 in a text of 20, the old span [12, 15] matches the new [15,
        // 18]; one that begins before 10 did not move as a whole.
        if (o.start < unchangedEnd || !equal(o, n, delta))
            break;
        ++sameAtEnd;
    }
    // Maps an old offset into the new text: the prefix stays, the tail moves by `delta`, and
    // anything in the replaced middle goes to the end of the new middle. With [5, 8) removed from
    // 20 characters, 6 becomes 5 and 10 becomes 7.
    const auto toNew = [&](int oldOffset) {
        if (oldOffset < prefix)
            return oldOffset;
        return oldOffset >= oldLength - suffix ? oldOffset + delta : newLength - suffix;
    };
    for (int i = same; i < newSpans.size() - sameAtEnd; ++i) {
        changeStart = std::min(changeStart, newSpans[i].start);
        changeEnd = std::max(changeEnd, newSpans[i].end + 1);
    }
    // Old spans without a match count too, since a removed style leaves nothing in the new list to
    // show where it was. The + 1 turns the inclusive end into the exclusive one that `changeEnd`
    // uses.
    for (int i = same; i < oldSpans.size() - sameAtEnd; ++i) {
        changeStart = std::min(changeStart, toNew(oldSpans[i].start));
        changeEnd = std::max(changeEnd, toNew(oldSpans[i].end + 1));
    }
    difference.changeStart = changeStart;
    difference.changeEnd = changeEnd;
    return difference;
}

} // namespace

const QString &StyledText::joinedText() const
{
    // The joined text belongs to the `Chunks` object, so copies that share it share one join, and
    // the reference lasts only as long as some text still holds that object.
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
    // Set by `Chunks::finish()`, like the starts that the length is read from, so a chunk list has
    // to be finished before a text uses it.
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
    // A text already in chunks hands over its pointers as they are: no characters are copied and
    // no chunk is cut anew.
    if (whole.m_chunks) {
        list.insert(list.end(), whole.m_chunks->list.begin(), whole.m_chunks->list.end());
        return;
    }
    const int length = whole.length();
    if (length == 0)
        return;
    // Rounds to the nearest number of chunks, and to at least one. At a usual length of 2048, 5000
    // characters give (5000 + 1024) / 2048 = 2 chunks of 2500.
    const int count = std::max(1, (length + usualChunkLength / 2) / usualChunkLength);
    std::vector<int> bounds(size_t(count) + 1);
    // Spreads the remainder so that chunk lengths differ by at most one. The product needs 64
    // bits: 3,000,000 characters make 1465 chunks, and their product is past the range of an int.
    for (int i = 0; i <= count; ++i)
        bounds[size_t(i)] = int(qint64(length) * i / count);
    std::vector<StyledText> parts(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        parts[size_t(i)].m_text = whole.m_text.mid(bounds[size_t(i)], bounds[size_t(i) + 1] - bounds[size_t(i)]);
    // One pass over the spans, each clipped to the chunks it reaches.
    const auto chunkOf = [&](int offset) {
        // The search leaves out the final bound, so the result never exceeds the last chunk. With
        // bounds 0, 2500 and 5000, offset 2499 is in chunk 0 and 2500 in chunk 1.
        return int(std::upper_bound(bounds.begin(), bounds.end() - 1, offset) - bounds.begin()) - 1;
    };
    for (const AttributionSpan &span : whole.m_spans) {
        // A span across a boundary is stored once per chunk, in that chunk's own offsets: [2400,
        // 2600] becomes [2400, 2499] in the first chunk and [0, 100] in the second. `joinChunks`
        // puts such pieces together again.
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
        // Chunks are const from here on, which is what lets several versions hold the same one; a
        // change has to build new chunks.
        list.push_back(std::make_shared<const Chunk>(Chunk{std::move(part.m_text), std::move(part.m_spans)}));
    }
}

StyledText StyledText::joinChunks(int first, int last) const
{
    StyledText result;
    // An empty range of chunks is a valid request: `differenceFrom` makes one when the shared
    // chunks cover all of a version.
    if (!m_chunks || first > last)
        return result;
    const Chunks &chunks = *m_chunks;
    const int base = chunks.starts[size_t(first)];
    result.m_text.reserve(chunks.starts[size_t(last) + 1] - base);
    // Spans that end at a chunk's last character, which the next chunk's
    // spans of the same attribution starting at its first character continue.
    QVarLengthArray<int, 16> open;
    // Both lists hold indices, not pointers, because appending to the result's spans may move them
    // in memory.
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
                // The earlier piece grows instead of a second span being added: [2400, 2499]
                // followed by [0, 100] in a chunk at 2500 becomes [2400, 2600].
                result.m_spans[index].end = span.end + shift;
                merged = true;
            } else {
                index = int(result.m_spans.size());
                result.m_spans.append({span.attribution, span.start + shift, span.end + shift});
            }
            // Checked for grown spans as well as new ones, so a span that covers whole chunks
            // stays open across each of them.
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
        // Dropped only after the join, which reads the chunks through this member.
        m_chunks.reset();
        return;
    }
    if (m_text.size() <= longTextLength)
        return;
    auto chunks = std::make_shared<Chunks>();
    // `m_chunks` must still be null here, so that `appendChunks` cuts `m_text` instead of taking
    // over an existing list. The starts are filled in before the object is stored, as it can only
    // be read through the const pointer afterwards.
    appendChunks(*this, chunks->list);
    chunks->finish();
    m_chunks = std::move(chunks);
    m_text.clear();
    m_spans.clear();
}

QString StyledText::textIn(int start, int endExclusive) const
{
    // The start is clamped first because it is the lower bound for the end; a reversed range
    // therefore comes out empty.
    start = std::clamp(start, 0, length());
    endExclusive = std::clamp(endExclusive, start, length());
    if (!m_chunks)
        return m_text.mid(start, endExclusive - start);
    QString result;
    if (endExclusive == start)
        return result;
    result.reserve(endExclusive - start);
    const Chunks &chunks = *m_chunks;
    // Takes from each chunk only its share of the range: with chunks at 0 and 2500, [2400, 2600)
    // takes 100 characters from each.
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
        // The list is sorted by start, so the first span beginning at or after the range's end
        // finishes the search.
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
    // Looks up the last character inside the range, so a range ending exactly on a boundary does
    // not draw in the next chunk.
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
        // Goes on only while the span begins exactly at a chunk's start. With chunks of 2500 and a
        // span [1000, 6000], a query in the second chunk first sees [2500, 4999]; this loop moves
        // the start to 1000 and the next one the end to 6000.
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
    // Following spans to the left changes their starts, so the order has to be restored to match
    // `spans()`.
    std::sort(result.begin(), result.end(), spanBefore);
    return result;
}

StyledText::Difference StyledText::differenceFrom(const StyledText &before) const
{
    // If only one side is in chunks, its `text()` and `spans()` join it in full.
    if (!m_chunks || !before.m_chunks)
        return wholeDifference(*this, before);
    // The chunks both versions share at their start and at their end are
    // equal; only the middle is compared.
    const Chunks &now = *m_chunks;
    const Chunks &then = *before.m_chunks;
    int front = 0;
    // Compares the pointers, not the contents: a chunk that was rebuilt with the same text merely
    // ends the run early and is compared by character below.
    while (front < now.count() && front < then.count() && now.list[size_t(front)] == then.list[size_t(front)]
           && now.starts[size_t(front)] == then.starts[size_t(front)])
        ++front;
    int back = 0;
    while (back < now.count() - front && back < then.count() - front) {
        const int n = now.count() - 1 - back;
        const int o = then.count() - 1 - back;
        // Positions are measured from the text's end, since an edit before these chunks shifts
        // their starts but not their distance to the end.
        if (now.list[size_t(n)] != then.list[size_t(o)]
            || now.length() - now.starts[size_t(n)] != then.length() - then.starts[size_t(o)])
            break;
        ++back;
    }
    const int head = now.starts[size_t(front)];
    const int tail = now.length() - now.starts[size_t(now.count() - back)];
    // Spans come clipped to the middle chunks, so a changed style that runs on into shared chunks
    // widens the change no farther than the middle. The results count from the middle's start,
    // hence the shifts by `head` and `tail`.
    Difference difference =
        wholeDifference(joinChunks(front, now.count() - 1 - back), before.joinChunks(front, then.count() - 1 - back));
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

} // namespace nobrel::framework
