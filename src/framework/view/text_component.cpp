// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/view/text_component.h"

#include "framework/edit/text_boundaries.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <set>

namespace nobrel::framework {

QVector<QTextLayout::FormatRange> formatRangesFor(const StyledText &text, const TextStyle &base,
                                                  const InlineTextStyler &styler)
{
    QVector<QTextLayout::FormatRange> ranges;
    const int length = text.length();
    if (length == 0)
        return ranges;
    std::set<int> cuts{0, length};
    for (const AttributionSpan &span : text.spans()) {
        cuts.insert(std::clamp(span.start, 0, length));
        cuts.insert(std::clamp(span.end + 1, 0, length));
    }
    const TextStyle plain = styler ? styler({}, base) : base;
    int previous = -1;
    for (const int cut : cuts) {
        if (previous >= 0 && cut > previous) {
            QVector<Attribution> present;
            for (const AttributionSpan &span : text.spans()) {
                if (span.start <= previous && span.end >= previous)
                    present.append(span.attribution);
            }
            const TextStyle style = present.isEmpty() || !styler ? plain : styler(present, base);
            const QTextCharFormat format = style.charFormat();
            if (!ranges.isEmpty() && ranges.last().format == format
                && ranges.last().start + ranges.last().length == previous)
                ranges.last().length += cut - previous;
            else
                ranges.append({previous, cut - previous, format});
        }
        previous = cut;
    }
    return ranges;
}

TextComponent::TextComponent() : m_layout(std::make_unique<QTextLayout>()) {}
TextComponent::~TextComponent() = default;

void TextComponent::setText(const StyledText &text, const TextStyle &baseStyle, const InlineTextStyler &styler)
{
    m_text = text;
    m_baseStyle = baseStyle;
    m_styler = styler;
    m_dirty = true;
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

void TextComponent::rebuild()
{
    QString display = m_text.text();
    QVector<QTextLayout::FormatRange> formats = formatRangesFor(m_text, m_baseStyle, m_styler);
    if (m_preeditOffset) {
        const int at = *m_preeditOffset;
        const int length = int(m_preedit.size());
        display.insert(at, m_preedit);
        for (QTextLayout::FormatRange &range : formats) {
            if (range.start >= at)
                range.start += length;
            else if (range.start + range.length > at) {
                // A range that straddles the preedit continues after it.
                QTextLayout::FormatRange tail = range;
                tail.start = at + length;
                tail.length = range.start + range.length - at;
                range.length = at - range.start;
                formats.append(tail);
            }
        }
        // The composing text takes the style around it, underlined.
        const TextStyle around = m_styler ? m_styler(at > 0 ? m_text.attributionsAt(at - 1) : QVector<Attribution>{},
                                                     m_baseStyle)
                                          : m_baseStyle;
        QTextCharFormat composing = around.charFormat();
        composing.setFontUnderline(true);
        composing.setUnderlineStyle(QTextCharFormat::SingleUnderline);
        formats.append({at, length, composing});
    }
    // QTextLayout breaks lines only at the Unicode line separator; a "\n"
    // (code block lines, Shift+Enter in a paragraph) would be drawn as a
    // space. Same length, so offsets are unchanged.
    display.replace(QLatin1Char('\n'), QChar::LineSeparator);
    m_layout = std::make_unique<QTextLayout>(display, m_baseStyle.font());
    QTextOption option(m_alignment);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout->setTextOption(option);
    m_layout->setCacheEnabled(true);
    m_layout->setFormats(formats);
}

qreal TextComponent::layout(qreal width)
{
    if (!m_dirty && qFuzzyCompare(width, m_width))
        return m_height;
    if (m_dirty)
        rebuild();
    m_dirty = false;
    m_width = width;
    const qreal base = baseLineHeight();
    m_lineTops.clear();
    m_lineHeights.clear();
    qreal y = 0;
    m_layout->beginLayout();
    for (;;) {
        QTextLine line = m_layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max<qreal>(width, 1));
        const qreal natural = line.height();
        const qreal boxHeight = std::max(base, natural);
        // Glyphs sit in the middle of the line box, as with CSS line heights.
        line.setPosition(QPointF(0, y + (boxHeight - natural) / 2));
        m_lineTops.append(y);
        m_lineHeights.append(boxHeight);
        y += boxHeight;
    }
    m_layout->endLayout();
    m_height = y;
    return m_height;
}

int TextComponent::lineCount() const
{
    return m_layout->lineCount();
}

qreal TextComponent::lineTop(int line) const
{
    return m_lineTops.value(line, 0);
}

qreal TextComponent::lineHeightOf(int line) const
{
    return m_lineHeights.value(line, baseLineHeight());
}

int TextComponent::lineIndexFor(const TextOffsetPosition &position) const
{
    const int count = m_layout->lineCount();
    if (count == 0)
        return -1;
    const int at = toLayout(std::clamp(position.offset, 0, m_text.length()));
    int index = count - 1;
    for (int i = 0; i < count; ++i) {
        const QTextLine line = m_layout->lineAt(i);
        if (at < line.textStart() + line.textLength()) {
            index = i;
            break;
        }
    }
    // An offset where a wrapped line ends belongs to the upper line upstream.
    if (index > 0 && position.affinity == TextAffinity::Upstream && at == m_layout->lineAt(index).textStart())
        --index;
    return index;
}

void TextComponent::paint(QPainter &painter, const QPointF &origin, std::optional<std::pair<int, int>> selection,
                          const QColor &selectionColor, const std::optional<QColor> &selectedTextColor,
                          bool selectEnd) const
{
    QVector<QTextLayout::FormatRange> overlays;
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
        for (const QRectF &rect : std::as_const(rects))
            painter.fillRect(rect.translated(origin), selectionColor);
        if (selectedTextColor && end > start) {
            QTextCharFormat format;
            format.setForeground(*selectedTextColor);
            overlays.append({toLayout(start), toLayout(end) - toLayout(start), format});
        }
    }
    m_layout->draw(&painter, origin, overlays);
}

