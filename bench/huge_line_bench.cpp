// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
//
// A note made of one 2 MB line dense with emphasis, links and code spans
// (minified text pasted into a note, a generated table row), read and
// written, beside 2 MB of ordinary notes read and written in the same run:
// a huge line should cost about what the same amount of ordinary text costs.
#include "bench_support.h"
#include "markdown/markdown_reader.h"
#include "markdown/markdown_writer.h"

#include <QString>

#include <benchmark/benchmark.h>

using namespace nobrel::editor;

namespace {

constexpr qsizetype twoMegabytes = 2 * 1024 * 1024;

/// One line of about `size` characters: words, bold, italics, links and
/// code spans one after another, with no line break anywhere.
const QString &hugeLine()
{
    static const QString line = [] {
        QString text;
        text.reserve(twoMegabytes + 200);
        for (int n = 0; text.size() < twoMegabytes; ++n) {
            const QString i = QString::number(n);
            text += QStringLiteral("word ") + i + QStringLiteral(" **bold ") + i
                    + QStringLiteral("** and *italic* then [a link ") + i + QStringLiteral("](https://example.com/p/")
                    + i + QStringLiteral(") with `code ") + i + QStringLiteral("` and more; ");
        }
        return text;
    }();
    return line;
}

const QString &ordinaryNotes()
{
    static const QString notes = [] {
        QString text;
        const QString chunk = QString::fromUtf8(nobrel::bench::ordinaryNoteChunk);
        while (text.size() < twoMegabytes)
            text += chunk;
        return text;
    }();
    return notes;
}

void BM_OpenHugeLine(benchmark::State &state)
{
    const QString &text = hugeLine();
    for (auto _ : state)
        benchmark::DoNotOptimize(markdownToDocument(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_OpenHugeLine)->Name("BM_OpenHugeLine/2MB")->Unit(benchmark::kMillisecond)->Iterations(1);

/// The same density of styles among the literal stars and underscores of
/// ordinary prose ("2 * 3", snake_case): cmark-gfm reads such a line whole in
/// seconds (its emphasis and link handling is quadratic there), so the
/// reader must still take it in pieces.
const QString &hugeMixedLine()
{
    static const QString line = [] {
        QString text;
        text.reserve(twoMegabytes + 200);
        for (int n = 0; text.size() < twoMegabytes; ++n) {
            const QString i = QString::number(n);
            text += QStringLiteral("word ") + i + QStringLiteral(" is 2 * ") + i
                    + QStringLiteral(" in snake_case **bold ") + i + QStringLiteral("** and *italic* then [a link ") + i
                    + QStringLiteral("](https://example.com/p/") + i + QStringLiteral(") with `code ") + i
                    + QStringLiteral("` and more; ");
        }
        return text;
    }();
    return line;
}

void BM_OpenHugeMixedLine(benchmark::State &state)
{
    const QString &text = hugeMixedLine();
    for (auto _ : state)
        benchmark::DoNotOptimize(markdownToDocument(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_OpenHugeMixedLine)->Name("BM_OpenHugeMixedLine/2MB")->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReadOrdinaryNotes(benchmark::State &state)
{
    const QString &text = ordinaryNotes();
    for (auto _ : state)
        benchmark::DoNotOptimize(markdownToDocument(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_ReadOrdinaryNotes)->Name("BM_ReadOrdinaryNotes/2MB")->Unit(benchmark::kMillisecond);

void BM_SaveHugeLine(benchmark::State &state)
{
    const auto document = markdownToDocument(hugeLine());
    for (auto _ : state)
        benchmark::DoNotOptimize(documentToMarkdown(document));
    state.SetBytesProcessed(state.iterations() * hugeLine().size());
}
BENCHMARK(BM_SaveHugeLine)->Name("BM_SaveHugeLine/2MB")->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WriteOrdinaryNotes(benchmark::State &state)
{
    const auto document = markdownToDocument(ordinaryNotes());
    for (auto _ : state)
        benchmark::DoNotOptimize(documentToMarkdown(document));
    state.SetBytesProcessed(state.iterations() * ordinaryNotes().size());
}
BENCHMARK(BM_WriteOrdinaryNotes)->Name("BM_WriteOrdinaryNotes/2MB")->Unit(benchmark::kMillisecond);

} // namespace
