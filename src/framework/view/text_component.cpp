// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/view/text_component.h"

#include "framework/edit/text_boundaries.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <set>

namespace nobrel::framework {

QVector<QTextLayout::FormatRange> formatRangesFor(const StyledText &text, const TextStyle &base,
                                                  const InlineTextStyler &styler)
{
    return formatRangesFor(text, base, styler, 0, text.length());
}

QVector<QTextLayout::FormatRange> formatRangesFor(const StyledText &text, const TextStyle &base,
                                                  const InlineTextStyler &styler, int start, int end,
                                                  const QVector<Decoration> &decorations)
{
    QVector<QTextLayout::FormatRange> ranges;
    start = std::clamp(start, 0, text.length());
    end = std::clamp(end, start, text.length());
    if (end == start)
        return ranges;
    // One sweep over the cuts where spans start and stop: a text dense with
    // styles has many spans, and asking every span at every cut would cost
    // their square.
    // Only the spans that meet the range: a long text is asked piece by piece.
    const QVector<AttributionSpan> spans = text.spansWithin(start, end);
    std::vector<std::pair<int, int>> events; // (offset, span index + 1 to start, -(index + 1) to stop)
    for (int i = 0; i < spans.size(); ++i) {
        const AttributionSpan &span = spans[i];
        if (span.start >= end)
            break; // spans are sorted by their start
        if (span.end < start)
            continue;
        events.push_back({std::max(span.start, start), i + 1});
        if (span.end + 1 < end)
            events.push_back({span.end + 1, -(i + 1)});
    }
    // Decorations cut the text too; they are told from the spans by their
    // numbers, which follow the spans' (their ends are exclusive).
    const int firstDecoration = int(spans.size());
    for (int i = 0; i < decorations.size(); ++i) {
        const Decoration &decoration = decorations[i];
        const int from = std::max(decoration.start, start);
        const int to = std::min(decoration.end, end);
        if (from >= to)
            continue;
        const int number = firstDecoration + i + 1;
        events.push_back({from, number});
        if (to < end)
            events.push_back({to, -number});
    }
    std::sort(events.begin(), events.end());
    const TextStyle plain = styler ? styler({}, base) : base;
    // A text dense with styles repeats a handful of them (every link looks
    // alike); building a character format costs far more than comparing styles.
    std::vector<std::pair<TextStyle, QTextCharFormat>> formats;
    const auto formatOf = [&](const TextStyle &style) {
        for (const auto &[known, format] : formats) {
            if (known == style)
                return format;
        }
        QTextCharFormat format = style.charFormat();
        if (formats.size() < 32)
            formats.emplace_back(style, format);
        return format;
    };
    std::set<int> active; // span indexes, in the span list's order, then decorations'
    size_t next = 0;
    int previous = start;
    const auto emit = [&](int from, int to) {
        if (to <= from)
            return;
        QVector<Attribution> present;
        for (const int index : active) {
            if (index < firstDecoration)
                present.append(spans[index].attribution);
        }
        TextStyle style = present.isEmpty() || !styler ? plain : styler(present, base);
        for (auto it = active.lower_bound(firstDecoration); it != active.end(); ++it)
            style = style.mergedWith(decorations[*it - firstDecoration].style);
        const QTextCharFormat format = formatOf(style);
        if (!ranges.isEmpty() && ranges.last().format == format
            && ranges.last().start + ranges.last().length == from - start)
            ranges.last().length += to - from;
        else
            ranges.append({from - start, to - from, format});
    };
    while (next < events.size()) {
        const int at = events[next].first;
        emit(previous, at);
        for (; next < events.size() && events[next].first == at; ++next) {
            const int event = events[next].second;
            if (event > 0)
                active.insert(event - 1);
            else
                active.erase(-event - 1);
        }
        previous = at;
    }
    emit(previous, end);
    return ranges;
}

namespace {

/// Texts up to this long are one piece; longer ones are cut into pieces of
/// about `kPieceLength` characters, so that an edit lays out about that many.
/// An edit whose lines do not fall back into step lays out three pieces
/// (see layoutChanged), which at this length costs about what a keystroke in
/// a short paragraph does.
constexpr int kPieceLength = 1024;

} // namespace

TextComponent::TextComponent() = default;
TextComponent::~TextComponent() = default;

void TextComponent::setText(const StyledText &text, const TextStyle &baseStyle, const InlineTextStyler &styler,
                            const std::optional<Attribution> &flowingBreak)
{
    m_text = text;
    m_baseStyle = baseStyle;
    m_styler = styler;
    m_flowingBreak = flowingBreak;
    m_dirty = true;
}

void TextComponent::setDecorations(QVector<Decoration> decorations)
{
    if (decorations == m_decorations)
        return;
    m_decorations = std::move(decorations);
    m_dirty = true;
}

void TextComponent::reuseLayoutOf(TextComponent &previous)
{
    // A text shared by two components (a table's unchanged cell) is its own
    // previous layout: taking it over would only throw it away.
    if (&previous == this)
        return;
    if (previous.m_pieces.empty() || previous.m_dirty || previous.m_preeditOffset
        || previous.m_flowingBreak != m_flowingBreak)
        return;
    m_previous = Previous{previous.m_text,      previous.m_baseStyle, previous.m_decorations,
                          previous.m_alignment, previous.m_width,     std::move(previous.m_pieces)};
    previous.m_pieces.clear();
    previous.m_lineCount = 0;
    previous.m_dirty = true;
}

void TextComponent::setPreedit(std::optional<int> offset, const QString &preedit, int preeditCursor)
{
    if (offset)
        offset = std::clamp(*offset, 0, m_text.length());
    if (!offset || preedit.isEmpty()) {
        if (!m_preeditOffset)
            return;
        m_preeditOffset.reset();
        m_preedit.clear();
        m_preeditCursor = 0;
    } else {
        m_preeditOffset = offset;
        m_preedit = preedit;
        m_preeditCursor = std::clamp(preeditCursor, 0, int(preedit.size()));
    }
    m_dirty = true;
}

qreal TextComponent::baseLineHeight() const
{
    const QFontMetricsF metrics(m_baseStyle.font());
    if (m_baseStyle.lineHeight) {
        const qreal size = m_baseStyle.fontSize.value_or(metrics.height());
        return std::max(metrics.height(), size * *m_baseStyle.lineHeight);
    }
    return metrics.height();
}

int TextComponent::toLayout(int offset) const
{
    if (m_preeditOffset && offset >= *m_preeditOffset)
        return offset + int(m_preedit.size());
    return offset;
}

int TextComponent::fromLayout(int layoutOffset) const
{
    if (!m_preeditOffset || layoutOffset <= *m_preeditOffset)
        return layoutOffset;
    const int end = *m_preeditOffset + int(m_preedit.size());
    return layoutOffset >= end ? layoutOffset - int(m_preedit.size()) : *m_preeditOffset;
}

int TextComponent::displayLength() const
{
    return m_text.length() + (m_preeditOffset ? int(m_preedit.size()) : 0);
}

QString TextComponent::displayIn(int start, int end) const
{
    QString display;
    if (!m_preeditOffset) {
        display = m_text.textIn(start, end);
    } else {
        // The text before the preedit, the preedit, and the text after it.
        const int at = *m_preeditOffset;
        const int length = int(m_preedit.size());
        if (start < at)
            display += m_text.textIn(start, std::min(end, at));
        if (end > at && start < at + length)
            display += m_preedit.mid(std::max(start, at) - at, std::min(end, at + length) - std::max(start, at));
        if (end > at + length)
            display += m_text.textIn(std::max(start, at + length) - length, end - length);
    }
    // QTextLayout breaks lines only at the Unicode line separator; a "\n"
    // (code block lines, Shift+Enter in a paragraph) would be drawn as a
    // space. Same length, so offsets are unchanged.
    display.replace(QLatin1Char('\n'), QChar::LineSeparator);
    if (m_flowingBreak)
        flowBreaksIn(display, start, end);
    return display;
}

void TextComponent::flowBreaksIn(QString &display, int start, int end) const
{
    // The text offsets the display range [start, end) shows; a preedit
    // stands between them and is never a flowing break.
    const int at = m_preeditOffset.value_or(m_text.length());
    const int length = m_preeditOffset ? int(m_preedit.size()) : 0;
    const auto textOffset = [&](int displayOffset) {
        return displayOffset <= at ? displayOffset : std::max(at, displayOffset - length);
    };
    const int from = textOffset(start);
    const int to = textOffset(end);
    for (const AttributionSpan &span : m_text.spansWithin(from, to)) {
        if (span.attribution != *m_flowingBreak)
            continue;
        for (int offset = std::max(span.start, from), last = std::min(span.end, to - 1); offset <= last; ++offset) {
            const int shown = (offset < at ? offset : offset + length) - start;
            if (shown >= 0 && shown < display.size() && display.at(shown) == QChar::LineSeparator)
                display[shown] = QLatin1Char(' ');
        }
    }
}

QVector<QTextLayout::FormatRange> TextComponent::displayFormats(int start, int end) const
{
    if (!m_preeditOffset)
        return formatRangesFor(m_text, m_baseStyle, m_styler, start, end, m_decorations);
    // While composing, the formats of the whole text moved around the
    // preedit, then cut to the piece.
    QVector<QTextLayout::FormatRange> formats =
        formatRangesFor(m_text, m_baseStyle, m_styler, 0, m_text.length(), m_decorations);
    const int at = *m_preeditOffset;
    const int length = int(m_preedit.size());
    for (int i = 0, count = int(formats.size()); i < count; ++i) {
        QTextLayout::FormatRange &range = formats[i];
        if (range.start >= at) {
            range.start += length;
        } else if (range.start + range.length > at) {
            // A range that straddles the preedit continues after it.
            QTextLayout::FormatRange tail = range;
            tail.start = at + length;
            tail.length = range.start + range.length - at;
            range.length = at - range.start;
            formats.append(tail);
        }
    }
    // The composing text takes the style around it, underlined.
    const TextStyle around =
        m_styler ? m_styler(at > 0 ? m_text.attributionsAt(at - 1) : QVector<Attribution>{}, m_baseStyle) : m_baseStyle;
    QTextCharFormat composing = around.charFormat();
    composing.setFontUnderline(true);
    composing.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    formats.append({at, length, composing});
    QVector<QTextLayout::FormatRange> clipped;
    for (const QTextLayout::FormatRange &range : std::as_const(formats)) {
        const int from = std::max(range.start, start);
        const int to = std::min(range.start + range.length, end);
        if (to > from)
            clipped.append({from - start, to - from, range.format});
    }
    return clipped;
}

namespace {

/// The part [start, end) of format ranges that cover a text in order, with offsets from `start`.
QVector<QTextLayout::FormatRange> sliceFormats(const QVector<QTextLayout::FormatRange> &all, int start, int end)
{
    QVector<QTextLayout::FormatRange> slice;
    auto it = std::upper_bound(all.begin(), all.end(), start, [](int offset, const QTextLayout::FormatRange &range) {
        return offset < range.start + range.length;
    });
    for (; it != all.end() && it->start < end; ++it) {
        const int from = std::max(it->start, start);
        const int to = std::min(it->start + it->length, end);
        if (to > from)
            slice.append({from - start, to - from, it->format});
    }
    return slice;
}

} // namespace

TextComponent::Piece TextComponent::layoutPiece(int start, qreal width, int syncAt,
                                                const QVector<QTextLayout::FormatRange> *allFormats,
                                                bool endAtSync) const
{
    const int total = displayLength();
    int laidEnd = total;
    bool cut = false;
    if (endAtSync) {
        laidEnd = syncAt; // the piece's last line ends there, whether it is full or not
    } else if (total - start > 2 * kPieceLength) {
        laidEnd = start + kPieceLength;
        // Reaching the next piece's old start lets the pieces after it stay.
        if (syncAt >= laidEnd && syncAt <= start + 2 * kPieceLength)
            laidEnd = syncAt + 1;
        if (laidEnd < total && displayIn(laidEnd, laidEnd + 1).at(0).isLowSurrogate())
            ++laidEnd;
        cut = laidEnd < total;
    }
    Piece piece;
    piece.start = start;
    piece.layout = std::make_shared<QTextLayout>(displayIn(start, laidEnd), m_baseStyle.font());
    QTextOption option(m_alignment);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    piece.layout->setTextOption(option);
    piece.layout->setCacheEnabled(true);
    piece.layout->setFormats(allFormats ? sliceFormats(*allFormats, start, laidEnd) : displayFormats(start, laidEnd));
    const qreal base = baseLineHeight();
    qreal y = 0;
    piece.end = laidEnd;
    piece.layout->beginLayout();
    for (;;) {
        QTextLine line = piece.layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max<qreal>(width, 1));
        const int lineStart = start + line.textStart();
        const int lineEnd = lineStart + line.textLength();
        if (piece.ownedLines > 0 && (lineStart == syncAt || (cut && lineEnd >= laidEnd))) {
            // The last line may run on past the laid text: it starts the next piece.
            // It stays in the layout, so it goes below the owned lines:
            // QTextLayout::draw expects its lines in order of height and
            // takes the last line above the clip as the first to draw, and
            // one left at the top hid every line above the clip's start and
            // drew itself over the piece's first line.
            line.setPosition(QPointF(0, y));
            piece.end = lineStart;
            break;
        }
        const qreal natural = line.height();
        const qreal boxHeight = std::max(base, natural);
        // Glyphs sit in the middle of the line box, as with CSS line heights.
        line.setPosition(QPointF(0, y + (boxHeight - natural) / 2));
        piece.lineTops.append(y);
        piece.lineHeights.append(boxHeight);
        ++piece.ownedLines;
        y += boxHeight;
        if (cut && lineEnd >= laidEnd) {
            piece.end = lineEnd; // one line longer than a piece: it has to be cut somewhere
            break;
        }
    }
    piece.layout->endLayout();
    piece.height = y;
    return piece;
}

