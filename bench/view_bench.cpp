// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// The document view: a keystroke into the middle of a document through to the
// finished repaint, and painting one viewport at the top, middle and end of a
// large document. Offscreen, so the figures are the view's own work.
#include "bench_support.h"
#include "framework/edit/default_handlers.h"
#include "framework/edit/default_reactions.h"
#include "framework/edit/edit_operations.h"
#include "framework/edit/edit_pipeline.h"
#include "framework/view/document_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWindow>

#include <benchmark/benchmark.h>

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
            blocks.append(ParagraphBlock::make(id, StyledText(QStringLiteral("Section %1").arg(i / 40)), BlockTypes::header2));
        } else if (i % 7 == 3) {
            blocks.append(std::make_shared<ListItemBlock>(id, ListItemType::Unordered, 0,
                                                          StyledText(QStringLiteral("A list item with a few words %1").arg(i))));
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

struct ViewFixture
{
    EditorDocument document;
    EditComposer composer;
    EditPipeline pipeline{document, composer};
    EditOperations operations{pipeline};
    std::unique_ptr<DocumentView> view;

    explicit ViewFixture(int count) : document(sampleBlocks(count))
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
        pipeline.submit(makeRequest(SetSelectionRequest(DocSelection::collapsed({id, NodePosition::text(offset)}),
                                                        SelectionChangeKind::caretPlacement,
                                                        SelectionReasons::userInteraction)));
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

} // namespace
} // namespace nobrel::framework
