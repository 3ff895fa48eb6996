// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "channel/method_channel.h"

#include <QObject>
#include <QStringList>

#include <optional>

namespace nobrel::runner {

/// Passes requests to open files on to the application: as an "openFiles"
/// call (the paths and the desktop's activation token) once the
/// "vedo/file_open" channel exists, and before that as the pending initial
/// files that "getInitialFiles" answers once ("getInitialFile", the first of
/// them, for a client that opens one).
class FileOpenRelay : public QObject
{
    Q_OBJECT
public:
    explicit FileOpenRelay(QObject *parent = nullptr);

    /// Creates "vedo/file_open" and its "getInitialFiles" handler.
    void attachFileOpenChannel(channel::BinaryMessenger *messenger);

    /// The system asks to open `paths`, all of them. Before the channel
    /// exists they are kept, and a later request adds its files to them (a
    /// second `nobrel FILE` while this one starts must not lose either).
    /// With the channel, an empty list still reaches the application: it
    /// means "bring Nobrel forward".
    void openFiles(const QStringList &paths, const QString &activationToken = QString());

    /// The first file waiting for "getInitialFiles", if any.
    std::optional<QString> pendingFilePath() const
    {
        return m_pendingFiles.isEmpty() ? std::nullopt : std::optional<QString>(m_pendingFiles.first());
    }
    QStringList pendingFiles() const { return m_pendingFiles; }

protected:
    /// Handles QFileOpenEvent, which platforms with a file-open event send.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QStringList m_pendingFiles;
    std::optional<channel::MethodChannel> m_fileOpenChannel;
};

} // namespace nobrel::runner
