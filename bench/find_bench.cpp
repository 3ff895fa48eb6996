// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
//
// Find runs over the whole document after every edit while the find bar is
// open, so it must cost about what one regular-expression pass over the
// note's text costs. BM_FindAll searches a 10 MB note for a word that occurs
// 5,000 times (the display limit, so the whole note is scanned) through the
// text index the find bar keeps while it is open; BM_FindAllBaseline is a
// plain global match of the same word over the same texts joined into one
// string, the floor to compare with. BM_FindIndexKeystroke is what one
// keystroke costs the index (one block changed, the index brought up to
// date), BM_FindAfterKeystroke the same followed by the search again, and
// BM_FindIndexBuild the one-time build when the bar opens. BM_ReplaceAll
// replaces 10,000 matches through the edit pipeline as one transaction.
#include "bench_support.h"
#include "blocks/md_table_node.h"
#include "controller/editor_controller.h"
#include "find/find_controller.h"
#include "find/find_matcher.h"
#include "find/find_text_index.h"
#include "markdown/markdown_reader.h"
#include "setup/editor_setup.h"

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
    const QString chunk = QString::fromUtf8(nobrel::bench::ordinaryNoteChunk);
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
    FindTextIndex index(document);
    int found = 0;
    for (auto _ : state) {
        const FindResult result = findMatches(index, needle, FindOptions());
        found = int(result.matches.size());
        benchmark::DoNotOptimize(found);
    }
    state.counters["matches"] = found;
    state.counters["blocks"] = document.blockCount();
    state.counters["chunks"] = double(index.chunks().size());
}
BENCHMARK(BM_FindAll)->Name("BM_FindAll/10MB")->Unit(benchmark::kMillisecond);

void BM_FindAllRegex(benchmark::State &state)
{
    const EditorDocument &document = tenMegabyteNote();
    FindTextIndex index(document);
    int found = 0;
    for (auto _ : state) {
        const FindResult result = findMatches(index, needle, FindOptions().copyWith({}, {}, true));
        found = int(result.matches.size());
        benchmark::DoNotOptimize(found);
    }
    state.counters["matches"] = found;
}
BENCHMARK(BM_FindAllRegex)->Name("BM_FindAllRegex/10MB")->Unit(benchmark::kMillisecond);

/// Searching without a kept index: every text gathered afresh.
void BM_FindAllWithoutIndex(benchmark::State &state)
{
    const EditorDocument &document = tenMegabyteNote();
    for (auto _ : state) {
        const FindResult result = findMatches(document, needle, FindOptions());
        benchmark::DoNotOptimize(result.matches.size());
    }
}
BENCHMARK(BM_FindAllWithoutIndex)->Name("BM_FindAllWithoutIndex/10MB")->Unit(benchmark::kMillisecond);

void BM_FindIndexBuild(benchmark::State &state)
{
    const EditorDocument &document = tenMegabyteNote();
    for (auto _ : state) {
        FindTextIndex index(document);
        benchmark::DoNotOptimize(index.chunks().size());
    }
}
BENCHMARK(BM_FindIndexBuild)->Name("BM_FindIndexBuild/10MB")->Unit(benchmark::kMillisecond);

/// A keystroke in the middle of the 10 MB note: one paragraph replaced by
/// a copy with a character more or less, as the edit pipeline does, and the
/// change told to the index. With `search` the find bar's search follows.
void keystrokes(benchmark::State &state, bool search)
{
    EditorDocument document(tenMegabyteNote().blocks());
    FindTextIndex index(document);
    int at = document.blockCount() / 2;
    while (!textOf(*document.blockAt(at)))
        ++at;
    const QString id = document.blockAt(at)->id();
    const QString text = textOf(*document.blockAt(at))->text();
    bool longer = false;
    for (auto _ : state) {
        longer = !longer;
        document.replaceBlock(id, ParagraphBlock::make(id, StyledText(longer ? text + QLatin1Char('x') : text)));
        index.noteChanges({{DocumentEdit::Kind::BlockContentChanged, id}});
        if (search) {
            const FindResult result = findMatches(index, needle, FindOptions());
            benchmark::DoNotOptimize(result.matches.size());
        } else {
            benchmark::DoNotOptimize(index.chunks().size());
        }
    }
    state.counters["full builds"] = index.fullBuilds();
}

void BM_FindIndexKeystroke(benchmark::State &state)
{
    keystrokes(state, false);
}
BENCHMARK(BM_FindIndexKeystroke)->Name("BM_FindIndexKeystroke/10MB")->Unit(benchmark::kMicrosecond);

void BM_FindAfterKeystroke(benchmark::State &state)
{
    keystrokes(state, true);
}
BENCHMARK(BM_FindAfterKeystroke)->Name("BM_FindAfterKeystroke/10MB")->Unit(benchmark::kMillisecond);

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
        markdown +=
            QStringLiteral("Paragraph %1: ").arg(i) + QStringLiteral("cat and ").repeated(10) + QStringLiteral("\n\n");
    auto controller = createEditorController();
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
