// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "markdown/markdown_inline_writer.h"
#include "markdown/markdown_inline_runs.h"

#include "blocks/markdown_keys.h"
#include "markdown/markdown_characters.h"
#include "markdown/markdown_image_form.h"

#include <QVarLengthArray>

#include <algorithm>
#include <span>

namespace nobrel::editor {

using framework::Attribution;
using framework::AttributionSpan;
using framework::StyledText;

using namespace inline_runs;

namespace {

struct Writer
{
    const StyledText &styled;
    QStringView text;
    const InlineWriteOptions &options;
    QString out;

    struct Open
    {
        StyleKey key;
        QString closer;
    };
    QVector<Open> stack;
    // The last marker written opens emphasis, strikethrough or underline.
    bool openedLast = false;
    // The offsets of the line breaks that were soft breaks in the file, in
    // ascending order, and the next one to look at.
    QVarLengthArray<int, 16> softBreaks{};
    int nextSoftBreak = 0;

    void collectSoftBreaks()
    {
        for (const AttributionSpan &span : styled.spans()) {
            if (!isSoftBreakMark(span.attribution))
                continue;
            // Span ends are inclusive, hence "<=". The second bound keeps a span that reaches past
            // the text from indexing beyond it.
            for (int i = span.start; i <= span.end && i < text.size(); ++i) {
                if (text[i] == u'\n')
                    softBreaks.append(i);
            }
        }
        // isSoftBreak() walks this list with a cursor that only moves forward, so the offsets have
        // to be ascending.
        std::sort(softBreaks.begin(), softBreaks.end());
    }

    // Line breaks are asked for in ascending order.
    bool isSoftBreak(int i)
    {
        // Skips the breaks that were never asked about, such as those inside a raw run, which is
        // copied without looking at its line ends. Asking twice for the same offset gives the same
        // answer, as the cursor stops on it.
        while (nextSoftBreak < softBreaks.size() && softBreaks[nextSoftBreak] < i)
            ++nextSoftBreak;
        return nextSoftBreak < softBreaks.size() && softBreaks[nextSoftBreak] == i;
    }

    // A soft break is a plain line end; a hard one is spelled as the options say.
    const QString &lineBreakAt(int i)
    {
        static const QString plainLineEnd = QStringLiteral("\n");
        return isSoftBreak(i) ? plainLineEnd : options.lineBreak;
    }

    QString openMarker(const StyleKey &key, bool afterClosers, QString &closer) const
    {
        switch (key.rank) {
        case LinkRank: closer = linkCloserMarkdown(key.target, key.title); return QStringLiteral("[");
        case BoldRank:
            closer = (afterClosers && options.has(MarkerOption::UnderscoreReopen)) ? QStringLiteral("__")
                                                                                   : QStringLiteral("**");
            return closer;
        case ItalicRank:
            closer = ((afterClosers && options.has(MarkerOption::UnderscoreReopen))
                      || options.has(MarkerOption::MarkersApart))
                         ? QStringLiteral("_")
                         : QStringLiteral("*");
            return closer;
        case StrikeRank: closer = QStringLiteral("~"); return closer;
        case UnderlineRank: closer = QString(QChar(0x00AC)); return closer;
        default: closer.clear(); return QString();
        }
    }

