// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "app/editor_screen.h"
#include "blocks/md_table_cell_position.h"
#include "controller/editor_controller.h"
#include "framework/view/document_view.h"
#include "markdown/markdown_writer.h"
#include "setup/editor_setup.h"
#include "storage/document_store.h"

#include "../support/await_task.h"
#include "../support/qt_printers.h"
#include "screen_fixture.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QCoroSignal>

#include <gtest/gtest.h>

using namespace nobrel::app;
using namespace nobrel::editor;
using namespace nobrel::framework;
using nobrel::testing::awaitTask;
using namespace nobrel::app::screentest;

// Sends key and mouse events to an editor screen and reads the result back from the controller:
// its Markdown, its selection or the block it holds. Most tests use Fixture, which joins a
// controller and a screen over a temporary file; they place the caret first, as typing goes where
// it stands. Others look at what the screen keeps between events, such as its stylesheet, its
// laid-out components and its current view. The last test builds its own controller over a slow
// store to catch the moment between a new editor and the end of its file's write.
TEST(EditorScreenTest, StylesheetIsRebuiltOnlyWhenBrightnessGutterOrFileChange)
{
    Fixture f("text");
    const EditorController &c = *f.controller;
    const auto first = EditorScreen::stylesheetFor(c, Brightness::light, 48);
    // The same arguments must give back the same stylesheet, not merely an equal one.
    EXPECT_EQ(EditorScreen::stylesheetFor(c, Brightness::light, 48), first);
    const auto dark = EditorScreen::stylesheetFor(c, Brightness::dark, 48);
    EXPECT_NE(dark, first);
    EXPECT_EQ(dark->selectedTextColor(), QColor(0x1E, 0x22, 0x26));
    EXPECT_NE(EditorScreen::stylesheetFor(c, Brightness::dark, 60), dark);
    const auto before = EditorScreen::stylesheetFor(c, Brightness::dark, 60);
    EXPECT_TRUE(before->flowingBreak().has_value()) << "wrapped source lines flow";
    // The last argument turns on drawn source line breaks, which leaves the stylesheet without a
    // flowing break; leaving it out brings the flowing break back.
    const auto breaks = EditorScreen::stylesheetFor(c, Brightness::dark, 60, std::nullopt, true);
    EXPECT_FALSE(breaks->flowingBreak().has_value()) << "Show Source Line Breaks draws them as breaks";
    EXPECT_TRUE(EditorScreen::stylesheetFor(c, Brightness::dark, 60)->flowingBreak().has_value());
    // Brightness and gutter stay the same here, so only the new path can cause the rebuild.
    awaitTask(f.controller->saveAs(f.dir.filePath(QStringLiteral("other.md"))));
    EXPECT_NE(EditorScreen::stylesheetFor(c, Brightness::dark, 60), before) << "another file";
}

TEST(EditorScreenTest, GutterHandlesStraddleTheMarginsAndDragBothWider)
{
    Fixture f("text");
    qreal reported = -1;
    f.screen->setGutterWidth(40);
    // The screen only reports the width a drag asks for. The action decides, here by limiting it
    // to 8 to 200, and must set the width itself or the margins stay as they were.
    f.screen->setWidthChangeAction([&](qreal width) {
        reported = std::clamp<qreal>(width, 8, 200);
        f.screen->setGutterWidth(reported);
    });
    auto *left = f.screen->findChild<QWidget *>(QStringLiteral("gutter-handle-left"));
    auto *right = f.screen->findChild<QWidget *>(QStringLiteral("gutter-handle-right"));
    ASSERT_TRUE(left && right);
    // An 8 point handle centred on the margin's edge: 40 - 4 = 36.
    EXPECT_EQ(left->geometry(), QRect(36, 0, 8, 600));
    // The mirror image: 800 - 40 + 4 = 764. QRect::right() is the last column inside the
    // rectangle, hence the + 1.
    EXPECT_EQ(right->geometry().right() + 1, 800 - 36);
    EXPECT_EQ(left->cursor().shape(), Qt::SizeHorCursor);

    QTest::mousePress(left, Qt::LeftButton, Qt::NoModifier, QPoint(4, 100));
    // From 4 to 14 is 10 points, so 40 becomes 50 and the handle's left edge moves to 50 - 4 = 46.
    dragMove(left, QPoint(14, 100));
    EXPECT_EQ(reported, 50) << "10 points towards the text widens both margins";
    QTest::mouseRelease(left, Qt::LeftButton, Qt::NoModifier, QPoint(14, 100));
    EXPECT_EQ(left->geometry().left(), 46);

    QTest::mousePress(right, Qt::LeftButton, Qt::NoModifier, QPoint(4, 100));
    // On the right, moving left widens. 404 points on top of 50 would be 454, which the action
    // cuts to 200.
    dragMove(right, QPoint(-400, 100));
    EXPECT_EQ(reported, 200) << "clamped by the action";
    QTest::mouseRelease(right, Qt::LeftButton, Qt::NoModifier, QPoint(-400, 100));

    EditorScreen bare(f.controller, nullptr);
    EXPECT_EQ(bare.findChild<QWidget *>(QStringLiteral("gutter-handle-left")), nullptr) << "no action, no handles";
}

