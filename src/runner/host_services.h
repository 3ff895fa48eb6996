// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "runner/bookmark.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace nobrel::runner {

/// A failure of a system service, with the text shown to the user.
using ServiceError = std::optional<QString>;

/// The operating-system services behind the host's handlers. The defaults
/// talk to the real system; tests replace single members, mostly where the
/// real check cannot fail for them (tests run as root, where permission bits
/// never stop a read, a tag write or a move to the Trash).
struct HostServices
{
    /// The mounted file systems.
    MountTable mounts;
    /// Opens `path` read-only without blocking and closes it again; 0 on
    /// success, else the error number.
    std::function<int(const QString &path)> openForReading;
    /// Shows the item selected in the file manager.
    std::function<void(const QString &path)> reveal;
    /// The item's tags, or the failure.
    std::function<ServiceError(const QString &path, QStringList *tags)> readTags;
    /// Replaces the item's tags (an empty list removes them).
    std::function<ServiceError(const QString &path, const QStringList &tags)> writeTags;
    /// Moves the item to the Trash.
    std::function<ServiceError(const QString &path)> moveToTrash;
    /// Runs on the worker thread just before stored image grants are
    /// resolved; lets a test act while the resolution is under way.
    std::function<void()> beforeResolvingGrants;

    /// The real services.
    static HostServices system();
};

/// "The file “name” …" texts for failures on `path`.
QString describeFileError(const QString &path, int errorNumber);

} // namespace nobrel::runner
