// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// The clients' failure mapping, against a scripted host that answers every
// call with a chosen reply.
#include "channel/local_messenger.h"
#include "native/channel_names.h"
#include "native/native_clients.h"

#include "../support/await_task.h"
#include "../support/qt_printers.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace nobrel::native;
using nobrel::channel::LocalMessengerLink;
using nobrel::channel::MethodCall;
using nobrel::channel::MethodChannel;
using nobrel::channel::MethodReply;
using nobrel::channel::MethodResult;
using nobrel::testing::awaitTask;

namespace {

// script() never sends this one as an answer: it sees the kind and takes the handler off the
// channel. send() in the file-open test also falls back to it when no reply came.
const MethodReply kMissing = MethodReply::missingHandler();
const MethodReply kNotImplemented = MethodReply::notImplemented();

MethodReply ok(const QVariant &value = {})
{
    return MethodReply::success(value);
}

// Without a message the reply carries a null QVariant, which is how the cases below reach a
// client's fallback text.
MethodReply failed(const QString &code, const QVariant &message = {})
{
    return MethodReply::error(code, message, {});
}

// The clients under test sit on link.application() and the scripted handlers on link.host(), so
// each call crosses the real channel code in between. GoogleTest builds a new fixture for each
// test, but within one test calls keeps growing across script() calls, so the checks look at
// calls.last().
class NativeClientsTest : public ::testing::Test
{
protected:
    /// Makes the host answer every call on `name` with `reply` and remember it.
    void script(const QString &name, const MethodReply &reply)
    {
        // This object is gone when script() returns, while the calls it prepares for come later.
        // The handler therefore has to stay registered with the messenger under the channel name.
        MethodChannel channel(link.host(), name);
        if (reply.kind == MethodReply::Kind::MissingHandler) {
            // An empty handler leaves the channel with nobody to answer. The client must see that
            // as a different case from a handler that answers "not implemented".
            channel.setMethodCallHandler({});
            return;
        }
        // The reply is captured by value because the parameter is a reference, often to a
        // temporary, and the handler runs after script() has returned.
        channel.setMethodCallHandler([this, reply](const MethodCall &call, const MethodResult &result) {
            calls.append(call);
            switch (reply.kind) {
            case MethodReply::Kind::Success: result.success(reply.value); break;
            case MethodReply::Kind::Error: result.error(reply.code, reply.message, reply.details); break;
            // In practice this is the NotImplemented kind, since MissingHandler has already
            // returned above.
            default: result.notImplemented();
            }
        });
    }

    LocalMessengerLink link;
    QList<MethodCall> calls;
};

} // namespace

TEST_F(NativeClientsTest, FileAccessAbsorbsEveryFailure)
{
    NativeFileAccess client(link.application());
    // A save counts as done for a boolean true and for nothing else in this list. The "yes" row
    // guards the type check: QVariant would convert that string to true, so a plain toBool() in
    // the client would fail here.
    const QList<std::pair<MethodReply, bool>> saves = {
        {ok(true), true},
        {ok(), false},
        {ok(QStringLiteral("yes")), false},
        {failed(QStringLiteral("bookmark_failed")), false},
        {kNotImplemented, false},
        {kMissing, false},
    };
    for (const auto &[reply, expected] : saves) {
        script(channels::fileAccess, reply);
        EXPECT_EQ(awaitTask(client.saveBookmark(QStringLiteral("id1"), QStringLiteral("/n/a.md"))), expected);
    }
    // The last row above removed the handler, so one has to be installed again before a call can
    // be recorded and its arguments checked.
    script(channels::fileAccess, ok(true));
    awaitTask(client.saveBookmark(QStringLiteral("id1"), QStringLiteral("/n/a.md")));
    EXPECT_EQ(calls.last().method, QStringLiteral("saveBookmark"));
    EXPECT_EQ(calls.last().arguments, QVariant(QVariantMap{{QStringLiteral("id"), QStringLiteral("id1")},
                                                           {QStringLiteral("path"), QStringLiteral("/n/a.md")}}));

    // Each row fills either path or error, and both are compared, so a result that sets the two
    // together fails as well.
    struct Resolve
    {
        MethodReply reply;
        std::optional<QString> path;
        std::optional<QString> error;
    };
    // Error names sent by the host pass through unchanged. A reply that holds no usable path
    // becomes "unresolvable", including the number 7, which a bare toString() would have turned
    // into the path "7". An error reply gives "unresolvable" too, while a host that lacks the
    // method or the channel gives "unavailable".
    const QList<Resolve> resolves = {
        {ok(QVariantMap{{QStringLiteral("path"), QStringLiteral("/n/a.md")}}), QStringLiteral("/n/a.md"), {}},
        {ok(QVariantMap{{QStringLiteral("error"), QStringLiteral("missing")}}), {}, QStringLiteral("missing")},
        {ok(QVariantMap{{QStringLiteral("error"), QStringLiteral("volumeUnavailable")}}),
         {},
         QStringLiteral("volumeUnavailable")},
        {ok(QVariantMap{{QStringLiteral("path"), 7}}), {}, QStringLiteral("unresolvable")},
        {ok(), {}, QStringLiteral("unresolvable")},
        {failed(QStringLiteral("x")), {}, QStringLiteral("unresolvable")},
        {kNotImplemented, {}, QStringLiteral("unavailable")},
        {kMissing, {}, QStringLiteral("unavailable")},
    };
    for (const Resolve &c : resolves) {
        script(channels::fileAccess, c.reply);
        BookmarkResolution r = awaitTask(client.resolveBookmark(QStringLiteral("id1")));
        EXPECT_EQ(r.path, c.path);
        EXPECT_EQ(r.error, c.error);
    }

    // Forgetting has no result to compare, so the absence of an exception is the whole check.
    for (const MethodReply &reply : {failed(QStringLiteral("x")), kMissing}) {
        script(channels::fileAccess, reply);
        EXPECT_NO_THROW(awaitTask(client.forgetBookmark(QStringLiteral("id1"))));
    }
}

TEST_F(NativeClientsTest, FinderAndTrashTellTheUserWhatFailed)
{
    NativeFinder finder(link.application());
    NativeTrash trash(link.application());
    struct Case
    {
        MethodReply reply;
        QString finderMessage;
        QString trashMessage;
    };
    // The host's own message reaches the user as it is. When it is null the text is "Unknown
    // error", and the code "trash_failed" doesn't show. A missing method and a missing handler
    // read alike, but Finder and Trash word it differently.
    const QList<Case> cases = {
        {failed(QStringLiteral("finder_failed"), QStringLiteral("Permission denied")),
         QStringLiteral("Permission denied"), QStringLiteral("Permission denied")},
        {failed(QStringLiteral("trash_failed")), QStringLiteral("Unknown error"), QStringLiteral("Unknown error")},
        {kNotImplemented, QStringLiteral("Not available here."),
         QStringLiteral("Moving to the Trash isn't available here.")},
        {kMissing, QStringLiteral("Not available here."), QStringLiteral("Moving to the Trash isn't available here.")},
    };
    const QString path = QStringLiteral("/n/a.md");
    // Generic because the operations return different task types, tags() yielding a list. An
    // exception of another type isn't caught here and fails the test.
    auto messageOf = [](auto task) {
        try {
            awaitTask(std::move(task));
        } catch (const FileOperationException &e) {
            return e.message();
        }
        // This text matches no expected message, so an operation that wrongly succeeds fails the
        // comparison.
        return QStringLiteral("<no exception>");
    };
    for (const Case &c : cases) {
        script(channels::fileFinder, c.reply);
        script(channels::trash, c.reply);
        EXPECT_EQ(messageOf(finder.reveal(path)), c.finderMessage);
        EXPECT_EQ(messageOf(finder.tags(path)), c.finderMessage);
        EXPECT_EQ(messageOf(finder.setTags(path, {QStringLiteral("Red")})), c.finderMessage);
        EXPECT_EQ(messageOf(trash.trash(path)), c.trashMessage);
    }

    script(channels::fileFinder, ok());
    EXPECT_EQ(awaitTask(finder.tags(path)), QStringList());
    script(channels::fileFinder, ok(QVariantList{QStringLiteral("Red"), QStringLiteral("Work")}));
    EXPECT_EQ(awaitTask(finder.tags(path)), (QStringList{QStringLiteral("Red"), QStringLiteral("Work")}));
    // Clearing the tags must still send the "tags" key with an empty list, not leave it out.
    awaitTask(finder.setTags(path, {}));
    EXPECT_EQ(calls.last().arguments,
              QVariant(QVariantMap{{QStringLiteral("path"), path}, {QStringLiteral("tags"), QVariantList()}}));
}

