// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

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

} // namespace nobrel::bench
