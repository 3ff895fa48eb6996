// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "channel/method_channel.h"

#include <QObject>
#include <QStringList>

#include <optional>

namespace nobrel::runner {

/// Passes requests to open files on to the application: as an "openFile" call
/// once the "vedo/file_open" channel exists, and before that as the pending
/// initial file that "getInitialFile" answers once.
class FileOpenRelay : public QObject
{
    Q_OBJECT
public:
    explicit FileOpenRelay(QObject *parent = nullptr);

    /// Creates "vedo/file_open" and its "getInitialFile" handler.
    void attachFileOpenChannel(channel::BinaryMessenger *messenger);

    /// The system asks to open `paths`. Only the first one is used; an empty
    /// list is ignored. Before the channel exists the path is kept (a later
    /// request replaces an earlier one).
    void openFiles(const QStringList &paths);

    std::optional<QString> pendingFilePath() const { return m_pendingFilePath; }

protected:
    /// Handles QFileOpenEvent, which platforms with a file-open event send.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::optional<QString> m_pendingFilePath;
    std::optional<channel::MethodChannel> m_fileOpenChannel;
};

} // namespace nobrel::runner
