// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "app/window_image_access.h"

#include <QLoggingCategory>

namespace nobrel::app {

namespace {

// Supplies the image access flow with a window and a folder chooser that decline every request.
// Each callback logs what was asked and finishes without suspending, so the flow gets its answer
// at once and no dialog appears.
Q_LOGGING_CATEGORY(lcWindowImages, "nobrel.app.images")

// Kept out of the coroutines: GCC 12 cannot compile QStringLiteral there.
void logFoldersNeedingAccess(const QStringList &folders)
{
    qCInfo(lcWindowImages).noquote() << "Images in these folders cannot be read until access is granted:"
                                     << folders.join(QStringLiteral(", "));
}

void logMessage(const QString &text)
{
    qCInfo(lcWindowImages).noquote() << text;
}

void logChooserUnavailable(const QString &folder)
{
    qCInfo(lcWindowImages).noquote() << "No folder chooser in this window; not granting" << folder;
}

} // namespace

images::ImageAccessWindow decliningImageAccessWindow(QPointer<QWidget> window)
{
    images::ImageAccessWindow access;
    // Captures the QPointer by value, so the callback may outlive the window and then reports it
    // as not shown.
    access.isShown = [window] { return window && window->isVisible(); };
    // Captures nothing and takes its arguments by value, so the coroutine does not depend on the
    // lambda object staying alive.
    access.showGrantDialog = [](std::shared_ptr<images::DismissFlag>,
                                QStringList folders) -> QCoro::Task<std::optional<images::ImageAccessChoice>> {
        logFoldersNeedingAccess(folders);
        co_return std::nullopt;
    };
    access.showMessage = [](QString text) -> QCoro::Task<> {
        logMessage(text);
        co_return;
    };
    return access;
}

images::ImageFolderPicker::Chooser cancellingFolderChooser()
{
    return [](QString startFolder, QString) -> QCoro::Task<std::optional<QString>> {
        // An empty result is what a cancelled chooser gives.
        logChooserUnavailable(startFolder);
        co_return std::nullopt;
    };
}

} // namespace nobrel::app
