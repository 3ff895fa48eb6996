// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// A keystroke in a table cell goes through the table's own handlers and
// rebuilds the table block; it must stay close to a keystroke in a paragraph
// (BM_TypeCharacter) even in a large table.
#include "framework/edit/default_handlers.h"
#include "framework/edit/default_reactions.h"
#include "framework/edit/edit_pipeline.h"
#include "tables/md_table_editing.h"
#include "tables/md_table_navigation.h"
#include "tables/md_table_structure.h"

#include <benchmark/benchmark.h>

using namespace nobrel::editor;
using namespace nobrel::framework;

namespace {

// Members are built in declaration order and destroyed in reverse, so `document` and `composer`
// must stay above `pipeline`, which is constructed from them. The change listener captures `this`,
// so an editor has to stay at the address where it was built.
struct TableBenchEditor
{
    EditorDocument document;
    EditComposer composer;
    EditPipeline pipeline{document, composer};
    QueuedFrameScheduler frames;
    int changes = 0;
    int rows, columns;

    // In the initialisers `rows` and `columns` mean the parameters; the members of the same name
    // are set only after `document` has been filled.
    TableBenchEditor(int rows, int columns) : document(makeBlocks(rows, columns)), rows(rows), columns(columns)
    {
        // The table entries stand where the editor controller puts them.
        auto &handlers = pipeline.requestHandlers();
        handlers = defaultRequestHandlers();
        // Each prepend goes to the very front, so the list ends up in reverse of these lines:
        // upstream edge delete first, cell text insertion fifth, then the defaults, then the
        // handlers appended below.
        handlers.prepend(tableCellInsertTextHandler());
        handlers.prepend(tableCellPasteHandler());
        handlers.prepend(tableToggleAttributionsHandler());
        handlers.prepend(tableEdgeDeleteDownstreamHandler());
        handlers.prepend(tableEdgeDeleteUpstreamHandler());
        handlers << replaceAllBlocksHandler() << pasteAttributedTextInTableHandler() << insertTableRowHandler()
                 << replaceTableWithParagraphHandler() << insertTableRowStructureHandler(frames)
                 << removeTableRowHandler() << insertTableColumnHandler(frames) << removeTableColumnHandler()
                 << replaceTableCellTextHandler();
        pipeline.reactions() = defaultReactions();
        pipeline.reactions() << tableCellReactions();
        // Adds up the entries of every change log, not the number of submissions.
        document.addChangeListener([this](const DocumentChangeLog &log) { changes += log.size(); });
        placeCaret(rows / 2, columns / 2);
    }
    // Runs before any member is destroyed, so whatever is still queued in `frames` is dropped
    // while the document and pipeline exist.
    ~TableBenchEditor() { frames.clear(); }

    static BlockList makeBlocks(int rowCount, int columnCount)
    {
        BlockList blocks;
        for (int i = 0; i < 5; ++i)
            blocks.append(
                ParagraphBlock::make(QStringLiteral("before-%1").arg(i), StyledText(QStringLiteral("Some prose."))));
        QVector<MdTableRow> rows;
        for (int r = 0; r < rowCount; ++r) {
            MdTableRow row;
            for (int c = 0; c < columnCount; ++c)
                row.append(std::make_shared<TextBlock>(QStringLiteral("cell-%1-%2").arg(r).arg(c),
                                                       StyledText(QStringLiteral("cell %1 %2 text").arg(r).arg(c))));
            rows.append(row);
        }
        // The id must match the one `placeCaret` selects. Five paragraphs on each side make the
        // table block 5 of 11.
        blocks.append(std::make_shared<MdTableNode>(QStringLiteral("table"), rows));
        for (int i = 0; i < 5; ++i)
            blocks.append(
                ParagraphBlock::make(QStringLiteral("after-%1").arg(i), StyledText(QStringLiteral("More prose."))));
        return blocks;
    }

    // Both indices count from zero and must lie inside the table. Text offset 4 falls just after
    // the word "cell", so typing lands inside the text.
    void placeCaret(int row, int column)
    {
        pipeline.submit(makeRequest(
            SetSelectionRequest(DocSelection::collapsed({QStringLiteral("table"), cellNodePosition(row, column, 4)}),
                                SelectionChangeKind::caretPlacement, SelectionReasons::userInteraction)));
    }
};

void typeInTableCell(benchmark::State &state, int rows, int columns)
{
    TableBenchEditor editor(rows, columns);
    // Built once and resubmitted, so the timed loop doesn't include creating the request.
    const EditRequestPtr typeA = makeRequest(InsertTextAtCaretRequest(QStringLiteral("a")));
    int typed = 0;
    for (auto _ : state) {
        editor.pipeline.submit(typeA);
        // Move on to another cell now and then, so that no cell grows without bound.
        if (++typed % 256 == 0) {
            state.PauseTiming();
            // For 200x20 the caret starts at row 100, column 10; after 256 keystrokes it goes to
            // (101, 1), after 512 to (102, 2), wrapping at the edges.
            editor.placeCaret((rows / 2 + typed / 256) % rows, (typed / 256) % columns);
            // Clearing after the move, with the clock stopped, keeps undo history from piling up
            // across the run.
            editor.pipeline.history().clear();
            state.ResumeTiming();
        }
    }
    benchmark::DoNotOptimize(editor.changes);
}

// Initialising this constant is what registers the benchmark; its value carries nothing.
const auto registered = [] {
    benchmark::RegisterBenchmark("BM_TypeInTableCell/200x20",
                                 [](benchmark::State &state) { typeInTableCell(state, 200, 20); });
    return true;
}();

} // namespace
