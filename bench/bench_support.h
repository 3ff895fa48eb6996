// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QApplication>
#include <QCoreApplication>

namespace nobrel::bench {

/// Benchmarks of code that posts events or uses the thread pool's watchers
/// need an application object; a GUI benchmark may have made one already.
inline void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "nobrel_bench";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

/// Widget benchmarks need a QApplication, and it must exist before any other
/// benchmark makes a QCoreApplication: call this from a static object's
/// initialiser, which runs before main. The application lives as long as
/// the process.
inline bool ensureWidgetApplication()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "nobrel_bench";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QApplication(argc, argv);
    return true;
}

/// One stretch of an ordinary note holding the blocks real notes hold:
/// a heading, prose with inline styles, lists, tasks, code, a table and a
/// quote. Large-note benchmarks repeat it.
inline constexpr char ordinaryNoteChunk[] =
    "## Section heading\n\n"
    "A paragraph of ordinary prose with **bold**, *italics* and `code`, long enough to wrap "
    "once or twice in a window of ordinary width.\n\n"
    "- a bullet item\n- another bullet item\n  - a nested one\n\n"
    "- [ ] an open task\n- [x] a finished task\n\n"
    "```cpp\nint add(int a, int b)\n{\n    return a + b; // sum\n}\n```\n\n"
    "| Name | Value |\n| --- | ---: |\n| one | 1 |\n| two | 2 |\n\n"
    "> A quoted line.\n\n";

} // namespace nobrel::bench
