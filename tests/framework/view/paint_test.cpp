// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "view_test_support.h"

#include <QScrollBar>

#include <gmock/gmock.h>

namespace nobrel::framework {
namespace {

using namespace testkit;

/// A paragraph with every inline style, one word each.
BlockSpec styledParagraph()
{
    BlockSpec spec = para("bold italic under strike code link red plain|");
    // The spec's text can't carry styles, so the builder is replaced by one that adds them.
    // Offsets count without the caret mark and their ends are inclusive: "bold" is 0 to 3, "red"
    // is 35 to 37.
    spec.make = [](const QString &id, const StyledText &plain) {
        StyledText text = plain;
        text.addAttribution(Attribution::bold(), 0, 3);
        text.addAttribution(Attribution::italics(), 5, 10);
        text.addAttribution(Attribution::underline(), 12, 16);
        text.addAttribution(Attribution::strikethrough(), 18, 23);
        text.addAttribution(Attribution::code(), 25, 28);
        text.addAttribution(Attribution::link(QStringLiteral("https://example.com")), 30, 33);
        text.addAttribution(Attribution::color(0xFFCC0000), 35, 37);
        return ParagraphBlock::make(id, text);
    };
    return spec;
}

TEST(DocumentViewPaint, EveryBlockKindDrawsInsideItsOwnRectangle)
{
    ViewHarness h(doc({heading(1, "Heading one"), heading(3, "Heading three"), styledParagraph(),
                       quote("A quoted line"), bullet("bullet"), bullet("nested bullet", 1), numbered("first"),
                       numbered("second"), task(false, "open task"), task(true, "done task"), image("pic.png"), rule(),
                       code("int main() { return 0; }")}),
                  {640, 900});
    const QImage image = h.view->viewport()->grab().toImage();
    // The picture is written to a file only when the environment variable names one; the checks
    // are the same either way.
    if (const QString path = qEnvironmentVariable("NOBREL_VIEW_SHOT"); !path.isEmpty())
        image.save(path);
    // The corner pixel is taken as the background, so nothing may be drawn there.
    const QColor background = image.pixelColor(1, 1);
    const qreal scroll = h.view->verticalScrollBar()->value();
    for (int i = 1; i <= h.editor.document.blockCount(); ++i) {
        const QString id = QStringLiteral("b%1").arg(i);
        // Block rectangles are in document coordinates. Taking off the scroll value gives viewport
        // ones, and clipping to the image keeps pixelColor() within its bounds.
        const QRect rect = h.view->blockRect(id)->translated(0, -scroll).toAlignedRect() & image.rect();
        int inked = 0;
        // The bottom and right of a QRect are its last row and column, hence <=. The QRectF
        // further down ends at its bottom edge, hence <.
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                inked += image.pixelColor(x, y) != background;
        EXPECT_GT(inked, 20) << id.toStdString();
    }
    // Inline styles turn into fonts and colours: the red word is red.
    const QRectF red = h.view->componentFor(QStringLiteral("b3"))
                           ->rectsForRange(NodePosition::text(35), NodePosition::text(38))
                           .first();
    // The word's rectangle counts from the top of its block, so the block's own top is added
    // before the scroll is taken off.
    const QRectF where = red.translated(0, h.view->blockRect(QStringLiteral("b3"))->top() - scroll);
    bool foundRed = false;
    for (int y = int(where.top()); y < int(where.bottom()) && !foundRed; ++y)
        for (int x = int(where.left()); x < int(where.right()) && !foundRed; ++x) {
            const QColor c = image.pixelColor(x, y);
            // The colour set is 204 red with no green or blue. The wide limits let softened glyph
            // edges count as well.
            foundRed = c.red() > 150 && c.green() < 100 && c.blue() < 100;
        }
    EXPECT_TRUE(foundRed);
}

/// The darkest channel of any pixel in block `id` as painted (255: blank).
int darkestIn(ViewHarness &h, const QString &id)
{
    h.paint();
    const QImage image = h.view->viewport()->grab().toImage();
    const qreal scroll = h.view->verticalScrollBar()->value();
    // A block outside the viewport leaves an empty rectangle, and the result is then 255 as for a
    // blank one. Callers need the block to be in view for the value to mean anything.
    const QRect rect = h.view->blockRect(id)->translated(0, -scroll).toAlignedRect() & image.rect();
    int darkest = 255;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            darkest = std::min({darkest, c.red(), c.green(), c.blue()});
        }
    return darkest;
}

TEST(DocumentViewPaint, FocusModeFadesOtherBlocksAndKeepsTheCaretLineInTheMiddle)
{
    TestDoc note;
    for (int i = 1; i <= 60; ++i)
        note.blocks << ParagraphBlock::make(QStringLiteral("b%1").arg(i), QStringLiteral("line %1").arg(i));
    note.selection = DocSelection::collapsed({QStringLiteral("b30"), NodePosition::text(7)});
    ViewHarness h(note, {600, 400});
    // Reads the caret anew at each call. The view is 400 high, so the middle is at 200.
    const auto caretMiddle = [&] { return h.view->caretRectFor(h.caret())->center().y(); };
    // Measured before focus mode is on, to show that unfaded text is darker than the limit used
    // below.
    const int plain = darkestIn(h, QStringLiteral("b1"));
    ASSERT_LT(plain, 100) << "text is dark";

    h.view->setFocusMode(true);
    EXPECT_NEAR(caretMiddle(), 200, 12);
    EXPECT_LT(darkestIn(h, QStringLiteral("b30")), 100) << "the caret's block stays as it is";
    EXPECT_GT(darkestIn(h, QStringLiteral("b29")), 150) << "the others fade";

    // Typing and moving keep the caret's line in the middle, the last one too.
    h.key(Qt::Key_Down);
    h.type(QStringLiteral("x"));
    EXPECT_NEAR(caretMiddle(), 200, 12);
    // The caret went down to b31, so b30, dark a moment ago, is now one of the faded blocks.
    EXPECT_GT(darkestIn(h, QStringLiteral("b30")), 150);
    // For the last line to reach the middle, the view has to scroll past the end of the text.
    h.key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_NEAR(caretMiddle(), 200, 12);

    // A click leaves the text under the pointer, for the next click to land
    // where the user aims; the next key brings the line to the middle.
    const int scroll = h.view->verticalScrollBar()->value();
    // The point depends on the scroll position, so it is worked out after the jump to the end and
    // just before the click.
    const QPoint near = h.pointOf(QStringLiteral("b57"), 2);
    h.click(near);
    EXPECT_EQ(h.caret().blockId, QStringLiteral("b57"));
    EXPECT_EQ(h.view->verticalScrollBar()->value(), scroll);
    h.key(Qt::Key_Right);
    EXPECT_NEAR(caretMiddle(), 200, 12);

    h.view->setFocusMode(false);
    // The caret is in b57, so b59 was faded until focus mode went off.
    EXPECT_LT(darkestIn(h, QStringLiteral("b59")), 100);
}

} // namespace
} // namespace nobrel::framework
