// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "channel/binary_messenger.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <memory>

namespace nobrel::channel {

class LocalMessengerLink;

/// One endpoint of a `LocalMessengerLink`. Messages sent here reach the
/// handlers registered on the peer endpoint, and the other way round.
class LocalMessengerEndpoint : public QObject, public BinaryMessenger
{
    Q_OBJECT
public:
    void send(const QString &channel, const QByteArray &message, BinaryReply onReply) override;
    void setMessageHandler(const QString &channel, BinaryMessageHandler handler) override;

private:
    friend class LocalMessengerLink;
    LocalMessengerEndpoint() = default;
    void deliver(const QString &channel, const QByteArray &message, BinaryReply onReply);

    QPointer<LocalMessengerEndpoint> m_peer;
    QHash<QString, BinaryMessageHandler> m_handlers;
};

/// Two endpoints joined in one process: the host's and the application's.
/// Every delivery is queued on the receiving endpoint's thread, and every
/// reply on the sender's, so nothing runs re-entrantly inside `send` and a
/// reply may come from any thread (the image grant restore answers from a
/// worker's result) yet is handed over on the caller's thread.
class LocalMessengerLink
{
public:
    LocalMessengerLink();
    ~LocalMessengerLink();
    LocalMessengerLink(const LocalMessengerLink &) = delete;
    LocalMessengerLink &operator=(const LocalMessengerLink &) = delete;

    LocalMessengerEndpoint *host() const { return m_host.get(); }
    LocalMessengerEndpoint *application() const { return m_application.get(); }

private:
    std::unique_ptr<LocalMessengerEndpoint> m_host;
    std::unique_ptr<LocalMessengerEndpoint> m_application;
};

} // namespace nobrel::channel
