// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
//
// A keystroke in a code block must cost about the same in a short block and
// in a long one: the whole submission (typing command, every reaction with
// the incremental recolouring, the controller's change handling) runs
// through an editor built by `EditorController`, with the inline Markdown
// plugin attached as the editor screen attaches it.
#include "bench_support.h"
#include "blocks/markdown_keys.h"
#include "controller/editor_controller.h"
#include "setup/editor_setup.h"
#include "typing/typed_markdown_conversions.h"

#include <QCoreApplication>
#include <QStringList>

#include <benchmark/benchmark.h>

using namespace nobrel::editor;
using namespace nobrel::framework;

namespace {

using nobrel::bench::ensureApplication;

/// C++ code of `lineCount` lines: comments, strings, numbers and keywords.
QString cppCode(int lineCount)
{
    const QStringList pattern = {
        QStringLiteral("/* Computes the running total"),
        QStringLiteral("   of the values seen so far. */"),
        QStringLiteral("static int total%1(const std::vector<int> &values) {"),
        QStringLiteral("    int sum = 0x%1; // start from the index"),
        QStringLiteral("    for (int v : values) { sum += v * 2.5; }"),
        QStringLiteral("    const char *name = \"total %1\";"),
        QStringLiteral("    return sum;"),
        QStringLiteral("}"),
    };
    QStringList lines;
    for (int i = 0; i < lineCount; ++i) {
        const QString &line = pattern[i % pattern.size()];
        lines << (line.contains(QLatin1String("%1")) ? line.arg(i) : line);
    }
    return lines.join(QLatin1Char('\n'));
}

/// One letter typed inside an identifier on the middle line of an N-line
/// code block, then deleted again, so every iteration starts from the same
/// text. Both are whole submissions; the time is per pair.
///
/// Typing and Backspace never merge into one undo entry, so each round
/// leaves two versions of the block in the history. `keptRounds` is how many
/// rounds' versions stay there before they are dropped. Real typing merges
/// into one entry whose in-between versions are dropped at once, which
/// `keptRounds` 1 matches (dropping them is timed: freeing is part of the
/// cost). Kept longer, every keystroke writes fresh memory, and faults it in
/// again once the dropped versions went back to the system: that is the cost
/// of the history's memory, shown apart by BM_TypeInCodeBlockKeepingHistory,
/// which drops them untimed every 64 rounds.
void typeInCodeBlock(benchmark::State &state, int keptRounds)
{
    ensureApplication();
    const int lineCount = int(state.range(0));
    const QString code = cppCode(lineCount);
    int offset = 0;
    for (int line = 0; line < lineCount / 2; ++line)
        offset = int(code.indexOf(QLatin1Char('\n'), offset)) + 1;
    offset = int(code.indexOf(QStringLiteral("sum"), offset)) + 1;

    auto controller = createEditorController();
    EditPipeline &editor = controller->editor();
    const QString id = QStringLiteral("code");
    BlockPtr block = ParagraphBlock::make(id, StyledText(code), QStringLiteral("code"))
                         ->withMetadataValue(MarkdownKeys::codeLanguage, QStringLiteral("cpp"));
    editor.submit(makeRequest(ReplaceAllBlocksRequest({block})));
    CodeBlockSafeMarkdownPlugin().attach(editor);
    editor.submit(
        makeRequest(SetSelectionRequest(DocSelection::collapsed({id, NodePosition::text(offset)}),
                                        SelectionChangeKind::caretPlacement, SelectionReasons::userInteraction)));
    if (!textOf(*controller->document().blockAt(0))->hasSpans())
        state.SkipWithError("the code block was not coloured");

    const EditRequestPtr type = makeRequest(InsertTextAtCaretRequest(QStringLiteral("x")));
    const EditRequestPtr erase = makeRequest(DeleteBackwardRequest());
    int round = 0;
    for (auto _ : state) {
        editor.submit(type);
        editor.submit(erase);
        if (++round % keptRounds != 0)
            continue;
        if (keptRounds == 1) {
            editor.history().clear();
            continue;
        }
        state.PauseTiming();
        editor.history().clear();
        state.ResumeTiming();
    }
    if (textOf(*controller->document().blockAt(0))->text() != code)
        state.SkipWithError("the text did not come back");
    controller->dispose();
}

void BM_TypeInCodeBlock(benchmark::State &state)
{
    typeInCodeBlock(state, 1);
}
BENCHMARK(BM_TypeInCodeBlock)->Arg(20)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_TypeInCodeBlockKeepingHistory(benchmark::State &state)
{
    typeInCodeBlock(state, 64);
}
BENCHMARK(BM_TypeInCodeBlockKeepingHistory)->Arg(20)->Arg(2000)->Unit(benchmark::kMicrosecond);

/// One letter typed in the middle of a paragraph of one 2 MB line dense with
/// styles, and erased again, through the whole editor with every typing
/// rule: what a keystroke costs before the view, which BM_TypeInHugeParagraph
/// adds.
void BM_TypeInHugeParagraphEditor(benchmark::State &state)
{
    ensureApplication();
    QString text;
    QVector<AttributionSpan> spans;
    constexpr int length = 2 * 1024 * 1024;
    text.reserve(length + 100);
    for (int n = 0; text.size() < length; ++n) {
        const auto styled = [&](const QString &part, const Attribution &attribution) {
            const int start = int(text.size());
            text += part;
            spans.append({attribution, start, int(text.size()) - 1});
        };
        text += QStringLiteral("word %1 ").arg(n);
        styled(QStringLiteral("bold %1").arg(n), Attribution::bold());
        text += QStringLiteral(" then ");
        styled(QStringLiteral("a link %1").arg(n),
               Attribution::link(QStringLiteral("https://example.com/p/%1").arg(n)));
        text += QStringLiteral(" with ");
        styled(QStringLiteral("code %1").arg(n), Attribution::code());
        text += QStringLiteral(" and more; ");
    }
    auto controller = createEditorController();
    EditPipeline &editor = controller->editor();
    const QString id = QStringLiteral("huge");
    editor.submit(makeRequest(ReplaceAllBlocksRequest({ParagraphBlock::make(id, StyledText(text, spans))})));
    CodeBlockSafeMarkdownPlugin().attach(editor);
    editor.submit(
        makeRequest(SetSelectionRequest(DocSelection::collapsed({id, NodePosition::text(length / 2)}),
                                        SelectionChangeKind::caretPlacement, SelectionReasons::userInteraction)));
    const EditRequestPtr type = makeRequest(InsertTextAtCaretRequest(QStringLiteral("x")));
    const EditRequestPtr erase = makeRequest(DeleteBackwardRequest());
    const int joins = StyledText::joinCount();
    for (auto _ : state) {
        editor.submit(type);
        state.PauseTiming();
        editor.submit(erase);
        editor.history().clear();
        state.ResumeTiming();
    }
    state.counters["wholeTextJoins"] = double(StyledText::joinCount() - joins) / double(state.iterations());
    if (textOf(*controller->document().blockAt(0))->text() != text)
        state.SkipWithError("the text did not come back");
    controller->dispose();
}
BENCHMARK(BM_TypeInHugeParagraphEditor)->Name("BM_TypeInHugeParagraphEditor/2MB")->Unit(benchmark::kMicrosecond);

} // namespace
