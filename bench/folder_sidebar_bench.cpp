// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// Listing a big notes folder: every note in nested folders, each folder
// listed the way a rescan with every folder expanded lists it. Must stay
// well under 300 ms for 10,000 notes.
#include "folder_sidebar/file_tree.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace nobrel::folder_sidebar;

namespace {

// 10 top folders of 10 sub-folders each, the notes spread evenly over the
// sub-folders, plus a few files that are not notes.
void makeNotesFolder(const QString &root, int notes)
{
    const int perFolder = std::max(1, notes / 100);
    int made = 0;
    for (int top = 0; top < 10; ++top) {
        for (int sub = 0; sub < 10; ++sub) {
            const QString folder = QStringLiteral("%1/Area %2/Topic %3").arg(root).arg(top).arg(sub);
            QDir().mkpath(folder);
            QFile(folder + QStringLiteral("/attachment.png")).open(QIODevice::WriteOnly);
            for (int i = 0; i < perFolder && made < notes; ++i, ++made)
                QFile(QStringLiteral("%1/Note %2.md").arg(folder).arg(i)).open(QIODevice::WriteOnly);
        }
    }
}

int listAll(const QString &folder)
{
    int count = 0;
    for (const FileTreeNodePtr &node : scanDirectory(folder)) {
        ++count;
        if (dynamic_cast<FolderTreeNode *>(node.get()))
            count += listAll(node->path);
    }
    return count;
}

void BM_ListFolder(benchmark::State &state)
{
    QTemporaryDir dir;
    makeNotesFolder(dir.path(), int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(listAll(dir.path()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListFolder)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
