// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// The document view: a keystroke into the middle of a document through to the
// finished repaint, and painting one viewport at the top, middle and end of a
// large document. Offscreen, so the figures are the view's own work. The
// same for one paragraph of 2 MB on a single line: a keystroke, a blink of
// the caret, and the processor time of a window that only blinks.
#include "bench_support.h"
#include "framework/edit/default_handlers.h"
#include "framework/edit/default_reactions.h"
#include "framework/edit/edit_operations.h"
#include "framework/edit/edit_pipeline.h"
#include "framework/view/default_components.h"
#include "framework/view/document_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <ctime>
#include <memory>

namespace nobrel::framework {
namespace {

const bool widgetApplication = nobrel::bench::ensureWidgetApplication();

/// A document of `count` blocks like a long note: paragraphs with some
/// styling, headings now and then, list items.
BlockList sampleBlocks(int count)
{
    BlockList blocks;
    blocks.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("b%1").arg(i);
        if (i % 40 == 0) {
            blocks.append(
                ParagraphBlock::make(id, StyledText(QStringLiteral("Section %1").arg(i / 40)), BlockTypes::header2));
        } else if (i % 7 == 3) {
            blocks.append(std::make_shared<ListItemBlock>(
                id, ListItemType::Unordered, 0, StyledText(QStringLiteral("A list item with a few words %1").arg(i))));
        } else {
            StyledText text(QStringLiteral("Paragraph %1 holds a sentence or two of ordinary prose, long enough "
                                           "to wrap onto a second line in a window of usual width.")
                                .arg(i));
            text.addAttribution(Attribution::bold(), 0, 8);
            blocks.append(ParagraphBlock::make(id, text));
        }
    }
    return blocks;
}

/// One paragraph of about `length` characters on a single line, dense with
/// bold, italics, links and code, as a 2 MB line of a note reads in.
BlockList hugeParagraph(int length)
{
    QString text;
    text.reserve(length + 100);
    QVector<AttributionSpan> spans;
    for (int n = 0; text.size() < length; ++n) {
        const auto styled = [&](const QString &part, const Attribution &attribution) {
            const int start = int(text.size());
            text += part;
            spans.append({attribution, start, int(text.size()) - 1});
        };
        text += QStringLiteral("word %1 ").arg(n);
        styled(QStringLiteral("bold %1").arg(n), Attribution::bold());
        text += QStringLiteral(" and ");
        styled(QStringLiteral("italic"), Attribution::italics());
        text += QStringLiteral(" then ");
        styled(QStringLiteral("a link %1").arg(n),
               Attribution::link(QStringLiteral("https://example.com/p/%1").arg(n)));
        text += QStringLiteral(" with ");
        styled(QStringLiteral("code %1").arg(n), Attribution::code());
        text += QStringLiteral(" and more; ");
    }
    return {ParagraphBlock::make(QStringLiteral("huge"), StyledText(text, spans))};
}

struct ViewFixture
{
    EditorDocument document;
    EditComposer composer;
    EditPipeline pipeline{document, composer};
    EditOperations operations{pipeline};
    std::unique_ptr<DocumentView> view;

    explicit ViewFixture(int count) : ViewFixture(sampleBlocks(count)) {}
    explicit ViewFixture(const BlockList &blocks) : document(blocks)
    {
        pipeline.requestHandlers() = defaultRequestHandlers();
        pipeline.reactions() = defaultReactions();
        view = std::make_unique<DocumentView>(pipeline, operations);
        operations.setLayoutResolver([v = view.get()]() -> const DocumentLayout * { return v; });
        view->resize(900, 700);
        view->show();
        view->setFocus();
        // Painting starts once the window is exposed, which the platform announces by events.
        for (int i = 0; i < 20 && !view->windowHandle()->isExposed(); ++i)
            QApplication::processEvents();
        QObject::connect(view.get(), &DocumentView::framePainted, [this] { ++frames; });
    }

    int frames = 0;

    void placeCaret(int index, int offset)
    {
        const QString id = document.blockAt(index)->id();
        pipeline.submit(
            makeRequest(SetSelectionRequest(DocSelection::collapsed({id, NodePosition::text(offset)}),
                                            SelectionChangeKind::caretPlacement, SelectionReasons::userInteraction)));
        view->ensureCaretVisible();
        view->viewport()->repaint();
    }