    // Moves the stack of open markers to the style set of the next run;
    // `extents` gives, per key, the last run that still carries it.
    void transition(const KeySet &keys, std::span<const int> extents)
    {
        int closeFrom = -1;
        for (int i = 0; i < stack.size(); ++i) {
            const StyleKey &key = stack[i].key;
            if (!keys.contains(key)) {
                closeFrom = i;
                break;
            }
            if (options.has(MarkerOption::UnderlineInnermost) && key.rank == UnderlineRank) {
                const bool othersOpen = std::any_of(keys.begin(), keys.end(), [&](const StyleKey &k) {
                    return k.rank != CodeRank && k.rank != UnderlineRank
                           && std::none_of(stack.begin(), stack.end(), [&](const Open &o) { return o.key == k; });
                });
                if (othersOpen) {
                    closeFrom = i;
                    break;
                }
            }
        }
        bool closed = false;
        if (closeFrom >= 0) {
            for (int i = int(stack.size()) - 1; i >= closeFrom; --i)
                out += stack[i].closer;
            stack.resize(closeFrom);
            closed = true;
        }
        QVarLengthArray<int, 8> order;
        for (int k = 0; k < keys.size(); ++k) {
            const StyleKey &key = keys[k];
            if (key.rank == CodeRank)
                continue; // code spans are written whole, per run
            if (std::any_of(stack.begin(), stack.end(), [&](const Open &o) { return o.key == key; }))
                continue;
            order.append(k);
        }
        if (options.has(MarkerOption::UnderlineOutsideStrikethrough)) {
            // Keys come sorted by rank: an underline right after a
            // strikethrough swaps places with it.
            for (int i = 1; i < order.size(); ++i) {
                if (keys[order[i]].rank == UnderlineRank && keys[order[i - 1]].rank == StrikeRank)
                    std::swap(order[i], order[i - 1]);
            }
        }
        if (options.has(MarkerOption::NestByExtent)) {
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return extents[a] > extents[b]; });
        } else if (!options.has(MarkerOption::LinksOutermost) && !extents.empty() && !order.isEmpty()
                   && keys[order.first()].rank == LinkRank) {
            // A style that starts with a link and lasts at least as long
            // goes outside it (‹**[a](u)**›, as a file writes it): inside,
            // it would render differently, and closing the link would close
            // and re-open it.
            const int linkExtent = extents[order.first()];
            std::stable_partition(order.begin(), order.end(),
                                  [&](int k) { return keys[k].rank != LinkRank && extents[k] >= linkExtent; });
        }
        if (options.has(MarkerOption::UnderlineInnermost)) {
            std::stable_partition(order.begin(), order.end(), [&](int k) { return keys[k].rank != UnderlineRank; });
        }
        openedLast = !order.isEmpty() && keys[order.last()].rank != LinkRank;
        for (int k : std::as_const(order)) {
            Open open{keys[k], {}};
            out += openMarker(keys[k], closed, open.closer);
            stack.append(std::move(open));
        }
    }

    // Needed after the last run, since transition() closes a marker only when a following run
    // lacks its style.
    void closeAll()
    {
        for (int i = int(stack.size()) - 1; i >= 0; --i)
            out += stack[i].closer;
        stack.clear();
    }

    // A code run: one code span per line, with the line breaks between spans
    // (a code span cannot hold a line break; CommonMark turns it into a space).
    void writeCode(const Run &run)
    {
        int pieceStart = run.start;
        // Goes one step past the last character so that the final piece is written by the same
        // branch as those before a line break.
        for (int i = run.start; i <= run.end; ++i) {
            if (i < run.end && text[i] != u'\n')
                continue;
            // An empty piece gets no span, because two bare backticks would not read as empty
            // code. "a", two line breaks and "b" thus become two spans with both breaks between
            // them.
            if (i > pieceStart)
                out += codeSpanMarkdown(text.mid(pieceStart, i - pieceStart));
            if (i < run.end)
                out += lineBreakAt(i);
            pieceStart = i + 1;
        }
    }

    // A run written unescaped: its lines as they are, with the line breaks
    // between them spelled. Most text of a note is written so.
    void writeUnescaped(const Run &run)
    {
        for (int i = run.start; i < run.end;) {
            // Searched within the run only: a long line of many runs would
            // otherwise be searched to its end once per run.
            const int found = int(text.mid(i, run.end - i).indexOf(u'\n'));
            const int lineEnd = found < 0 ? run.end : i + found;
            out += text.mid(i, lineEnd - i);
            if (lineEnd == run.end)
                break;
            const QString &lineBreak = lineBreakAt(lineEnd);
            if (lineEnd == run.start && openedLast && !isSoftBreak(lineEnd) && lineBreak.endsWith(u'\n'))
                out += QLatin1String("\\\n");
            else
                out += lineBreak;
            i = lineEnd + 1;
        }
    }

