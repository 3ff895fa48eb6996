// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// The strip in a window: title, buttons and their labels, hover, window
// gestures, the count pill with its menu, and the anchored popover's rules.
#include "strip_fixture.h"

using namespace nobrel::top_strip;
using namespace nobrel::top_strip::testing;

namespace {

// The fixture has already opened note.md with "# Title", a blank line and "Some words here"; the
// title and the counts expected below come from that text. Window, strip and content are null
// until showStrip() runs, so each test calls it first.
class TopStripTest : public StripFixture
{};

// Passing false skips opening the file, so the editor starts on a note without a path. The note
// file still exists on disk.
class UntitledTopStripTest : public StripFixture
{
protected:
    UntitledTopStripTest() : StripFixture(false) {}
};

TEST_F(TopStripTest, ShowsTheFileNameAndButtonsThatFollowTheWindow)
{
    showStrip();
    EXPECT_EQ(strip->height(), TopStrip::stripHeight);
    EXPECT_EQ(strip->title(), QStringLiteral("note.md"));
    // The title may take 40 percent of the strip, with one pixel allowed for rounding: at a width
    // of 720 that is 288, so up to 289 passes.
    EXPECT_LE(strip->titleWidget()->width(), int(strip->width() * 0.4) + 1);
    EXPECT_NEAR(strip->titleWidget()->geometry().center().x(), strip->width() / 2, 1);
    EXPECT_EQ(strip->findChild<QWidget *>(QStringLiteral("top-strip-left-inset"))->width(), 0);

    EXPECT_EQ(strip->rawSourceButton()->label(), QStringLiteral("Show Raw Source"));
    EXPECT_EQ(strip->sidebarButton()->label(), QStringLiteral("Show Sidebar"));
    // Left to right: pill, outline, raw source, sidebar, 6 points from the edge.
    EXPECT_LT(strip->countPill()->x(), strip->outlineButton()->x());
    EXPECT_LT(strip->outlineButton()->x(), strip->rawSourceButton()->x());
    EXPECT_LT(strip->rawSourceButton()->x(), strip->sidebarButton()->x());
    // QRect::right() is the last pixel inside the button, hence the extra 1. In a strip 720 wide
    // with a gap of 6, right() is 713 and 720 - 713 - 1 gives 6.
    EXPECT_EQ(strip->width() - strip->sidebarButton()->geometry().right() - 1, TopStrip::trailingGap);

    click(strip->rawSourceButton());
    EXPECT_TRUE(rawSource->isActive());
    EXPECT_EQ(strip->rawSourceButton()->label(), QStringLiteral("Show Rendered"));
    EXPECT_FALSE(strip->outlineButton()->isEnabled()) << "no outline of raw source";
    // A disabled widget ignores mouse events, so this click must leave no popover behind.
    click(strip->outlineButton());
    EXPECT_EQ(openPopover(), nullptr);
    click(strip->rawSourceButton());
    EXPECT_FALSE(rawSource->isActive());
    EXPECT_TRUE(strip->outlineButton()->isEnabled());

    click(strip->sidebarButton());
    EXPECT_TRUE(sidebar->isVisible());
    EXPECT_EQ(strip->sidebarButton()->label(), QStringLiteral("Hide Sidebar"));

    strip->setLeadingInset(78);
    // The layout applies the new inset when pending events run; the width is read only after that.
    QCoreApplication::processEvents();
    EXPECT_EQ(strip->findChild<QWidget *>(QStringLiteral("top-strip-left-inset"))->width(), 78);
}

TEST_F(TopStripTest, ControlsBrightenTogetherWhileThePointerIsOverTheStrip)
{
    showStrip();
    rawSource->enter(); // the outline button is disabled now
    // The expected lists below follow the order of findChildren(), in which the outline button
    // comes second. Adding or reordering controls changes them.
    const QList<StripControl *> controls = strip->findChildren<StripControl *>();
    ASSERT_EQ(controls.size(), 4);
    // The target is the value a fade is heading for, so these checks need not wait for the
    // animation.
    auto targets = [&] {
        QList<double> result;
        for (StripControl *control : controls)
            result.append(control->targetOpacity());
        return result;
    };
    const double faint = StripControl::restingOpacity;
    const double clear = StripControl::hoveredOpacity;
    const double off = StripControl::disabledOpacity;
    EXPECT_EQ(targets(), (QList<double>{faint, off, faint, faint}));

    // Into the strip's empty middle-left: every enabled control brightens.
    QTest::mouseMove(window.get(), strip->mapTo(window.get(), QPoint(40, 14)));
    ASSERT_TRUE(waitFor([&] { return strip->isHovered(); }));
    // The disabled control keeps its own opacity under the pointer; hovering must not make it look
    // usable.
    EXPECT_EQ(targets(), (QList<double>{clear, off, clear, clear}));
    EXPECT_TRUE(waitFor([&] { return qFuzzyCompare(controls.first()->opacity(), clear); }, 1000))
        << "the fade ends at the target";

    QTest::mouseMove(window.get(), content->mapTo(window.get(), content->rect().center()));
    ASSERT_TRUE(waitFor([&] { return !strip->isHovered(); }));
    EXPECT_EQ(targets(), (QList<double>{faint, off, faint, faint}));
}

TEST_F(TopStripTest, DraggingTheStripMovesTheWindowAndADoubleClickZoomsIt)
{
    showStrip();
    const QPoint empty(60, 14);
    QTest::mousePress(strip, Qt::LeftButton, Qt::NoModifier, empty);
    // One pixel of movement with the button held stays below the drag threshold. The later move of
    // 30 by 5 pixels passes it and must start exactly one drag.
    dragTo(strip, empty + QPoint(1, 0));
    EXPECT_EQ(drags, 0) << "a tremble is no drag";
    dragTo(strip, empty + QPoint(30, 5));
    QTest::mouseRelease(strip, Qt::LeftButton, Qt::NoModifier, empty + QPoint(30, 5));
    EXPECT_EQ(drags, 1);

    QTest::mouseDClick(strip, Qt::LeftButton, Qt::NoModifier, empty);
    EXPECT_EQ(zooms, 1);
    // Clicks on the controls stay theirs.
    QTest::mouseDClick(strip->countPill(), Qt::LeftButton);
    // Still 1 from the double click on the strip itself; the one on the pill must not add to it.
    EXPECT_EQ(zooms, 1);
}

TEST_F(UntitledTopStripTest, TheTitleOfAnUntitledNoteIsInertAndDragsTheWindow)
{
    showStrip();
    EXPECT_EQ(strip->title(), QStringLiteral("Untitled"));
    QWidget *title = strip->titleWidget();
    const QPoint onTitle = strip->mapTo(window.get(), title->geometry().center());
    // childAt() skips widgets that are transparent for mouse events, so it finds the strip beneath
    // the title.
    EXPECT_EQ(window->childAt(onTitle), strip) << "the title lets the pointer through";
    // clickAt() sends the click to whatever lies under the point. click() on the title would
    // deliver it there directly and bypass that lookup.
    clickAt(window.get(), onTitle);
    EXPECT_EQ(openPopover(), nullptr);
    EXPECT_EQ(strip->openFilePopover(), nullptr);
    doubleClickAt(window.get(), onTitle);
    EXPECT_EQ(zooms, 1);

    // Once saved as a file the title opens the file popover.
    nobrel::editor::testing::run(editor->saveAs(host.path(QStringLiteral("notes/saved.md"))));
    EXPECT_EQ(strip->title(), QStringLiteral("saved.md"));
    QCoreApplication::processEvents();
    click(strip->titleWidget());
    EXPECT_NE(openPopover(), nullptr);
}

TEST_F(TopStripTest, CountPillShowsTheChosenCountAndItsMenuSetsAnother)
{
    showStrip();
    CountPill *pill = strip->countPill();
    // The words are Title, Some, words and here; the "#" is not one. The text is waited for, as it
    // need not be ready as soon as the strip is shown.
    ASSERT_TRUE(waitFor([&] { return pill->text() == QStringLiteral("4 Words"); }));

    click(pill);
    AnchoredPopover *menu = openPopover();
    ASSERT_NE(menu, nullptr);
    QWidget *content = menu->content();
    EXPECT_EQ(content->objectName(), QStringLiteral("count-menu"));
    EXPECT_GE(content->width(), CountPill::menuMinimumWidth);
    // Right edge under the pill's right edge, 6 points below it.
    const QRect pillRect(pill->mapTo(window.get(), QPoint(0, 0)), pill->size());
    EXPECT_EQ(menu->panel()->geometry().right(), pillRect.right());
    // bottom() is the pill's last row of pixels, so 1 is added to reach the first row below it.
    // With bottom() at 20 and a gap of 6, the panel starts at 27.
    EXPECT_EQ(menu->panel()->geometry().top(), pillRect.bottom() + 1 + AnchoredPopover::gap);

    QStringList rows;
    for (CountMode m : allCountModes) {
        auto *row = content->findChild<QAbstractButton *>(QStringLiteral("count-menu-") + countModeName(m));
        ASSERT_NE(row, nullptr);
        // The row of the current mode is the one with an accessible description; the tick only
        // makes it visible in the comparison.
        rows.append(row->text() + (row->accessibleDescription().isEmpty() ? QString() : QStringLiteral(" ✓")));
    }
    // Lines and characters count the raw source: the blank line makes three lines, and 7
    // characters, 2 newlines and 15 characters make 24.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("< 1 Minute"), QStringLiteral("3 Lines"), QStringLiteral("4 Words ✓"),
                                 QStringLiteral("24 Characters")}));
    // The menu starts on the mode shown; Down then Return picks the next one.
    ASSERT_TRUE(waitFor([&] {
        return QApplication::focusWidget()
               && QApplication::focusWidget()->objectName() == QStringLiteral("count-menu-words");
    }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    // The focus widget is asked for again because Down moves on to another row, and Return must go
    // to that one.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(mode, CountMode::characters);
    EXPECT_EQ(pill->text(), QStringLiteral("24 Characters"));
    EXPECT_EQ(openPopover(), nullptr);

    click(pill);
    click(openPopover()->content()->findChild<QAbstractButton *>(QStringLiteral("count-menu-lines")));
    EXPECT_EQ(mode, CountMode::lines);
    EXPECT_EQ(pill->text(), QStringLiteral("3 Lines"));

    // Another window changed the shared mode.
    mode = CountMode::minutes;
    // The strip reads the mode through the getter it was given, so assigning the field alone tells
    // it nothing. This call makes the pill read it again.
    strip->countModeChanged();
    EXPECT_EQ(pill->text(), QStringLiteral("< 1 Minute"));
}

TEST_F(TopStripTest, EscapeOrAClickOutsideClosesAPopoverWithoutAChange)
{
    showStrip();
    // The text gives a stray click something to change: the caret starts at 0, and a click in the
    // middle of the field would move it to the end, at 5.
    content->setPlainText(QStringLiteral("below"));
    content->setFocus();
    click(strip->countPill());
    ASSERT_NE(openPopover(), nullptr);
    ASSERT_TRUE(waitFor([&] { return openPopover()->panel()->isAncestorOf(QApplication::focusWidget()); }))
        << "the popover takes the focus";
    // Tab stays inside the popover.
    for (int i = 0; i < 6; ++i) {
        // Six presses are more than the menu's four rows, so the focus has to wrap round instead
        // of leaving the popover.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(openPopover()->panel()->isAncestorOf(QApplication::focusWidget()));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(openPopover(), nullptr);
    EXPECT_EQ(mode, CountMode::words);
    EXPECT_EQ(QApplication::focusWidget(), content) << "the focus goes back";

    click(strip->countPill());
    ASSERT_NE(openPopover(), nullptr);
    const QTextCursor before = content->textCursor();
    // The content's geometry is already in window coordinates because the window is its parent.
    // The press goes to the widget on top at that point, as a user's click would.
    clickAt(window.get(), content->geometry().center());
    EXPECT_EQ(openPopover(), nullptr);
    EXPECT_EQ(mode, CountMode::words);
    EXPECT_EQ(content->textCursor().position(), before.position()) << "the click did not reach the content";
}

TEST_F(TopStripTest, APopoverIsCentredUnderItsAnchorAndHiddenWithIt)
{
    showStrip();
    QWidget *anchor = strip->titleWidget();
    // The QPointer turns null if the popover is deleted. The content has a fixed size, so the
    // panel's position does not depend on fonts or text.
    QPointer<AnchoredPopover> popover = showAnchoredPopover(anchor, [](PopoverClose) {
        auto *box = new QWidget;
        box->setFixedSize(120, 40);
        return box;
    });
    QCoreApplication::processEvents();
    const QRect anchorRect(anchor->mapTo(window.get(), QPoint(0, 0)), anchor->size());
    EXPECT_NEAR(popover->panel()->geometry().center().x(), anchorRect.center().x(), 1);
    EXPECT_EQ(popover->panel()->geometry().top(), anchorRect.bottom() + 1 + AnchoredPopover::gap);

    anchor->hide();
    QCoreApplication::processEvents();
    // Hiding the anchor only hides the panel; the popover stays open, which is why showing the
    // anchor brings it back.
    EXPECT_FALSE(popover->panel()->isVisible());
    anchor->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(popover->panel()->isVisible());

    QSignalSpy closed(popover.data(), &AnchoredPopover::closed);
    popover->close();
    // A second close must do nothing more: one signal in total. The popover also has to outlive
    // the first call, since this one goes through the same pointer.
    popover->close();
    EXPECT_EQ(closed.size(), 1);
}

} // namespace

TEST_F(TopStripTest, InANarrowWindowTheTitleGivesWayToTheCountInsteadOfCoveringIt)
{
    showStrip();
    for (int width : {400, 320, 300, 240}) {
        // Adds the width to any failure message, so the failing round of the loop can be told
        // apart.
        SCOPED_TRACE(width);
        strip->window()->resize(width, strip->window()->height());
        // Lets the pending resize and layout events run before the geometry is read.
        QTest::qWait(0);
        const QRect title = strip->titleWidget()->geometry();
        const QRect count = strip->countPill()->geometry();
        // The title may vanish altogether when there is no room, so the overlap matters only while
        // it is visible.
        if (strip->titleWidget()->isVisible()) {
            // right() is the title's last pixel, so the two may touch but share none: with the
            // count starting at 200, the title may end at 199.
            EXPECT_LE(title.right(), count.left() - 1) << "the title's chevron over the count";
        }
        EXPECT_GE(title.left(), 0);
    }
    // Wide again, the title is back in the middle.
    strip->window()->resize(900, strip->window()->height());
    QTest::qWait(0);
    EXPECT_TRUE(strip->titleWidget()->isVisible());
    EXPECT_NEAR(strip->titleWidget()->geometry().center().x(), strip->width() / 2, 1);
}
