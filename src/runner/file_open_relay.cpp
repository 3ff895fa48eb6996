// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "runner/file_open_relay.h"

#include "native/channel_names.h"

#include <QFileOpenEvent>
#include <QPointer>

namespace nobrel::runner {

using channel::MethodCall;
using channel::MethodReply;
using channel::MethodResult;

// Holds or forwards requests to open files, depending on whether the application can take them
// yet. Paths wait in a pending list while there is no channel, or when a call finds no handler on
// the other side; the application then fetches them through the channel's handler, which empties
// the list. Both asynchronous callbacks check a guarded pointer first, as they may run after the
// relay is gone.
FileOpenRelay::FileOpenRelay(QObject *parent) : QObject(parent) {}

void FileOpenRelay::attachFileOpenChannel(channel::BinaryMessenger *messenger)
{
    m_fileOpenChannel.emplace(messenger, native::channels::fileOpen);
    QPointer<FileOpenRelay> self = this;
    m_fileOpenChannel->setMethodCallHandler([self](const MethodCall &call, const MethodResult &result) {
        const bool all = call.method == QLatin1String("getInitialFiles");
        if (!self || (!all && call.method != QLatin1String("getInitialFile"))) {
            result.notImplemented();
            return;
        }
        // Taking the list and clearing it in one step means a second request gets an empty list,
        // or null for the single-file method.
        const QStringList files = std::exchange(self->m_pendingFiles, {});
        if (all) {
            result.success(QVariant(files));
        } else {
            result.success(files.isEmpty() ? QVariant() : QVariant(files.first()));
        }
    });
}

void FileOpenRelay::openFiles(const QStringList &paths, const QString &activationToken)
{
    // Skips paths already waiting, so asking twice for the same file opens it once. Only paths are
    // kept, not the activation token.
    const auto keep = [this](const QStringList &files) {
        for (const QString &file : files) {
            if (!m_pendingFiles.contains(file)) {
                m_pendingFiles.append(file);
            }
        }
    };
    if (!m_fileOpenChannel) {
        keep(paths);
        return;
    }
    // Should the application not listen yet, keep the request for its
    // "getInitialFiles" instead of dropping it.
    QPointer<FileOpenRelay> self = this;
    const QVariantMap request{{QStringLiteral("paths"), QVariant(paths)},
                              {QStringLiteral("activationToken"), activationToken}};
    m_fileOpenChannel->invokeMethod(QStringLiteral("openFiles"), request,
                                    [self, paths, keep](const MethodReply &reply) {
                                        // Only a missing handler puts the paths back; after any
                                        // other reply they count as delivered.
                                        if (self && reply.kind == MethodReply::Kind::MissingHandler) {
                                            keep(paths);
                                        }
                                    });
}

bool FileOpenRelay::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FileOpen) {
        const QString file = static_cast<QFileOpenEvent *>(event)->file();
        // An empty list would mean "bring forward", so an event without a path is not passed on,
        // though it is still consumed.
        if (!file.isEmpty()) {
            openFiles({file});
        }
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace nobrel::runner