void TextComponent::layoutAll(qreal width)
{
    m_pieces.clear();
    const int total = displayLength();
    // The styles of the whole text in one sweep, cut up for the pieces:
    // asking the spans once per piece would cost pieces times spans.
    const QVector<QTextLayout::FormatRange> formats = displayFormats(0, total);
    int start = 0;
    do {
        m_pieces.push_back(layoutPiece(start, width, -1, &formats));
        start = m_pieces.back().end;
        ++m_piecesLaidOut;
    } while (start < total);
}

bool TextComponent::layoutChanged(qreal width)
{
    // Only a plain edit of the same text at the same width and style: then
    // the pieces before the change and those after it whose lines still
    // start where they did are kept.
    Previous previous = std::move(*m_previous);
    m_previous.reset();
    if (m_preeditOffset || !qFuzzyCompare(previous.width, width) || !(previous.baseStyle == m_baseStyle)
        || previous.alignment != m_alignment || previous.pieces.size() < 2)
        return false;
    const int oldLength = previous.text.length();
    const int newLength = m_text.length();
    const int total = newLength;
    // Two versions of a long text share their unchanged chunks, so this
    // costs the chunks the edit touched.
    const StyledText::Difference difference = m_text.differenceFrom(previous.text);
    const int delta = newLength - oldLength;
    const bool sameText = oldLength == newLength && difference.prefix + difference.suffix == newLength;
    // Where the unchanged end of the old text begins; all of it when only styles changed.
    const int unchangedEnd = sameText ? 0 : oldLength - difference.suffix;
    int changeStart = difference.changeStart;
    int changeEnd = difference.changeEnd;
    if (previous.decorations != m_decorations) {
        // Over the same text, the decorations that came or went change only
        // the characters under them; over an edited text their offsets
        // count in two texts, and the whole text is laid out afresh.
        if (!sameText)
            return false;
        bool changed = changeStart < changeEnd;
        for (const QVector<Decoration> *list : {&previous.decorations, &m_decorations}) {
            const QVector<Decoration> &other = list == &m_decorations ? previous.decorations : m_decorations;
            for (const Decoration &decoration : *list) {
                if (other.contains(decoration) || decoration.start >= decoration.end)
                    continue;
                changeStart = changed ? std::min(changeStart, decoration.start) : decoration.start;
                changeEnd = changed ? std::max(changeEnd, decoration.end) : decoration.end;
                changed = true;
            }
        }
        changeStart = std::clamp(changeStart, 0, newLength);
        changeEnd = std::clamp(changeEnd, changeStart, newLength);
    }
    std::vector<Piece> &old = previous.pieces;
    if (sameText && changeStart >= changeEnd) {
        m_pieces = std::move(old); // nothing to see changed
        return true;
    }
    // A change in the first line of a piece may pull words up onto the line
    // before, which the piece before holds.
    int first = 0;
    while (first + 1 < int(old.size()) && old[size_t(first) + 1].start <= changeStart)
        ++first;
    if (first > 0 && old[size_t(first)].ownedLines > 0
        && changeStart <= old[size_t(first)].start + old[size_t(first)].layout->lineAt(0).textLength())
        --first;
    std::vector<Piece> pieces(std::make_move_iterator(old.begin()), std::make_move_iterator(old.begin() + first));
    // Old pieces that start after the change, at their new offsets: where a
    // new piece ends at one of them, the rest are kept as they are.
    size_t reuse = size_t(first) + 1;
    const auto nextSync = [&](int from) {
        while (reuse < old.size()
               && (old[reuse].start < unchangedEnd || old[reuse].start + delta <= from
                   || old[reuse].start + delta < changeEnd))
            ++reuse;
        return reuse < old.size() ? old[reuse].start + delta : -1;
    };
    int start = old[size_t(first)].start;
    int laidPastChange = 0;
    for (;;) {
        const int syncAt = nextSync(start);
        // Lines usually fall back into step within a line or two of the
        // change. In a text that repeats itself with the period of a line
        // they may not, and every line after the change would move: rather
        // than lay out megabytes for a keystroke, the piece after the change
        // is made to end where the next one starts, which leaves one line
        // short there until the text is laid out afresh (a new width, the
        // next opening). One whole piece after the change gets the chance to
        // fall into step first.
        const bool force = laidPastChange > 0 && syncAt > start && syncAt - start <= 2 * kPieceLength;
        if (start >= changeEnd)
            ++laidPastChange;
        Piece piece = layoutPiece(start, width, syncAt, nullptr, force);
        ++m_piecesLaidOut;
        start = piece.end;
        pieces.push_back(std::move(piece));
        if (start >= total)
            break;
        if (start == syncAt) {
            for (size_t i = reuse; i < old.size(); ++i) {
                Piece kept = std::move(old[i]);
                kept.start += delta;
                kept.end += delta;
                pieces.push_back(std::move(kept));
            }
            break;
        }
    }
    m_pieces = std::move(pieces);
    return true;
}

