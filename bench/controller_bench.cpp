// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
//
// Saving and opening a large note must not freeze its window: autosave
// serialises the document snapshot on the thread pool, and opening reads,
// parses and colours the file there too. These benchmarks report how long
// the UI thread is busy (in total and in its longest stretch without
// returning to the event loop) beside the wall time of the whole operation.
#include "bench_support.h"
#include "controller/editor_controller.h"
#include "export/html_export.h"
#include "export/paged_export.h"
#include "markdown/markdown_reader.h"
#include "markdown/markdown_writer.h"
#include "setup/editor_setup.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <exception>

#include <time.h>

using namespace nobrel::editor;
using namespace nobrel::framework;

namespace {

using nobrel::bench::ensureApplication;

/// About `bytes` of Markdown made of the blocks a real note holds.
QByteArray largeNote(qint64 bytes)
{
    const QByteArray chunk(nobrel::bench::ordinaryNoteChunk);
    QByteArray text;
    text.reserve(bytes + chunk.size());
    while (text.size() < bytes)
        text += chunk;
    return text;
}

/// Measures how long the UI thread works between waits, while it runs the
/// event loop until `done`.
struct UiThreadMeter
{
    qint64 busyNs = 0;
    qint64 longestNs = 0;

    template<typename Done>
    void spin(Done done)
    {
        QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
        QElapsedTimer slice;
        slice.start();
        const auto awake = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [&] { slice.restart(); });
        const auto aboutToBlock = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock,
                                                   [&] { addSlice(slice.nsecsElapsed()); });
        while (!done())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QObject::disconnect(awake);
        QObject::disconnect(aboutToBlock);
    }

    void addSlice(qint64 ns)
    {
        busyNs += ns;
        longestNs = std::max(longestNs, ns);
    }
};

QCoro::Task<> drive(QCoro::Task<> task, bool *done, std::exception_ptr *failure)
{
    try {
        co_await task;
    } catch (...) {
        *failure = std::current_exception();
    }
    *done = true;
}

/// Runs `start()` and the event loop until its task ends; the synchronous
/// part of `start` counts as UI-thread work too.
template<typename Start>
UiThreadMeter measure(Start start, qint64 *totalNs)
{
    UiThreadMeter meter;
    bool done = false;
    std::exception_ptr failure;
    QElapsedTimer total;
    total.start();
    QElapsedTimer first;
    first.start();
    drive(start(), &done, &failure);
    meter.addSlice(first.nsecsElapsed());
    meter.spin([&] { return done; });
    *totalNs = total.nsecsElapsed();
    if (failure)
        std::rethrow_exception(failure);
    return meter;
}

/// CPU time this thread has used: the event loop's slices can miss work
/// that a coroutine resumes into, the thread's own clock cannot.
qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void typeOneCharacter(EditorController &controller)
{
    const EditorDocument &document = controller.document();
    for (int index = document.blockCount() / 2; index < document.blockCount(); ++index) {
        const BlockPtr block = document.blockAt(index);
        if (block->kind() != BlockKind::Paragraph)
            continue;
        controller.editor().submit(
            makeRequest(SetSelectionRequest(DocSelection::collapsed({block->id(), NodePosition::text(0)}),
                                            SelectionChangeKind::caretPlacement, SelectionReasons::userInteraction)));
        controller.editor().submit(makeRequest(InsertTextAtCaretRequest(QStringLiteral("x"))));
        return;
    }
}

void setCounters(benchmark::State &state, qint64 uiNs, qint64 longestNs, qint64 totalNs, int runs)
{
    state.counters["ui_thread_ms"] = benchmark::Counter(double(uiNs) / 1e6 / runs);
    state.counters["ui_longest_slice_ms"] = benchmark::Counter(double(longestNs) / 1e6);
    state.counters["total_ms"] = benchmark::Counter(double(totalNs) / 1e6 / runs);
}

