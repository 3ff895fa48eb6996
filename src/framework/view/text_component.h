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
//
// A long text is laid out in pieces of a few thousand characters, each its
// own `QTextLayout` that starts where a line of the whole text starts, so
// the lines are those of one layout. Painting, hit testing and caret
// questions look up the piece they need, and a text that replaces another
// (`reuseLayoutOf`) lays out again only the pieces its change touches: a
// keystroke in a 2 MB line costs a piece, not the line.

#include "framework/model/positions.h"
#include "framework/model/styled_text.h"
#include "framework/view/block_component.h"
#include "framework/view/decoration.h"
#include "framework/view/stylesheet.h"

#include <QTextLayout>

#include <memory>
#include <optional>
#include <vector>

namespace nobrel::framework {

/// The character formats of `text` styled with `styler` over `base`, as
/// format ranges over the text.
QVector<QTextLayout::FormatRange> formatRangesFor(const StyledText &text, const TextStyle &base,
                                                  const InlineTextStyler &styler);
/// The same for the characters [start, end) only, with offsets from `start`,
/// and `decorations` (their cells ignored) laid over the styles in order.
QVector<QTextLayout::FormatRange> formatRangesFor(const StyledText &text, const TextStyle &base,
                                                  const InlineTextStyler &styler, int start, int end,
                                                  const QVector<Decoration> &decorations = {});

class TextComponent
{
public:
    TextComponent();
    ~TextComponent();
    TextComponent(const TextComponent &) = delete;
    TextComponent &operator=(const TextComponent &) = delete;

    /// Sets the text and its styles; the next `layout` lays it out again. A
    /// "\n" that carries `flowingBreak` is drawn as a space and the text
    /// flows on over it (a wrapped line of the source that renders as one
    /// paragraph); every other "\n" ends a line. Offsets are those of the
    /// text either way.
    void setText(const StyledText &text, const TextStyle &baseStyle, const InlineTextStyler &styler,
                 const std::optional<Attribution> &flowingBreak = std::nullopt);
    /// Lays `decorations` over the text's styles (their cells ignored); the
    /// next `layout` lays out again what they change.
    void setDecorations(QVector<Decoration> decorations);
    const QVector<Decoration> &decorations() const { return m_decorations; }
    /// Takes over the layout of `previous`, the same block's text before an
    /// edit, so that the next `layout` at the same width lays out again only
    /// the pieces the edit changed. Call after `setText`; `previous` is left
    /// without a layout.
    void reuseLayoutOf(TextComponent &previous);
    void setAlignment(Qt::Alignment alignment)
    {
        // The alignment is part of the layout's text option.
        if (alignment != m_alignment)
            m_dirty = true;
        m_alignment = alignment;
    }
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
    /// Only lines meeting `exposed` (in the text's own coordinates) are
    /// drawn when it is given.
    void paint(QPainter &painter, const QPointF &origin, std::optional<std::pair<int, int>> selection,
               const QColor &selectionColor, const std::optional<QColor> &selectedTextColor, bool selectEnd = false,
               const std::optional<QRectF> &exposed = std::nullopt) const;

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
    /// How many pieces the text is laid out in (one for a short text).
    int pieceCount() const { return int(m_pieces.size()); }
    /// How many pieces the last `layout` laid out anew.
    int piecesLaidOutLast() const { return m_piecesLaidOut; }

private:
    /// A run of whole lines of the text, laid out on its own. Its layout
    /// holds the text from `start` on; lines from `ownedLines` on belong to
    /// the next piece (the layout had to stop somewhere) and are not drawn.
    struct Piece
    {
        int start = 0; ///< display offset of the first character
        int end = 0; ///< display offset after the last owned character
        std::shared_ptr<QTextLayout> layout;
        int ownedLines = 0;
        int firstLine = 0; ///< index of the first line in the whole text
        qreal top = 0;
        qreal height = 0;
        QVector<qreal> lineTops; ///< from the piece's top
        QVector<qreal> lineHeights;
    };
    struct LineRef
    {
        int piece = -1;
        int line = -1;
        bool isValid() const { return piece >= 0; }
    };

    int lineIndexFor(const TextOffsetPosition &position) const;
    int toLayout(int offset) const;
    int fromLayout(int layoutOffset) const;
    TextOffsetPosition positionOnLine(int line, qreal x) const;
    qreal lineTop(int line) const;
    qreal lineHeightOf(int line) const;
    LineRef lineRef(int line) const;
    QTextLine textLine(int line) const;
    /// Display offsets of a line: its start and end.
    std::pair<int, int> lineRange(int line) const;
    int pieceAtOffset(int displayOffset) const;
    /// The displayed text (the preedit in its place) from `start` to `end`.
    QString displayIn(int start, int end) const;
    /// Turns the flowing breaks of the display range [start, end), held in
    /// `display`, into spaces.
    void flowBreaksIn(QString &display, int start, int end) const;
    int displayLength() const;
    QVector<QTextLayout::FormatRange> displayFormats(int start, int end) const;
    /// Lays out one piece from `start`; it stops at `syncAt` when a line starts there.
    /// `allFormats`, when given, are the whole text's formats to take the
    /// piece's from; with `endAtSync` the piece ends at `syncAt` exactly.
    Piece layoutPiece(int start, qreal width, int syncAt, const QVector<QTextLayout::FormatRange> *allFormats,
                      bool endAtSync = false) const;
    void layoutAll(qreal width);
    bool layoutChanged(qreal width);
    /// Gives a laid-out text of one piece the new `width` without shaping
    /// it again when its lines break where they did; false when the text
    /// needs a fresh layout at that width.
    bool keepsLineBreaksAt(qreal width);
    void placePieces();

    StyledText m_text;
    TextStyle m_baseStyle;
    InlineTextStyler m_styler;
    std::optional<Attribution> m_flowingBreak;
    QVector<Decoration> m_decorations;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    std::optional<int> m_preeditOffset;
    QString m_preedit;
    int m_preeditCursor = 0;

    std::vector<Piece> m_pieces;
    int m_lineCount = 0;
    int m_piecesLaidOut = 0;
    /// What `reuseLayoutOf` took over, for the next `layout`.
    struct Previous
    {
        StyledText text;
        TextStyle baseStyle;
        QVector<Decoration> decorations;
        Qt::Alignment alignment;
        qreal width = 0;
        std::vector<Piece> pieces;
    };
    std::optional<Previous> m_previous;
    bool m_dirty = true;
    qreal m_width = 0;
    /// The widths at which the text was laid out, or broken into lines
    /// again, with the lines it has now.
    qreal m_sameBreaksFrom = 0;
    qreal m_sameBreaksTo = 0;
    qreal m_height = 0;
};

} // namespace nobrel::framework