void TextComponent::placePieces()
{
    qreal top = 0;
    int line = 0;
    for (Piece &piece : m_pieces) {
        piece.top = top;
        piece.firstLine = line;
        top += piece.height;
        line += piece.ownedLines;
    }
    m_lineCount = line;
    m_height = top;
}

qreal TextComponent::layout(qreal width)
{
    if (!m_dirty && qFuzzyCompare(width, m_width))
        return m_height;
    m_piecesLaidOut = 0;
    if (!m_dirty && !m_previous) {
        // Between two widths where the lines break at the same places they
        // break there too (a line that fits at the narrower one fits, and
        // the text that did not fit after it at the wider one does not). A
        // line's width only moves text that is not aligned to the left.
        if (width >= m_sameBreaksFrom && width <= m_sameBreaksTo && m_alignment == Qt::AlignLeft) {
            m_width = width;
            return m_height;
        }
        if (keepsLineBreaksAt(width)) {
            m_sameBreaksFrom = std::min(m_sameBreaksFrom, width);
            m_sameBreaksTo = std::max(m_sameBreaksTo, width);
            m_width = width;
            placePieces();
            return m_height;
        }
    }
    if (!m_previous || !layoutChanged(width))
        layoutAll(width);
    m_sameBreaksFrom = m_sameBreaksTo = width;
    m_previous.reset();
    m_dirty = false;
    m_width = width;
    placePieces();
    return m_height;
}