    void press(int key, const QString &text)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(view.get(), &event);
        // The finished repaint: paint now rather than when the event loop gets to it.
        view->viewport()->repaint();
    }
};

void BM_KeystrokeToPaint(benchmark::State &state)
{
    ViewFixture fixture(int(state.range(0)));
    fixture.placeCaret(int(state.range(0)) / 2 + 1, 10);
    fixture.frames = 0;
    for (auto _ : state) {
        fixture.press(Qt::Key_A, QStringLiteral("a"));
        state.PauseTiming();
        // Keep the block as it was, so every iteration lays out the same text.
        fixture.press(Qt::Key_Backspace, QString());
        state.ResumeTiming();
    }
    // Two painted frames per iteration show that every keystroke really painted.
    state.counters["framesPerIteration"] = double(fixture.frames) / double(state.iterations());
}
BENCHMARK(BM_KeystrokeToPaint)->Arg(1000)->Arg(50000)->Unit(benchmark::kMicrosecond);

void BM_PaintViewport(benchmark::State &state)
{
    static std::unique_ptr<ViewFixture> fixture;
    if (!fixture)
        fixture = std::make_unique<ViewFixture>(50000);
    QScrollBar *bar = fixture->view->verticalScrollBar();
    fixture->view->viewport()->repaint();
    const int where = int(state.range(0)); // 0 top, 1 middle, 2 end
    if (where == 0)
        bar->setValue(0);
    else if (where == 1)
        bar->setValue(bar->maximum() / 2);
    else
        bar->setValue(bar->maximum());
    fixture->view->viewport()->repaint();
    int step = 0;
    fixture->frames = 0;
    for (auto _ : state) {
        // Move by a few pixels each frame, as scrolling does, so each frame paints afresh.
        bar->setValue(bar->value() + ((step++ % 2) ? -3 : 3));
        fixture->view->viewport()->repaint();
    }
    state.SetLabel(where == 0 ? "top" : where == 1 ? "middle" : "end");
    state.counters["framesPerIteration"] = double(fixture->frames) / double(state.iterations());
}
BENCHMARK(BM_PaintViewport)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

constexpr int kTwoMegabytes = 2 * 1024 * 1024;

/// The 2 MB paragraph shown with the caret in its middle, laid out once.
ViewFixture &hugeFixture()
{
    static std::unique_ptr<ViewFixture> fixture;
    if (!fixture) {
        fixture = std::make_unique<ViewFixture>(hugeParagraph(kTwoMegabytes));
        fixture->placeCaret(0, kTwoMegabytes / 2);
    }
    return *fixture;
}