    void writePlain(const Run &run, bool markerBefore, bool markerAfter, bool nextOpensLink)
    {
        const InlineEscaping escaping = options.escaping;
        if (escaping == InlineEscaping::None) {
            writeUnescaped(run);
            return;
        }
        const bool inLink = hasRank(run.keys, LinkRank);
        bool lineStart = !(options.place == InlinePlace::Cell) && (run.start == 0 || text[run.start - 1] == u'\n');
        for (int i = run.start; i < run.end; ++i) {
            const QChar c = text[i];
            if (options.has(MarkerOption::MarkersApart) && escaping == InlineEscaping::Full
                && touchesMarker(run, i, markerBefore, markerAfter)) {
                appendReference(codePointAt(i));
                if (c.isHighSurrogate())
                    ++i;
                lineStart = false;
                continue;
            }
            if (c == u'\n') {
                // White space right after an emphasis marker keeps it from
                // opening; a backslash is a hard break too (read as "\n"
                // like a task's soft break), and punctuation.
                const QString &lineBreak = lineBreakAt(i);
                if (i == run.start && openedLast && !isSoftBreak(i) && lineBreak.endsWith(u'\n'))
                    out += QLatin1String("\\\n");
                else
                    out += lineBreak;
                lineStart = !(options.place == InlinePlace::Cell);
                continue;
            }
            const bool atLineStart = lineStart;
            lineStart = false;
            if (escaping == InlineEscaping::None) {
                out += c;
                continue;
            }
            if (c == u'\r') {
                // Written as it is, a carriage return would end the line;
                // read from a character reference, it stays in the text.
                out += QLatin1String("&#13;");
                continue;
            }
            const bool first = i == run.start;
            const bool last = i + 1 == run.end;
            const QChar prev = i > 0 ? text[i - 1] : QChar(u' ');
            const QChar next = i + 1 < text.size() ? text[i + 1] : QChar(u' ');
            if (escaping == InlineEscaping::Full) {
                if (options.has(MarkerOption::EdgeEntities) && ((first && markerBefore) || (last && markerAfter))
                    && isWordChar(c) && !c.isSurrogate()) {
                    appendReference(c.unicode());
                } else if (c == QChar(0x00AC)
                           && (options.has(MarkerOption::LiteralUnderline)
                               || (options.has(MarkerOption::LiteralUnderlineAtEdges)
                                   && ((first && markerBefore && readsAsLetter(prev))
                                       || (last && markerAfter && readsAsLetter(next)))))) {
                    out += c;
                } else if (c == QChar(0x00AC)) {
                    out += QStringLiteral("&not;");
                } else if (c == u'~' && options.has(MarkerOption::BareTildes)) {
                    out += c;
                } else if (c == u'^' && first && out.endsWith(u'[') && !out.endsWith(QLatin1String("\\["))) {
                    // A caret right after a link's "[": escaped, the reader
                    // would take "[\^" for a disguised footnote reference
                    // wherever the link text runs onto another line.
                    out += c;
                } else if (isAsciiPunctuation(c)) {
                    out += u'\\';
                    out += c;
                } else if ((c == u' ' || c == u'\t')
                           && (atLineStart || (first && markerBefore) || (last && markerAfter) || next == u'\n'
                               || i + 1 == text.size() || ((options.place == InlinePlace::Cell) && i == 0))) {
                    out += c == u' ' ? QStringLiteral("&#32;") : QStringLiteral("&#9;");
                } else {
                    out += c;
                }
                continue;
            }
            if ((options.place == InlinePlace::Cell) && (c == u' ' || c == u'\t') && (i == 0 || i + 1 == text.size())) {
                // A table cell's edges are trimmed on reading.
                out += c == u' ' ? QStringLiteral("&#32;") : QStringLiteral("&#9;");
            } else if (needsCarefulEscape(i, c, prev, next, first, last, markerBefore, markerAfter, atLineStart, inLink,
                                          nextOpensLink)) {
                if (c == QChar(0x00AC))
                    out += QStringLiteral("&not;");
                else
                    (out += u'\\') += c;
            } else {
                out += c;
            }
        }
    }

    // With markers kept apart: the character at `i` (or the pair of
    // surrogates starting there) stands right beside a marker and is no
    // punctuation, so it is written as a numeric reference.
    bool touchesMarker(const Run &run, int i, bool markerBefore, bool markerAfter) const
    {
        const QChar c = text[i];
        const bool pair = c.isHighSurrogate() && i + 1 < run.end && text[i + 1].isLowSurrogate();
        // Punctuation already has the effect that a reference would bring, and a lone surrogate is
        // no code point that could be written as one.
        if (readsAsPunctuation(c) || (c.isSurrogate() && !pair))
            return false;
        // For a pair the second half is the one that must touch the marker after the run.
        const int last = pair ? i + 1 : i;
        return (i == run.start && markerBefore) || (last + 1 == run.end && markerAfter);
    }

    // A numeric character reference: punctuation to the emphasis rules.
    void appendReference(uint codePoint)
    {
        out += QLatin1String("&#");
        out += QString::number(codePoint);
        out += u';';
    }

