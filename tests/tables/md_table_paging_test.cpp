// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// Page Down and Page Up through a real document view over notes with blocks
// much taller than the window: each press moves the page by about one
// viewport, keeps the caret in view, and never jumps to the note's end.
#include "../support/md_table_test_support.h"
#include "controller/editor_controller.h"
#include "framework/edit/edit_requests.h"
#include "framework/view/document_view.h"
#include "setup/editor_setup.h"
#include "tables/md_table_component.h"
#include "theme/editor_palette.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace nobrel::editor;
using namespace nobrel::editor::tabletest;
using namespace nobrel::framework;

namespace {

// Three builders make notes with blocks far taller than the window, and PagingView loads one into
// a controller, sets the caret at its start and shows it in a view. The test then sends keys and
// reads the caret and the scroll bar after each one. A caret names its block by id, and ids here
// are a prefix plus a number, so the prefixes within one note have to differ.
BlockList paragraphs(const QString &prefix, int count)
{
    BlockList blocks;
    for (int i = 0; i < count; ++i)
        blocks.append(ParagraphBlock::make(prefix + QString::number(i), StyledText(QStringLiteral("line %1").arg(i))));
    return blocks;
}

// Owns a controller and the view built on its editor and operations. The controller comes first
// because the view needs it during construction, and the destructor takes the two apart in the
// opposite order.
struct PagingView
{
    std::shared_ptr<EditorController> controller = createEditorController();
    std::unique_ptr<DocumentView> view;

