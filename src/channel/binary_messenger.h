// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace nobrel::channel {

/// Called once with the reply bytes, or with nothing when the other side has
/// no handler for the channel.
using BinaryReply = std::function<void(std::optional<QByteArray> reply)>;

/// Handles one incoming message; must call `reply` exactly once, now or later.
using BinaryMessageHandler = std::function<void(const QByteArray &message, BinaryReply reply)>;

/// One side's end of the byte pipe between host and application. Only bytes
/// cross it, so neither side can hold on to the other's objects.
///
/// Both operations are called on the thread that owns the messenger; replies
/// and incoming messages are delivered there too, always from the event loop
/// and never from inside `send`.
class BinaryMessenger
{
public:
    virtual ~BinaryMessenger() = default;

    /// Sends `message` on `channel`; `onReply` runs later from the event loop.
    virtual void send(const QString &channel, const QByteArray &message, BinaryReply onReply) = 0;

    /// Installs (or, with an empty function, removes) this side's handler for
    /// `channel`. Messages that arrive while no handler is set are answered
    /// with the missing-handler reply.
    virtual void setMessageHandler(const QString &channel, BinaryMessageHandler handler) = 0;
};

} // namespace nobrel::channel
