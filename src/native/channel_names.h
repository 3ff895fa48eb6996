// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QString>

/// The names of the channels between the host and the application library.
/// Both sides use these constants so that a typo cannot split a channel.
namespace nobrel::native::channels {

inline const QString fileAccess = QStringLiteral("vedo/file_access");
inline const QString fileOpen = QStringLiteral("vedo/file_open");
inline const QString fileFinder = QStringLiteral("vedo/file_finder");
inline const QString folderAccess = QStringLiteral("vedo/folder_access");
inline const QString imageAccess = QStringLiteral("vedo/image_access");
inline const QString trash = QStringLiteral("vedo/trash");
inline const QString updater = QStringLiteral("vedo/updater");
inline const QString windowChrome = QStringLiteral("vedo/window_chrome");

} // namespace nobrel::native::channels