bool TextComponent::keepsLineBreaksAt(qreal width)
{
    // A dragged table column changes the width of every cell beside it, and
    // shaping all their texts again would make each step of the drag slow.
    // The lines of a short text usually break at the same places after a
    // small change of width: each line is then broken again from where it
    // starts, with the glyphs the layout keeps (no shaping), and the result
    // is that of a fresh layout when every line still ends where the next
    // one starts and the last one at the end of the text. Otherwise the
    // caller lays the text out afresh.
    if (m_pieces.size() != 1)
        return false;
    Piece &piece = m_pieces.front();
    QTextLayout &layout = *piece.layout;
    const int lines = layout.lineCount();
    // One piece holds the whole displayed text.
    const int length = piece.end;
    if (lines == 0 || piece.ownedLines != lines || piece.start != 0 || length != displayLength())
        return false;
    const qreal lineWidth = std::max<qreal>(width, 1);
    int nextStart = 0;
    for (int i = 0; i < lines; ++i) {
        QTextLine line = layout.lineAt(i);
        if (line.textStart() != nextStart)
            return false;
        line.setLineWidth(lineWidth);
        nextStart = line.textStart() + line.textLength();
    }
    // The same glyphs on the same lines: their heights and places hold.
    return nextStart == length;
}

int TextComponent::lineCount() const
{
    return m_lineCount;
}

