// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// Spell checking a large note as it is shown and edited: the first check of
// the visible page after opening, and what a keystroke that brings a new
// word costs the UI thread (the layout of the changed block with its marks,
// then the restyle and repaint when the pool's verdicts arrive); the
// lookups themselves run on the checker's thread.
#include "app/editor_screen.h"
#include "bench_support.h"
#include "controller/editor_controller.h"
#include "framework/view/document_view.h"
#include "setup/editor_setup.h"
#include "spelling/spell_checker.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const bool spellingApplication = nobrel::bench::ensureWidgetApplication();

/// About `bytes` of prose with a few misspellings in every section.
QByteArray proseNote(qint64 bytes)
{
    QByteArray note;
    note.reserve(bytes + 4096);
    for (int i = 0; note.size() < bytes; ++i) {
        const QByteArray n = QByteArray::number(i);
        note += "## Section " + n + "\n\n";
        note += "Teh wrold of this section will recieve mesages, and some **bold** prose with `code`, a "
                "[link](https://example.com/"
                + n + ") and enough words to wrap onto a second line.\n\n";
        note += "- first item of the list\n- second item, definately\n\n";
        note += "> A quoted remark about the section, spelt right.\n\n";
    }
    return note;
}

QCoro::Task<> openInto(std::shared_ptr<nobrel::editor::EditorController> controller, QString path, bool *done)
{
    QCoro::Task<> open = controller->openFile(path);
    co_await open;
    *done = true;
}

void BM_SpellCheckVisible(benchmark::State &state)
{
    nobrel::spelling::SpellChecker checker(QStringLiteral("en_US"));
    while (!checker.isReady())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!checker.hasDictionary()) {
        state.SkipWithError("no dictionary installed");
        return;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prose.md"));
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(proseNote(state.range(0) * 1024 * 1024));
    }
    auto controller = nobrel::editor::createEditorController();
    bool opened = false;
    openInto(controller, path, &opened);
    while (!opened)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    auto screen = std::make_unique<nobrel::app::EditorScreen>(controller, nullptr);
    screen->setSpellChecker(&checker);
    screen->resize(1000, 900);
    bool painted = false;
    QObject::connect(screen->view(), &nobrel::framework::DocumentView::framePainted, [&] { painted = true; });
    QElapsedTimer shown;
    shown.start();
    screen->show();
    while (!painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The page is checked once its words have verdicts and are drawn.
    while (!checker.isIdle() || !checker.isMisspelt(QStringLiteral("wrold")).value_or(false))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    QCoreApplication::processEvents();
    screen->view()->viewport()->repaint();
    const double firstCheckMs = double(shown.nsecsElapsed()) / 1e6;

    nobrel::framework::DocumentView *view = screen->view();
    const QString firstId = controller->document().blockAt(1)->id();
    controller->editor().submit(nobrel::framework::makeRequest(nobrel::framework::SetSelectionRequest(
        nobrel::framework::DocSelection::collapsed({firstId, nobrel::framework::NodePosition::text(0)}),
        nobrel::framework::SelectionChangeKind::caretPlacement, nobrel::framework::SelectionReasons::userInteraction)));
    view->viewport()->repaint();
    double keystrokeMs = 0;
    double verdictMs = 0;
    int word = 0;
    for (auto _ : state) {
        // A word never seen before, so that a lookup follows the keystroke.
        const QString typed = QStringLiteral("zq%1x ").arg(word++, 0, 26);
        QElapsedTimer ui;
        ui.start();
        controller->editor().submit(nobrel::framework::makeRequest(nobrel::framework::InsertTextAtCaretRequest(typed)));
        view->viewport()->repaint();
        const qint64 keystroke = ui.nsecsElapsed();
        while (!checker.isIdle())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        ui.restart();
        QCoreApplication::processEvents();
        view->viewport()->repaint();
        const qint64 verdict = ui.nsecsElapsed();
        keystrokeMs += double(keystroke) / 1e6;
        verdictMs += double(verdict) / 1e6;
        state.SetIterationTime(double(keystroke + verdict) / 1e9);
    }
    const double runs = std::max<double>(1, double(state.iterations()));
    state.counters["first_check_ms"] = firstCheckMs;
    state.counters["keystroke_ui_ms"] = keystrokeMs / runs;
    state.counters["verdicts_ui_ms"] = verdictMs / runs;
    screen.reset();
    controller->dispose();
    QCoreApplication::processEvents();
}
BENCHMARK(BM_SpellCheckVisible)
    ->Name("BM_SpellCheckVisible/6MB")
    ->Arg(6)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);

} // namespace