    explicit PagingView(const BlockList &blocks)
    {
        controller->editor().submit(makeRequest(ReplaceAllBlocksRequest(blocks)));
        // This must follow the replacement, since it names the first of the new blocks by id. The
        // list may not be empty, and its first block must hold text, as the caret is a text
        // position at offset 0.
        controller->editor().submit(
            makeRequest(SetSelectionRequest(DocSelection::collapsed({blocks.first()->id(), NodePosition::text(0)}),
                                            SelectionChangeKind::caretPlacement, SelectionReasons::userInteraction)));
        view = std::make_unique<DocumentView>(controller->editor(), controller->operations());
        // The controller reaches the laid-out document through this pointer. It does not own the
        // view, so it has to be cleared before the view is destroyed.
        controller->documentLayoutKey()->layout = view.get();
        DocumentViewConfig config;
        // The lookup returns null for every table id, so no table here has size overrides.
        config.componentBuilders = {std::make_shared<MdTableComponentBuilder>(
            [](const QString &) -> const TableSizeOverrides * { return nullptr; }, std::nullopt, MdTableMouse{})};
        config.componentBuilders += frameworkComponentBuilders();
        config.stylesheet = std::make_shared<const Stylesheet>(buildEditorStylesheet(Brightness::light, 48));
        config.frameScheduler = &controller->frameScheduler();
        view->setConfig(config);
        view->resize(900, 600);
        view->show();
        settle();
    }
    ~PagingView()
    {
        // Cleared first, so that the controller is not left with the address of a destroyed view;
        // the controller itself is disposed of last, once nothing is built on it any more.
        controller->documentLayoutKey()->layout = nullptr;
        view.reset();
        controller->dispose();
    }
    // Paints, runs the queued events and paints again, because a paint or a key can leave work in
    // the event queue. Without this the scroll value and the caret rectangle could be read before
    // a key press has had its full effect.
    void settle()
    {
        view->viewport()->repaint();
        QApplication::processEvents();
        view->viewport()->repaint();
    }
    // Dereferences the selection without a check; the constructor has set one.
    DocPosition caret() const { return controller->selection()->extent; }
    int scroll() const { return view->verticalScrollBar()->value(); }
    int maximum() const { return view->verticalScrollBar()->maximum(); }
    void press(Qt::Key key)
    {
        QTest::keyClick(view.get(), key);
        settle();
    }
    bool caretInView() const
    {
        const std::optional<QRectF> rect = view->caretRectFor(caret());
        // A position without a rectangle counts as out of view, so the test fails instead of
        // passing unnoticed.
        if (!rect)
            return false;
        const int height = view->viewport()->height();
        // The caret beside an image is as tall as the image: it is in view while it crosses the viewport.
        if (rect->height() > height)
            return rect->bottom() > 0 && rect->top() < height;
        // One pixel of slack at each edge absorbs fractions in the rectangle. In a viewport 600
        // high, a caret from -0.5 to 19.5 is in view and one that starts at -2 is not.
        return rect->top() >= -1 && rect->bottom() <= height + 1;
    }
};

// The 40 paragraphs after the table leave room to scroll below it, so paging has to get out of the
// table and carry on.
BlockList tallTableNote()
{
    QVector<QStringList> grid;
    for (int row = 0; row < 200; ++row)
        grid.append({QStringLiteral("r%1").arg(row), QStringLiteral("b"), QStringLiteral("c")});
    BlockList blocks = paragraphs(QStringLiteral("a"), 5);
    blocks.append(makeTable(grid, QStringLiteral("t")));
    blocks += paragraphs(QStringLiteral("z"), 40);
    return blocks;
}

BlockList longCodeNote()
{
    QStringList lines;
    for (int i = 0; i < 300; ++i)
        lines << QStringLiteral("code line %1").arg(i);
    // The lines are joined into a single block, so for many presses the caret has to move within
    // one block's text instead of from block to block.
    BlockList blocks = paragraphs(QStringLiteral("a"), 5);
    blocks.append(
        ParagraphBlock::make(QStringLiteral("code"), StyledText(lines.join(QLatin1Char('\n'))), BlockTypes::code));
    blocks += paragraphs(QStringLiteral("z"), 40);
    return blocks;
}

// Sets tall blocks directly against each other: a table before an image, and code before a second
// table. The image is declared 1600 high, which is the situation caretInView treats apart. Both
// tables share one grid but need ids of their own.
BlockList mixedNote()
{
    QVector<QStringList> grid;
    for (int row = 0; row < 120; ++row)
        grid.append({QStringLiteral("r%1").arg(row), QStringLiteral("b")});
    QStringList lines;
    for (int i = 0; i < 150; ++i)
        lines << QStringLiteral("code line %1").arg(i);
    BlockList blocks = paragraphs(QStringLiteral("a"), 3);
    blocks.append(makeTable(grid, QStringLiteral("t1")));
    blocks.append(std::make_shared<ImageBlock>(QStringLiteral("img"), QStringLiteral("missing.png"), QString(),
                                               QSize(800, 1600)));
    blocks += paragraphs(QStringLiteral("m"), 10);
    blocks.append(
        ParagraphBlock::make(QStringLiteral("code"), StyledText(lines.join(QLatin1Char('\n'))), BlockTypes::code));
    blocks.append(makeTable(grid, QStringLiteral("t2")));
    blocks += paragraphs(QStringLiteral("z"), 20);
    return blocks;
}

TEST(MdTablePaging, PageDownAndUpMoveByAboutOnePageOverTallBlocks)
{
    const struct
    {
        const char *name;
        BlockList blocks;
    } cases[] = {{"tall table", tallTableNote()}, {"long code block", longCodeNote()}, {"mixed", mixedNote()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PagingView v(c.blocks);
        const int page = v.view->viewport()->height();
        ASSERT_GT(v.maximum(), 4 * page) << "the note is several pages long";
        int presses = 0;
        // The limit of 100 presses ends the loop when a key no longer scrolls, so that this shows
        // up as a failure and not as a hang.
        while (v.scroll() < v.maximum() && presses < 100) {
            const int before = v.scroll();
            v.press(Qt::Key_PageDown);
            ++presses;
            const int moved = v.scroll() - before;
            SCOPED_TRACE(presses);
            // The press that reaches the bottom moves only by what is left, so the lower bound
            // applies just to the others. With a page of 600, those must move by more than 300,
            // and every press by less than 750.
            if (v.scroll() < v.maximum()) {
                EXPECT_GT(moved, page / 2) << "from " << before;
            }
            EXPECT_LT(moved, page + page / 4) << "from " << before;
            EXPECT_TRUE(v.caretInView());
        }
        // The range divided by the page, rounded down, is the least number of presses: a maximum
        // of 3000 and a page of 600 ask for 5. A jump to the end would get there with fewer.
        EXPECT_GE(presses, v.maximum() / page) << "one press a page, no jump to the end";
        presses = 0;
        while (v.scroll() > 0 && presses < 100) {
            const int before = v.scroll();
            v.press(Qt::Key_PageUp);
            ++presses;
            const int moved = before - v.scroll();
            SCOPED_TRACE(presses);
            if (v.scroll() > 0) {
                EXPECT_GT(moved, page / 2) << "from " << before;
            }
            EXPECT_LT(moved, page + page / 4) << "from " << before;
            EXPECT_TRUE(v.caretInView());
        }
        // On the way up one press fewer will do, so 4 in the same example.
        EXPECT_GE(presses, v.maximum() / page - 1);
        EXPECT_EQ(v.scroll(), 0);
    }
}

} // namespace
