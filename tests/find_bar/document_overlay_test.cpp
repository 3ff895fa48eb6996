// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// Find highlights as the user sees them: the editor screen painted with a
// find controller open, its pixels looked at.
#include "find_bar/document_overlay.h"
#include "find_bar/find_reveal.h"

#include "../app/screen_fixture.h"
#include "find/find_controller.h"

#include <QImage>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace nobrel::app::screentest;
using nobrel::find_bar::DocumentOverlayStylePhase;

namespace {

/// How many pixels of `view`'s viewport have exactly `colour`, inside `area`
/// (viewport coordinates; the whole viewport when empty).
int pixelsOf(DocumentView *view, const QColor &colour, QRect area = {})
{
    // Converting to RGB32 drops any alpha, so a painted pixel can be compared for exact equality
    // with an opaque palette colour. Blended pixels, such as the soft edges of glyphs, do not
    // count.
    const QImage image = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (area.isEmpty())
        area = image.rect();
    // Clipping to the image keeps the pixel reads in range. An area wholly outside the viewport
    // becomes an empty rectangle, so the loops do not run and the count is 0.
    area &= image.rect();
    int count = 0;
    // QRect's bottom and right are the last row and column inside the rectangle, hence the
    // inclusive bounds.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            count += QColor(image.pixel(x, y)) == colour ? 1 : 0;
    }
    return count;
}

// An editor screen with a find controller and a painting overlay joined to it. The base is built
// first, so its controller exists when the find member binds to it, and the overlay goes before
// the find controller it points to.
struct OverlayFixture : Fixture
{
    explicit OverlayFixture(const QByteArray &markdown) : Fixture(markdown)
    {
        overlay.updatePalette(palette);
        overlay.attachFind(&find);
        overlay.attach(*view());
    }
    // The destructor body runs before members and base are destroyed, so the find controller is
    // disposed while the overlay and the editor controller still exist.
    ~OverlayFixture() { find.dispose(); }

    const EditorPalette &palette = EditorPalette::light();
    FindController find{*controller};
    DocumentOverlayStylePhase overlay;
};

} // namespace

TEST(DocumentOverlayTest, MatchesArePaintedInTextAndTableCellsAndTheCurrentOneStandsOut)
{
    // Three matches in three blocks: the first paragraph is block 0, the table block 1 and the
    // last paragraph block 2.
    OverlayFixture screen("cat and dog\n\n| name | pet |\n| --- | --- |\n| tom | cat |\n\nanother cat\n");
    const QColor match = screen.palette.findMatchBackground;
    const QColor current = screen.palette.findCurrentMatchBackground;
    // A zero count before the search shows that nothing else on the screen uses the match colour,
    // so later counts come from highlights.
    EXPECT_EQ(pixelsOf(screen.view(), match), 0);

    screen.find.open(QStringLiteral("cat"));
    ASSERT_EQ(screen.find.matches().size(), 3);
    // A lower bound is used, not an exact number, because glyphs cover part of the background and
    // their size depends on the font.
    EXPECT_GT(pixelsOf(screen.view(), current), 20);
    const auto table = screen.view()->blockRect(screen.controller->document().blockAt(1)->id());
    ASSERT_TRUE(table);
    // Subtracting the scroll offset turns the block's rectangle into the viewport coordinates that
    // pixelsOf expects.
    const QRect tableArea = table->toRect().translated(0, -screen.view()->verticalScrollBar()->value());
    // The paragraph's match is the current one at this point, so the one in the table has the
    // ordinary match colour.
    EXPECT_GT(pixelsOf(screen.view(), match, tableArea), 20);

    // The current match moves into the table: its cell takes the current colour.
    screen.find.next();
    EXPECT_GT(pixelsOf(screen.view(), current, tableArea), 20);

    // Closing the bar leaves the plain text.
    screen.find.close();
    EXPECT_EQ(pixelsOf(screen.view(), match), 0);
    EXPECT_EQ(pixelsOf(screen.view(), current), 0);
}

TEST(FindRevealTest, AMatchOutOfViewGlidesIntoViewAndOneInViewStays)
{
    QByteArray note;
    // Two hundred paragraphs push the first needle well below the viewport, so finding it has to
    // scroll.
    for (int i = 0; i < 200; ++i)
        note += "line " + QByteArray::number(i) + "\n\n";
    note += "the needle\n\nline after\n\nanother needle\n";
    OverlayFixture screen(note);
    // The revealer is created before the search opens, so it is already in place when the first
    // match becomes current.
    nobrel::find_bar::FindReveal reveal(screen.find, *screen.view());
    QScrollBar *bar = screen.view()->verticalScrollBar();
    ASSERT_EQ(bar->value(), 0);

    screen.find.open(QStringLiteral("needle"));
    // The test reports the drawn frame itself, then reads the scroll position before the event
    // loop has had time to run the animation.
    screen.controller->frameScheduler().frameDrawn();
    const int started = bar->value(); // an animation starts where the text was
    // Waiting three times the animation's length leaves slack for slow timers before the final
    // position is read.
    QTest::qWait(nobrel::find_bar::FindReveal::durationMs * 3);
    const int settled = bar->value();
    EXPECT_LT(started, settled);
    const auto caret = screen.view()->caretRectFor(*screen.find.revealPosition());
    ASSERT_TRUE(caret);
    EXPECT_GE(caret->top(), 0);
    EXPECT_LE(caret->bottom(), screen.view()->viewport()->height());

    // The next match is on screen already: nothing moves.
    screen.find.next();
    screen.controller->frameScheduler().frameDrawn();
    QTest::qWait(nobrel::find_bar::FindReveal::durationMs * 2);
    EXPECT_EQ(bar->value(), settled);
}

TEST(DocumentOverlayTest, LinksInsideTheSelectionTakeTheSelectedLinkColour)
{
    OverlayFixture screen("See [the plan](https://example.com/plan) and more.\n\nAnother line.\n");
    screen.overlay.attachEditor(screen.controller.get());
    const QColor selectedLink = screen.palette.selectedLink;
    EXPECT_EQ(pixelsOf(screen.view(), selectedLink), 0);
    // Offsets count displayed text, not markdown: "See " takes 0 to 4 and "the plan" 4 to 12, so
    // the selection ends exactly where the link does.
    screen.select(0, NodePosition::text(0), NodePosition::text(12));
    // The bound is low because this colour is on the glyphs themselves, and their blended edge
    // pixels do not match it exactly.
    EXPECT_GT(pixelsOf(screen.view(), selectedLink), 5);
    // Back to a caret: the link has its own colour again.
    screen.placeCaret(1, NodePosition::text(0));
    EXPECT_EQ(pixelsOf(screen.view(), selectedLink), 0);
}
