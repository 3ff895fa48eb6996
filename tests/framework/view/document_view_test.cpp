// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "view_test_support.h"

#include "framework/view/default_components.h"

#include <QScrollBar>
#include <QStyleHints>

#include <gmock/gmock.h>

namespace nobrel::framework {
namespace {

using namespace testkit;

// In the text form of a document, | is the caret and ^ the other end of a selection. The steps
// build on each other, so a failure early on also upsets the later expectations.
TEST(DocumentViewKeys, TypingAndEditingKeysGoThroughThePipeline)
{
    ViewHarness h(doc({para("ab|")}));
    h.type(QStringLiteral("cd"));
    EXPECT_EQ(h.describe(), QStringLiteral("p: abcd|"));
    h.key(Qt::Key_Backspace);
    EXPECT_EQ(h.describe(), QStringLiteral("p: abc|"));
    h.key(Qt::Key_Left);
    // Left has put the caret between "b" and "c", so Delete removes the "c" ahead of it, where
    // Backspace would have taken the "b".
    h.key(Qt::Key_Delete);
    EXPECT_EQ(h.describe(), QStringLiteral("p: ab|"));
    h.key(Qt::Key_Return);
    EXPECT_EQ(h.editor.document.blockCount(), 2);
    h.type(QStringLiteral("x"));
    // The caret follows the split into the new second block, so the typed "x" is the last thing in
    // the description.
    EXPECT_THAT(h.describe().toStdString(), ::testing::EndsWith("p: x|"));
    // Undo is the history's, reached through the controller, not a key of the view.
    EXPECT_TRUE(h.editor.pipeline.undo());
}

TEST(DocumentViewKeys, ArrowsWordsLineEndsAndDocumentEndsMoveAndShiftExtends)
{
    ViewHarness h(doc({para("one two| three"), para("last")}));
    struct Case
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char *expected;
    };
    // The cases run in order on one document, and each starts from the selection the one before it
    // left. Adding, removing or moving a row changes what the following rows must expect.
    const Case cases[] = {
        {Qt::Key_Left, Qt::NoModifier, "p: one tw|o three\np: last"},
        {Qt::Key_Left, Qt::ShiftModifier, "p: one t|w^o three\np: last"},
        {Qt::Key_Right, Qt::NoModifier, "p: one tw|o three\np: last"},
        {Qt::Key_Right, Qt::ControlModifier, "p: one two| three\np: last"},
        {Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier, "p: one |two^ three\np: last"},
        {Qt::Key_End, Qt::NoModifier, "p: one two three|\np: last"},
        {Qt::Key_Home, Qt::NoModifier, "p: |one two three\np: last"},
        {Qt::Key_End, Qt::ControlModifier, "p: one two three\np: last|"},
        {Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier, "p: |one two three\np: last^"},
        {Qt::Key_Right, Qt::NoModifier, "p: one two three\np: last|"},
    };
    for (const Case &c : cases) {
        // Without Shift, an arrow first collapses a selection to the end it points at: Right on
        // "t|w^o" gives "tw|o", not one character further. The last row shows the same over two
        // blocks, where the caret jumps from the start of the first to the end of the last.
        h.key(c.key, c.modifiers);
        EXPECT_EQ(h.describe(), QString::fromUtf8(c.expected)) << c.expected;
    }
}

TEST(DocumentViewKeys, UpAndDownKeepTheCaretsXAcrossShortBlocks)
{
    ViewHarness h(doc({para("abcdefghij|"), para("ab"), para("abcdefghijkl")}));
    // The x to keep is that of offset 10. The short block can't offer it, so the caret stops
    // behind "ab" there and must come back out to the old x below.
    const qreal x = h.view->caretRectFor(h.caret())->x();
    h.key(Qt::Key_Down);
    EXPECT_EQ(h.describe(), QStringLiteral("p: abcdefghij\np: ab|\np: abcdefghijkl"));
    h.key(Qt::Key_Down);
    // Compared with a tolerance, because the caret can only stand between characters and the
    // nearest gap in another line need not have exactly the same x.
    EXPECT_NEAR(h.view->caretRectFor(h.caret())->x(), x, 6);
    h.key(Qt::Key_Up);
    h.key(Qt::Key_Up);
    // Two steps up bring the caret back to offset 10. Had the stop in "ab" replaced the remembered
    // x, it would arrive near offset 2 instead.
    EXPECT_EQ(h.describe(), QStringLiteral("p: abcdefghij|\np: ab\np: abcdefghijkl"));
    // Up from the first line goes to the start of the document.
    h.key(Qt::Key_Up);
    EXPECT_EQ(h.describe(), QStringLiteral("p: |abcdefghij\np: ab\np: abcdefghijkl"));
    // The remembered column survives the trip to the document's start.
    h.key(Qt::Key_Down, Qt::ShiftModifier);
    // With the caret at offset 0, a column taken afresh would lead to the start of "ab". Landing
    // behind it shows that the older x is still used, and Shift leaves the selection's other end
    // at the document's start.
    EXPECT_EQ(h.describe(), QStringLiteral("p: ^abcdefghij\np: ab|\np: abcdefghijkl"));
}

TEST(DocumentViewKeys, PageDownMovesAboutAViewportAndScrollsTheCaretIntoView)
{
    BlockList blocks;
    for (int i = 0; i < 200; ++i)
        blocks.append(ParagraphBlock::make(QStringLiteral("p%1").arg(i), StyledText(QStringLiteral("line %1").arg(i))));
    TestDoc start{blocks, DocSelection::collapsed({QStringLiteral("p0"), NodePosition::text(0)})};
    ViewHarness h(start, {400, 300});
    // Caret rectangles are relative to the viewport, so an unchanged top after the page means that
    // the content scrolled as far as the caret moved.
    const qreal caretY = h.view->caretRectFor(h.caret())->top();
    h.key(Qt::Key_PageDown);
    const int index = h.editor.document.indexOf(h.caret().blockId);
    // A loose range, since the exact number of lines in a page of a 300 pixel high view depends on
    // the font.
    EXPECT_GT(index, 3);
    EXPECT_LT(index, 20);
    // The page moves with the caret, which keeps its place on screen.
    EXPECT_GT(h.view->verticalScrollBar()->value(), 150);
    EXPECT_NEAR(h.view->caretRectFor(h.caret())->top(), caretY, 2);
    h.key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(h.caret().blockId, QStringLiteral("p199"));
    EXPECT_GT(h.view->verticalScrollBar()->value(), 1000);
    const std::optional<QRectF> caret = h.view->caretRectFor(h.caret());
    ASSERT_TRUE(caret);
    // The centre has to lie in the viewport, and the two checks below add that neither the top nor
    // the bottom of the caret is cut off.
    EXPECT_TRUE(QRectF(h.view->viewport()->rect()).contains(caret->center())) << "the caret is scrolled into view";
    EXPECT_GT(caret->top(), 0);
    EXPECT_LT(caret->bottom(), h.view->viewport()->height());
    // From the last block, p199 at index 199, any move up gives a smaller index.
    h.key(Qt::Key_PageUp);
    EXPECT_LT(h.editor.document.indexOf(h.caret().blockId), 199);
}

TEST(DocumentViewKeys, CtrlHomeShowsTheTopOfTheFirstBlock)
{
    BlockList blocks{
        ParagraphBlock::make(QStringLiteral("h"), StyledText(QStringLiteral("Title")), BlockTypes::header(1))};
    for (int i = 0; i < 100; ++i)
        blocks.append(ParagraphBlock::make(QStringLiteral("p%1").arg(i), StyledText(QStringLiteral("line %1").arg(i))));
    TestDoc start{blocks, DocSelection::collapsed({QStringLiteral("p99"), NodePosition::text(0)})};
    ViewHarness h(start, {400, 300});
    h.key(Qt::Key_End, Qt::ControlModifier);
    // Makes sure that the view really is far down. Otherwise the check for 0 at the end could pass
    // without any scrolling.
    ASSERT_GT(h.view->verticalScrollBar()->value(), 500);
    h.key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(h.caret().blockId, QStringLiteral("h"));
    // Exactly 0 is required: scrolling just until the caret shows could leave space above the
    // title out of view.
    EXPECT_EQ(h.view->verticalScrollBar()->value(), 0);
}

TEST(DocumentViewKeys, ApplicationActionsComeBeforeTheFrameworksAndTabStaysInTheDocument)
{
    DocumentViewConfig config;
    // Filled by the action through a reference, so it is declared before the harness and outlives
    // the view that runs the action.
    QStringList seen;
    config.keyboardActions = {{QStringLiteral("tabToMarker"), [&seen](KeyboardContext &context, const KeyInput &key) {
                                   // Other keys, and the release of Tab, are passed on as not
                                   // handled. A key click sends both a press and a release, so
                                   // without this test one click would be recorded twice.
                                   if (key.key != Qt::Key_Tab || !key.isPressOrRepeat())
                                       return KeyResult::notHandled;
                                   seen << QStringLiteral("tab");
                                   context.editor.submit(
                                       makeRequest(InsertTextAtCaretRequest(QStringLiteral("\u2192"))));
                                   // Reporting the key as handled ends its processing, so Tab
                                   // neither reaches the framework's own actions nor moves the
                                   // focus.
                                   return KeyResult::handled;
                               }}};
    ViewHarness h(doc({bullet("item|")}), {600, 400}, config);
    QTest::keyClick(h.view.get(), Qt::Key_Tab);
    EXPECT_EQ(seen, QStringList{QStringLiteral("tab")});
    // The arrow is inserted at the caret, which ends up behind it.
    EXPECT_EQ(h.describe(), QStringLiteral("ul0: item\u2192|"));
    EXPECT_TRUE(h.view->hasFocus()) << "Tab does not move the focus away";
}

TEST(DocumentViewKeys, ReadOnlyTakesNoTextButStillMovesAndSelects)
{
    DocumentViewConfig config;
    config.readOnly = true;
    ViewHarness h(doc({para("ab|c")}), {600, 400}, config);
    // Tries typed text, Backspace, Return and input method text in turn. None of them may change
    // the document or move the caret.
    h.type(QStringLiteral("x"));
    h.key(Qt::Key_Backspace);
    h.key(Qt::Key_Return);
    h.ime(QString(), QStringLiteral("\u4F60"));
    EXPECT_EQ(h.describe(), QStringLiteral("p: ab|c"));
    // Reporting the input method as disabled tells the platform that this widget takes no text.
    EXPECT_FALSE(h.view->inputMethodQuery(Qt::ImEnabled).toBool());
    // Selecting changes no content, so it has to keep working in a read-only view.
    h.key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(h.describe(), QStringLiteral("p: a|b^c"));
}

TEST(DocumentViewMouse, ClickDragDoubleTripleAndShiftClickSelect)
{
    ViewHarness h(doc({para("hello world|"), para("second block")}));
    // The helper names the blocks b1, b2 and so on in document order, and pointOf turns a block
    // and a text offset into a point in the viewport.
    h.click(h.pointOf(QStringLiteral("b1"), 2));
    EXPECT_EQ(h.describe(), QStringLiteral("p: he|llo world\np: second block"));

    // The end set by the plain click, offset 2 of the first block, stays put, and only the caret
    // moves to the clicked place.
    h.click(h.pointOf(QStringLiteral("b2"), 3), Qt::ShiftModifier);
    EXPECT_EQ(h.describe(), QStringLiteral("p: he^llo world\np: sec|ond block"));

    // Drag from the first block into the second.
    QTest::mousePress(h.view->viewport(), Qt::LeftButton, Qt::NoModifier, h.pointOf(QStringLiteral("b1"), 6));
    // Built by hand so that the left button is among the buttons held down, which makes the move a
    // drag. The first button argument is NoButton, because no button changed state in this event.
    QMouseEvent move(QEvent::MouseMove, h.pointOf(QStringLiteral("b2"), 6), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(h.view->viewport(), &move);
    QTest::mouseRelease(h.view->viewport(), Qt::LeftButton, Qt::NoModifier, h.pointOf(QStringLiteral("b2"), 6));
    EXPECT_EQ(h.describe(), QStringLiteral("p: hello ^world\np: second| block"));

    // Waits out the double click interval, so that the click below starts a new series instead of
    // being counted together with the press that began the drag.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    // Offset 8 lies within "world", which spans 6 to 11. The same point serves all three clicks:
    // the second selects the word and the third the whole paragraph.
    const QPoint inWorld = h.pointOf(QStringLiteral("b1"), 8);
    h.click(inWorld);
    h.click(inWorld);
    EXPECT_EQ(h.describe(), QStringLiteral("p: hello ^world|\np: second block"));
    h.click(inWorld);
    EXPECT_EQ(h.describe(), QStringLiteral("p: ^hello world|\np: second block"));
}

TEST(DocumentViewMouse, CheckboxClickTogglesTheTaskAndCursorFollowsThePointer)
{
    ViewHarness h(doc({task(false, "buy milk|"), rule(), para("text")}));
    auto *component = dynamic_cast<TaskComponent *>(h.view->componentFor(QStringLiteral("b1")));
    ASSERT_TRUE(component);
    // The checkbox rectangle is relative to its component, so the top of the block is added to
    // reach the place in the view.
    const QPointF box = component->checkboxRect().center() + QPointF(0, h.view->blockRect(QStringLiteral("b1"))->top());
    // A move with no button held is a hover. It is sent to the viewport, the widget whose cursor
    // is checked.
    QMouseEvent hover(QEvent::MouseMove, box, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(h.view->viewport(), &hover);
    EXPECT_EQ(h.view->viewport()->cursor().shape(), Qt::PointingHandCursor);

    // The same point is clicked twice, so the task is ticked and then unticked again. Only the
    // start of the description is compared, as two more blocks follow.
    h.click(box.toPoint());
    EXPECT_THAT(h.describe().toStdString(), ::testing::StartsWith("task[x]0: buy milk|"));
    EXPECT_EQ(h.caret().blockId, QStringLiteral("b1")) << "the click did not move the caret";
    h.click(box.toPoint());
    EXPECT_THAT(h.describe().toStdString(), ::testing::StartsWith("task[ ]0: "));

    QMouseEvent overText(QEvent::MouseMove, h.pointOf(QStringLiteral("b3"), 2), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
    QApplication::sendEvent(h.view->viewport(), &overText);
    EXPECT_EQ(h.view->viewport()->cursor().shape(), Qt::IBeamCursor);
    const QRectF ruleRect = *h.view->blockRect(QStringLiteral("b2"));
    // The rule has no text to click into, so the pointer over it is the plain arrow rather than
    // the text beam.
    QMouseEvent overRule(QEvent::MouseMove, QPointF(300, ruleRect.center().y()), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
    QApplication::sendEvent(h.view->viewport(), &overRule);
    EXPECT_EQ(h.view->viewport()->cursor().shape(), Qt::ArrowCursor);
}

TEST(DocumentViewCaret, EveryKindOfPositionHasACaretInsideItsBlock)
{
    ViewHarness h(doc({para("|"), image("pic.png"), rule(), numbered("one"), task(true, "done"), quote("q")}));
    // Covers an empty paragraph, both edges of an image, one edge of a rule, and the start, middle
    // or end of text in several kinds of block. The empty paragraph matters because it has no
    // character to take a caret height from.
    const DocPosition positions[] = {
        {QStringLiteral("b1"), NodePosition::text(0)},      {QStringLiteral("b2"), NodePosition::upstream()},
        {QStringLiteral("b2"), NodePosition::downstream()}, {QStringLiteral("b3"), NodePosition::downstream()},
        {QStringLiteral("b4"), NodePosition::text(3)},      {QStringLiteral("b5"), NodePosition::text(0)},
        {QStringLiteral("b6"), NodePosition::text(1)},
    };
    // For the way back from point to position, an edge caret is nudged by 2 pixels towards the
    // inside of its block: right for upstream, left for downstream. It stands on the block's
    // border, where a hit could go either way. Text positions are looked up at the caret itself.
    for (const DocPosition &position : positions) {
        const std::optional<QRectF> caret = h.view->caretRectFor(position);
        const std::optional<QRectF> block = h.view->blockRect(position.blockId);
        ASSERT_TRUE(caret && block) << position.toString().toStdString();
        EXPECT_GT(caret->height(), 8) << position.toString().toStdString();
        // The caret is given relative to the viewport and the block relative to the document, so
        // the scroll value is added before comparing. Half a pixel is allowed for rounding.
        EXPECT_GE(caret->top() + h.view->verticalScrollBar()->value(), block->top() - 0.5);
        EXPECT_LE(caret->bottom() + h.view->verticalScrollBar()->value(), block->bottom() + 0.5);
        // Clicking where the caret is drawn finds the same position.
        EXPECT_EQ(
            *h.view->positionAtPoint(
                caret->center()
                + QPointF(position.position.isEdge() ? (position.position.asEdge().isUpstream() ? 2 : -2) : 0, 0)),
            position);
    }
    // The caret blinks: it is drawn, then hidden, then drawn again.
    EXPECT_TRUE(h.view->isCaretShown());
    // The flash time is a full cycle of shown and hidden, so half of it is one phase. The extra 80
    // ms allow for a late timer.
    QTest::qWait(QGuiApplication::styleHints()->cursorFlashTime() / 2 + 80);
    EXPECT_FALSE(h.view->isCaretShown());
}

TEST(DocumentViewPaint, SelectionIsPaintedAcrossBlocksInTheSelectionColour)
{
    DocumentViewConfig config;
    // A colour that neither the text nor the background uses, so each exact match in the picture
    // comes from the selection.
    config.selectionColor = QColor(0xFF, 0x00, 0xFF);
    ViewHarness h(doc({para("first ^block"), rule(), para("third| block")}), {600, 400}, config);
    const QImage image = h.view->viewport()->grab().toImage();
    // Each comparison adds 0 or 1, so the result is the number of pixels in the rectangle with
    // exactly the selection colour. Blended pixels at the edges of letters don't count.
    auto magentaIn = [&](const QRectF &rect) {
        int count = 0;
        for (int y = int(rect.top()); y < int(rect.bottom()); ++y)
            for (int x = int(rect.left()); x < int(rect.right()); ++x)
                count += image.pixelColor(x, y) == QColor(0xFF, 0x00, 0xFF);
        return count;
    };
    // Block rectangles are in document coordinates and the grabbed picture shows the viewport, so
    // the scroll value is taken off each of them.
    const qreal scroll = h.view->verticalScrollBar()->value();
    EXPECT_GT(magentaIn(h.view->blockRect(QStringLiteral("b1"))->translated(0, -scroll)), 50);
    EXPECT_GT(magentaIn(h.view->blockRect(QStringLiteral("b3"))->translated(0, -scroll)), 50);
    // The rule in between is covered too (lighter, so that its line stays visible).
    const QRectF ruleRect = h.view->blockRect(QStringLiteral("b2"))->translated(0, -scroll);
    const QColor middle = image.pixelColor(300, int(ruleRect.top() + 18));
    // Compared with white instead of the selection colour, because the lighter tint over the rule
    // isn't an exact match.
    EXPECT_NE(middle, QColor(Qt::white));
}

TEST(DocumentViewUpdates, OneRepaintPerTransactionAndFramesRunWaitingWork)
{
    // Declared before the harness, because the view's configuration holds only a pointer to it and
    // it has to outlive the view.
    QueuedFrameScheduler frames;
    DocumentViewConfig config;
    config.frameScheduler = &frames;
    ViewHarness h(doc({para("ab|")}), {600, 400}, config);
    int painted = 0;
    QObject::connect(h.view.get(), &DocumentView::framePainted, [&painted] { ++painted; });
    bool ran = false;
    // Queued before the edits, so it is waiting when their frame is painted.
    frames.afterNextFrame([&ran] { ran = true; });
    {
        // The inner scope ends the transaction before events are processed, so the three
        // insertions reach the view as one change.
        EditTransaction transaction(h.editor.pipeline);
        h.editor.submit(InsertTextAtCaretRequest(QStringLiteral("c")));
        h.editor.submit(InsertTextAtCaretRequest(QStringLiteral("d")));
        h.editor.submit(InsertTextAtCaretRequest(QStringLiteral("e")));
    }
    // Repaints are delivered through the event loop, so nothing is counted until the events have
    // been processed.
    QApplication::processEvents();
    EXPECT_EQ(painted, 1);
    EXPECT_TRUE(ran);
    // One repaint must not mean lost edits: the component shows all three letters.
    EXPECT_EQ(h.view->componentFor(QStringLiteral("b1"))->accessibleText(), QStringLiteral("abcde"));
}

TEST(DocumentViewLayout, ABigDocumentLaysOutOnlyWhatIsNearTheViewport)
{
    BlockList blocks;
    for (int i = 0; i < 20000; ++i)
        blocks.append(ParagraphBlock::make(QStringLiteral("p%1").arg(i),
                                           StyledText(QStringLiteral("Paragraph number %1").arg(i))));
    // Starts in the middle of 20000 blocks, where finding the caret's place must not require
    // laying out the 10000 blocks above it.
    TestDoc start{blocks, DocSelection::collapsed({QStringLiteral("p10000"), NodePosition::text(3)})};
    ViewHarness h(start, {600, 400});
    h.view->ensureCaretVisible();
    h.paint();
    // Live components are counted after scrolling and painting, so the limit covers those made on
    // the way to the caret as well as the visible ones.
    EXPECT_LT(h.view->layoutCache().liveComponentCount(), 200);
    const std::optional<QRectF> caret = h.view->caretRectFor(h.caret());
    ASSERT_TRUE(caret);
    EXPECT_TRUE(QRectF(h.view->viewport()->rect()).contains(caret->center()));
    h.type(QStringLiteral("z"));
    // The caret was at offset 3, so the "z" goes between "Par" and "agraph". This shows that
    // editing works this deep in the document and that the component was updated.
    EXPECT_EQ(h.view->componentFor(QStringLiteral("p10000"))->accessibleText(),
              QStringLiteral("Parzagraph number 10000"));
}

TEST(DocumentViewLayout, TypingInALongParagraphLaysOutOnlyThePieceItChanges)
{
    QString words;
    // The phrase is 27 characters long, so the loop stops after 2223 rounds with 60021 characters,
    // and the middle is offset 30010.
    while (words.size() < 60000)
        words += QStringLiteral("lorem ipsum dolor sit amet ");
    const int middle = int(words.size()) / 2;
    TestDoc start{{ParagraphBlock::make(QStringLiteral("long"), StyledText(words))},
                  DocSelection::collapsed({QStringLiteral("long"), NodePosition::text(middle)})};
    ViewHarness h(start);
    const auto *before = dynamic_cast<TextBlockComponent *>(h.view->componentFor(QStringLiteral("long")));
    ASSERT_TRUE(before);
    // With more than ten pieces, the limit of two below can't be met by laying out the whole
    // paragraph again.
    ASSERT_GT(before->textLayout().pieceCount(), 10);
    h.type(QStringLiteral("x"));
    // Fetched again rather than reusing the earlier pointer, since the edit may have replaced the
    // component.
    const auto *after = dynamic_cast<TextBlockComponent *>(h.view->componentFor(QStringLiteral("long")));
    ASSERT_TRUE(after);
    EXPECT_LE(after->textLayout().piecesLaidOutLast(), 2);
    // The description starts with "p: ", three characters ahead of the text, so the typed "x" is
    // at 3 + middle with the caret mark right behind it.
    EXPECT_EQ(h.describe().mid(3 + middle, 2), QStringLiteral("x|"));
}

} // namespace
} // namespace nobrel::framework
