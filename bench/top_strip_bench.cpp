// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
//
// The top strip must never hold up typing: a recount serialises and counts
// on the thread pool, so its UI-thread time is what typing can feel; the
// outline of a long note must open at once.
#include "bench_support.h"
#include "controller/editor_controller.h"
#include "framework/edit/edit_requests.h"
#include "markdown/markdown_writer.h"
#include "setup/editor_setup.h"
#include "top_strip/document_counter.h"
#include "top_strip/outline_panel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <exception>

#include <time.h>

using namespace nobrel::editor;
using namespace nobrel::top_strip;

namespace {

[[maybe_unused]] const bool widgetApplication = nobrel::bench::ensureWidgetApplication();

QByteArray repeatedNote(qint64 bytes)
{
    const QByteArray chunk(nobrel::bench::ordinaryNoteChunk);
    QByteArray text;
    text.reserve(bytes + chunk.size());
    while (text.size() < bytes)
        text += chunk;
    return text;
}

QCoro::Task<> drive(QCoro::Task<> task, bool *done, std::exception_ptr *failure)
{
    try {
        co_await task;
    } catch (...) {
        *failure = std::current_exception();
    }
    *done = true;
}

void runToEnd(QCoro::Task<> task)
{
    bool done = false;
    std::exception_ptr failure;
    drive(std::move(task), &done, &failure);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    if (failure)
        std::rethrow_exception(failure);
}

/// CPU time of the calling thread: the UI thread's own work, not its waits
/// for the pool.
qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::shared_ptr<EditorController> openNote(const QTemporaryDir &dir, const QByteArray &text)
{
    const QString path = dir.filePath(QStringLiteral("note.md"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    file.close();
    auto controller = createEditorController();
    runToEnd(controller->openFile(path));
    return controller;
}

// One recount of a large note: the iteration time is the UI thread's CPU
// time (taking the snapshot, starting the pool work, taking the result);
// "ready_ms" is the wall time until the counts are in, most of it spent on
// the pool serialising and counting.
void BM_RecountUiThread(benchmark::State &state, int megabytes)
{
    QTemporaryDir dir;
    auto controller = openNote(dir, repeatedNote(qint64(megabytes) * 1024 * 1024));
    DocumentCounter counter(countedTextOf(controller, nullptr));
    qint64 wallNs = 0;
    int runs = 0;
    for (auto _ : state) {
        QElapsedTimer wall;
        wall.start();
        const qint64 cpuBefore = threadCpuNs();
        runToEnd(counter.recountNow());
        state.SetIterationTime(double(threadCpuNs() - cpuBefore) / 1e9);
        wallNs += wall.nsecsElapsed();
        ++runs;
    }
    if (counter.counts().words == 0)
        state.SkipWithError("nothing was counted");
    state.counters["ready_ms"] = benchmark::Counter(double(wallNs) / 1e6 / runs);
    state.counters["words"] = benchmark::Counter(double(counter.counts().words));
    // The two stages of the pool's work, each on its own.
    QElapsedTimer stage;
    stage.start();
    const QString markdown = documentToMarkdown(controller->document());
    state.counters["serialise_ms"] = benchmark::Counter(double(stage.nsecsElapsed()) / 1e6);
    stage.restart();
    benchmark::DoNotOptimize(DocumentCounts::fromText(markdown));
    state.counters["count_ms"] = benchmark::Counter(double(stage.nsecsElapsed()) / 1e6);
    controller->dispose();
}
BENCHMARK_CAPTURE(BM_RecountUiThread, 10MB, 10)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Opening the outline of a note with `headings` headings, each followed by
// a paragraph: ordering the headings the index holds, building the panel
// and showing it, up to its first paint.
void BM_OutlineOpen(benchmark::State &state)
{
    const int headings = int(state.range(0));
    QByteArray text;
    for (int i = 0; i < headings; ++i)
        text += QByteArray(i % 3 == 0 ? "## " : "### ") + "Heading number " + QByteArray::number(i)
                + "\n\nA paragraph.\n\n";
    QTemporaryDir dir;
    auto controller = openNote(dir, text);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *button = new OutlineButton(controller, &window);
    layout->addWidget(button, 0, Qt::AlignRight | Qt::AlignTop);
    window.resize(900, 700);
    window.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        AnchoredPopover *panel = button->openPanel();
        QCoreApplication::processEvents();
        panel->panel()->repaint();
        state.PauseTiming();
        panel->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["entries"] = benchmark::Counter(double(button->index().entries().size()));
    controller->dispose();
}
BENCHMARK(BM_OutlineOpen)->Arg(5000)->Unit(benchmark::kMillisecond);

QByteArray headingsNote(int headings)
{
    QByteArray text;
    for (int i = 0; i < headings; ++i)
        text += "## Heading number " + QByteArray::number(i) + "\n\nA paragraph.\n\n";
    return text;
}

// One keystroke into a heading of a note with 5,000 headings, without and
// with the outline index following the edits: the difference is what the
// outline adds to typing.
void BM_OutlineKeystroke(benchmark::State &state)
{
    QTemporaryDir dir;
    auto controller = openNote(dir, headingsNote(int(state.range(0))));
    std::unique_ptr<OutlineIndex> index;
    if (state.range(1))
        index = std::make_unique<OutlineIndex>(controller);
    using namespace nobrel::framework;
    const BlockPtr heading = controller->document().blockAt(controller->document().blockCount() / 2);
    controller->editor().submit(
        makeRequest(SetSelectionRequest(DocSelection::collapsed({heading->id(), NodePosition::text(0)}),
                                        SelectionChangeKind::caretPlacement, SelectionReasons::userInteraction)));
    for (auto _ : state)
        controller->editor().submit(makeRequest(InsertTextAtCaretRequest(QStringLiteral("x"))));
    if (index && index->rebuildCount() != 1)
        state.SkipWithError("the outline was read whole while typing");
    controller->dispose();
}
BENCHMARK(BM_OutlineKeystroke)
    ->ArgNames({"headings", "index"})
    ->Args({5000, 0})
    ->Args({5000, 1})
    ->Unit(benchmark::kMicrosecond);

} // namespace
