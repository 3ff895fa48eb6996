// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "markdown/markdown_inline_runs.h"

#include "blocks/markdown_keys.h"
#include "markdown/markdown_characters.h"

#include <QVarLengthArray>

#include <algorithm>

namespace nobrel::editor::inline_runs {

using framework::Attribution;
using framework::AttributionSpan;
using framework::StyledText;

namespace {

// The styles the writer spells, interned once: an attribution of a name is
// the same value wherever it was made, so telling them apart is comparing
// words, where comparing their names was a good part of writing a note.
struct SpelledStyles
{
    Attribution bold = Attribution::bold();
    Attribution italics = Attribution::italics();
    Attribution strikethrough = Attribution::strikethrough();
    Attribution underline = Attribution::underline();
    Attribution code = Attribution::code();
    Attribution softBreak = Attribution::named(MarkdownKeys::softBreak);
    Attribution raw = Attribution::named(MarkdownKeys::rawMarkdown);
};

const SpelledStyles &spelledStyles()
{
    static const SpelledStyles styles;
    return styles;
}

} // namespace

int rankOf(const Attribution &attribution)
{
    if (attribution.isLink())
        return LinkRank;
    if (!attribution.isNamed())
        return -1;
    const SpelledStyles &styles = spelledStyles();
    if (attribution == styles.bold)
        return BoldRank;
    if (attribution == styles.italics)
        return ItalicRank;
    if (attribution == styles.strikethrough)
        return StrikeRank;
    if (attribution == styles.underline)
        return UnderlineRank;
    if (attribution == styles.code)
        return CodeRank;
    return -1;
}

bool isSoftBreakMark(const Attribution &attribution)
{
    return attribution == spelledStyles().softBreak;
}

bool isRaw(const Attribution &attribution)
{
    return attribution == spelledStyles().raw;
}

bool hasRank(const KeySet &keys, int rank)
{
    return std::any_of(keys.begin(), keys.end(), [rank](const StyleKey &k) { return k.rank == rank; });
}

namespace {

QVector<Run> computeRuns(const StyledText &text);

} // namespace

QVector<Run> splitRuns(const StyledText &text)
{
    // The writer and its read-back check each split the text they are
    // given, most often the same one right after the other: the last split
    // is kept. The text is kept with it, so its buffers cannot be reused for
    // another text while they identify this one.
    struct LastSplit
    {
        StyledText text;
        QVector<Run> runs;
    };
    thread_local LastSplit last;
    const QString &plain = text.text();
    const QVector<AttributionSpan> &spans = text.spans();
    if (!plain.isEmpty() && plain.constData() == last.text.text().constData() && plain.size() == last.text.text().size()
        && spans.constData() == last.text.spans().constData() && spans.size() == last.text.spans().size())
        return last.runs;
    QVector<Run> runs = computeRuns(text);
    last = {text, runs};
    return runs;
}

namespace {

// Splits the text into maximal runs of equal style sets. A raw span is one
// run whatever the styles do inside it: markers are never written into
// Markdown source that is kept verbatim. Only where one tag ends and the
// next begins (‹<i><d>›, two pieces of source that the reader's spans
// join) may a style start or end, as it did in the file (‹<i>*<d>*›).
QVector<Run> computeRuns(const StyledText &text)
{
    const int length = text.length();
    QVector<Run> runs;
    if (length == 0)
        return runs;
    const QVector<AttributionSpan> &spans = text.spans();

    // Spans the writer does not spell (soft-break marks on a wrapped
    // paragraph, colours) leave the text one run, as no spans do.
    const bool spelled = std::any_of(spans.begin(), spans.end(), [](const AttributionSpan &span) {
        return isRaw(span.attribution) || rankOf(span.attribution) >= 0;
    });
    if (!spelled) {
        runs.append(Run{0, length, {}, false});
        return runs;
    }
    // Small buffers on the stack: this runs twice for every text written.
    QVarLengthArray<int, 32> cuts;
    cuts.append(0);
    cuts.append(length);
    QVarLengthArray<std::pair<int, int>, 4> rawRanges;
    for (const AttributionSpan &span : spans) {
        if (isRaw(span.attribution)) {
            rawRanges.append({span.start, span.end + 1});
        } else if (rankOf(span.attribution) < 0) {
            continue;
        }
        cuts.append(span.start);
        cuts.append(span.end + 1);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    if (!rawRanges.isEmpty()) {
        const QString &plain = text.text();
        // Raw ranges come from spans sorted by start and never overlap each other.
        std::sort(rawRanges.begin(), rawRanges.end());
        QVarLengthArray<int, 32> kept;
        int r = 0;
        for (int cut : std::as_const(cuts)) {
            while (r < rawRanges.size() && rawRanges[r].second <= cut)
                ++r;
            if (r < rawRanges.size() && rawRanges[r].first < cut && cut < rawRanges[r].second
                && !(plain[cut - 1] == u'>' && plain[cut] == u'<'))
                continue;
            kept.append(cut);
        }
        cuts = std::move(kept);
    }

    // Sweep: spans are sorted by start, so each run adds the spans that begin
    // at or before it and drops the ones that ended.
    QVarLengthArray<const AttributionSpan *, 16> active;
    int next = 0;
    for (int c = 0; c + 1 < cuts.size(); ++c) {
        const int start = cuts[c];
        while (next < spans.size() && spans[next].start <= start)
            active.append(&spans[next++]);
        active.erase(
            std::remove_if(active.begin(), active.end(), [start](const AttributionSpan *s) { return s->end < start; }),
            active.end());
        Run run;
        run.start = start;
        run.end = cuts[c + 1];
        for (const AttributionSpan *span : std::as_const(active)) {
            if (isRaw(span->attribution)) {
                run.raw = true;
                continue;
            }
            const int rank = rankOf(span->attribution);
            if (rank < 0)
                continue;
            StyleKey key{rank, rank == LinkRank ? span->attribution.linkTarget() : QString(),
                         rank == LinkRank ? span->attribution.linkTitle() : QString()};
            if (!run.keys.contains(key))
                run.keys.append(key);
        }
        std::sort(run.keys.begin(), run.keys.end());
        if (!runs.isEmpty() && !run.raw && !runs.last().raw && runs.last().keys == run.keys)
            runs.last().end = run.end;
        else
            runs.append(std::move(run));
    }
    return runs;
}

} // namespace

// A character that the emphasis rules of the parser take for punctuation.
// The reader hands a NUL to the parser as punctuation.
bool readsAsPunctuation(QChar c)
{
    return isAsciiPunctuation(c) || c.isPunct() || c.unicode() == 0;
}

// A character that is neither white space nor punctuation: the kind around
// which emphasis markers read the same on both sides.
bool isWordChar(QChar c)
{
    return !isAsciiWhitespace(c) && !readsAsPunctuation(c) && !c.isSymbol();
}

// A character that the emphasis rules of the parser take for a letter:
// neither white space nor punctuation (symbols count as letters there).
bool readsAsLetter(QChar c)
{
    return !isAsciiWhitespace(c) && !readsAsPunctuation(c);
}

// Whether the line of `text` that starts at `lineStart` begins, after the
// character at `at`, with "digits" + "." or ")": an ordered list marker.
int orderedMarkerEnd(QStringView text, int at)
{
    int i = at;
    while (i < text.size() && i - at < 10 && text[i].isDigit() && text[i].unicode() < 128)
        ++i;
    if (i > at && i < text.size() && (text[i] == u'.' || text[i] == u')'))
        return i;
    return -1;
}

} // namespace nobrel::editor::inline_runs
