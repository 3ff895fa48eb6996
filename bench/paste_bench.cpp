// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
//
// Pasting a large piece of Markdown, or of a browser's HTML, into a large
// note. A large paste is read (and converted) on the thread pool and only
// inserted on the UI thread, as one edit and one undo step. Reported: the UI thread's busy time from the key to the blocks
// being in the document (`ui_ms`, the figure the user feels), its longest
// stretch without returning to the event loop (`longest_ms`), and the wall
// time of the whole paste (the benchmark's time), and the UI thread's CPU
// time over the same span (`ui_cpu_ms`), for 1 MB of mixed
// Markdown, or 1 MB of article HTML, pasted into the middle of a 10 MB note.
#include "bench_support.h"
#include "controller/clipboard_content.h"
#include "controller/editor_controller.h"
#include "setup/editor_setup.h"

#include "../tests/support/await_task.h"

#include <QAbstractEventDispatcher>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <time.h>

using namespace nobrel::editor;
using namespace nobrel::framework;

namespace {

const bool kApplication = nobrel::bench::ensureWidgetApplication();

QByteArray repeatedChunk(qint64 bytes)
{
    const QByteArray chunk(nobrel::bench::ordinaryNoteChunk);
    QByteArray text;
    text.reserve(bytes + chunk.size());
    while (text.size() < bytes)
        text += chunk;
    return text;
}

/// CPU time of this thread: the event loop's slices can miss work that a
/// coroutine resumes into; the thread's own clock cannot.
qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void placeCaretInMiddleParagraph(EditorController &controller)
{
    const EditorDocument &document = controller.document();
    for (int index = document.blockCount() / 2; index < document.blockCount(); ++index) {
        const BlockPtr block = document.blockAt(index);
        const auto *paragraph = block->as<ParagraphBlock>();
        // Prose, not code: a paste into code takes the text as it is.
        if (!paragraph || paragraph->isCodeBlock() || paragraph->text().length() < 10)
            continue;
        controller.editor().submit(
            makeRequest(SetSelectionRequest(DocSelection::collapsed({block->id(), NodePosition::text(5)}),
                                            SelectionChangeKind::caretPlacement, SelectionReasons::userInteraction)));
        return;
    }
}

/// About `bytes` of a web article as a browser copies it: headings,
/// paragraphs with links and emphasis, lists, a table and a code listing.
QString articleHtml(qint64 bytes)
{
    QString html = QStringLiteral("<html><body>\n<!--StartFragment--><article>");
    for (int i = 0; html.size() < bytes; ++i) {
        html += QStringLiteral(
                    "<h2 id=\"s%1\">Section %1</h2><p class=\"lead\">The <strong>quick</strong> brown fox "
                    "<a href=\"https://example.com/fox/%1\" title=\"Fox\">jumps</a> over the <em>lazy</em> dog, "
                    "and <code>jump(%1)</code> returns.</p><ul><li>first <b>point</b></li><li>second point<ul>"
                    "<li>nested</li></ul></li></ul><table><thead><tr><th align=\"left\">Key</th>"
                    "<th align=\"right\">Value</th></tr></thead><tbody><tr><td>a</td><td>%1</td></tr></tbody>"
                    "</table><div class=\"highlight highlight-source-python\"><pre><span class=\"pl-k\">def</span> "
                    "f(x):\n    <span class=\"pl-k\">return</span> x + %1</pre></div>")
                    .arg(i);
    }
    return html + QStringLiteral("</article><!--EndFragment-->\n</body>\n</html>");
}

void measurePaste(benchmark::State &state)
{
    Q_UNUSED(kApplication)
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.md"));
    const QByteArray note = repeatedChunk(10LL * 1024 * 1024);

    double uiMs = 0, cpuMs = 0, longestMs = 0, blocksAdded = 0;
    int runs = 0;
    for (auto _ : state) {
        // Each run pastes into the same note: the last one's paste was saved.
        {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(note);
        }
        auto controller = createEditorController();
        nobrel::testing::awaitTask(controller->openFile(path), 120000);
        placeCaretInMiddleParagraph(*controller);
        const int before = controller->document().blockCount();

        qint64 busyNs = 0, longestNs = 0;
        const auto addSlice = [&](qint64 ns) {
            busyNs += ns;
            longestNs = std::max(longestNs, ns);
        };
        QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
        QElapsedTimer slice, total;
        const qint64 cpuBefore = threadCpuNs();
        total.start();
        slice.start();
        controller->paste();
        addSlice(slice.nsecsElapsed());
        const auto awake = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [&] { slice.restart(); });
        const auto asleep = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock,
                                             [&] { addSlice(slice.nsecsElapsed()); });
        while (controller->document().blockCount() == before)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        addSlice(slice.nsecsElapsed());
        cpuMs += double(threadCpuNs() - cpuBefore) / 1e6;
        QObject::disconnect(awake);
        QObject::disconnect(asleep);
        state.SetIterationTime(double(total.nsecsElapsed()) / 1e9);

        uiMs += double(busyNs) / 1e6;
        longestMs = std::max(longestMs, double(longestNs) / 1e6);
        blocksAdded += controller->document().blockCount() - before;
        ++runs;
        controller->dispose();
        nobrel::testing::detail::spinUntil([&] { return controller->isIdle(); }, 60000);
    }
    state.counters["ui_ms"] = uiMs / runs;
    state.counters["ui_cpu_ms"] = cpuMs / runs;
    state.counters["longest_ms"] = longestMs;
    state.counters["blocks_added"] = blocksAdded / runs;
}

void BM_PasteMarkdown(benchmark::State &state)
{
    QGuiApplication::clipboard()->setMimeData(mimeDataForMarkdown(QString::fromUtf8(repeatedChunk(1024 * 1024))));
    measurePaste(state);
}

void BM_PasteHtml(benchmark::State &state)
{
    // A browser offers the page's text beside it; the HTML is what is read.
    auto *data = new QMimeData;
    data->setHtml(articleHtml(1024 * 1024));
    data->setText(QStringLiteral("Section 0"));
    QGuiApplication::clipboard()->setMimeData(data);
    measurePaste(state);
}
BENCHMARK(BM_PasteMarkdown)
    ->Name("BM_PasteMarkdown/1MB")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_PasteHtml)->Name("BM_PasteHtml/1MB")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