void BM_AutosaveUiThread(benchmark::State &state, qint64 bytes)
{
    ensureApplication();
    QTemporaryDir dir;
    const QString path = dir.filePath("large.md");
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(largeNote(bytes));
    }
    auto controller = createEditorController();
    qint64 ignored = 0;
    measure([&] { return controller->openFile(path); }, &ignored);

    qint64 uiNs = 0, longestNs = 0, totalNs = 0, cpuNs = 0;
    int runs = 0;
    for (auto _ : state) {
        typeOneCharacter(*controller); // not part of the save
        qint64 saveNs = 0;
        const qint64 cpuBefore = threadCpuNs();
        const UiThreadMeter meter = measure([&] { return controller->autosaveTick(); }, &saveNs);
        cpuNs += threadCpuNs() - cpuBefore;
        state.SetIterationTime(double(saveNs) / 1e9);
        uiNs += meter.busyNs;
        longestNs = std::max(longestNs, meter.longestNs);
        totalNs += saveNs;
        ++runs;
    }
    if (controller->isDirty())
        state.SkipWithError("the save did not write");
    setCounters(state, uiNs, longestNs, totalNs, runs);
    state.counters["ui_thread_cpu_ms"] = benchmark::Counter(double(cpuNs) / 1e6 / runs);
    state.SetBytesProcessed(int64_t(runs) * QFileInfo(path).size());
    controller->dispose();
    measure([&] { return controller->saveNow(); }, &ignored);
}
BENCHMARK_CAPTURE(BM_AutosaveUiThread, 10MB, qint64(10) << 20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
// An ordinary note: the UI thread's part of its save must stay under 2 ms.
BENCHMARK_CAPTURE(BM_AutosaveUiThread, 100KB, qint64(100) << 10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);

void BM_OpenLargeFile(benchmark::State &state, int megabytes)
{
    ensureApplication();
    QTemporaryDir dir;
    const QString path = dir.filePath("large.md");
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(largeNote(qint64(megabytes) * 1024 * 1024));
    }
    // The stages on their own, blocking, for the breakdown.
    QElapsedTimer stage;
    stage.start();
    const LoadedDocument loaded = FileDocumentStore::readBlocking(path);
    const double readMs = double(stage.nsecsElapsed()) / 1e6;
    stage.restart();
    const BlockList parsed = safeMarkdownToDocumentWithParser(loaded.text).blocks();
    const double parseMs = double(stage.nsecsElapsed()) / 1e6;
    stage.restart();
    const BlockList highlighted = highlightCodeBlocksOnLoad(parsed);
    const double highlightMs = double(stage.nsecsElapsed()) / 1e6;

    qint64 uiNs = 0, longestNs = 0, totalNs = 0;
    int runs = 0;
    for (auto _ : state) {
        auto controller = createEditorController();
        qint64 openNs = 0;
        const UiThreadMeter meter = measure([&] { return controller->openFile(path); }, &openNs);
        state.SetIterationTime(double(openNs) / 1e9);
        uiNs += meter.busyNs;
        longestNs = std::max(longestNs, meter.longestNs);
        totalNs += openNs;
        ++runs;
        controller->dispose();
    }
    setCounters(state, uiNs, longestNs, totalNs, runs);
    state.counters["read_ms"] = readMs;
    state.counters["parse_ms"] = parseMs;
    state.counters["highlight_ms"] = highlightMs;
    state.counters["blocks"] = double(highlighted.size());
}
BENCHMARK_CAPTURE(BM_OpenLargeFile, 10MB, 10)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The same kind of note exported to PDF, from its Markdown to the written
// file, on the worker as the menu's export runs it.
void BM_ExportPdf(benchmark::State &state, int megabytes)
{
    ensureApplication();
    const QString markdown = QString::fromUtf8(largeNote(qint64(megabytes) * 1024 * 1024));
    QTemporaryDir dir;
    int pages = 0;
    for (auto _ : state) {
        const std::optional<QString> error =
            nobrel::exporting::writePdf(nobrel::exporting::noteBodyHtml(markdown), dir.path(), QStringLiteral("Large"),
                                        dir.filePath(QStringLiteral("large.pdf")), [&](int, int total) {
                                            pages = total;
                                            return true;
                                        });
        if (error)
            state.SkipWithError(qPrintable(*error));
    }
    state.counters["pages"] = pages;
}
BENCHMARK_CAPTURE(BM_ExportPdf, 1MB, 1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_ExportPdf, 6MB, 6)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