TextComponent::LineRef TextComponent::lineRef(int line) const
{
    if (line < 0 || line >= m_lineCount)
        return {};
    const auto it = std::upper_bound(m_pieces.begin(), m_pieces.end(), line,
                                     [](int l, const Piece &piece) { return l < piece.firstLine; });
    const int piece = int(it - m_pieces.begin()) - 1;
    return {piece, line - m_pieces[size_t(piece)].firstLine};
}

QTextLine TextComponent::textLine(int line) const
{
    const LineRef ref = lineRef(line);
    return ref.isValid() ? m_pieces[size_t(ref.piece)].layout->lineAt(ref.line) : QTextLine();
}

std::pair<int, int> TextComponent::lineRange(int line) const
{
    const LineRef ref = lineRef(line);
    if (!ref.isValid())
        return {0, 0};
    const Piece &piece = m_pieces[size_t(ref.piece)];
    const QTextLine text = piece.layout->lineAt(ref.line);
    return {piece.start + text.textStart(), piece.start + text.textStart() + text.textLength()};
}

qreal TextComponent::lineTop(int line) const
{
    const LineRef ref = lineRef(line);
    if (!ref.isValid())
        return 0;
    const Piece &piece = m_pieces[size_t(ref.piece)];
    return piece.top + piece.lineTops[ref.line];
}