TEST(EditorScreenTest, ReadOnlyDocumentTakesNoTypedText)
{
    Fixture f("Hello");
    f.placeCaret(0, NodePosition::text(5));
    // Set after the caret is placed, so the keys have a place to act on and only the read-only
    // state can stop them.
    f.controller->setReadOnly(true);
    QTest::keyClicks(f.view(), QStringLiteral("abc"));
    QTest::keyClick(f.view(), Qt::Key_Return);
    QTest::keyClick(f.view(), Qt::Key_Backspace);
    EXPECT_EQ(f.markdown(), QStringLiteral("Hello"));
    f.controller->setReadOnly(false);
    // Typing works again at the same caret: the refused keys have not moved it.
    QTest::keyClicks(f.view(), QStringLiteral("!"));
    EXPECT_EQ(f.markdown(), QStringLiteral("Hello!"));
}

TEST(EditorScreenTest, TabMovesThroughTableCellsIndentsCodeAndNestsListItems)
{
    Fixture f("| a | b |\n| --- | --- |\n| c | d |\n\n```\ncode\n```\n\n- one\n- two");
    // In the first cell, after "a". Tab goes to the end of the next cell, so the X follows the
    // "b".
    f.placeCaret(0, nobrel::editor::cellNodePosition(0, 0, 1));
    QTest::keyClick(f.view(), Qt::Key_Tab);
    QTest::keyClicks(f.view(), QStringLiteral("X"));
    EXPECT_TRUE(f.markdown().startsWith(QStringLiteral("| a | bX |"))) << f.markdown().toStdString();

    f.placeCaret(1, NodePosition::text(0));
    QTest::keyClick(f.view(), Qt::Key_Tab);
    // Any of the three indents will do; what matters is that Tab stays in the code and changes its
    // line.
    EXPECT_TRUE(f.markdown().contains(QStringLiteral("```\n  code\n```"))
                || f.markdown().contains(QStringLiteral("```\n    code\n```"))
                || f.markdown().contains(QStringLiteral("```\n\tcode\n```")))
        << f.markdown().toStdString();

    // Each list item is a block of its own: table 0, code 1, "one" 2, "two" 3. "two" can nest
    // because an item stands before it.
    f.placeCaret(3, NodePosition::text(0));
    QTest::keyClick(f.view(), Qt::Key_Tab);
    const QStringList lines = f.markdown().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 2);
    // The place of the first character that is not white space, which is the depth of the line's
    // indent.
    const auto indentOf = [](const QString &line) { return line.indexOf(QRegularExpression(QStringLiteral("\\S"))); };
    EXPECT_GT(indentOf(lines.last()), indentOf(lines.at(lines.size() - 2))) << f.markdown().toStdString();
}

