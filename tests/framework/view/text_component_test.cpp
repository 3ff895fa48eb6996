// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/view/text_component.h"

#include <gmock/gmock.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstring>

namespace nobrel::framework {
namespace {

// Checks how a styled text is wrapped, measured and navigated, by asking a TextComponent for caret
// rectangles and feeding them back as hit-test points or column positions. Each check follows the
// same order: setText, then layout at a width, then the queries, because the geometry belongs to
// the last layout. The fixture holds a short text wrapped at 120 for caret and movement checks,
// while the later tests build texts long enough to be split into pieces. Those compare line starts
// with a plain QTextLayout or with a freshly laid out component, so reuse of an earlier layout has
// to give a matching result.
struct Wrapped : ::testing::Test
{
    TextComponent text;
    void SetUp() override
    {
        TextStyle style;
        style.fontSize = 16;
        style.lineHeight = 1.5;
        text.setText(StyledText(QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa")), style,
                     defaultInlineTextStyler);
        text.layout(120);
        // A fatal failure in SetUp keeps the test body from running. The movement tests need a
        // line above and below to move to, so they would mean nothing if a wide font left fewer
        // than three lines.
        ASSERT_GE(text.lineCount(), 3);
    }
};

// Decorations (find matches, a misspelt word) are drawn over the text's own
// styles, property by property, a later one over an earlier one, and only
// where they meet the text.
TEST(TextComponentTest, DecorationsLayOverTheTextStylesInOrderWithinTheText)
{
    StyledText text(QStringLiteral("red cat"));
    text.addAttribution(Attribution::color(0xffff0000), 0, 6);
    TextStyle found;
    found.color = QColor(Qt::darkGreen);
    found.backgroundColor = QColor(Qt::yellow);
    TextStyle misspelt;
    misspelt.underlineStyle = QTextCharFormat::WaveUnderline;
    misspelt.underlineColor = QColor(Qt::blue);
    TextStyle black;
    black.color = QColor(Qt::black);
    const QVector<Decoration> decorations{{4, 99, found}, {5, 6, misspelt}, {3, 2, black}, {6, 7, black}};
    const QVector<QTextLayout::FormatRange> ranges =
        formatRangesFor(text, TextStyle(), defaultInlineTextStyler, 0, text.length(), decorations);
    const auto formatAt = [&](int offset) {
        for (const QTextLayout::FormatRange &range : ranges) {
            if (range.start <= offset && offset < range.start + range.length)
                return range.format;
        }
        return QTextCharFormat();
    };
    EXPECT_EQ(formatAt(3).foreground().color(), QColor(Qt::red)) << "a reversed span decorates nothing";
    EXPECT_EQ(formatAt(3).background().style(), Qt::NoBrush);
    EXPECT_EQ(formatAt(4).foreground().color(), QColor(Qt::darkGreen));
    EXPECT_EQ(formatAt(4).background().color(), QColor(Qt::yellow));
    EXPECT_EQ(formatAt(4).underlineStyle(), QTextCharFormat::NoUnderline);
    EXPECT_EQ(formatAt(5).underlineStyle(), QTextCharFormat::WaveUnderline);
    EXPECT_EQ(formatAt(5).underlineColor(), QColor(Qt::blue));
    EXPECT_EQ(formatAt(5).foreground().color(), QColor(Qt::darkGreen));
    EXPECT_EQ(formatAt(6).foreground().color(), QColor(Qt::black)) << "the later decoration wins";
    EXPECT_EQ(formatAt(6).background().color(), QColor(Qt::yellow));
    EXPECT_EQ(ranges.last().start + ranges.last().length, text.length());
}

// Code block lines and Shift+Enter breaks are "\n" in the model.
TEST(TextComponentTest, LineBreaksInTheTextStartNewLines)
{
    TextComponent text;
    TextStyle style;
    style.fontSize = 16;
    text.setText(StyledText(QStringLiteral("int a;\nint b;\n\nreturn")), style, defaultInlineTextStyler);
    text.layout(1000);
    EXPECT_EQ(text.lineCount(), 4);
    // Offset 7 is the "i" of "int b;": six characters and one "\n" come before it. Its caret must
    // be lower than offset 0 but at the same left edge.
    EXPECT_GT(text.caretRect(7).top(), text.caretRect(0).top());
    EXPECT_NEAR(text.caretRect(7).left(), text.caretRect(0).left(), 0.5);
    // Offset 15 is the "r" of "return". The "\n" at 13 ends the second line and the one at 14
    // makes the empty third line, so this hit test has to count an empty line correctly.
    EXPECT_EQ(text.offsetAt(text.caretRect(15).center()), 15);
}

// A "\n" that carries the flowing-break attribution is a wrapped line of the
// source: drawn as a space, the text flowing on; the caret crosses it as one
// character, and a preedit before it does not turn it back into a break.
TEST(TextComponentTest, FlowingBreaksAreDrawnAsSpacesAndKeepTheirOffsets)
{
    const Attribution soft = Attribution::named(QStringLiteral("soft"));
    StyledText source(QStringLiteral("one\ntwo\nthree"));
    source.addAttribution(soft, 3, 3);
    TextStyle style;
    style.fontSize = 16;
    for (const bool composing : {false, true}) {
        TextComponent text;
        text.setText(source, style, defaultInlineTextStyler, soft);
        if (composing)
            text.setPreedit(1, QStringLiteral("xyz"), 3);
        text.layout(1000);
        EXPECT_EQ(text.lineCount(), 2) << "the soft break flows, the other one breaks; composing " << composing;
        EXPECT_NEAR(text.caretRect(4).top(), text.caretRect(0).top(), 0.5);
        EXPECT_GT(text.caretRect(4).left(), text.caretRect(3).left());
        EXPECT_GT(text.caretRect(8).top(), text.caretRect(0).top());
    }
    TextComponent text;
    text.setText(source, style, defaultInlineTextStyler, soft);
    text.layout(1000);
    EXPECT_EQ(text.move(TextOffsetPosition{3}, CaretMovement::Right)->offset, 4);
    EXPECT_EQ(text.text().text(), QStringLiteral("one\ntwo\nthree")) << "the text keeps its line end";

    TextComponent shown;
    shown.setText(source, style, defaultInlineTextStyler);
    shown.layout(1000);
    EXPECT_EQ(shown.lineCount(), 3) << "without a flowing break every line end breaks";
}

TEST_F(Wrapped, HitTestingFindsTheOffsetWhoseCaretWasAsked)
{
    // The samples are the start, points inside words, the first letter of "delta" (17), the space
    // after "epsilon" (30) and the position after the last character (56).
    for (int offset : {0, 3, 6, 17, 30, int(text.length())}) {
        const QRectF caret = text.caretRect(offset);
        EXPECT_EQ(text.offsetAt(caret.center()), offset) << offset;
    }
    // Points outside the text clamp to its first and last positions.
    EXPECT_EQ(text.offsetAt({-50, -50}), 0);
    EXPECT_EQ(text.offsetAt({5000, 5000}), text.length());
}

TEST_F(Wrapped, LinesStackAtTheStylesLineHeight)
{
    const QRectF first = text.caretRect(0);
    // 16 points times a line height of 1.5 gives 24. The tolerance leaves room for rounding of
    // font metrics.
    EXPECT_NEAR(first.height(), 24, 1.5);
    const auto below = text.moveDown(TextOffsetPosition{0}, 0);
    ASSERT_TRUE(below);
    // The next line's top must meet the first line's bottom, so there is neither a gap nor an
    // overlap between lines.
    EXPECT_NEAR(text.caretRect(*below).top(), first.bottom(), 0.5);
    EXPECT_NEAR(text.height(), text.lineCount() * first.height(), 1);
}

TEST_F(Wrapped, UpAndDownKeepTheColumnAndStopAtTheEdges)
{
    const QRectF start = text.caretRect(3);
    const auto down = text.moveDown(TextOffsetPosition{3}, start.x());
    ASSERT_TRUE(down);
    // Proportional glyphs rarely have a boundary at exactly the same x on two lines, so the caret
    // may land up to 12 away from the column asked for.
    EXPECT_NEAR(text.caretRect(*down).x(), start.x(), 12);
    // The way back uses the original x, not the x of the caret reached below. Otherwise the
    // sideways shift of the first move would carry over and the caret might not return to offset
    // 3.
    const auto up = text.moveUp(*down, start.x());
    ASSERT_TRUE(up);
    EXPECT_EQ(up->offset, 3);
    // With no line in the direction of the move the result is empty, not the unchanged position,
    // so a caller can tell that the edge of the text was reached.
    EXPECT_FALSE(text.moveUp(TextOffsetPosition{3}, start.x()));
    EXPECT_FALSE(text.moveDown(TextOffsetPosition{text.length()}, 0));
}

TEST_F(Wrapped, LineEndStaysOnItsLineAndLineStartGoesToItsFirstCharacter)
{
    const auto end = text.move(TextOffsetPosition{1}, CaretMovement::LineEnd);
    ASSERT_TRUE(end);
    // The whole position is passed on, not just its offset, so whatever it holds about its place
    // at a wrap reaches caretRect.
    EXPECT_NEAR(text.caretRect(*end).top(), text.caretRect(1).top(), 0.5);
    const auto down = text.moveDown(TextOffsetPosition{1}, text.caretRect(1).x());
    const auto start = text.move(*down, CaretMovement::LineStart);
    ASSERT_TRUE(start);
    // Strictly greater: the end of the first line must not be the same offset as the start of the
    // second, though the two are neighbours at the wrap.
    EXPECT_GT(start->offset, end->offset);
    EXPECT_NEAR(text.caretRect(*start).top(), text.caretRect(*down).top(), 0.5);
}

TEST(TextComponent, WordsAndGraphemesAreNeverSplit)
{
    TextComponent text;
    // "e" with a combining acute accent is one grapheme of two code units.
    text.setText(StyledText(QStringLiteral("caf") + QStringLiteral("e\u0301") + QStringLiteral(" ok, fine")), {},
                 defaultInlineTextStyler);
    text.layout(500);
    // The code units are c 0, a 1, f 2, e 3 and the accent 4, so the grapheme covers 3 to 5. A
    // step from either side jumps over offset 4, which would put the caret between a letter and
    // its accent.
    EXPECT_EQ(text.move(TextOffsetPosition{5}, CaretMovement::Left)->offset, 3);
    EXPECT_EQ(text.move(TextOffsetPosition{3}, CaretMovement::Right)->offset, 5);
    EXPECT_FALSE(text.move(TextOffsetPosition{0}, CaretMovement::Left));
    // Word ranges are half-open: the accented word is 0 to 5. "ok" is 6 to 8 and leaves out the
    // comma at 8. At the text's end, 14, no character follows, so the word before it, 10 to 14, is
    // the answer.
    EXPECT_EQ(text.wordAt(1), std::make_pair(0, 5));
    EXPECT_EQ(text.wordAt(7), std::make_pair(6, 8));
    EXPECT_EQ(text.wordAt(int(text.length())), std::make_pair(10, 14));
}

TEST(TextComponent, PreeditShiftsTheTextAfterItWithoutChangingOffsets)
{
    TextComponent text;
    text.setText(StyledText(QStringLiteral("ab")), {}, defaultInlineTextStyler);
    text.layout(500);
    const qreal before = text.caretRect(2).x();
    // Two composed characters are shown between "a" and "b", with the input cursor after both.
    // They are not part of the text, so the position after "b" is still offset 2 and only its x
    // grows. A new layout is needed before the geometry is read.
    text.setPreedit(1, QStringLiteral("\u4F60\u597D"), 2);
    text.layout(500);
    EXPECT_GT(text.caretRect(2).x(), before);
    ASSERT_TRUE(text.preeditCursorRect());
    EXPECT_GT(text.preeditCursorRect()->x(), text.caretRect(1).x() - 0.5);
    text.setPreedit(std::nullopt);
    text.layout(500);
    // Exact equality: once the preedit is cleared and the text laid out again, no trace of its
    // width may remain.
    EXPECT_DOUBLE_EQ(text.caretRect(2).x(), before);
    EXPECT_FALSE(text.preeditCursorRect());
}

TEST(TextComponent, EmptyTextHasOneLineAndACaret)
{
    TextComponent text;
    text.setText(StyledText(), {}, defaultInlineTextStyler);
    // No characters still means one line of real height, so an empty block takes up space and has
    // a place to show its caret. Any hit in it can only resolve to offset 0.
    EXPECT_GT(text.layout(300), 0);
    EXPECT_GT(text.caretRect(0).height(), 0);
    EXPECT_EQ(text.offsetAt({100, 5}), 0);
}

} // namespace
} // namespace nobrel::framework

namespace nobrel::framework {
namespace {

/// A long text of words of varying length with a few styles, wrapped at 300
/// points: long enough to be laid out in several pieces.
StyledText longText(int words)
{
    QString text;
    QVector<AttributionSpan> spans;
    for (int i = 0; i < words; ++i) {
        const int start = int(text.size());
        // Since 7 and 11 share no factor, word lengths run through 1 to 11 in a mixed order: 1, 8,
        // 4, 11, 7 and so on. Eleven words with their spaces make 77 characters, so 4000 words
        // give 28,002 and wraps fall at uneven places.
        text += QString(QLatin1Char('a' + i % 26)).repeated(1 + (i * 7) % 11) + QLatin1Char(' ');
        // The span's end is the index of the word's last letter: size minus 1 would be the
        // trailing space. For the first word, "a ", the span runs from 0 to 0.
        if (i % 9 == 0)
            spans.append({Attribution::bold(), start, int(text.size()) - 2});
    }
    return StyledText(text, spans);
}

TextStyle bodyStyle()
{
    TextStyle style;
    style.fontSize = 16;
    style.lineHeight = 1.5;
    return style;
}

/// Every line's start as the caret sees it: the offsets where the caret's top moves down.
QVector<int> lineStarts(const TextComponent &text)
{
    QVector<int> starts{0};
    qreal top = text.caretRect(0).top();
    // Needs a text already laid out. The loop includes the offset after the last character. With
    // tops 0, 0, 0, 24 the result is 0 and 3.
    for (int offset = 1; offset <= text.length(); ++offset) {
        const qreal next = text.caretRect(offset).top();
        if (next > top)
            starts.append(offset);
        top = next;
    }
    return starts;
}

} // namespace

TEST(TextComponentPieces, ALongTextInPiecesWrapsLikeOneLayout)
{
    const StyledText styled = longText(4000);
    TextComponent text;
    text.setText(styled, bodyStyle(), defaultInlineTextStyler);
    text.layout(300);
    ASSERT_GT(text.pieceCount(), 3);

    // One QTextLayout of the whole text, with the same formats, is the reference.
    QTextLayout reference(styled.text(), bodyStyle().font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    reference.setTextOption(option);
    reference.setFormats(formatRangesFor(styled, bodyStyle(), defaultInlineTextStyler));
    QVector<int> expected;
    reference.beginLayout();
    for (QTextLine line = reference.createLine(); line.isValid(); line = reference.createLine()) {
        line.setLineWidth(300);
        expected.append(line.textStart());
    }
    reference.endLayout();
    EXPECT_EQ(text.lineCount(), expected.size());
    EXPECT_EQ(lineStarts(text), expected);

    // Hit testing and vertical moves cross the pieces' edges.
    for (int offset = 0; offset <= text.length(); offset += 97) {
        const QRectF caret = text.caretRect(offset);
        EXPECT_EQ(text.offsetAt(caret.center()), offset) << offset;
        if (const auto below = text.moveDown(TextOffsetPosition{offset}, caret.left())) {
            EXPECT_NEAR(text.caretRect(*below).top(), caret.bottom(), 0.5) << offset;
        }
    }
    EXPECT_NEAR(text.height(), text.lineCount() * text.caretRect(0).height(), 1);
}

TEST(TextComponentPieces, AnEditLaysOutOnlyThePiecesItChangesAndEndsAsAFreshLayoutWould)
{
    const StyledText original = longText(4000);
    const int middle = original.length() / 2;
    StyledText typed = original;
    // Each variant starts as its own copy, so the edits do not add up and "original" stays what
    // the earlier layout was made from.
    typed.insertText(middle, QStringLiteral("x"));
    StyledText erased = original;
    erased.removeRange(middle - 30, middle + 30);
    StyledText restyled = original;
    restyled.addAttribution(Attribution::bold(), middle, middle + 40);
    StyledText pasted = original;
    pasted.insertText(middle, longText(600).text());
    const struct
    {
        const char *what;
        StyledText after;
        // An upper limit, not an exact count: an edit may touch one piece or spill into its
        // neighbour, depending on where the middle falls.
        int mostPieces;
    } cases[] = {
        {"one character typed", typed, 2},
        {"a range deleted", erased, 2},
        {"a style added", restyled, 2},
        {"a long paste", pasted, 7}, // about 4,000 characters: their pieces and one at each edge
    };
    for (const auto &c : cases) {
        TextComponent before;
        before.setText(original, bodyStyle(), defaultInlineTextStyler);
        before.layout(300);
        TextComponent edited;
        edited.setText(c.after, bodyStyle(), defaultInlineTextStyler);
        // Order matters: "before" must already be laid out and "edited" must already hold its new
        // text, so the two can be compared before layout fills in what differs.
        edited.reuseLayoutOf(before);
        edited.layout(300);
        EXPECT_LE(edited.piecesLaidOutLast(), c.mostPieces) << c.what;
        TextComponent fresh;
        fresh.setText(c.after, bodyStyle(), defaultInlineTextStyler);
        fresh.layout(300);
        // A low piece count alone could come from stale lines being kept. Matching each line start
        // with a fresh layout rules that out.
        EXPECT_EQ(lineStarts(edited), lineStarts(fresh)) << c.what;
        EXPECT_EQ(edited.height(), fresh.height()) << c.what;
    }
    // At another width nothing is kept, and the result is still right.
    TextComponent before;
    before.setText(original, bodyStyle(), defaultInlineTextStyler);
    before.layout(300);
    TextComponent wider;
    wider.setText(typed, bodyStyle(), defaultInlineTextStyler);
    wider.reuseLayoutOf(before);
    wider.layout(500);
    TextComponent fresh;
    fresh.setText(typed, bodyStyle(), defaultInlineTextStyler);
    fresh.layout(500);
    EXPECT_EQ(lineStarts(wider), lineStarts(fresh));
}

TEST(TextComponentPieces, AKeystrokeInATextThatRepeatsLineByLineStillLaysOutAFewPieces)
{
    // The same sentence again and again, about a line long: a character
    // pushed into one line could push a word down every line after it.
    QString text;
    QVector<AttributionSpan> spans;
    // Each sentence is 57 characters, since n % 10 keeps the number to one digit. The loop stops
    // after 1755 of them, at 100,035 characters.
    for (int n = 0; text.size() < 100000; ++n) {
        const int start = int(text.size());
        text += QStringLiteral("word %1 bold %1").arg(n % 10);
        // "bold" begins 7 characters into the sentence, after "word", a space, the digit and a
        // space. The span ends on the second digit.
        spans.append({Attribution::bold(), start + 7, int(text.size()) - 1});
        text += QStringLiteral(" and italic then a link with code and more; ");
    }
    const StyledText original(text, spans);
    StyledText typed = original;
    typed.insertText(original.length() / 2, QStringLiteral("a"));
    for (const qreal width : {300.0, 600.0, 860.0}) {
        TextComponent before;
        before.setText(original, bodyStyle(), defaultInlineTextStyler);
        before.layout(width);
        TextComponent edited;
        edited.setText(typed, bodyStyle(), defaultInlineTextStyler);
        edited.reuseLayoutOf(before);
        edited.layout(width);
        EXPECT_LE(edited.piecesLaidOutLast(), 3) << width;
        // At most one line more than a fresh layout has, where a piece was made to end.
        TextComponent fresh;
        fresh.setText(typed, bodyStyle(), defaultInlineTextStyler);
        fresh.layout(width);
        // Together these two limits allow the fresh line count or one more. That is why line
        // starts are not compared here as they are in the test above.
        EXPECT_LE(edited.lineCount() - fresh.lineCount(), 1) << width;
        EXPECT_GE(edited.lineCount(), fresh.lineCount()) << width;
        for (int offset = 0; offset <= edited.length(); offset += 331)
            EXPECT_EQ(edited.offsetAt(edited.caretRect(offset).center()), offset) << width << " " << offset;
    }
}

} // namespace nobrel::framework
namespace nobrel::framework {
namespace {

TEST(TextComponentPieces, PaintingAnyWindowOfALongCodeTextDrawsWhatTheWholeTextDraws)
{
    // A code block long enough to be laid out in pieces. Each piece's layout
    // holds one line past its own; left at the layout's top, that line hid
    // the lines above the window's start and overdrew the piece's first line.
    QString code;
    for (int i = 1; i <= 240; ++i)
        code += QStringLiteral("line %1 = %1\n").arg(i);
    TextComponent text;
    text.setText(StyledText(code), bodyStyle(), defaultInlineTextStyler);
    text.layout(240);
    ASSERT_GT(text.pieceCount(), 2);
    const int height = int(std::ceil(text.height()));
    QImage whole(240, height, QImage::Format_RGB32);
    whole.fill(Qt::white);
    {
        QPainter painter(&whole);
        text.paint(painter, {}, std::nullopt, Qt::blue, std::nullopt);
    }
    constexpr int window = 300;
    for (int top = 0; top + window <= height; top += 137) {
        QImage part(240, window, QImage::Format_RGB32);
        part.fill(Qt::white);
        {
            QPainter painter(&part);
            text.paint(painter, QPointF(0, -top), std::nullopt, Qt::blue, std::nullopt, false,
                       QRectF(0, top, 240, window));
        }
        // Rows at the window's edges may hold a line the window cuts; the rest must match.
        const int margin = int(text.caretRect(0).height()) + 1;
        int differing = 0;
        for (int y = margin; y < window - margin; ++y)
            differing +=
                std::memcmp(part.constScanLine(y), whole.constScanLine(top + y), size_t(part.bytesPerLine())) != 0;
        EXPECT_EQ(differing, 0) << "window at " << top;
    }
}

} // namespace
} // namespace nobrel::framework