qreal TextComponent::lineHeightOf(int line) const
{
    const LineRef ref = lineRef(line);
    return ref.isValid() ? m_pieces[size_t(ref.piece)].lineHeights[ref.line] : baseLineHeight();
}

int TextComponent::pieceAtOffset(int displayOffset) const
{
    const auto it = std::upper_bound(m_pieces.begin(), m_pieces.end(), displayOffset,
                                     [](int offset, const Piece &piece) { return offset < piece.start; });
    return std::max(0, int(it - m_pieces.begin()) - 1);
}

int TextComponent::lineIndexFor(const TextOffsetPosition &position) const
{
    if (m_lineCount == 0)
        return -1;
    const int at = toLayout(std::clamp(position.offset, 0, m_text.length()));
    const Piece &piece = m_pieces[size_t(pieceAtOffset(at))];
    // The first line of the piece whose end lies after the offset, else its last.
    int low = 0;
    int high = piece.ownedLines - 1;
    while (low < high) {
        const int middle = (low + high) / 2;
        const QTextLine line = piece.layout->lineAt(middle);
        if (at - piece.start < line.textStart() + line.textLength())
            high = middle;
        else
            low = middle + 1;
    }
    int index = piece.firstLine + low;
    if (at >= lineRange(index).second && index + 1 < m_lineCount)
        ++index; // the offset where a piece ends starts the next one
    // An offset where a wrapped line ends belongs to the upper line upstream.
    if (index > 0 && position.affinity == TextAffinity::Upstream && at == lineRange(index).first)
        --index;
    return index;
}

