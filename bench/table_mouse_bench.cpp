// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// The mouse over a large table in the editor screen: moving the pointer from
// cell to cell (the hover handles follow it) and one step of dragging a
// column's edge, each through to the finished repaint on the UI thread.
#include "app/editor_screen.h"
#include "bench_support.h"
#include "blocks/md_table_node.h"
#include "controller/editor_controller.h"
#include "framework/edit/edit_requests.h"
#include "framework/view/document_view.h"
#include "setup/editor_setup.h"
#include "tables/md_table_component.h"

#include <QApplication>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

namespace {

using namespace nobrel;
using namespace nobrel::framework;

const bool mouseApplication = nobrel::bench::ensureWidgetApplication();

/// An editor screen showing a paragraph and a table of `rows` × `columns`
/// cells near the top of the window.
struct TableScreen
{
    std::shared_ptr<editor::EditorController> controller = editor::createEditorController();
    std::unique_ptr<app::EditorScreen> screen;

    TableScreen(int rows, int columns)
    {
        QVector<editor::MdTableRow> cells;
        for (int r = 0; r < rows; ++r) {
            editor::MdTableRow row;
            for (int c = 0; c < columns; ++c)
                row.append(std::make_shared<TextBlock>(QStringLiteral("c-%1-%2").arg(r).arg(c),
                                                       StyledText(QStringLiteral("cell %1 %2").arg(r).arg(c))));
            cells.append(row);
        }
        BlockList blocks{ParagraphBlock::make(QStringLiteral("p"), StyledText(QStringLiteral("A table follows."))),
                         std::make_shared<editor::MdTableNode>(QStringLiteral("t"), cells)};
        controller->editor().submit(makeRequest(ReplaceAllBlocksRequest(blocks)));
        screen = std::make_unique<app::EditorScreen>(controller, nullptr);
        screen->resize(1400, 900);
        screen->show();
        flush();
    }
    ~TableScreen()
    {
        screen.reset();
        controller->dispose();
    }

    QWidget *viewport() const { return screen->view()->viewport(); }
    editor::MdTableComponent &table() const
    {
        return *static_cast<editor::MdTableComponent *>(screen->view()->componentFor(QStringLiteral("t")));
    }
    QPoint at(const QPointF &local) const
    {
        return (screen->view()->blockRect(QStringLiteral("t"))->topLeft() + local).toPoint();
    }
    void send(QEvent::Type type, const QPoint &point, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, point, viewport()->mapToGlobal(point), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &event);
    }
    /// Paints what the last event asked for.
    static void flush() { QApplication::processEvents(); }
};

void tableHover(benchmark::State &state, int rows, int columns)
{
    TableScreen screen(rows, columns);
    // The pointer visits the cells on screen in turn, so every move changes
    // the hovered cell and moves both handle groups.
    QVector<QPoint> points;
    for (int r = 1; r < 12; ++r) {
        for (int c = 0; c < columns; ++c)
            points.append(screen.at(screen.table().cellRect(r, (c * 7 + r) % columns).center()));
    }
    int i = 0;
    for (auto _ : state) {
        screen.send(QEvent::MouseMove, points[i++ % points.size()], Qt::NoButton, Qt::NoButton);
        TableScreen::flush();
    }
    state.counters["hoveredRow"] = screen.table().hoveredCell() ? screen.table().hoveredCell()->first : -1;
}

void resizeColumn(benchmark::State &state, int rows, int columns)
{
    TableScreen screen(rows, columns);
    const QRectF header = screen.table().cellRect(0, columns / 2);
    QPoint edge = screen.at(QPointF(header.right(), header.center().y()));
    screen.send(QEvent::MouseMove, edge, Qt::NoButton, Qt::NoButton);
    screen.send(QEvent::MouseButtonPress, edge, Qt::LeftButton, Qt::LeftButton);
    TableScreen::flush();
    int step = 0;
    for (auto _ : state) {
        // Back and forth by a few pixels, as a hand drags.
        edge += QPoint((step++ / 8) % 2 == 0 ? 3 : -3, 0);
        screen.send(QEvent::MouseMove, edge, Qt::NoButton, Qt::LeftButton);
        TableScreen::flush();
    }
    screen.send(QEvent::MouseButtonRelease, edge, Qt::LeftButton, Qt::NoButton);
    state.counters["width"] =
        screen.controller->tableSizeOverrides().value(QStringLiteral("t")).columnWidths.value(columns / 2);
}

const auto registered = [] {
    benchmark::RegisterBenchmark("BM_TableHover/200x20", [](benchmark::State &state) {
        tableHover(state, 200, 20);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ResizeColumn/200x20", [](benchmark::State &state) {
        resizeColumn(state, 200, 20);
    })->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
