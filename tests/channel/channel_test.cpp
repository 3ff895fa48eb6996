// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "channel/channel_value.h"
#include "channel/local_messenger.h"
#include "channel/method_channel.h"

#include <QCoreApplication>
#include <QDate>
#include <QTest>
#include <QThread>

#include <qcoro/qcorotask.h>

#include "../support/await_task.h"
#include "../support/qt_printers.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

using namespace nobrel::channel;

namespace {

// Exercises calls between a host side and an application side that live in one process. Values are
// encoded to bytes and decoded again, and calls travel over a channel whose name pairs the two
// sides. The channel tests install a handler on one side, call from the other and then run Qt's
// event processing until the reply arrives, because no reply may come within the call itself.
// Failures are checked as reply kinds first and, for coroutines, as exceptions.
QCoreApplication &app()
{
    // Qt refers to argc and argv for as long as the application object lives, so they have to be
    // static and not local to the call.
    static int argc = 1;
    static char name[] = "nobrel_channel_tests";
    static char *argv[] = {name, nullptr};
    // Qt allows one application object per process, so every later call reuses the first one.
    if (!QCoreApplication::instance()) {
        new QCoreApplication(argc, argv);
    }
    return *QCoreApplication::instance();
}

MethodReply waitForReply(MethodChannel &channel, const QString &method, const QVariant &arguments = {})
{
    std::optional<MethodReply> reply;
    channel.invokeMethod(method, arguments, [&](MethodReply r) { reply = r; });
    // This must be checked before any events are processed; afterwards an immediate reply could
    // not be told from a delayed one.
    EXPECT_FALSE(reply.has_value()) << "a reply must never arrive inside the call";
    EXPECT_TRUE(QTest::qWaitFor([&] { return reply.has_value(); }, 5000));
    // After a timeout the check above has already failed the test. The substitute only keeps the
    // caller from reading an empty optional.
    return reply.value_or(MethodReply::missingHandler());
}

// GoogleTest builds a new fixture for each test, so handlers do not carry over. The link is
// declared before the channels because they are constructed from its two ends, and it is therefore
// destroyed after them.
class ChannelTest : public ::testing::Test
{
protected:
    void SetUp() override { app(); }
    LocalMessengerLink link;
    MethodChannel hostSide{link.host(), QStringLiteral("vedo/test")};
    MethodChannel appSide{link.application(), QStringLiteral("vedo/test")};
};

} // namespace

TEST(ChannelValue, RoundTripsEveryKindOfValueAsAFreshCopy)
{
    QVariantMap nested{{QStringLiteral("list"), QVariantList{1, 2.5, QStringLiteral("drei"), QVariant()}},
                       {QStringLiteral("empty"), QVariantMap()},
                       {QStringLiteral("ünïcødé ✓"), true}};
    // Some types are normalised on the way: an int comes back as qint64, a string list as a
    // general list and a null pointer as an invalid variant.
    const QList<std::pair<QVariant, QVariant>> cases = {
        {QVariant(), QVariant()},
        {QVariant::fromValue(nullptr), QVariant()},
        {true, true},
        {false, false},
        {42, qint64(42)},
        {qint64(-9'000'000'000'000), qint64(-9'000'000'000'000)},
        {0.1, 0.1},
        {QString(), QString()},
        {QStringLiteral("line\nwith \"quotes\" and 𝄞"), QStringLiteral("line\nwith \"quotes\" and 𝄞")},
        {QStringList{QStringLiteral("a"), QStringLiteral("b")}, QVariantList{QStringLiteral("a"), QStringLiteral("b")}},
        {nested, nested},
    };
    for (const auto &[input, expected] : cases) {
        std::optional<QVariant> decoded = decodeChannelValue(encodeChannelValue(input));
        ASSERT_TRUE(decoded.has_value()) << input.typeName();
        EXPECT_EQ(*decoded, expected) << input.typeName();
        // QVariant compares numbers by value, so an int 42 would equal the expected qint64. The
        // type needs a check of its own; an invalid variant has none worth comparing.
        if (expected.isValid()) {
            EXPECT_EQ(decoded->userType(), expected.userType()) << input.typeName();
        }
    }
}

TEST(ChannelValue, RejectsValuesOutsideTheSet)
{
    // One unsupported value deep inside a list or map makes the whole value unsupported. The last
    // case is 2 to the power of 63, one more than the largest qint64.
    const QList<QVariant> cases = {
        QByteArray("bytes"),
        QDate(2024, 1, 1),
        QVariantHash{{QStringLiteral("k"), 1}},
        QVariantList{1, QDate(2024, 1, 1)},
        QVariantMap{{QStringLiteral("deep"), QVariantList{QByteArray("x")}}},
        QVariant::fromValue(quint64(1) << 63),
    };
    // The predicate and the encoder have to agree: whatever isChannelValue denies, encoding must
    // refuse by throwing.
    for (const QVariant &value : cases) {
        EXPECT_FALSE(isChannelValue(value)) << value.typeName();
        EXPECT_THROW(encodeChannelValue(value), UnsupportedValueError) << value.typeName();
    }
}

TEST(ChannelValue, MalformedBytesAreRefusedWithoutCrashing)
{
    const QByteArray valid = encodeChannelValue(QVariantMap{{QStringLiteral("path"), QStringLiteral("/home/a/b.md")},
                                                            {QStringLiteral("tags"), QVariantList{1, 2.0}}});
    // Every shorter prefix is tried, from no bytes at all to one byte missing, so a cut in the
    // middle of a length, a key or a nested element is covered.
    for (int length = 0; length < valid.size(); ++length) {
        EXPECT_FALSE(decodeChannelValue(valid.left(length)).has_value()) << "prefix of " << length << " bytes";
    }
    EXPECT_FALSE(decodeChannelValue(valid + 'x').has_value()) << "trailing bytes";
    EXPECT_FALSE(decodeChannelValue(QByteArray(1, char(99))).has_value()) << "unknown tag";

    // A list that claims four billion elements must not allocate for them.
    QByteArray hugeList(1, char(6));
    // The claimed count is 4294967295, yet the input is only five bytes long.
    hugeList += QByteArray::fromHex("ffffffff");
    EXPECT_FALSE(decodeChannelValue(hugeList).has_value());

    // Nesting far beyond any real message is refused, not recursed into.
    QByteArray deep;
    // Each round opens one more list with a single element in five bytes, so the input reaches a
    // depth of 100000 with only 500000 bytes.
    for (int i = 0; i < 100000; ++i) {
        deep += char(6);
        deep += QByteArray::fromHex("01000000");
    }
    // One more byte follows, so that the input does not simply stop after the innermost list's
    // header.
    deep += char(0);
    EXPECT_FALSE(decodeChannelValue(deep).has_value());
}

TEST_F(ChannelTest, DeliversEachReplyKindLaterThanTheCall)
{
    hostSide.setMethodCallHandler([](const MethodCall &call, const MethodResult &result) {
        if (call.method == QLatin1String("echo")) {
            result.success(call.arguments);
        } else if (call.method == QLatin1String("fail")) {
            result.error(QStringLiteral("trash_failed"), QStringLiteral("No such file"), QVariantList{1});
        } else if (call.method == QLatin1String("throw")) {
            // An exception leaving the handler must not get lost: the caller receives an error
            // reply with the exception's text as its message.
            throw std::runtime_error("boom");
        } else if (call.method == QLatin1String("drop")) {
            // answered by nobody
        } else if (call.method == QLatin1String("twice")) {
            // The first answer wins. The caller sees 1, and the second answer has no effect.
            result.success(1);
            result.success(2);
        } else {
            result.notImplemented();
        }
    });

    const QVariantMap argument{{QStringLiteral("id"), QStringLiteral("x")}};
    MethodReply echo = waitForReply(appSide, QStringLiteral("echo"), argument);
    EXPECT_EQ(echo.kind, MethodReply::Kind::Success);
    EXPECT_EQ(echo.value, argument);

    MethodReply fail = waitForReply(appSide, QStringLiteral("fail"));
    EXPECT_EQ(fail.kind, MethodReply::Kind::Error);
    EXPECT_EQ(fail.code, QStringLiteral("trash_failed"));
    EXPECT_EQ(fail.message, QStringLiteral("No such file"));
    // The details pass through the same encoding as values, so the int 1 in the list is expected
    // back as a qint64.
    EXPECT_EQ(fail.details, QVariant(QVariantList{qint64(1)}));

    MethodReply thrown = waitForReply(appSide, QStringLiteral("throw"));
    EXPECT_EQ(thrown.kind, MethodReply::Kind::Error);
    EXPECT_EQ(thrown.message, QStringLiteral("boom"));

    // A handler that returns without answering or keeping the result must not leave the caller
    // waiting. The caller sees the same kind as for an explicit notImplemented().
    EXPECT_EQ(waitForReply(appSide, QStringLiteral("drop")).kind, MethodReply::Kind::NotImplemented);
    EXPECT_EQ(waitForReply(appSide, QStringLiteral("unknown")).kind, MethodReply::Kind::NotImplemented);
    EXPECT_EQ(waitForReply(appSide, QStringLiteral("twice")).value, qint64(1));

    // No handler exists under this name, which is reported differently from a handler that does
    // not know the method.
    MethodChannel nobodyListens(link.application(), QStringLiteral("vedo/nobody"));
    EXPECT_EQ(waitForReply(nobodyListens, QStringLiteral("echo")).kind, MethodReply::Kind::MissingHandler);

    // Setting an empty handler removes the earlier one, so a method that worked before now finds
    // no handler.
    hostSide.setMethodCallHandler({});
    EXPECT_EQ(waitForReply(appSide, QStringLiteral("echo")).kind, MethodReply::Kind::MissingHandler);
}

TEST_F(ChannelTest, BothSidesHandleTheSameChannelName)
{
    // Handlers belong to a side as well as to a name. Each call must reach the opposite side; if
    // it reached the caller's own handler, the two answers would be swapped.
    hostSide.setMethodCallHandler([](const MethodCall &, const MethodResult &r) { r.success(QStringLiteral("host")); });
    appSide.setMethodCallHandler([](const MethodCall &, const MethodResult &r) { r.success(QStringLiteral("app")); });
    EXPECT_EQ(waitForReply(appSide, QStringLiteral("m")).value, QStringLiteral("host"));
    EXPECT_EQ(waitForReply(hostSide, QStringLiteral("m")).value, QStringLiteral("app"));
}

TEST_F(ChannelTest, AReplyFromAWorkerThreadArrivesOnTheCallersThread)
{
    hostSide.setMethodCallHandler([](const MethodCall &, const MethodResult &result) {
        // The thread takes its own copy of the result. It keeps the call open after the handler
        // has returned; without it the call would count as unanswered.
        std::thread([result] { result.success(QStringLiteral("late")); }).detach();
    });
    std::optional<MethodReply> reply;
    QThread *replyThread = nullptr;
    appSide.invokeMethod(QStringLiteral("m"), {}, [&](MethodReply r) {
        reply = r;
        replyThread = QThread::currentThread();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return reply.has_value(); }, 5000));
    EXPECT_EQ(reply->value, QStringLiteral("late"));
    // The worker gives the answer, but the callback has to run on the thread of the application
    // object, which is the one running this test.
    EXPECT_EQ(replyThread, QCoreApplication::instance()->thread());
}

TEST_F(ChannelTest, UndecodableTrafficBecomesNotImplemented)
{
    bool handlerRan = false;
    hostSide.setMethodCallHandler([&](const MethodCall &, const MethodResult &r) {
        handlerRan = true;
        r.success();
    });
    std::optional<QByteArray> raw;
    // Sends raw bytes past the method encoding, so the receiving channel gets a call it cannot
    // decode. It must still answer, and without running the handler.
    link.application()->send(QStringLiteral("vedo/test"), QByteArray("\x01garbage"), [&](auto r) { raw = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return raw.has_value(); }, 5000));
    EXPECT_FALSE(handlerRan);
    EXPECT_EQ(decodeMethodReply(*raw)->kind, MethodReply::Kind::NotImplemented);

    // Now the reply is the broken part: a raw handler under the same name answers with bytes that
    // are no valid reply, and the caller has to turn them into NotImplemented.
    link.host()->setMessageHandler(QStringLiteral("vedo/test"),
                                   [](const QByteArray &, BinaryReply reply) { reply(QByteArray("\x07\x07")); });
    EXPECT_EQ(waitForReply(appSide, QStringLiteral("m")).kind, MethodReply::Kind::NotImplemented);
}

TEST_F(ChannelTest, UnsupportedArgumentsFailAtTheCaller)
{
    // The arguments are encoded during the call, so the exception reaches the caller directly. No
    // handler and no waiting are needed.
    EXPECT_THROW(appSide.invokeMethod(QStringLiteral("m"), QByteArray("x"), [](MethodReply) {}), UnsupportedValueError);
}

namespace {
// The parameters are taken by value because the coroutine is suspended while it waits, and
// references to the caller's temporaries could be gone when it resumes.
QCoro::Task<QVariant> callAndRead(MethodChannel channel, QString method)
{
    MethodReply reply = co_await channel.call(method, QStringLiteral("arg"));
    co_return successValueOrThrow(reply, channel.name(), method);
}
} // namespace

TEST_F(ChannelTest, CoroutinesAwaitRepliesAndSeeFailuresAsExceptions)
{
    hostSide.setMethodCallHandler([](const MethodCall &call, const MethodResult &r) {
        if (call.method == QLatin1String("ok")) {
            r.success(call.arguments);
        } else if (call.method == QLatin1String("bad")) {
            r.error(QStringLiteral("unavailable"), QStringLiteral("This build has no updater"));
        } else {
            r.notImplemented();
        }
    });
    EXPECT_EQ(nobrel::testing::awaitTask(callAndRead(appSide, QStringLiteral("ok"))), QStringLiteral("arg"));
    try {
        nobrel::testing::awaitTask(callAndRead(appSide, QStringLiteral("bad")));
        // Reached only if no exception came. The catch is written out because the code and message
        // are checked too, not just the type.
        FAIL() << "expected an error reply";
    } catch (const PlatformException &e) {
        EXPECT_EQ(e.code(), QStringLiteral("unavailable"));
        EXPECT_EQ(e.message(), QStringLiteral("This build has no updater"));
    }
    EXPECT_THROW(nobrel::testing::awaitTask(callAndRead(appSide, QStringLiteral("other"))), MissingPluginException);
}
