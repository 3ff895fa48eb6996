// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// Listing a big notes folder: every note in nested folders, each folder
// listed the way a rescan with every folder expanded lists it. Must stay
// well under 300 ms for 10,000 notes. And the panel showing such a folder,
// every folder expanded, after a change on disk: the rescan lists on the
// thread pool, so what counts is the longest stretch the UI thread is busy
// (rebuilding the rows and repainting), which must stay under a frame.
#include "bench_support.h"
#include "channel/local_messenger.h"
#include "folder_sidebar/file_tree.h"
#include "folder_sidebar/folder_sidebar_controller.h"
#include "folder_sidebar/folder_sidebar_view.h"
#include "setup/editor_setup.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QSettings>
#include <QTemporaryDir>

#include <ctime>

#include <benchmark/benchmark.h>

using namespace nobrel::folder_sidebar;

namespace {

const bool sidebarApplication = nobrel::bench::ensureWidgetApplication();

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

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

/// The longest stretch the UI thread was busy, in wall time and in the
/// thread's own CPU time (on a loaded machine the wall time also counts the
/// time the thread waited for a core).
struct Slices
{
    double wall = 0;
    double cpu = 0;
};

/// Runs the event loop one batch at a time until `done`, keeping the
/// longest batch.
template<typename Predicate>
void runUntil(Predicate done, Slices &slices)
{
    QElapsedTimer slice;
    while (!done()) {
        slice.start();
        const double cpu = threadCpuMs();
        QApplication::processEvents(QEventLoop::AllEvents);
        slices.wall = std::max(slices.wall, slice.nsecsElapsed() / 1e6);
        slices.cpu = std::max(slices.cpu, threadCpuMs() - cpu);
        if (!done())
            QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
}

void BM_SidebarRescan(benchmark::State &state)
{
    using namespace nobrel;
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("notes"));
    makeNotesFolder(root, int(state.range(0)));
    // A host that answers nothing: the folder bookmark is neutral then.
    channel::LocalMessengerLink link;
    QSettings settings(dir.filePath(QStringLiteral("app.ini")), QSettings::IniFormat);
    FolderSidebarCollaborators collaborators;
    collaborators.messenger = link.application();
    collaborators.settings = &settings;
    collaborators.editor = editor::createEditorController();
    collaborators.otherEditors = [] { return QList<FolderSidebarCollaborators::EditorPtr>(); };
    collaborators.onFileCreated = [](const QString &) {};
    FolderSidebarController sidebar(collaborators);
    Slices ignored;
    runUntil([&] { return sidebar.isReady(); }, ignored);
    bool opened = false;
    [](FolderSidebarController *sidebar, QString root, bool *opened) -> QCoro::Task<> {
        co_await sidebar->openFolder(root);
        *opened = true;
    }(&sidebar, root, &opened);
    runUntil([&] { return opened && sidebar.root(); }, ignored);
    // Every folder expanded: 10,000 notes are 10,110 rows.
    std::function<void(FolderTreeNode &)> expandAll = [&](FolderTreeNode &folder) {
        for (const FileTreeNodePtr &child : *folder.children) {
            if (auto *sub = dynamic_cast<FolderTreeNode *>(child.get())) {
                sidebar.toggleExpanded(*sub);
                expandAll(*sub);
            }
        }
    };
    expandAll(*sidebar.root());
    FolderSidebarView view(sidebar);
    view.resize(240, 900);
    view.show();
    view.setCurrentPath(root + QStringLiteral("/Area 5/Topic 5/Note 3.md"));
    runUntil([&] { return view.isVisible(); }, ignored);

    Slices longest;
    int round = 0;
    for (auto _ : state) {
        // A note appears on disk; the watcher's debounce starts the rescan.
        QFile(QStringLiteral("%1/Area 3/Topic %2/Added %3.md").arg(root).arg(round % 10).arg(round))
            .open(QIODevice::WriteOnly);
        ++round;
        const int rowsBefore = view.list()->model()->rowCount();
        runUntil([&] { return view.list()->model()->rowCount() > rowsBefore; }, longest);
        // The repaint the change asked for.
        runUntil([&, first = true]() mutable { return !std::exchange(first, false); }, longest);
    }
    state.counters["longest_ui_slice_ms"] = longest.wall;
    state.counters["longest_ui_slice_cpu_ms"] = longest.cpu;
    state.counters["rows"] = view.list()->model()->rowCount();
    sidebar.dispose();
}
BENCHMARK(BM_SidebarRescan)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
