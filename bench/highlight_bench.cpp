// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "code_blocks/code_highlighter.h"

#include <benchmark/benchmark.h>

#include <QStringList>

using namespace nobrel::editor;

namespace {

/// A C++ code block of `lineCount` lines with the usual mix of comments,
/// strings, numbers, keywords and a multi-line block comment now and then.
QString cppCode(int lineCount)
{
    const QStringList pattern = {
        QStringLiteral("/* Computes the running total"),
        QStringLiteral("   of the values seen so far. */"),
        QStringLiteral("static int total%1(const std::vector<int> &values) {"),
        QStringLiteral("    int sum = 0x%1; // start from the index"),
        QStringLiteral("    for (int v : values) { sum += v * 2.5; }"),
        QStringLiteral("    const char *name = \"total %1\";"),
        QStringLiteral("    if (sum > 100) return -1;"),
        QStringLiteral("    return sum;"),
        QStringLiteral("}"),
        QString(),
    };
    QStringList lines;
    lines.reserve(lineCount);
    for (int i = 0; i < lineCount; ++i) {
        const QString &line = pattern[i % pattern.size()];
        lines << (line.contains(QLatin1String("%1")) ? line.arg(i) : line);
    }
    return lines.join(QLatin1Char('\n'));
}

/// The offset of a spot inside an identifier on the middle line, where typing
/// a letter changes no highlighter state.
int middleTypingOffset(const QString &code, int lineCount)
{
    int offset = 0;
    for (int line = 0; line < lineCount / 2; ++line)
        offset = int(code.indexOf(QLatin1Char('\n'), offset)) + 1;
    const int wordStart = int(code.indexOf(QStringLiteral("sum"), offset));
    return wordStart >= 0 ? wordStart + 1 : offset;
}

void BM_HighlightFull(benchmark::State &state)
{
    const int lineCount = int(state.range(0));
    const QString code = cppCode(lineCount);
    for (auto _ : state)
        benchmark::DoNotOptimize(highlightCode(code, QStringLiteral("cpp")));
    state.SetItemsProcessed(state.iterations() * lineCount);
}
BENCHMARK(BM_HighlightFull)->Arg(20)->Arg(2000)->Unit(benchmark::kMicrosecond);

/// One character typed (and, on the next iteration, deleted again) in the
/// middle line, re-highlighted through the block's cache.
void BM_HighlightIncrementalKeystroke(benchmark::State &state)
{
    const int lineCount = int(state.range(0));
    const QString original = cppCode(lineCount);
    QString typed = original;
    typed.insert(middleTypingOffset(original, lineCount), QLatin1Char('x'));

    CodeBlockHighlightState cache;
    cache.update(original, QStringLiteral("cpp"));
    bool withLetter = false;
    for (auto _ : state) {
        withLetter = !withLetter;
        benchmark::DoNotOptimize(cache.update(withLetter ? typed : original, QStringLiteral("cpp")));
    }
    if (cache.lastHighlightedLineCount() != 1)
        state.SkipWithError("the keystroke re-highlighted more than its line");
}
BENCHMARK(BM_HighlightIncrementalKeystroke)->Arg(20)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace
