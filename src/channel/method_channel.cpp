// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "channel/method_channel.h"

#include "channel/channel_value.h"

#include <QDataStream>

#include <atomic>

namespace nobrel::channel {

namespace {

// First byte of each encoded call and reply. Both decoders refuse any other value, so changing it
// cuts off a peer that still uses the old one.
constexpr quint8 kEnvelopeVersion = 1;

// Second byte of a reply, so these numbers are part of the wire format. A missing handler has no
// tag because it is signalled by the absence of reply bytes.
enum ReplyTag : quint8 {
    ReplySuccess = 0,
    ReplyError = 1,
    ReplyNotImplemented = 2
};

// Builds the what() text. Code "denied" with message "No access" gives "denied: No access"; a
// message that is not a string, null included, leaves the code alone.
std::string describe(const QString &code, const QVariant &message)
{
    QString text = code;
    if (message.userType() == QMetaType::QString) {
        text += QStringLiteral(": ") + message.toString();
    }
    return text.toStdString();
}

} // namespace

// The factories start from a default reply and fill only the fields of their kind, so the other
// fields stay null or empty.
MethodReply MethodReply::success(const QVariant &value)
{
    MethodReply reply;
    reply.kind = Kind::Success;
    reply.value = value;
    return reply;
}

MethodReply MethodReply::error(const QString &code, const QVariant &message, const QVariant &details)
{
    MethodReply reply;
    reply.kind = Kind::Error;
    reply.code = code;
    reply.message = message;
    reply.details = details;
    return reply;
}

MethodReply MethodReply::notImplemented()
{
    MethodReply reply;
    reply.kind = Kind::NotImplemented;
    return reply;
}

// Relies on MissingHandler being the default of `kind`; a different default in the struct would
// change what this returns.
MethodReply MethodReply::missingHandler()
{
    return MethodReply();
}

// The base class is initialised first, so describe() reads code and message before they are moved
// into the members.
PlatformException::PlatformException(QString code, QVariant message, QVariant details)
    : std::runtime_error(describe(code, message)), m_code(std::move(code)), m_message(std::move(message)),
      m_details(std::move(details))
{}

// Both texts take the method as %1 and the channel as %2. The two-argument arg() replaces them in
// one pass, so a method name that itself contains "%2" is left intact.
MissingPluginException::MissingPluginException(const QString &channel, const QString &method, bool handlerMissing)
    : std::runtime_error((handlerMissing ? QStringLiteral("No handler for %1 on channel %2")
                                         : QStringLiteral("Method %1 is not implemented on channel %2"))
                             .arg(method, channel)
                             .toStdString()),
      m_handlerMissing(handlerMissing)
{}

QVariant successValueOrThrow(const MethodReply &reply, const QString &channel, const QString &method)
{
    switch (reply.kind) {
    case MethodReply::Kind::Success: return reply.value;
    case MethodReply::Kind::Error: throw PlatformException(reply.code, reply.message, reply.details);
    case MethodReply::Kind::NotImplemented: throw MissingPluginException(channel, method, false);
    case MethodReply::Kind::MissingHandler: break;
    }
    // Reached for MissingHandler only, since the other kinds have returned or thrown inside the
    // switch.
    throw MissingPluginException(channel, method, true);
}

// Layout: version byte, method name, argument value. decodeMethodCall reads in the same order, so
// the two must change together. An unsupported argument throws out of writeChannelValue and the
// partial buffer is discarded.
QByteArray encodeMethodCall(const MethodCall &call)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    prepareChannelStream(stream);
    stream << kEnvelopeVersion << call.method;
    writeChannelValue(stream, call.arguments);
    return bytes;
}

std::optional<MethodCall> decodeMethodCall(const QByteArray &bytes)
{
    QDataStream stream(bytes);
    prepareChannelStream(stream);
    quint8 version = 0;
    MethodCall call;
    stream >> version >> call.method;
    // Checked before the arguments are read: after a short read the version and method cannot be
    // relied on.
    if (stream.status() != QDataStream::Ok || version != kEnvelopeVersion) {
        return std::nullopt;
    }
    std::optional<QVariant> arguments = readChannelValue(stream);
    // Bytes left over after the arguments make the whole message invalid, not just the surplus.
    if (!arguments || !stream.atEnd()) {
        return std::nullopt;
    }
    call.arguments = *arguments;
    return call;
}

// Layout: version, tag, then one value for success, or code, message and details for an error.
// Not-implemented has no payload, so it is just the two bytes 1 and 2.
QByteArray encodeMethodReply(const MethodReply &reply)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    prepareChannelStream(stream);
    stream << kEnvelopeVersion;
    switch (reply.kind) {
    case MethodReply::Kind::Success:
        stream << quint8(ReplySuccess);
        writeChannelValue(stream, reply.value);
        break;
    case MethodReply::Kind::Error:
        // Mirrors the check in decodeMethodReply: a message such as the number 42 is refused here
        // at the sender, because the receiver would reject the entire reply.
        if (!reply.message.isNull() && reply.message.userType() != QMetaType::QString) {
            throw UnsupportedValueError("an error message is a string or null");
        }
        stream << quint8(ReplyError) << reply.code;
        writeChannelValue(stream, reply.message);
        writeChannelValue(stream, reply.details);
        break;
    case MethodReply::Kind::NotImplemented:
    case MethodReply::Kind::MissingHandler:
        // A missing handler is the messenger's own answer and never encoded;
        // a handler that says it cannot answer sends not-implemented.
        stream << quint8(ReplyNotImplemented);
        break;
    }
    return bytes;
}

// Returns nothing for a short header, a foreign version, an unknown tag, an unreadable payload or
// trailing bytes. For example, bytes 1 2 decode to not-implemented, while 1 2 0 fail the atEnd()
// check.
std::optional<MethodReply> decodeMethodReply(const QByteArray &bytes)
{
    QDataStream stream(bytes);
    prepareChannelStream(stream);
    quint8 version = 0;
    quint8 tag = 0;
    stream >> version >> tag;
    if (stream.status() != QDataStream::Ok || version != kEnvelopeVersion) {
        return std::nullopt;
    }
    MethodReply reply;
    switch (tag) {
    case ReplySuccess: {
        std::optional<QVariant> value = readChannelValue(stream);
        if (!value) {
            return std::nullopt;
        }
        reply = MethodReply::success(*value);
        break;
    }
    case ReplyError: {
        QString code;
        stream >> code;
        // A truncated code must stop here, before the following reads work on a stream that has
        // already failed.
        if (stream.status() != QDataStream::Ok) {
            return std::nullopt;
        }
        std::optional<QVariant> message = readChannelValue(stream);
        if (!message || (!message->isNull() && message->userType() != QMetaType::QString)) {
            return std::nullopt;
        }
        std::optional<QVariant> details = readChannelValue(stream);
        if (!details) {
            return std::nullopt;
        }
        reply = MethodReply::error(code, *message, *details);
        break;
    }
    case ReplyNotImplemented: reply = MethodReply::notImplemented(); break;
    default: return std::nullopt;
    }
    if (!stream.atEnd()) {
        return std::nullopt;
    }
    return reply;
}

// Shared by all copies of one MethodResult. Its destructor runs when the last copy goes, which is
// the moment when nobody can answer the call any more.
struct MethodResult::State
{
    explicit State(BinaryReply reply) : reply(std::move(reply)) {}
    ~State()
    {
        // exchange() returns the previous value, so the fallback reply is sent only if no answer
        // was claimed before.
        if (!answered.exchange(true)) {
            reply(encodeMethodReply(MethodReply::notImplemented()));
        }
    }
    void send(const MethodReply &answer)
    {
        // Encode before claiming the answer: a bad value throws at the
        // handler that produced it and the call can still be answered.
        QByteArray bytes = encodeMethodReply(answer);
        // Test and claim are one atomic step: of two threads answering together, exactly one sees
        // false and calls `reply`.
        if (!answered.exchange(true)) {
            reply(bytes);
        }
    }

    BinaryReply reply;
    std::atomic_bool answered = false;
};

// The state is held through a shared pointer, so a handler can keep a copy and answer after it has
// returned. It is also why the answering methods can be const.
MethodResult::MethodResult(BinaryReply reply) : m_state(std::make_shared<State>(std::move(reply))) {}

void MethodResult::success(const QVariant &value) const
{
    m_state->send(MethodReply::success(value));
}

void MethodResult::error(const QString &code, const QVariant &message, const QVariant &details) const
{
    m_state->send(MethodReply::error(code, message, details));
}

void MethodResult::notImplemented() const
{
    m_state->send(MethodReply::notImplemented());
}

// Only a snapshot: another thread holding a copy may answer right after this returns false.
bool MethodResult::answered() const
{
    return m_state->answered;
}

// The messenger is not owned and is used without a null check, so it must be valid and outlive the
// channel and its copies.
MethodChannel::MethodChannel(BinaryMessenger *messenger, QString name) : m_messenger(messenger), m_name(std::move(name))
{}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler)
{
    // Wrapping an empty function would still register a handler, and calls would then fail with
    // "error" instead of being reported as having no handler.
    if (!handler) {
        m_messenger->setMessageHandler(m_name, {});
        return;
    }
    // The lambda captures the handler but not `this`, so the registration stays usable after this
    // channel object is destroyed.
    m_messenger->setMessageHandler(m_name,
                                   [handler = std::move(handler)](const QByteArray &message, BinaryReply reply) {
                                       // Created before decoding, so each way out of the lambda
                                       // leads to an answer, at the latest from the destructor of
                                       // the shared state.
                                       MethodResult result(std::move(reply));
                                       std::optional<MethodCall> call = decodeMethodCall(message);
                                       if (!call) {
                                           result.notImplemented();
                                           return;
                                       }
                                       try {
                                           handler(*call, result);
                                       } catch (const std::exception &error) {
                                           // Has no effect if the handler answered before it
                                           // threw. If success() threw because of an unsupported
                                           // value, nothing was claimed yet, so this error reaches
                                           // the caller.
                                           result.error(QStringLiteral("error"), QString::fromLocal8Bit(error.what()));
                                       }
                                   });
}

void MethodChannel::invokeMethod(const QString &method, const QVariant &arguments,
                                 std::function<void(MethodReply)> onReply)
{
    // Encoded before send(), so an unsupported argument throws to the caller with nothing sent and
    // `onReply` never called.
    QByteArray message = encodeMethodCall(MethodCall{method, arguments});
    m_messenger->send(m_name, message, [onReply = std::move(onReply)](std::optional<QByteArray> bytes) {
        if (!onReply) {
            return;
        }
        // No bytes at all is the messenger's sign that nobody handles the channel, which differs
        // from bytes that cannot be decoded.
        if (!bytes) {
            onReply(MethodReply::missingHandler());
            return;
        }
        std::optional<MethodReply> reply = decodeMethodReply(*bytes);
        // Garbage from the other side means it could not answer the call.
        onReply(reply ? *reply : MethodReply::notImplemented());
    });
}

MethodCallAwaiter MethodChannel::call(const QString &method, const QVariant &arguments)
{
    return MethodCallAwaiter(*this, method, arguments);
}

// Takes the channel by value, so the awaiter does not depend on the MethodChannel that created it.
MethodCallAwaiter::MethodCallAwaiter(MethodChannel channel, QString method, QVariant arguments)
    : m_channel(std::move(channel)), m_method(std::move(method)), m_arguments(std::move(arguments)),
      m_reply(std::make_shared<MethodReply>())
{}

// Returning true leaves the coroutine suspended until the reply callback resumes it; returning
// false continues it at once.
bool MethodCallAwaiter::await_suspend(std::coroutine_handle<> handle)
{
    // The callback holds the reply slot by shared pointer rather than going through the awaiter,
    // so storing the reply does not touch the awaiter itself.
    std::shared_ptr<MethodReply> slot = m_reply;
    try {
        m_channel.invokeMethod(m_method, m_arguments, [slot, handle](MethodReply reply) {
            *slot = std::move(reply);
            // The reply must already be in the slot, because resuming runs await_resume(), which
            // reads it.
            handle.resume();
        });
    } catch (...) {
        // Encoding failed before anything was sent: carry on at once and let
        // await_resume rethrow, so the caller sees the programming error.
        m_failure = std::current_exception();
        return false;
    }
    return true;
}

// Throws only for a failure caught in await_suspend(). Error, not-implemented and missing-handler
// replies are returned as values; successValueOrThrow() turns those into exceptions.
MethodReply MethodCallAwaiter::await_resume()
{
    if (m_failure) {
        std::rethrow_exception(m_failure);
    }
    return *m_reply;
}

} // namespace nobrel::channel