void TextComponent::paint(QPainter &painter, const QPointF &origin, std::optional<std::pair<int, int>> selection,
                          const QColor &selectionColor, const std::optional<QColor> &selectedTextColor, bool selectEnd,
                          const std::optional<QRectF> &exposed) const
{
    std::optional<std::pair<int, int>> selected;
    if (selection) {
        const int start = std::clamp(std::min(selection->first, selection->second), 0, m_text.length());
        const int end = std::clamp(std::max(selection->first, selection->second), 0, m_text.length());
        QVector<QRectF> rects = rectsForRange(start, end);
        if (selectEnd || (start == end && m_text.isEmpty())) {
            // Show that the selection runs on past the end of the text.
            const QRectF last = caretRect(end);
            const qreal room = QFontMetricsF(m_baseStyle.font()).horizontalAdvance(QLatin1Char(' '));
            rects.append(QRectF(last.left(), last.top(), room, last.height()));
        }
        for (const QRectF &rect : std::as_const(rects)) {
            if (!exposed || rect.intersects(*exposed))
                painter.fillRect(rect.translated(origin), selectionColor);
        }
        if (selectedTextColor && end > start)
            selected = std::pair<int, int>{toLayout(start), toLayout(end)};
    }
    const qreal exposedTop = exposed ? exposed->top() : -std::numeric_limits<qreal>::max();
    const qreal exposedBottom = exposed ? exposed->bottom() : std::numeric_limits<qreal>::max();
    auto it = std::upper_bound(m_pieces.begin(), m_pieces.end(), exposedTop,
                               [](qreal y, const Piece &piece) { return y < piece.top + piece.height; });
    for (; it != m_pieces.end() && it->top <= exposedBottom; ++it) {
        const Piece &piece = *it;
        QVector<QTextLayout::FormatRange> overlays;
        if (selected && selected->second > piece.start && selected->first < piece.end) {
            QTextCharFormat format;
            format.setForeground(*selectedTextColor);
            const int from = std::max(selected->first, piece.start) - piece.start;
            const int to = std::min(selected->second, piece.end) - piece.start;
            overlays.append({from, to - from, format});
        }
        // The clip leaves out the lines that belong to the next piece, and
        // lines off screen: a 2 MB line has tens of thousands.
        const qreal clipTop = std::max<qreal>(0, exposedTop - piece.top);
        const qreal clipBottom = std::min(piece.height, exposedBottom - piece.top);
        // QTextLayout takes the clip in the painter's coordinates.
        const QPointF at = origin + QPointF(0, piece.top);
        const QRectF clip(-1e6, at.y() + clipTop, 2e6, std::max<qreal>(0.01, clipBottom - clipTop - 0.01));
        piece.layout->draw(&painter, at, overlays, clip);
    }
}

TextOffsetPosition TextComponent::positionOnLine(int index, qreal x) const
{
    const LineRef ref = lineRef(index);
    if (!ref.isValid())
        return {};
    const Piece &piece = m_pieces[size_t(ref.piece)];
    const QTextLine line = piece.layout->lineAt(ref.line);
    const int layoutOffset = piece.start + line.xToCursor(x, QTextLine::CursorBetweenCharacters);
    const int offset = fromLayout(layoutOffset);
    const bool lastLine = index == m_lineCount - 1;
    const int lineEnd = piece.start + line.textStart() + line.textLength();
    if (!lastLine && layoutOffset >= lineEnd) {
        // Past the end of a wrapped line: stay before its trailing space.
        const int end = fromLayout(lineEnd);
        if (end > 0 && m_text.at(end - 1).isSpace())
            return {end - 1, TextAffinity::Downstream};
        return {end, TextAffinity::Upstream};
    }
    return {offset, TextAffinity::Downstream};
}

TextOffsetPosition TextComponent::positionAt(const QPointF &point) const
{
    if (m_lineCount == 0)
        return {};
    auto it = std::upper_bound(m_pieces.begin(), m_pieces.end(), point.y(),
                               [](qreal y, const Piece &piece) { return y < piece.top + piece.height; });
    if (it == m_pieces.end())
        return positionOnLine(m_lineCount - 1, point.x());
    const Piece &piece = *it;
    const qreal y = point.y() - piece.top;
    int line = int(std::upper_bound(piece.lineTops.begin(), piece.lineTops.end(), y) - piece.lineTops.begin()) - 1;
    line = std::clamp(line, 0, piece.ownedLines - 1);
    return positionOnLine(piece.firstLine + line, point.x());
}

QRectF TextComponent::caretRect(const TextOffsetPosition &position) const
{
    const int index = lineIndexFor(position);
    if (index < 0)
        return QRectF(0, 0, 0, baseLineHeight());
    const LineRef ref = lineRef(index);
    const Piece &piece = m_pieces[size_t(ref.piece)];
    const QTextLine line = piece.layout->lineAt(ref.line);
    const qreal x = line.cursorToX(toLayout(std::clamp(position.offset, 0, m_text.length())) - piece.start);
    return QRectF(x, lineTop(index), 0, lineHeightOf(index));
}

QVector<QRectF> TextComponent::rectsForRange(int start, int end) const
{
    QVector<QRectF> rects;
    if (end <= start || m_lineCount == 0)
        return rects;
    const int from = toLayout(start);
    const int to = toLayout(end);
    for (int i = std::max(0, lineIndexFor(TextOffsetPosition{start}) - 1); i < m_lineCount; ++i) {
        const auto [lineStart, lineEnd] = lineRange(i);
        if (lineStart >= to)
            break;
        if (lineEnd <= from)
            continue;
        const LineRef ref = lineRef(i);
        const Piece &piece = m_pieces[size_t(ref.piece)];
        const QTextLine line = piece.layout->lineAt(ref.line);
        const qreal x1 = line.cursorToX(std::max(from, lineStart) - piece.start);
        const qreal x2 = line.cursorToX(std::min(to, lineEnd) - piece.start);
        rects.append(QRectF(std::min(x1, x2), lineTop(i), std::abs(x2 - x1), lineHeightOf(i)));
    }
    return rects;
}