TEST_F(NativeClientsTest, FolderWindowAndImageClientsCarryOnAfterFailures)
{
    NativeFolderBookmark folder(link.application());
    NativeWindowChrome chrome(link.application());
    NativeImageAccess images(link.application());

    script(channels::folderAccess, ok(QStringLiteral("/n")));
    EXPECT_EQ(awaitTask(folder.getBookmarkedFolder()), std::optional<QString>(QStringLiteral("/n")));
    // The plain success with a null value belongs with the failures here: it means no folder and
    // no grants.
    for (const MethodReply &reply : {ok(), failed(QStringLiteral("bookmark_failed")), kNotImplemented, kMissing}) {
        script(channels::folderAccess, reply);
        script(channels::windowChrome, reply);
        script(channels::imageAccess, reply);
        EXPECT_EQ(awaitTask(folder.getBookmarkedFolder()), std::nullopt);
        EXPECT_NO_THROW(awaitTask(folder.bookmarkFolder(QStringLiteral("/n"))));
        EXPECT_NO_THROW(awaitTask(chrome.startDrag()));
        EXPECT_NO_THROW(awaitTask(chrome.zoom()));
        EXPECT_EQ(awaitTask(images.restoreGrants()), QStringList());
        EXPECT_NO_THROW(awaitTask(images.saveGrant(QStringLiteral("/n/img"))));
        EXPECT_NO_THROW(awaitTask(images.forgetGrant(QStringLiteral("/n/img"))));
    }

    // Entries are converted to text here, so 3 comes back as "3". Opening files differs: there a
    // number in the list is skipped.
    script(channels::imageAccess, ok(QVariantList{QStringLiteral("/a"), 3}));
    EXPECT_EQ(awaitTask(images.restoreGrants()), (QStringList{QStringLiteral("/a"), QStringLiteral("3")}));
}

TEST_F(NativeClientsTest, UpdaterFailuresReachTheCaller)
{
    NativeUpdater updater(link.application());
    script(channels::updater, ok());
    EXPECT_NO_THROW(awaitTask(updater.checkForUpdates()));

    script(channels::updater, failed(QStringLiteral("unavailable"), QStringLiteral("This build has no updater")));
    try {
        awaitTask(updater.checkForUpdates());
        // Without this a call that returns normally would skip the checks in the catch block and
        // pass.
        FAIL() << "expected the error reply";
    } catch (const nobrel::channel::PlatformException &e) {
        EXPECT_EQ(e.code(), QStringLiteral("unavailable"));
        EXPECT_EQ(e.message(), QStringLiteral("This build has no updater"));
    }
    // Callers can tell a missing updater channel from an error reply by the exception type.
    script(channels::updater, kMissing);
    EXPECT_THROW(awaitTask(updater.checkForUpdates()), nobrel::channel::MissingPluginException);
}

