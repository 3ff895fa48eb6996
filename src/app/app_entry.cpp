// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// The application library's entry point, called by the host once every
// channel handler exists.
#include "app/editor_windows.h"
#include "app/window_image_access.h"
#include "channel/app_entry_point.h"
#include "native/native_clients.h"

#include <QApplication>
#include <QPalette>
#include <QSettings>

namespace {

// Lives for the rest of the process, like the host's messenger.
struct Application
{
    explicit Application(nobrel::channel::BinaryMessenger *messenger)
        : settings(QStringLiteral("Nobrel"), QStringLiteral("Nobrel")),
          imageAccess(messenger, &settings, nobrel::app::cancellingFolderChooser()), windows(&imageAccess),
          fileOpen(messenger, [this](QString path) { return windows.openFromFinder(std::move(path)); })
    {
    }
    QSettings settings;
    nobrel::images::ImageAccessController imageAccess;
    nobrel::app::EditorWindows windows;
    nobrel::native::NativeFileOpen fileOpen;
};

QCoro::Task<> openFirstWindow(Application *application)
{
    // Grants from earlier runs first, so that the first note's images show
    // at once; a slow or failing host is logged and waited for 3 s at most.
    auto restore = application->imageAccess.restoreGrantsAtStart();
    co_await restore;
    const bool opened = co_await application->fileOpen.openInitialFileIfAny();
    if (!opened) {
        application->windows.showPlaceholder();
    }
}

// NOBREL_APPEARANCE=dark asks for the dark appearance where the desktop has
// no dark theme to follow (a bare X server, screenshots); the editor picks
// its palette from the application's window colour.
void applyAppearanceOverride()
{
    if (qEnvironmentVariable("NOBREL_APPEARANCE") != QLatin1String("dark"))
        return;
    QPalette dark;
    const QColor window(0x26, 0x2A, 0x2E);
    const QColor base(0x1E, 0x22, 0x26);
    const QColor text(0xB8, 0xBF, 0xC6);
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::Base, base);
    dark.setColor(QPalette::AlternateBase, window);
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::Button, window);
    dark.setColor(QPalette::ToolTipBase, window);
    dark.setColor(QPalette::ToolTipText, text);
    dark.setColor(QPalette::Highlight, QColor(0x8A, 0xA5, 0xC6));
    dark.setColor(QPalette::HighlightedText, base);
    QApplication::setPalette(dark);
}

} // namespace

extern "C" Q_DECL_EXPORT int nobrel_app_main(int abiVersion, nobrel::channel::BinaryMessenger *messenger)
{
    if (abiVersion != NOBREL_APP_ABI_VERSION || !messenger || !QCoreApplication::instance()) {
        return 2;
    }
    applyAppearanceOverride();
    static Application *application = new Application(messenger);
    openFirstWindow(application);
    return 0;
}