    // A high surrogate at `i` must have its low half right after it; touchesMarker() has checked
    // that before the call.
    uint codePointAt(int i) const
    {
        const QChar c = text[i];
        return c.isHighSurrogate() ? QChar::surrogateToUcs4(c, text[i + 1]) : c.unicode();
    }

    bool needsCarefulEscape(int i, QChar c, QChar prev, QChar next, bool first, bool last, bool markerBefore,
                            bool markerAfter, bool atLineStart, bool inLink, bool nextOpensLink) const
    {
        const bool prevOpen = (first && markerBefore) ? false : isAsciiWhitespace(prev);
        const bool nextOpen = (last && markerAfter) ? false : isAsciiWhitespace(next);
        switch (c.unicode()) {
        case u'\\': return last || isAsciiPunctuation(next) || next == u'\n';
        case u'*':
        case u'~':
        case 0x00AC: return !(prevOpen && nextOpen);
        case u'_': {
            const bool intraword = !(first && markerBefore) && !(last && markerAfter) && prev.isLetterOrNumber()
                                   && next.isLetterOrNumber();
            return !(prevOpen && nextOpen) && !intraword;
        }
        case u'`':
        case u'[': return true;
        case u']': return inLink;
        case u'!': return last && nextOpensLink;
        case u'<': return atLineStart || next.isLetter() || next == u'/' || next == u'!' || next == u'?';
        case u'&': return startsEntity(text, i);
        case u'#': return atLineStart || ((options.place == InlinePlace::Heading) && trailingHashRun(i));
        case u'-':
        case u'+':
        case u'=':
        case u'>':
        case u'|':
        case u':': return atLineStart;
        case u'.':
        case u')': return isOrderedMarkerDot(i);
        default: return false;
        }
    }

    // A "#" that starts the closing run of a heading line: only "#" up to the
    // end, and white space (or nothing) before it.
    bool trailingHashRun(int i) const
    {
        // Only the first "#" of a group is reported; with that one escaped the rest no longer form
        // a closing run. In a heading "C #" is written as "C \#", while "C#" stays bare.
        if (i > 0 && text[i - 1] == u'#')
            return false;
        if (i > 0 && !isAsciiWhitespace(text[i - 1]))
            return false;
        for (int j = i; j < text.size(); ++j) {
            if (text[j] != u'#' && !isAsciiWhitespace(text[j]))
                return false;
        }
        return true;
    }

    // The "." or ")" of "12." at the start of a line would make it a list item.
    bool isOrderedMarkerDot(int i) const
    {
        // Goes back over the digits to where the number starts. For "12. x" that is offset 0 and
        // the marker ends at 2, so the dot is escaped; in "v1.2" the number follows a letter and
        // the dot stays.
        int start = i;
        while (start > 0 && text[start - 1].isDigit())
            --start;
        if (start == i)
            return false;
        if ((options.place == InlinePlace::Cell) || (start > 0 && text[start - 1] != u'\n'))
            return false;
        return orderedMarkerEnd(text, start) == i;
    }

    void write()
    {
        collectSoftBreaks();
        const QVector<Run> runs = splitRuns(styled);
        out.reserve(text.size() + text.size() / 8 + 16);
        // Per run and key, the last run that carries the key; only needed
        // to nest by extent. One table for all runs: the keys of run r
        // start at `extentStarts[r]`.
        QVarLengthArray<int, 64> extentTable;
        QVarLengthArray<int, 32> extentStarts;
        const bool hasLinks =
            std::any_of(runs.begin(), runs.end(), [](const Run &run) { return hasRank(run.keys, LinkRank); });
        const bool needExtents = options.has(MarkerOption::NestByExtent) || hasLinks;
        if (needExtents) {
            extentStarts.resize(runs.size() + 1);
            int total = 0;
            for (int r = 0; r < runs.size(); ++r) {
                extentStarts[r] = total;
                total += int(runs[r].keys.size());
            }
            extentStarts[runs.size()] = total;
            extentTable.resize(total);
            for (int r = int(runs.size()) - 1; r >= 0; --r) {
                for (int k = 0; k < runs[r].keys.size(); ++k) {
                    const int next = r + 1 < runs.size() ? int(runs[r + 1].keys.indexOf(runs[r].keys[k])) : -1;
                    extentTable[extentStarts[r] + k] = next >= 0 ? extentTable[extentStarts[r + 1] + next] : r;
                }
            }
        }
        for (int r = 0; r < runs.size(); ++r) {
            const Run &run = runs[r];
            const int before = int(out.size());
            const std::span<const int> extents =
                needExtents ? std::span<const int>(extentTable.constData() + extentStarts[r], size_t(run.keys.size()))
                            : std::span<const int>();
            transition(run.keys, extents);
            const bool markerBefore = int(out.size()) != before || (r > 0 && hasRank(runs[r - 1].keys, CodeRank));
            if (run.raw) {
                out += text.mid(run.start, run.end - run.start);
            } else if (hasRank(run.keys, CodeRank)) {
                writeCode(run);
            } else {
                const Run *nextRun = r + 1 < runs.size() ? &runs[r + 1] : nullptr;
                const bool markerAfter = nextRun ? nextRun->keys != run.keys || nextRun->raw : !stack.isEmpty();
                bool nextOpensLink = false;
                if (nextRun) {
                    for (const StyleKey &key : nextRun->keys)
                        nextOpensLink |= key.rank == LinkRank && !run.keys.contains(key);
                }
                writePlain(run, markerBefore, markerAfter, nextOpensLink);
            }
        }
        closeAll();
    }
};