TextOffsetPosition TextComponent::positionOnLine(int index, qreal x) const
{
    const QTextLine line = m_layout->lineAt(index);
    const int layoutOffset = line.xToCursor(x, QTextLine::CursorBetweenCharacters);
    const int offset = fromLayout(layoutOffset);
    const bool lastLine = index == m_layout->lineCount() - 1;
    if (!lastLine && layoutOffset >= line.textStart() + line.textLength()) {
        // Past the end of a wrapped line: stay before its trailing space.
        const int end = fromLayout(line.textStart() + line.textLength());
        if (end > 0 && m_text.text().at(end - 1).isSpace())
            return {end - 1, TextAffinity::Downstream};
        return {end, TextAffinity::Upstream};
    }
    return {offset, TextAffinity::Downstream};
}

TextOffsetPosition TextComponent::positionAt(const QPointF &point) const
{
    const int count = m_layout->lineCount();
    if (count == 0)
        return {};
    int index = count - 1;
    for (int i = 0; i < count; ++i) {
        if (point.y() < lineTop(i) + lineHeightOf(i)) {
            index = i;
            break;
        }
    }
    return positionOnLine(index, point.x());
}

QRectF TextComponent::caretRect(const TextOffsetPosition &position) const
{
    const int index = lineIndexFor(position);
    if (index < 0)
        return QRectF(0, 0, 0, baseLineHeight());
    const QTextLine line = m_layout->lineAt(index);
    const qreal x = line.cursorToX(toLayout(std::clamp(position.offset, 0, m_text.length())));
    return QRectF(x, lineTop(index), 0, lineHeightOf(index));
}

QVector<QRectF> TextComponent::rectsForRange(int start, int end) const
{
    QVector<QRectF> rects;
    if (end <= start)
        return rects;
    const int from = toLayout(start);
    const int to = toLayout(end);
    for (int i = 0; i < m_layout->lineCount(); ++i) {
        const QTextLine line = m_layout->lineAt(i);
        const int lineStart = line.textStart();
        const int lineEnd = lineStart + line.textLength();
        if (lineEnd <= from || lineStart >= to)
            continue;
        const qreal x1 = line.cursorToX(std::max(from, lineStart));
        const qreal x2 = line.cursorToX(std::min(to, lineEnd));
        rects.append(QRectF(std::min(x1, x2), lineTop(i), std::abs(x2 - x1), lineHeightOf(i)));
    }
    return rects;
}

std::optional<QRectF> TextComponent::preeditCursorRect() const
{
    if (!m_preeditOffset)
        return std::nullopt;
    const int at = *m_preeditOffset + m_preeditCursor;
    const QTextLine line = m_layout->lineForTextPosition(at);
    if (!line.isValid())
        return std::nullopt;
    const int index = line.lineNumber();
    return QRectF(line.cursorToX(at), lineTop(index), 0, lineHeightOf(index));
}

std::optional<TextOffsetPosition> TextComponent::move(const TextOffsetPosition &position,
                                                      CaretMovement movement) const
{
    const QString &plain = m_text.text();
    const int offset = std::clamp(position.offset, 0, m_text.length());
    switch (movement) {
    case CaretMovement::Left:
        if (offset == 0)
            return std::nullopt;
        return TextOffsetPosition{previousGraphemeBoundary(plain, offset)};
    case CaretMovement::Right:
        if (offset >= m_text.length())
            return std::nullopt;
        return TextOffsetPosition{nextGraphemeBoundary(plain, offset)};
    case CaretMovement::WordLeft:
        if (offset == 0)
            return std::nullopt;
        return TextOffsetPosition{previousWordBoundary(plain, offset)};
    case CaretMovement::WordRight:
        if (offset >= m_text.length())
            return std::nullopt;
        return TextOffsetPosition{nextWordBoundary(plain, offset)};
    case CaretMovement::LineStart:
    case CaretMovement::LineEnd: {
        const int index = lineIndexFor(position);
        if (index < 0)
            return TextOffsetPosition{offset};
        const QTextLine line = m_layout->lineAt(index);
        if (movement == CaretMovement::LineStart)
            return TextOffsetPosition{fromLayout(line.textStart())};
        const int end = fromLayout(line.textStart() + line.textLength());
        if (index == m_layout->lineCount() - 1)
            return TextOffsetPosition{end};
        if (end > 0 && plain.at(end - 1).isSpace())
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
    if (index < 0 || index >= m_layout->lineCount() - 1)
        return std::nullopt;
    return positionOnLine(index + 1, x);
}

TextOffsetPosition TextComponent::firstPositionNearX(qreal x) const
{
    if (m_layout->lineCount() == 0)
        return {};
    return positionOnLine(0, x);
}

TextOffsetPosition TextComponent::lastPositionNearX(qreal x) const
{
    if (m_layout->lineCount() == 0)
        return {m_text.length()};
    return positionOnLine(m_layout->lineCount() - 1, x);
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
    if (offset == length || (offset > 0 && !plain.at(offset).isLetterOrNumber() && plain.at(offset - 1).isLetterOrNumber()))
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
