// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "channel/binary_messenger.h"

#include <QString>
#include <QVariant>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>

namespace nobrel::channel {

/// A method name and its one argument value.
struct MethodCall
{
    QString method;
    QVariant arguments;
};

/// What came back for a call: exactly one of a success value, an error reply,
/// the not-implemented reply, or the missing-handler failure (nobody on the
/// other side listens on the channel).
struct MethodReply
{
    enum class Kind {
        Success,
        Error,
        NotImplemented,
        MissingHandler
    };

    Kind kind = Kind::MissingHandler;
    QVariant value; ///< the success value (may be null)
    QString code; ///< error code
    QVariant message; ///< error message: a string or null
    QVariant details; ///< error details: any channel value

    bool isSuccess() const { return kind == Kind::Success; }
    static MethodReply success(const QVariant &value);
    static MethodReply error(const QString &code, const QVariant &message, const QVariant &details);
    static MethodReply notImplemented();
    static MethodReply missingHandler();
};

/// An error reply, raised by `MethodReply` readers that turn replies into
/// exceptions.
class PlatformException : public std::runtime_error
{
public:
    PlatformException(QString code, QVariant message, QVariant details);
    QString code() const { return m_code; }
    QVariant message() const { return m_message; }
    QVariant details() const { return m_details; }

private:
    QString m_code;
    QVariant m_message;
    QVariant m_details;
};

/// Raised for the not-implemented reply and for a missing handler: the other
/// side cannot do what was asked, as opposed to having tried and failed.
class MissingPluginException : public std::runtime_error
{
public:
    MissingPluginException(const QString &channel, const QString &method, bool handlerMissing);
    bool handlerMissing() const { return m_handlerMissing; }

private:
    bool m_handlerMissing;
};

/// The success value of `reply`; throws `PlatformException` for an error
/// reply and `MissingPluginException` for the two "cannot" replies.
QVariant successValueOrThrow(const MethodReply &reply, const QString &channel, const QString &method);

/// The one-shot answer to an incoming call. Copies share the same answer; the
/// first answer wins and later ones are ignored. A call that is dropped
/// without an answer is answered with not-implemented, so no caller waits
/// forever. May be answered from any thread.
class MethodResult
{
public:
    explicit MethodResult(BinaryReply reply);

    void success(const QVariant &value = QVariant()) const;
    void error(const QString &code, const QVariant &message = QVariant(), const QVariant &details = QVariant()) const;
    void notImplemented() const;
    bool answered() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

using MethodCallHandler = std::function<void(const MethodCall &call, const MethodResult &result)>;

class MethodCallAwaiter;

/// A named channel of method calls over a messenger. Calls and replies are
/// encoded to bytes, so each side owns what it receives.
class MethodChannel
{
public:
    MethodChannel(BinaryMessenger *messenger, QString name);

    const QString &name() const { return m_name; }
    BinaryMessenger *messenger() const { return m_messenger; }

    /// Registers this side's handler (an empty function removes it). A
    /// handler that throws is answered with the error reply "error" carrying
    /// the exception's text; a message that cannot be decoded gets the
    /// not-implemented reply.
    void setMethodCallHandler(MethodCallHandler handler);

    /// Calls `method` on the other side; `onReply` runs later, from the event
    /// loop. Throws `UnsupportedValueError` when `arguments` is not a channel
    /// value.
    void invokeMethod(const QString &method, const QVariant &arguments, std::function<void(MethodReply)> onReply);

    /// The same call, for `co_await` inside a coroutine.
    MethodCallAwaiter call(const QString &method, const QVariant &arguments = QVariant());

private:
    BinaryMessenger *m_messenger;
    QString m_name;
};

/// Suspends a coroutine until the reply of one call has arrived.
class MethodCallAwaiter
{
public:
    MethodCallAwaiter(MethodChannel channel, QString method, QVariant arguments);

    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> handle);
    MethodReply await_resume();

private:
    MethodChannel m_channel;
    QString m_method;
    QVariant m_arguments;
    std::shared_ptr<MethodReply> m_reply;
    std::exception_ptr m_failure;
};

/// Encoding of the envelopes; exposed for tests of malformed traffic.
QByteArray encodeMethodCall(const MethodCall &call);
std::optional<MethodCall> decodeMethodCall(const QByteArray &bytes);
QByteArray encodeMethodReply(const MethodReply &reply);
std::optional<MethodReply> decodeMethodReply(const QByteArray &bytes);

} // namespace nobrel::channel