// The screen attaches the typed-Markdown rules to the controller's editor,
// and to the new one that loading a file brings.
TEST(EditorScreenTest, TypedMarkersBecomeStylesButNotInsideCode)
{
    Fixture f("first\n\n```\ncode\n```\n\nlast");
    f.placeCaret(0, NodePosition::text(5));
    QTest::keyClicks(f.view(), QStringLiteral(" **bold** "));
    EXPECT_TRUE(f.markdown().contains(QStringLiteral("**bold**"))) << f.markdown().toStdString();

    f.placeCaret(1, NodePosition::text(4));
    QTest::keyClicks(f.view(), QStringLiteral(" **x** "));
    // A code block has the kind Paragraph too, so the kind alone does not tell the typing rules to
    // keep out.
    EXPECT_EQ(f.controller->document().blockAt(1)->kind(), BlockKind::Paragraph);
    // The markers stay as typed, with the space after them, inside the fence.
    EXPECT_TRUE(f.markdown().contains(QStringLiteral("code **x** \n```"))) << f.markdown().toStdString();

    // Another file's editor gets the rules as well.
    QFile other(f.dir.filePath(QStringLiteral("other.md")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("plain");
    // Closing flushes the text to disk before the controller reads it.
    other.close();
    awaitTask(f.controller->openFile(other.fileName()));
    // Gives the screen a turn of the event loop to take over the new editor before f.view() is
    // used again.
    QTest::qWait(10);
    f.placeCaret(0, NodePosition::text(5));
    QTest::keyClicks(f.view(), QStringLiteral(" **b2** "));
    EXPECT_TRUE(f.markdown().contains(QStringLiteral("plain"))) << f.markdown().toStdString();
    EXPECT_TRUE(f.markdown().contains(QStringLiteral("**b2**"))) << f.markdown().toStdString();
}

TEST(EditorScreenTest, UndoKeyIsLeftToTheControllersCommands)
{
    // The framework's own list must offer neither action, or the key would be handled there before
    // the window's command.
    const QVector<KeyboardAction> framework = EditorScreen::frameworkKeyboardActions();
    for (const KeyboardAction &action : framework) {
        EXPECT_NE(action.name.toLower(), QStringLiteral("undo"));
        EXPECT_NE(action.name.toLower(), QStringLiteral("redo"));
    }
    nobrel::framework::QueuedFrameScheduler frames;
    const QVector<KeyboardAction> app = defaultEditorExtensions().keyActions(frames);
    // An exact count: adding or removing an extension key action means changing it here.
    ASSERT_EQ(app.size(), 11);
    Fixture f("Hello");
    f.placeCaret(0, NodePosition::text(5));
    QTest::keyClicks(f.view(), QStringLiteral("ab"));
    QTest::keyClick(f.view(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f.markdown(), QStringLiteral("Helloab")) << "the screen alone has no undo; the window's command does it";
}

TEST(EditorScreenTest, ClickingATableBorderSelectsTheTableForDelete)
{
    Fixture f("Above\n\n| a | b |\n| --- | --- |\n| c | d |\n\nBelow");
    // The table needs a layout before its rectangle can be asked for.
    f.screen->view()->viewport()->update();
    QTest::qWait(20);
    const QString tableId = f.controller->document().blockAt(1)->id();
    const std::optional<QRectF> rect = f.view()->blockRect(tableId);
    ASSERT_TRUE(rect);
    // The block's rectangle does not count scrolling, but a click is given in viewport points, so
    // the scroll position is taken off.
    const QPoint gutter =
        (rect->topLeft() + QPointF(60, 20)).toPoint() - QPoint(0, f.view()->verticalScrollBar()->value());
    QTest::mouseClick(f.view()->viewport(), Qt::LeftButton, Qt::NoModifier, gutter);
    ASSERT_TRUE(f.controller->selection());
    // From the upstream to the downstream edge of the same block: the table is selected as a
    // whole, not text in a cell, and that is what lets Delete remove it.
    EXPECT_EQ(f.controller->selection()->base, (DocPosition{tableId, NodePosition::upstream()}));
    EXPECT_EQ(f.controller->selection()->extent, (DocPosition{tableId, NodePosition::downstream()}));
    QTest::keyClick(f.view(), Qt::Key_Delete);
    // No other block holds a pipe, so one left over would mean part of the table is still there.
    EXPECT_FALSE(f.markdown().contains(QLatin1Char('|'))) << f.markdown().toStdString();
}

// View models are compared to keep components: a keystroke in one block
// must not rebuild (and lay out again) the components of the others.
TEST(EditorScreenTest, KeystrokeRebuildsOnlyTheComponentOfTheTypedBlock)
{
    Fixture f("# Heading\n\nSome **bold** and `code` text\n\n> quoted\n\n- one\n- two\n\n1. first\n\n"
              "- [ ] task\n\n```cpp\nint x = 1;\n```\n\n| a | b |\n| --- | --- |\n| c | d |\n\n---\n\n"
              "[link](https://example.com) after\n\nlast");
    f.placeCaret(1, NodePosition::text(4));
    // Tall enough for every block in whatever size the desktop's font is.
    f.screen->resize(800, 2000);
    // repaint() draws before it returns, so the components are built before they are counted;
    // update() would only queue that.
    f.view()->repaint();
    const LayoutCache &cache = f.view()->layoutCache();
    // The note has twelve blocks. With most of them off screen, the count below could stay low
    // without proving anything.
    ASSERT_GE(cache.liveComponentCount(), 10) << "every block is on screen";
    for (const QString &typed : {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}) {
        // Read again for each letter, so neither the first layout nor an earlier letter is
        // counted.
        const int before = cache.componentsBuilt();
        QTest::keyClicks(f.view(), typed);
        f.view()->repaint();
        // Exactly one: zero would mean the typed block was not drawn anew, more that a neighbour
        // was rebuilt as well.
        EXPECT_EQ(cache.componentsBuilt() - before, 1) << "after typing " << typed.toStdString();
    }
    EXPECT_TRUE(f.markdown().contains(QStringLiteral("Somexyz **bold**"))) << f.markdown().toStdString();
}

namespace {

// The local file store, whose writes take a while: long enough for a key to
// come in between the start of a write and its end.
class SlowWritingStore : public FileDocumentStore
{
public:
    // Waits 100 ms without blocking the event loop, then lets the base class write. `path` and
    // `text` are taken by value, so they live on in the coroutine while it is suspended.
    QCoro::Task<DocumentVersion> write(QString path, QString text) override
    {
        QTimer timer;
        timer.setSingleShot(true);
        // Made before the timer starts, so the signal cannot fire unheard.
        auto waited = qCoro(&timer, &QTimer::timeout);
        timer.start(100);
        co_await waited;
        // Named with its class: a plain write() would call this override again without end.
        auto task = FileDocumentStore::write(std::move(path), std::move(text));
        co_return co_await task;
    }
    // Goes through the slow write() too, so a save is delayed whichever of the two is called; the
    // choice about links plays no part here.
    QCoro::Task<DocumentVersion> writeWithLinks(QString path, QString text, WriteThroughLinks) override
    {
        auto task = write(std::move(path), std::move(text));
        co_return co_await task;
    }
};

} // namespace

// New File replaces the editor before the new file is written: from that
// moment the screen's view is one of the new editor, so that a key typed
// meanwhile never reaches the old view, whose editor is gone (under load
// this crashed the window).
TEST(EditorScreenTest, TheViewFollowsANewEditorAtOnce)
{
    QTemporaryDir dir;
    const auto controller = createEditorController(std::make_shared<SlowWritingStore>());
    EditorScreen screen(controller, nullptr);
    screen.resize(400, 300);
    screen.show();
    // The number changes when the controller replaces its editor, which shows the moment of the
    // exchange while the write still runs.
    const quint64 generation = controller->editorGeneration();
    // Turns null when the view is deleted, so the old view can be checked without touching freed
    // memory.
    const QPointer<DocumentView> oldView = screen.view();
    // Kept, not awaited: the test has to act while the file is still being written.
    auto creating = controller->newFile(dir.filePath(QStringLiteral("new.md")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->editorGeneration() != generation; }, 5000));
    EXPECT_TRUE(oldView.isNull()) << "the write is still under way, and the old editor's view is gone";
    // Compares addresses: the view must show the very editor the controller now holds.
    EXPECT_EQ(&screen.view()->editor(), &controller->editor());
    // The key that arrives in the middle of the write; it has to reach the new view.
    QTest::keyClick(screen.view(), Qt::Key_End);
    // Lets the write end before the path is checked and the controller is disposed of.
    awaitTask(std::move(creating));
    EXPECT_EQ(controller->path(), dir.filePath(QStringLiteral("new.md")));
    controller->dispose();
}
