// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// The find bar over a large note: typing a query one character at a time,
// each keystroke through the search to the repainted highlights; and a
// viewport full of matches painted while scrolling, beside the same viewport
// with the bar closed.
#include "app/editor_screen.h"
#include "bench_support.h"
#include "controller/editor_controller.h"
#include "find/find_controller.h"
#include "find_bar/document_overlay.h"
#include "find_bar/find_bar.h"
#include "framework/view/document_view.h"
#include "setup/editor_setup.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const bool findBarApplication = nobrel::bench::ensureWidgetApplication();

/// A note of about `bytes` bytes with every block kind.
QByteArray noteOfSize(qint64 bytes)
{
    QByteArray note;
    note.reserve(bytes + 4096);
    for (int i = 0; note.size() < bytes; ++i) {
        const QByteArray n = QByteArray::number(i);
        note += "## Section " + n + "\n\n";
        note += "Some **bold** prose with `code`, a [link](https://example.com/" + n
                + ") and enough words to wrap onto a second line in a window of usual width.\n\n";
        note += "- first item " + n + "\n- second item\n  - nested item\n\n";
        note += "> A quoted remark about section " + n + ".\n\n";
        note += "```python\ndef f(x):\n    return x * " + n + "\n```\n\n";
        note += "| Name | Price |\n| --- | ---: |\n| apple | " + n + " |\n| pear | 2 |\n\n";
    }
    return note;
}

/// One key press and release as the keyboard sends them.
void type(QWidget *widget, int key, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

QCoro::Task<> openInto(std::shared_ptr<nobrel::editor::EditorController> controller, QString path, bool *done)
{
    co_await controller->openFile(path);
    *done = true;
}

/// A shown screen over a note of `bytes` bytes with a find bar and the
/// highlight overlay attached, as the document window puts them together.
struct FindScreen
{
    explicit FindScreen(qint64 bytes)
    {
        const QString path = dir.filePath(QStringLiteral("note.md"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(noteOfSize(bytes));
        file.close();
        controller = nobrel::editor::createEditorController();
        bool opened = false;
        openInto(controller, path, &opened);
        while (!opened)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        screen = std::make_unique<nobrel::app::EditorScreen>(controller, nullptr);
        screen->resize(1000, 900);
        screen->show();
        find = std::make_unique<nobrel::editor::FindController>(*controller);
        overlay.updatePalette(nobrel::editor::EditorPalette::light());
        overlay.attachFind(find.get());
        overlay.attach(*screen->view());
        bar = std::make_unique<nobrel::find_bar::FindBar>(*find, *controller);
        bar->resize(700, bar->sizeHint().height());
        bar->show();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }
    ~FindScreen()
    {
        bar.reset();
        overlay.detach();
        find->dispose();
        screen.reset();
        controller->dispose();
    }

    nobrel::framework::DocumentView *view() const { return screen->view(); }

    QTemporaryDir dir;
    std::shared_ptr<nobrel::editor::EditorController> controller;
    std::unique_ptr<nobrel::app::EditorScreen> screen;
    std::unique_ptr<nobrel::editor::FindController> find;
    nobrel::find_bar::DocumentOverlayStylePhase overlay;
    std::unique_ptr<nobrel::find_bar::FindBar> bar;
};

void BM_FindTypingInBar(benchmark::State &state)
{
    FindScreen fixture(10 * 1024 * 1024);
    // A person takes a moment between opening the bar and the first key;
    // meanwhile the note's texts are indexed off the UI thread.
    QElapsedTimer opening;
    opening.start();
    fixture.find->open();
    const double openMs = opening.nsecsElapsed() / 1e6;
    while (!fixture.find->isIndexReady() && opening.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double indexReadyMs = opening.nsecsElapsed() / 1e6;
    QLineEdit *field = fixture.bar->findField();
    const QString query = QStringLiteral("section 12");
    double worstMs = 0;
    double firstMs = 0;
    bool first = true;
    for (auto _ : state) {
        for (const QChar c : query) {
            QElapsedTimer keystroke;
            keystroke.start();
            type(field, c == QLatin1Char(' ') ? int(Qt::Key_Space) : int(c.toUpper().unicode()), QString(c));
            // Up to the painted highlights: paint now, not when the loop gets to it.
            fixture.view()->viewport()->repaint();
            // The first keystroke after opening the bar is reported on its own.
            if (std::exchange(first, false))
                firstMs = keystroke.nsecsElapsed() / 1e6;
            else
                worstMs = std::max(worstMs, keystroke.nsecsElapsed() / 1e6);
        }
        state.PauseTiming();
        field->selectAll();
        type(field, Qt::Key_Backspace);
        fixture.view()->viewport()->repaint();
        state.ResumeTiming();
    }
    state.counters["ms_per_keystroke"] = benchmark::Counter(double(state.iterations() * query.size()),
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["worst_keystroke_ms"] = worstMs;
    state.counters["first_keystroke_ms"] = firstMs;
    state.counters["open_ms"] = openMs;
    state.counters["index_ready_ms"] = indexReadyMs;
}
BENCHMARK(BM_FindTypingInBar)->Name("BM_FindTypingInBar/10MB")->Unit(benchmark::kMillisecond)->Iterations(5);

/// Arg 0: the bar closed; 1: open on "e", so nearly every word on screen is
/// a match. Each frame scrolls by a few pixels, as scrolling does.
void BM_PaintViewportWithMatches(benchmark::State &state)
{
    FindScreen fixture(1024 * 1024);
    if (state.range(0) == 1)
        fixture.find->open(QStringLiteral("e"));
    // Near the top: the first 5,000 matches, the most shown, are there.
    QScrollBar *bar = fixture.view()->verticalScrollBar();
    bar->setValue(600);
    fixture.view()->viewport()->repaint();
    int step = 0;
    for (auto _ : state) {
        bar->setValue(bar->value() + ((step++ % 2) ? -3 : 3));
        fixture.view()->viewport()->repaint();
    }
    state.SetLabel(state.range(0) == 1 ? "matches" : "no find");
    state.counters["matches"] = fixture.find->matches().size();
    state.counters["tooMany"] = fixture.find->tooMany() ? 1 : 0;
}
BENCHMARK(BM_PaintViewportWithMatches)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
