// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// `TextComponent` lays out one `StyledText` with `QTextLayout` and answers
// the text geometry every text block needs: caret rectangles, hit testing,
// line and word movement, selection painting and the input method's preedit.
// The default paragraph, list and task components are a text component
// inside a frame (padding, bullets, a checkbox); the application's table
// uses one per cell.
//
//   TextComponent text;
//   text.setText(styledText, baseStyle, stylesheet.inlineTextStyler());
//   text.layout(300);                       // height
//   text.paint(painter, {10, 20}, selection);
//   int offset = text.offsetAt({x, y});
//
// Positions are text offsets (UTF-16 code units). An offset where a wrapped
// line ends is drawn at the end of the upper line when its affinity is
// upstream and at the start of the lower line otherwise.

#include "framework/model/positions.h"
#include "framework/model/styled_text.h"
#include "framework/view/block_component.h"
#include "framework/view/stylesheet.h"

#include <QTextLayout>

#include <memory>
#include <optional>

namespace nobrel::framework {

/// The character formats of `text` styled with `styler` over `base`, as
/// format ranges over the text.
QVector<QTextLayout::FormatRange> formatRangesFor(const StyledText &text, const TextStyle &base,
                                                  const InlineTextStyler &styler);

class TextComponent
{
public:
    TextComponent();
    ~TextComponent();
    TextComponent(const TextComponent &) = delete;
    TextComponent &operator=(const TextComponent &) = delete;

    /// Sets the text and its styles; the next `layout` lays it out again.
    void setText(const StyledText &text, const TextStyle &baseStyle, const InlineTextStyler &styler);
    void setAlignment(Qt::Alignment alignment) { m_alignment = alignment; }
    /// Shows `preedit` at `offset` until cleared (nothing).
    void setPreedit(std::optional<int> offset, const QString &preedit = {}, int preeditCursor = 0);

    const StyledText &text() const { return m_text; }
    int length() const { return m_text.length(); }
    const TextStyle &baseStyle() const { return m_baseStyle; }
    /// The height of one line of the base style.
    qreal baseLineHeight() const;

    /// Lays out at `width`; answers the height.
    qreal layout(qreal width);
    qreal width() const { return m_width; }
    qreal height() const { return m_height; }
    int lineCount() const;

    /// Paints at `origin`. `selectionStart`/`selectionEnd` (offsets) mark a
    /// selected range; `selectEnd` also shows the end of the last line selected
    /// (the selection continues into the next block), as does an empty text.
    void paint(QPainter &painter, const QPointF &origin, std::optional<std::pair<int, int>> selection,
               const QColor &selectionColor, const std::optional<QColor> &selectedTextColor,
               bool selectEnd = false) const;

    /// The offset nearest to `point`, with the affinity of the line it is on.
    TextOffsetPosition positionAt(const QPointF &point) const;
    int offsetAt(const QPointF &point) const { return positionAt(point).offset; }
    QRectF caretRect(const TextOffsetPosition &position) const;
    QRectF caretRect(int offset) const { return caretRect(TextOffsetPosition{offset}); }
    /// The line boxes (full line height) that the range [start, end) covers.
    QVector<QRectF> rectsForRange(int start, int end) const;
    /// The caret rectangle at the input method's cursor inside the preedit.
    std::optional<QRectF> preeditCursorRect() const;

    std::optional<TextOffsetPosition> move(const TextOffsetPosition &position, CaretMovement movement) const;
    std::optional<TextOffsetPosition> moveUp(const TextOffsetPosition &position, qreal x) const;
    std::optional<TextOffsetPosition> moveDown(const TextOffsetPosition &position, qreal x) const;
    TextOffsetPosition firstPositionNearX(qreal x) const;
    TextOffsetPosition lastPositionNearX(qreal x) const;
    /// The word around `offset`: [start, end).
    std::pair<int, int> wordAt(int offset) const;

private:
    int lineIndexFor(const TextOffsetPosition &position) const;
    int toLayout(int offset) const;
    int fromLayout(int layoutOffset) const;
    TextOffsetPosition positionOnLine(int line, qreal x) const;
    qreal lineTop(int line) const;
    qreal lineHeightOf(int line) const;
    void rebuild();

    StyledText m_text;
    TextStyle m_baseStyle;
    InlineTextStyler m_styler;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    std::optional<int> m_preeditOffset;
    QString m_preedit;
    int m_preeditCursor = 0;

    std::unique_ptr<QTextLayout> m_layout;
    QVector<qreal> m_lineTops;
    QVector<qreal> m_lineHeights;
    bool m_dirty = true;
    qreal m_width = 0;
    qreal m_height = 0;
};

} // namespace nobrel::framework
