// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "channel/local_messenger.h"

#include <QMetaObject>

#include <atomic>

namespace nobrel::channel {

namespace {

// Wraps the caller's reply callback so that it runs once, on the sender's
// thread, from its event loop — whichever thread the handler answers on.
BinaryReply queuedOnce(QPointer<LocalMessengerEndpoint> sender, BinaryReply onReply)
{
    auto answered = std::make_shared<std::atomic_bool>(false);
    auto callback = std::make_shared<BinaryReply>(std::move(onReply));
    return [sender, answered, callback](std::optional<QByteArray> reply) {
        if (answered->exchange(true) || !*callback) {
            return;
        }
        if (!sender) {
            return; // The caller's side is gone; nobody is waiting any more.
        }
        QMetaObject::invokeMethod(
            sender.data(), [callback, reply = std::move(reply)]() { (*callback)(reply); }, Qt::QueuedConnection);
    };
}

} // namespace

void LocalMessengerEndpoint::send(const QString &channel, const QByteArray &message, BinaryReply onReply)
{
    BinaryReply reply = queuedOnce(this, std::move(onReply));
    QPointer<LocalMessengerEndpoint> peer = m_peer;
    if (!peer) {
        reply(std::nullopt);
        return;
    }
    QMetaObject::invokeMethod(
        peer.data(), [peer, channel, message, reply]() { peer->deliver(channel, message, reply); },
        Qt::QueuedConnection);
}

void LocalMessengerEndpoint::setMessageHandler(const QString &channel, BinaryMessageHandler handler)
{
    if (handler) {
        m_handlers.insert(channel, std::move(handler));
    } else {
        m_handlers.remove(channel);
    }
}

void LocalMessengerEndpoint::deliver(const QString &channel, const QByteArray &message, BinaryReply onReply)
{
    auto it = m_handlers.constFind(channel);
    if (it == m_handlers.cend()) {
        onReply(std::nullopt);
        return;
    }
    // Copy the handler: it may replace itself while it runs.
    BinaryMessageHandler handler = it.value();
    handler(message, std::move(onReply));
}

LocalMessengerLink::LocalMessengerLink() : m_host(new LocalMessengerEndpoint), m_application(new LocalMessengerEndpoint)
{
    m_host->m_peer = m_application.get();
    m_application->m_peer = m_host.get();
}

LocalMessengerLink::~LocalMessengerLink() = default;

} // namespace nobrel::channel
