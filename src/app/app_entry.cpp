// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// The application library's entry point, called by the host once every
// channel handler exists.
#include "app/md_root.h"
#include "channel/app_entry_point.h"

#include <QApplication>
#include <QSettings>

extern "C" Q_DECL_EXPORT int nobrel_app_main(int abiVersion, nobrel::channel::BinaryMessenger *messenger)
{
    if (abiVersion != NOBREL_APP_ABI_VERSION || !messenger || !QCoreApplication::instance()) {
        return 2;
    }
    // No widget of ours draws with OpenGL. Without this every top-level
    // window asks for a surface that can, which loads the GL driver (a
    // software renderer on many machines) before the first window shows:
    // most of the start-up time.
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    // Both live for the rest of the process, like the host's messenger.
    static auto *settings = new QSettings(QStringLiteral("Nobrel"), QStringLiteral("Nobrel"));
    static auto *root = new nobrel::app::MdRoot(messenger, settings);
    root->start();
    return 0;
}
