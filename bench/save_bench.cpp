// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
//
// The crash-safe save of a large note, on its own: the journal (header,
// checksum, text, flush), the reservation of room, the rewrite in place and
// its flush. The text goes over a note of the same size, as an autosave of
// a large note does; wall time, with the disk's flushes in it.
#include "storage/safe_file_write.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace nobrel::editor;

namespace {

QByteArray noteOfSize(qint64 bytes, char letter)
{
    QByteArray text(int(bytes), letter);
    for (qint64 i = 79; i < bytes; i += 80)
        text[int(i)] = '\n';
    return text;
}

void BM_SafeWriteFile(benchmark::State &state, qint64 bytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.md"));
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(noteOfSize(bytes, 'o'));
    }
    const QByteArray texts[] = {noteOfSize(bytes, 'a'), noteOfSize(bytes, 'b')};
    int round = 0;
    for (auto _ : state)
        safeWriteFile(path, texts[round++ % 2]);
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

} // namespace

BENCHMARK_CAPTURE(BM_SafeWriteFile, 100MB, qint64(100) << 20)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_SafeWriteFile, 100KB, qint64(100) << 10)->Unit(benchmark::kMillisecond)->Iterations(50);
