// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// Opening a large note in the editor screen: from reading the file to the
// first painted viewport, beside the time `nobrel-format` takes to normalise
// the same file, and the process's resident memory once the note is shown.
#include "app/editor_screen.h"
#include "bench_support.h"
#include "controller/editor_controller.h"
#include "framework/view/document_view.h"
#include "setup/editor_setup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <fstream>
#include <string>

namespace {

const bool screenApplication = nobrel::bench::ensureWidgetApplication();

/// A note of about `bytes` bytes with every block kind: headings, prose with
/// inline styles and links, lists, tasks, quotes, code and tables.
QByteArray largeNote(qint64 bytes)
{
    QByteArray note;
    note.reserve(bytes + 4096);
    for (int i = 0; note.size() < bytes; ++i) {
        const QByteArray n = QByteArray::number(i);
        note += "## Section " + n + "\n\n";
        note += "Some **bold** prose with `code`, a [link](https://example.com/" + n
                + ") and enough words to wrap onto a second line in a window of usual width.\n\n";
        note += "- first item " + n + "\n- second item\n  - nested item\n\n";
        note += "- [ ] open task\n- [x] done task\n\n";
        note += "> A quoted remark about section " + n + ".\n\n";
        note += "```python\ndef f(x):\n    return x * " + n + "\n```\n\n";
        note += "| Name | Price |\n| --- | ---: |\n| apple | " + n + " |\n| pear | 2 |\n\n";
    }
    return note;
}

/// Writes `largeNote(bytes)` as "large.md" in `dir`; returns its path.
QString writeLargeNote(const QTemporaryDir &dir, qint64 bytes)
{
    const QString path = dir.filePath(QStringLiteral("large.md"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(largeNote(bytes));
    return path;
}

qint64 residentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoll(line.substr(6));
    }
    return 0;
}

/// Bytes the allocator has handed out and not had back (heap and mmapped).
double heapInUseMb()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024 * 1024);
}

QCoro::Task<> openInto(std::shared_ptr<nobrel::editor::EditorController> controller, QString path, bool *done)
{
    QCoro::Task<> open = controller->openFile(path);
    co_await open;
    *done = true;
}

void BM_OpenToFirstPaint(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = writeLargeNote(dir, state.range(0) * 1024 * 1024);

    // The normaliser over the same file, as a user runs it.
    double formatMs = 0;
    const QString format = QCoreApplication::applicationDirPath() + QStringLiteral("/nobrel-format");
    if (QFile::exists(format)) {
        QProcess process;
        QElapsedTimer timer;
        timer.start();
        process.start(format, {path});
        process.waitForFinished(120000);
        formatMs = double(timer.nsecsElapsed()) / 1e6;
    }

    double totalMs = 0;
    int runs = 0;
    qint64 rssKb = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto controller = nobrel::editor::createEditorController();
        bool opened = false;
        openInto(controller, path, &opened);
        while (!opened)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        auto screen = std::make_unique<nobrel::app::EditorScreen>(controller, nullptr);
        screen->resize(1000, 900);
        bool painted = false;
        QObject::connect(screen->view(), &nobrel::framework::DocumentView::framePainted, [&] { painted = true; });
        screen->show();
        while (!painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1e3);
        totalMs += ms;
        ++runs;
        rssKb = std::max(rssKb, residentKilobytes());
        screen.reset();
        controller->dispose();
        QCoreApplication::processEvents();
    }
    const double meanMs = runs ? totalMs / runs : 0;
    state.counters["open_to_paint_ms"] = meanMs;
    state.counters["nobrel_format_ms"] = formatMs;
    state.counters["ratio"] = formatMs > 0 ? meanMs / formatMs : 0;
    state.counters["rss_mb"] = double(rssKb) / 1024;
}
BENCHMARK(BM_OpenToFirstPaint)
    ->Name("BM_OpenToFirstPaint/6MB")
    ->Arg(6)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

/// Where the memory of an open note goes, step by step: the heap in use after
/// the file is read and parsed into the document (the model's share), after
/// the screen is built over it, and after the first frame (the layouts of the
/// viewport); then the process's resident size. One run, as a user opens it.
void BM_OpenMemorySteps(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = writeLargeNote(dir, state.range(0) * 1024 * 1024);
    for (auto _ : state) {
        malloc_trim(0);
        const double base = heapInUseMb();
        const qint64 rssBase = residentKilobytes();
        auto controller = nobrel::editor::createEditorController();
        bool opened = false;
        openInto(controller, path, &opened);
        while (!opened)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double document = heapInUseMb();
        auto screen = std::make_unique<nobrel::app::EditorScreen>(controller, nullptr);
        screen->resize(1000, 900);
        const double built = heapInUseMb();
        bool painted = false;
        QObject::connect(screen->view(), &nobrel::framework::DocumentView::framePainted, [&] { painted = true; });
        screen->show();
        while (!painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // What is left once the events of the first frame have settled.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double shown = heapInUseMb();
        state.counters["blocks"] = controller->document().blockCount();
        state.counters["document_mb"] = document - base;
        state.counters["screen_mb"] = built - document;
        state.counters["first_frame_mb"] = shown - built;
        state.counters["heap_mb"] = shown - base;
        state.counters["rss_mb"] = double(residentKilobytes() - rssBase) / 1024;
        state.counters["rss_total_mb"] = double(residentKilobytes()) / 1024;
        screen.reset();
        controller->dispose();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_OpenMemorySteps)->Name("BM_OpenMemorySteps/6MB")->Arg(6)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
