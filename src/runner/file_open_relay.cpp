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

// Keeps one requested file until the application can take it. Before the channel is attached,
// openFiles stores the path, and the application later fetches it with "getInitialFile". Once
// attached, requests are pushed as "openFile" calls, with the same stored path as the fallback
// when nobody listens.
FileOpenRelay::FileOpenRelay(QObject *parent)
    : QObject(parent)
{
}

void FileOpenRelay::attachFileOpenChannel(channel::BinaryMessenger *messenger)
{
    m_fileOpenChannel.emplace(messenger, native::channels::fileOpen);
    QPointer<FileOpenRelay> self = this;
    m_fileOpenChannel->setMethodCallHandler([self](const MethodCall &call, const MethodResult &result) {
        if (!self || call.method != QLatin1String("getInitialFile")) {
            result.notImplemented();
            return;
        }
        // Reading empties the slot, so a path is handed out once: after an early openFiles({a, b})
        // the first call gets a, the next a null value.
        const std::optional<QString> path = std::exchange(self->m_pendingFilePath, std::nullopt);
        result.success(path ? QVariant(*path) : QVariant());
    });
}

void FileOpenRelay::openFiles(const QStringList &paths)
{
    if (paths.isEmpty()) {
        return;
    }
    const QString path = paths.first();
    if (!m_fileOpenChannel) {
        m_pendingFilePath = path;
        return;
    }
    // Should the application not listen yet, keep the request for its
    // "getInitialFile" instead of dropping it.
    QPointer<FileOpenRelay> self = this;
    m_fileOpenChannel->invokeMethod(QStringLiteral("openFile"), path, [self, path](const MethodReply &reply) {
        // Replies of other kinds leave the pending path as it was.
        if (self && reply.kind == MethodReply::Kind::MissingHandler) {
            self->m_pendingFilePath = path;
        }
    });
}

bool FileOpenRelay::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FileOpen) {
        const QString file = static_cast<QFileOpenEvent *>(event)->file();
        if (!file.isEmpty()) {
            openFiles({file});
        }
        // The event stops here even when it names no file, so the watched object never receives
        // it.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace nobrel::runner
