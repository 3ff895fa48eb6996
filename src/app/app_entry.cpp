// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// The application library's entry point, called by the host once every
// channel handler exists.
#include "app/note_windows.h"
#include "channel/app_entry_point.h"
#include "native/native_clients.h"

#include <QCoreApplication>

namespace {

// Lives for the rest of the process, like the host's messenger.
struct Application
{
    explicit Application(nobrel::channel::BinaryMessenger *messenger)
        : fileOpen(messenger, [this](QString path) { return windows.openFromFinder(std::move(path)); })
    {
    }
    nobrel::app::NoteWindows windows;
    nobrel::native::NativeFileOpen fileOpen;
};

QCoro::Task<> openFirstWindow(Application *application)
{
    const bool opened = co_await application->fileOpen.openInitialFileIfAny();
    if (!opened) {
        application->windows.showPlaceholder();
    }
}

} // namespace

extern "C" Q_DECL_EXPORT int nobrel_app_main(int abiVersion, nobrel::channel::BinaryMessenger *messenger)
{
    if (abiVersion != NOBREL_APP_ABI_VERSION || !messenger || !QCoreApplication::instance()) {
        return 2;
    }
    static Application *application = new Application(messenger);
    openFirstWindow(application);
    return 0;
}
