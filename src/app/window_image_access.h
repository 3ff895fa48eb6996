// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// What an editing window offers the image access flow. The grant dialog and
// the native folder chooser come with the full document window; until then
// the window answers every question with "not now", so a note whose images
// live in folders the application may not read opens as usual and shows
// those images as their links. The folders that need access are logged.

#include "images/image_access_controller.h"
#include "images/image_access_flow.h"

#include <QPointer>
#include <QWidget>

namespace nobrel::app {

/// The flow's view of `window`: shown while the window is visible; the
/// grant dialog logs the folders and is dismissed; messages are logged.
images::ImageAccessWindow decliningImageAccessWindow(QPointer<QWidget> window);

/// A folder chooser that is always cancelled (no folder is picked).
images::ImageFolderPicker::Chooser cancellingFolderChooser();

} // namespace nobrel::app