/// Showing the 2 MB line: the window's first paint, the whole line laid out.
void BM_FirstPaintHugeParagraph(benchmark::State &state)
{
    const BlockList blocks = hugeParagraph(kTwoMegabytes);
    for (auto _ : state) {
        ViewFixture fixture(blocks);
        fixture.view->viewport()->repaint();
        state.PauseTiming();
        fixture.view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstPaintHugeParagraph)
    ->Name("BM_FirstPaintHugeParagraph/2MB")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

/// Types a letter at the caret in the block "huge" and takes it back,
/// timing the letter through to its frame.
void typeAndTakeBack(benchmark::State &state, ViewFixture &fixture)
{
    fixture.frames = 0;
    for (auto _ : state) {
        fixture.press(Qt::Key_A, QStringLiteral("a"));
        state.PauseTiming();
        if (const auto *text = dynamic_cast<TextBlockComponent *>(fixture.view->componentFor(QStringLiteral("huge"))))
            state.counters["piecesLaidOut"] = text->textLayout().piecesLaidOutLast();
        fixture.press(Qt::Key_Backspace, QString());
        fixture.pipeline.history().clear();
        state.ResumeTiming();
    }
    state.counters["framesPerIteration"] = double(fixture.frames) / double(state.iterations());
}

void BM_TypeInHugeParagraph(benchmark::State &state)
{
    ViewFixture &fixture = hugeFixture();
    fixture.placeCaret(0, kTwoMegabytes / 2);
    const int joins = StyledText::joinCount();
    typeAndTakeBack(state, fixture);
    // Times per keystroke the 2 MB text was joined whole: zero when a keystroke costs its chunk.
    state.counters["wholeTextJoins"] = double(StyledText::joinCount() - joins) / double(state.iterations());
}
BENCHMARK(BM_TypeInHugeParagraph)->Name("BM_TypeInHugeParagraph/2MB")->Unit(benchmark::kMicrosecond);

/// The same 2 MB paragraph hard-wrapped as a note's source often is: a soft
/// break every 80 characters or so, drawn as a space so that the paragraph
/// flows. A keystroke should cost what it costs in the single line.
BlockList hardWrappedParagraph(int length)
{
    const BlockList single = hugeParagraph(length);
    const StyledText text = static_cast<const ParagraphBlock &>(*single.first()).text();
    const Attribution soft = Attribution::named(QStringLiteral("softBreak"));
    QString plain = text.text();
    QVector<AttributionSpan> spans = text.spans();
    for (int at = plain.indexOf(QLatin1Char(' '), 80); at > 0; at = plain.indexOf(QLatin1Char(' '), at + 80)) {
        plain[at] = QLatin1Char('\n');
        spans.append({soft, at, at});
    }
    return {ParagraphBlock::make(QStringLiteral("huge"), StyledText(plain, spans))};
}

void BM_TypeInHardWrappedParagraph(benchmark::State &state)
{
    static ViewFixture fixture(hardWrappedParagraph(kTwoMegabytes));
    static const bool flowing = [] {
        Stylesheet sheet = defaultStylesheet();
        sheet.setFlowingBreak(Attribution::named(QStringLiteral("softBreak")));
        fixture.view->setStylesheet(std::make_shared<const Stylesheet>(sheet));
        return true;
    }();
    (void)flowing;
    fixture.placeCaret(0, kTwoMegabytes / 2);
    typeAndTakeBack(state, fixture);
}
BENCHMARK(BM_TypeInHardWrappedParagraph)->Name("BM_TypeInHardWrappedParagraph/2MB")->Unit(benchmark::kMicrosecond);

/// What one blink paints: the caret's rectangle, as the blink timer asks.
void blink(ViewFixture &fixture)
{
    const std::optional<QRectF> caret = fixture.view->caretRectFor(fixture.composer.selection()->extent);
    fixture.view->viewport()->repaint(caret->toAlignedRect().adjusted(-2, 0, 2, 0));
}

void BM_CaretBlinkHugeParagraph(benchmark::State &state)
{
    ViewFixture &fixture = hugeFixture();
    fixture.placeCaret(0, kTwoMegabytes / 2);
    for (auto _ : state)
        blink(fixture);
}
BENCHMARK(BM_CaretBlinkHugeParagraph)->Name("BM_CaretBlinkHugeParagraph/2MB")->Unit(benchmark::kMicrosecond);

/// A blink in a short paragraph of the same dense text: what a blink should
/// cost however long the paragraph.
void BM_CaretBlinkShortParagraph(benchmark::State &state)
{
    ViewFixture fixture(hugeParagraph(300));
    fixture.placeCaret(0, 150);
    for (auto _ : state)
        blink(fixture);
}
BENCHMARK(BM_CaretBlinkShortParagraph)->Unit(benchmark::kMicrosecond);

/// A focused window showing the 2 MB line with nothing typed, for 10 s of
/// its event loop: the share of one core the process used meanwhile.
void BM_IdleCpuHugeParagraph(benchmark::State &state)
{
    ViewFixture &fixture = hugeFixture();
    fixture.placeCaret(0, kTwoMegabytes / 2);
    QApplication::setActiveWindow(fixture.view.get());
    fixture.view->setFocus();
    double percent = 0;
    for (auto _ : state) {
        timespec cpuBefore{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpuBefore);
        QElapsedTimer wall;
        wall.start();
        fixture.frames = 0;
        QEventLoop loop;
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        timespec cpuAfter{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpuAfter);
        const double cpu =
            double(cpuAfter.tv_sec - cpuBefore.tv_sec) + double(cpuAfter.tv_nsec - cpuBefore.tv_nsec) / 1e9;
        percent = 100.0 * cpu / (double(wall.nsecsElapsed()) / 1e9);
    }
    state.counters["cpuPercent"] = percent;
    state.counters["frames"] = fixture.frames;
}
BENCHMARK(BM_IdleCpuHugeParagraph)->Name("BM_IdleCpuHugeParagraph/2MB")->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
} // namespace nobrel::framework