// The arrangements in the order they are tried, unnamed.
QVector<InlineForm> arrangementTable()
{
    QVector<InlineForm> out;
    // Every combination of the escaping and the first five options; the
    // full form comes before the careful one at each step.
    for (const bool innermost : {false, true}) {
        for (const bool edges : {false, true}) {
            for (const bool literalUnderline : {true, false}) {
                for (const bool nest : {false, true}) {
                    for (const bool underscores : {false, true}) {
                        for (const InlineEscaping escaping : {InlineEscaping::Full, InlineEscaping::Careful}) {
                            InlineForm form;
                            form.escaping = escaping;
                            form.markers.setFlag(MarkerOption::UnderscoreReopen, underscores);
                            form.markers.setFlag(MarkerOption::NestByExtent, nest);
                            form.markers.setFlag(MarkerOption::LiteralUnderline, literalUnderline);
                            form.markers.setFlag(MarkerOption::EdgeEntities, edges);
                            form.markers.setFlag(MarkerOption::UnderlineInnermost, innermost);
                            out.append(form);
                        }
                    }
                }
            }
        }
    }
    // Full escaping with the entity, optionally with underscores or nesting
    // by extent, and the underline outside the strikethrough, literal at
    // marker edges, or bare tildes.
    constexpr MarkerOptions entity;
    constexpr MarkerOptions literal = MarkerOption::LiteralUnderline;
    constexpr MarkerOptions u = MarkerOption::UnderscoreReopen;
    constexpr MarkerOptions n = MarkerOption::NestByExtent;
    constexpr MarkerOptions outside = MarkerOption::UnderlineOutsideStrikethrough;
    constexpr MarkerOptions edges = MarkerOption::LiteralUnderlineAtEdges;
    constexpr MarkerOptions tildes = MarkerOption::BareTildes;
    const MarkerOptions extra[] = {
        entity | outside,
        literal | outside,
        entity | u | outside,
        literal | u | outside,
        entity | n | outside,
        entity | u | n | outside,
        entity | edges,
        entity | u | edges,
        entity | n | edges,
        entity | u | n | edges,
        entity | outside | edges,
        entity | u | outside | edges,
        entity | n | outside | edges,
        entity | u | n | outside | edges,
        entity | tildes,
        literal | tildes,
        entity | outside | tildes,
        entity | edges | tildes,
    };
    for (const MarkerOptions markers : extra)
        out.append(InlineForm{"", InlineEscaping::Full, markers});
    // Last, markers kept apart.
    out.append(InlineForm{"", InlineEscaping::Full, MarkerOption::MarkersApart});
    return out;
}

} // namespace