TEST_F(NativeClientsTest, FileOpenHandsPathsToTheWindowRegistry)
{
    QStringList opened;
    bool failOpening = false;
    // The flag and the list are captured by reference so the test can change or read them later.
    // The path is taken by value so that the coroutine frame owns it.
    NativeFileOpen fileOpen(link.application(), [&](QString path) -> QCoro::Task<> {
        if (failOpening) {
            // Thrown before the append, so a refused file leaves no entry in opened.
            throw std::runtime_error("cannot open");
        }
        opened.append(path);
        co_return;
    });
    // The direction turns round here: the host calls and the client's own handler answers.
    MethodChannel host(link.host(), channels::fileOpen);
    // Runs the event loop until the reply arrives or five seconds pass. A timeout returns
    // kMissing, which fails the callers' check for Success.
    auto send = [&](const QString &method, const QVariant &argument) {
        std::optional<MethodReply> reply;
        host.invokeMethod(method, argument, [&](MethodReply r) { reply = r; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return reply.has_value(); }, 5000));
        return reply.value_or(kMissing);
    };
    EXPECT_EQ(send(QStringLiteral("openFile"), QStringLiteral("/n/a.md")).kind, MethodReply::Kind::Success);
    // A null path, a number and an unknown method are all answered with success but open nothing,
    // so opened still holds one path after the four calls.
    EXPECT_EQ(send(QStringLiteral("openFile"), QVariant()).kind, MethodReply::Kind::Success);
    EXPECT_EQ(send(QStringLiteral("openFile"), 12).kind, MethodReply::Kind::Success);
    MethodReply other = send(QStringLiteral("somethingElse"), QStringLiteral("/n/b.md"));
    EXPECT_EQ(other.kind, MethodReply::Kind::Success);
    EXPECT_TRUE(other.value.isNull());
    EXPECT_EQ(opened, QStringList{QStringLiteral("/n/a.md")});

    // Now the client asks the host for the files that were waiting at start, so the scripted reply
    // is the host's answer.
    script(channels::fileOpen, ok(QStringLiteral("/n/first.md")));
    EXPECT_TRUE(awaitTask(fileOpen.openInitialFileIfAny()));
    EXPECT_EQ(opened.last(), QStringLiteral("/n/first.md"));

    // A file the host was given that fails to open still counts: the
    // welcome note must not open in place of the refused file.
    failOpening = true;
    script(channels::fileOpen, ok(QStringLiteral("/n/binary.md")));
    EXPECT_TRUE(awaitTask(fileOpen.openInitialFileIfAny()));
    failOpening = false;
    // Several files waiting at start all open, in order; entries that are
    // not paths are skipped.
    script(channels::fileOpen, ok(QVariantList{QStringLiteral("/n/x.md"), 7, QStringLiteral("/n/y.md")}));
    EXPECT_TRUE(awaitTask(fileOpen.openInitialFileIfAny()));
    // The list holds a.md, first.md, x.md and y.md by now, as binary.md threw before it was added.
    // mid(2) gives the last two in their order.
    EXPECT_EQ(opened.mid(opened.size() - 2), (QStringList{QStringLiteral("/n/x.md"), QStringLiteral("/n/y.md")}));
    EXPECT_EQ(send(QStringLiteral("openFiles"),
                   QVariantMap{{QStringLiteral("paths"), QVariantList{QStringLiteral("/n/z.md")}},
                               {QStringLiteral("activationToken"), QStringLiteral("t")}})
                  .kind,
              MethodReply::Kind::Success);
    // The success reply doesn't promise that the file is already open, so the test waits for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return opened.last() == QStringLiteral("/n/z.md"); }, 5000));

    // With no file named, whether through an empty answer or a failure, the result is false and
    // the caller is free to open something else.
    for (const MethodReply &reply :
         {ok(), ok(QVariantList{}), failed(QStringLiteral("x")), kNotImplemented, kMissing}) {
        script(channels::fileOpen, reply);
        EXPECT_FALSE(awaitTask(fileOpen.openInitialFileIfAny()));
    }
}