std::optional<QRectF> TextComponent::preeditCursorRect() const
{
    if (!m_preeditOffset || m_lineCount == 0)
        return std::nullopt;
    const int at = *m_preeditOffset + m_preeditCursor;
    const Piece &piece = m_pieces[size_t(pieceAtOffset(at))];
    const QTextLine line = piece.layout->lineForTextPosition(at - piece.start);
    if (!line.isValid() || line.lineNumber() >= piece.ownedLines)
        return std::nullopt;
    const int index = piece.firstLine + line.lineNumber();
    return QRectF(line.cursorToX(at - piece.start), lineTop(index), 0, lineHeightOf(index));
}

std::optional<TextOffsetPosition> TextComponent::move(const TextOffsetPosition &position, CaretMovement movement) const
{
    const int offset = std::clamp(position.offset, 0, m_text.length());
    switch (movement) {
    case CaretMovement::Left:
        if (offset == 0)
            return std::nullopt;
        return TextOffsetPosition{previousGraphemeBoundary(m_text, offset)};
    case CaretMovement::Right:
        if (offset >= m_text.length())
            return std::nullopt;
        return TextOffsetPosition{nextGraphemeBoundary(m_text, offset)};
    case CaretMovement::WordLeft:
        if (offset == 0)
            return std::nullopt;
        return TextOffsetPosition{previousWordBoundary(m_text, offset)};
    case CaretMovement::WordRight:
        if (offset >= m_text.length())
            return std::nullopt;
        return TextOffsetPosition{nextWordBoundary(m_text, offset)};
    case CaretMovement::LineStart:
    case CaretMovement::LineEnd: {
        const int index = lineIndexFor(position);
        if (index < 0)
            return TextOffsetPosition{offset};
        const auto [lineStart, lineEnd] = lineRange(index);
        if (movement == CaretMovement::LineStart)
            return TextOffsetPosition{fromLayout(lineStart)};
        const int end = fromLayout(lineEnd);
        if (index == m_lineCount - 1)
            return TextOffsetPosition{end};
        if (end > 0 && m_text.at(end - 1).isSpace())
            return TextOffsetPosition{end - 1};
        return TextOffsetPosition{end, TextAffinity::Upstream};
    }
    }
    return std::nullopt;
}

std::optional<TextOffsetPosition> TextComponent::moveUp(const TextOffsetPosition &position, qreal x) const
{
    const int index = lineIndexFor(position);
    if (index <= 0)
        return std::nullopt;
    return positionOnLine(index - 1, x);
}

std::optional<TextOffsetPosition> TextComponent::moveDown(const TextOffsetPosition &position, qreal x) const
{
    const int index = lineIndexFor(position);
    if (index < 0 || index >= m_lineCount - 1)
        return std::nullopt;
    return positionOnLine(index + 1, x);
}

TextOffsetPosition TextComponent::firstPositionNearX(qreal x) const
{
    if (m_lineCount == 0)
        return {};
    return positionOnLine(0, x);
}

TextOffsetPosition TextComponent::lastPositionNearX(qreal x) const
{
    if (m_lineCount == 0)
        return {m_text.length()};
    return positionOnLine(m_lineCount - 1, x);
}

std::pair<int, int> TextComponent::wordAt(int offset) const
{
    const QString &plain = m_text.text();
    const int length = int(plain.size());
    if (length == 0)
        return {0, 0};
    offset = std::clamp(offset, 0, length);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, plain);
    // At the end of the text, or right after a word, take the word before.
    if (offset == length
        || (offset > 0 && !plain.at(offset).isLetterOrNumber() && plain.at(offset - 1).isLetterOrNumber()))
        --offset;
    finder.setPosition(offset);
    int start = finder.isAtBoundary() ? offset : finder.toPreviousBoundary();
    finder.setPosition(offset);
    int end = finder.toNextBoundary();
    if (start < 0)
        start = 0;
    if (end < 0)
        end = length;
    return {start, end};
}

} // namespace nobrel::framework
