// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
//
// Find runs over the whole document after every edit while the find bar is
// open, so it must cost about what one regular-expression pass over the
// note's text costs. BM_FindAll searches a 10 MB note for a word that occurs
// 5,000 times (the display limit, so the whole note is scanned);
// BM_FindAllBaseline is a plain global match of the same word over the same
// texts joined into one string, the floor to compare with. BM_ReplaceAll
// replaces 10,000 matches through the edit pipeline as one transaction.
#include "bench_support.h"
#include "editor/editor_controller.h"
#include "editor/find_controller.h"
#include "editor/find_matcher.h"
#include "editor/markdown_reader.h"
#include "editor/md_table_node.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <benchmark/benchmark.h>

using namespace nobrel::editor;
using namespace nobrel::framework;

namespace {

using nobrel::bench::ensureApplication;

const QString needle = QStringLiteral("marmalade");

/// About 10 MB of ordinary note content, with `needle` spread evenly over it
/// exactly `occurrences` times.
QString largeNoteWithNeedle(qint64 bytes, int occurrences)
{
    const QString chunk = QStringLiteral(
        "## Section heading\n\n"
        "A paragraph of ordinary prose with **bold**, *italics* and `code`, long enough to wrap "
        "once or twice in a window of ordinary width.\n\n"
        "- a bullet item\n- another bullet item\n  - a nested one\n\n"
        "- [ ] an open task\n- [x] a finished task\n\n"
        "```cpp\nint add(int a, int b)\n{\n    return a + b; // sum\n}\n```\n\n"
        "| Name | Value |\n| --- | ---: |\n| one | 1 |\n| two | 2 |\n\n"
        "> A quoted line.\n\n");
    const qint64 chunks = bytes / chunk.size() + 1;
    const qint64 every = std::max<qint64>(1, chunks / occurrences);
    QString text;
    text.reserve(int(bytes + chunk.size() + occurrences * 20));
    int placed = 0;
    for (qint64 i = 0; i < chunks; ++i) {
        text += chunk;
        if (placed < occurrences && i % every == 0) {
            text += QStringLiteral("Some ") + needle + QStringLiteral(" on toast.\n\n");
            ++placed;
        }
    }
    while (placed++ < occurrences)
        text += needle + QStringLiteral("\n\n");
    return text;
}

const EditorDocument &tenMegabyteNote()
{
    static const EditorDocument document = markdownToDocument(largeNoteWithNeedle(10'000'000, 5000));
    return document;
}

/// The scanned texts of a document joined by line breaks, as one string.
QString joinedTexts(const EditorDocument &document)
{
    QString joined;
    for (const BlockPtr &block : document.blocks()) {
        if (const StyledText *text = textOf(*block)) {
            joined += text->text();
            joined += QLatin1Char('\n');
        } else if (const auto *table = block->as<MdTableNode>()) {
            for (const MdTableRow &row : table->rows()) {
                for (const MdTableCell &cell : row) {
                    joined += cell->text().text();
                    joined += QLatin1Char('\n');
                }
            }
        }
    }
    return joined;
}

void BM_FindAll(benchmark::State &state)
{
    const EditorDocument &document = tenMegabyteNote();
    int found = 0;
    for (auto _ : state) {
        const FindResult result = findMatches(document, needle, FindOptions());
        found = int(result.matches.size());
        benchmark::DoNotOptimize(found);
    }
    state.counters["matches"] = found;
    state.counters["blocks"] = document.blockCount();
}
BENCHMARK(BM_FindAll)->Name("BM_FindAll/10MB")->Unit(benchmark::kMillisecond);

void BM_FindAllRegex(benchmark::State &state)
{
    const EditorDocument &document = tenMegabyteNote();
    int found = 0;
    for (auto _ : state) {
        const FindResult result = findMatches(document, needle, FindOptions().copyWith({}, {}, true));
        found = int(result.matches.size());
        benchmark::DoNotOptimize(found);
    }
    state.counters["matches"] = found;
}
BENCHMARK(BM_FindAllRegex)->Name("BM_FindAllRegex/10MB")->Unit(benchmark::kMillisecond);

void BM_FindAllBaseline(benchmark::State &state)
{
    const QString joined = joinedTexts(tenMegabyteNote());
    const QRegularExpression re(QRegularExpression::escape(needle),
                                QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    re.optimize();
    int found = 0;
    for (auto _ : state) {
        found = 0;
        QRegularExpressionMatchIterator it = re.globalMatch(joined);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            benchmark::DoNotOptimize(match.capturedStart());
            ++found;
        }
    }
    state.counters["matches"] = found;
    state.counters["bytes"] = double(joined.size());
}
BENCHMARK(BM_FindAllBaseline)->Name("BM_FindAllBaseline/10MB")->Unit(benchmark::kMillisecond);

void BM_ReplaceAll(benchmark::State &state)
{
    ensureApplication();
    const int matches = int(state.range(0));
    QString markdown;
    for (int i = 0; i < matches / 10; ++i)
        markdown += QStringLiteral("Paragraph %1: ").arg(i) + QStringLiteral("cat and ").repeated(10) + QStringLiteral("\n\n");
    auto controller = EditorController::create();
    FindController find(*controller);
    int replaced = 0;
    for (auto _ : state) {
        state.PauseTiming();
        controller->replaceDocumentFromRawText(markdown, 0);
        find.open(QStringLiteral("cat"), true);
        find.setReplacement(QStringLiteral("dog"));
        state.ResumeTiming();
        replaced = find.replaceAll();
        state.PauseTiming();
        find.close();
        state.ResumeTiming();
    }
    state.counters["replaced"] = replaced;
    find.dispose();
    controller->dispose();
}
BENCHMARK(BM_ReplaceAll)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