// Returns the table with a readable name for each form, such as "full, underscores, nested". It is
// built on the first call and shared by later ones.
const QVector<InlineForm> &inlineFormArrangements()
{
    // Owns the bytes that the forms' name pointers refer to. It has to be static and stay
    // unchanged, or those pointers would dangle.
    static const QVector<QByteArray> names = [] {
        QVector<QByteArray> out;
        const auto name = [](InlineEscaping escaping, MarkerOptions markers) {
            QByteArray text = escaping == InlineEscaping::Careful ? "careful" : "full";
            static const std::pair<MarkerOption, const char *> parts[] = {
                {MarkerOption::UnderscoreReopen, "underscores"},
                {MarkerOption::NestByExtent, "nested"},
                {MarkerOption::LiteralUnderline, "literal underline"},
                {MarkerOption::EdgeEntities, "edge entities"},
                {MarkerOption::UnderlineInnermost, "underline innermost"},
                {MarkerOption::UnderlineOutsideStrikethrough, "underline outside strikethrough"},
                {MarkerOption::LiteralUnderlineAtEdges, "literal underline at edges"},
                {MarkerOption::BareTildes, "bare tildes"},
                {MarkerOption::MarkersApart, "markers apart"},
                {MarkerOption::LinksOutermost, "links outermost"},
            };
            for (const auto &[option, part] : parts) {
                if (markers.testFlag(option))
                    text += QByteArray(", ") + part;
            }
            return text;
        };
        for (const InlineForm &form : arrangementTable())
            out.append(name(form.escaping, form.markers));
        return out;
    }();
    // Builds the table a second time and pairs it with the names by index, which relies on
    // arrangementTable() giving the same order on each call.
    static const QVector<InlineForm> forms = [] {
        QVector<InlineForm> out = arrangementTable();
        for (int i = 0; i < out.size(); ++i)
            out[i].name = names[i].constData();
        return out;
    }();
    return forms;
}

QString inlineStylesToMarkdown(const StyledText &text, const InlineWriteOptions &options)
{
    if (text.isEmpty())
        return QString();
    Writer writer{text, QStringView(text.text()), options, {}, {}, false, {}, 0};
    writer.write();
    return writer.out;
}

QString codeSpanMarkdown(QStringView content)
{
    int longest = 0;
    int run = 0;
    for (QChar c : content) {
        run = c == u'`' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    // The fence must be longer than any run of backticks inside, or the content would close it:
    // for two backticks in a row the fence has three.
    const QString fence(longest == 0 ? 1 : longest + 1, u'`');
    bool pad = false;
    if (!content.isEmpty()) {
        // A backtick at an edge would join the fence. Content with a space at both ends needs
        // padding too, as reading strips one space from each side; content of spaces alone is not
        // stripped and gets none.
        if (content.front() == u'`' || content.back() == u'`')
            pad = true;
        else if (content.front() == u' ' && content.back() == u' ')
            pad = std::any_of(content.begin(), content.end(), [](QChar c) { return c != u' '; });
    }
    QString out;
    out.reserve(content.size() + 2 * fence.size() + 2);
    out += fence;
    if (pad)
        out += u' ';
    out += content;
    if (pad)
        out += u' ';
    out += fence;
    return out;
}

QString linkCloserMarkdown(const QString &target, const QString &title)
{
    QString destination = linkDestinationMarkdown(target);
    // A title needs a destination before it: "( "t")" is no link.
    if (destination.isEmpty() && !title.isEmpty())
        destination = QStringLiteral("<>");
    return QStringLiteral("](") + destination + linkTitleMarkdown(title) + u')';
}

QString linkDestinationMarkdown(const QString &target)
{
    bool angle = target.startsWith(u'<');
    int depth = 0;
    bool balanced = true;
    bool plain = true;
    for (int i = 0; i < target.size(); ++i) {
        const QChar c = target[i];
        if (c.unicode() <= 0x20 || c.unicode() == 0x7F) {
            angle = true;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            if (--depth < 0)
                balanced = false;
        } else if (c == u'\\') {
            if (i + 1 == target.size() || isAsciiPunctuation(target[i + 1]))
                plain = false;
        } else if (c == u'&' && startsEntity(target, i)) {
            plain = false;
        }
    }
    if (depth != 0 || depth > 32)
        balanced = false;
    if (!angle && balanced && plain)
        return target;

    QString out;
    out.reserve(target.size() + 8);
    if (angle)
        out += u'<';
    for (int i = 0; i < target.size(); ++i) {
        const QChar c = target[i];
        if (c == u'\n' || c == u'\r') {
            out += c == u'\n' ? QStringLiteral("%0A") : QStringLiteral("%0D");
            continue;
        }
        const bool escape = c == u'\\'                 ? (i + 1 == target.size() || isAsciiPunctuation(target[i + 1]))
                            : c == u'&'                ? startsEntity(target, i)
                            : (c == u'<' || c == u'>') ? angle
                            : (c == u'(' || c == u')') ? (!angle && !balanced)
                                                       : false;
        if (escape)
            out += u'\\';
        out += c;
    }
    if (angle)
        out += u'>';
    return out;
}

} // namespace nobrel::editor
