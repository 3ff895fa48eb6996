// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// A keystroke must cost the same in a short note and in a book: typing one
// character and undoing it go through the whole edit pipeline (handlers,
// command, reactions, history, listeners) and must not depend on the
// document's size.
#include "framework/edit/default_handlers.h"
#include "framework/edit/default_reactions.h"
#include "framework/edit/edit_pipeline.h"

#include <benchmark/benchmark.h>

using namespace nobrel::framework;

namespace {

struct BenchEditor
{
    EditorDocument document;
    EditComposer composer;
    EditPipeline pipeline{document, composer};
    int changes = 0;
    int blockCount;

    explicit BenchEditor(int blocks) : document(makeBlocks(blocks)), blockCount(blocks)
    {
        pipeline.requestHandlers() = defaultRequestHandlers();
        pipeline.reactions() = defaultReactions();
        document.addChangeListener([this](const DocumentChangeLog &log) { changes += log.size(); });
        placeCaret(blocks / 2);
    }

    static BlockList makeBlocks(int count)
    {
        BlockList blocks;
        blocks.reserve(count);
        for (int i = 0; i < count; ++i) {
            blocks.append(ParagraphBlock::make(QStringLiteral("block-%1").arg(i),
                                               StyledText(QStringLiteral("A paragraph of ordinary prose, long enough "
                                                                         "to look like a line of a real note."))));
        }
        return blocks;
    }

    void placeCaret(int index)
    {
        const QString id = document.blockAt(index)->id();
        pipeline.submit(
            makeRequest(SetSelectionRequest(DocSelection::collapsed({id, NodePosition::text(30)}),
                                            SelectionChangeKind::caretPlacement, SelectionReasons::userInteraction)));
    }
};

const EditRequestPtr typeA = makeRequest(InsertTextAtCaretRequest(QStringLiteral("a")));

void BM_TypeCharacter(benchmark::State &state)
{
    BenchEditor editor(int(state.range(0)));
    const int middle = editor.blockCount / 2;
    int typed = 0;
    for (auto _ : state) {
        editor.pipeline.submit(typeA);
        // Move on to a neighbouring block now and then, so that no block
        // grows without bound over millions of iterations.
        if (++typed % 256 == 0) {
            state.PauseTiming();
            editor.placeCaret(middle + (typed / 256) % 64);
            editor.pipeline.history().clear();
            state.ResumeTiming();
        }
    }
    benchmark::DoNotOptimize(editor.changes);
}
BENCHMARK(BM_TypeCharacter)->Arg(1000)->Arg(100000);

void BM_UndoTyping(benchmark::State &state)
{
    BenchEditor editor(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        editor.pipeline.submit(typeA);
        state.ResumeTiming();
        editor.pipeline.undo();
    }
    benchmark::DoNotOptimize(editor.changes);
}
BENCHMARK(BM_UndoTyping)->Arg(1000)->Arg(100000);

} // namespace
