// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// The real host handlers on the far end of an in-process channel link, with
// their store and the application's preferences inside one temporary folder
// (the Trash is in the private home every test process gets). Shared by the image, sidebar and recent files tests.

#include "channel/local_messenger.h"
#include "runner/host_services.h"
#include "runner/host_store.h"
#include "runner/native_channels.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

namespace nobrel::testing {

struct InProcessHost
{
    InProcessHost()
        : store(dir.filePath(QStringLiteral("host.ini"))),
          settings(dir.filePath(QStringLiteral("app.ini")), QSettings::IniFormat)
    {
        services = runner::HostServices::system();
    }

    /// Attaches every handler; call after adjusting `services`.
    void attach()
    {
        handlers = std::make_unique<runner::NativeChannels>(&store, services);
        auto *messenger = link.host();
        handlers->attachFileAccess(messenger);
        handlers->attachFolderAccess(messenger);
        handlers->attachImageAccess(messenger);
        handlers->attachTrash(messenger);
        handlers->attachFinder(messenger);
    }

    channel::BinaryMessenger *messenger() const { return link.application(); }

    /// The canonical path of `relative` under the temporary folder.
    QString path(const QString &relative = {}) const
    {
        const QString root = QFileInfo(dir.path()).canonicalFilePath();
        return relative.isEmpty() ? root : root + QLatin1Char('/') + relative;
    }

    /// Writes a file (making its folders) and yields its path.
    QString write(const QString &relative, const QByteArray &content = "# Note")
    {
        const QString file = path(relative);
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(content);
        return file;
    }

    QString mkdir(const QString &relative)
    {
        QDir().mkpath(path(relative));
        return path(relative);
    }

    QTemporaryDir dir;
    runner::HostStore store;
    QSettings settings;
    runner::HostServices services;
    channel::LocalMessengerLink link;
    std::unique_ptr<runner::NativeChannels> handlers;
};

} // namespace nobrel::testing
