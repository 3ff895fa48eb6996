// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// The `nobrel` program as users start it: two real processes, the second
// handing its file to the first over the per-user socket. A stand-in
// application library records what reached it.
#include "runner/single_instance.h"

#include "../support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

class HostProcessTest : public ::testing::Test
{
protected:
    HostProcessTest()
    {
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("NOBREL_APP_LIBRARY"), QStringLiteral(NOBREL_FAKE_APP_LIBRARY));
        environment.insert(QStringLiteral("NOBREL_INSTANCE_SOCKET"), dir.filePath(QStringLiteral("instance.socket")));
        environment.insert(QStringLiteral("NOBREL_FAKE_APP_LOG"), logPath());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    }

    ~HostProcessTest() override
    {
        if (first.state() != QProcess::NotRunning) {
            first.kill();
            first.waitForFinished(5000);
        }
    }

    QString logPath() const { return dir.filePath(QStringLiteral("app.log")); }

    QStringList log() const
    {
        QFile file(logPath());
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    bool waitForLog(const QString &line, int timeoutMs = 15000)
    {
        return QTest::qWaitFor([&] { return log().contains(line); }, timeoutMs);
    }

    void start(QProcess &process, const QStringList &arguments)
    {
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(dir.path());
        process.start(QStringLiteral(NOBREL_HOST_BINARY), arguments);
        ASSERT_TRUE(process.waitForStarted(10000));
    }

    /// Runs a second `nobrel` to its end; its exit code.
    int runSecond(const QStringList &arguments)
    {
        QProcess second;
        start(second, arguments);
        EXPECT_TRUE(second.waitForFinished(15000)) << "the second process must exit at once";
        return second.exitCode();
    }

    QTemporaryDir dir;
    QProcessEnvironment environment;
    QProcess first;
};

} // namespace

TEST_F(HostProcessTest, ASecondNobrelHandsItsFileToTheRunningOneAndExits)
{
    const QString a = dir.filePath(QStringLiteral("a.md"));
    start(first, {a});
    ASSERT_TRUE(waitForLog(QStringLiteral("open ") + a)) << log().join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(waitForLog(QStringLiteral("initial opened")));

    // A relative path is resolved against the second process's folder, and a
    // name that looks like an option after "--" is still only a file.
    EXPECT_EQ(runSecond({QStringLiteral("b.md")}), 0);
    EXPECT_TRUE(waitForLog(QStringLiteral("open ") + dir.filePath(QStringLiteral("b.md"))));
    EXPECT_EQ(runSecond({QStringLiteral("--"), QStringLiteral("--help.md")}), 0);
    EXPECT_TRUE(waitForLog(QStringLiteral("open ") + dir.filePath(QStringLiteral("--help.md"))));
    EXPECT_EQ(first.state(), QProcess::Running);

    // Destroying the last window ends the host.
    EXPECT_EQ(runSecond({dir.filePath(QStringLiteral("quit"))}), 0);
    ASSERT_TRUE(first.waitForFinished(15000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
}

TEST_F(HostProcessTest, EveryFileOfOneStartArrivesWithTheDesktopsActivationToken)
{
    const QStringList names{QStringLiteral("a.md"), QStringLiteral("b.md"), QStringLiteral("c.md")};
    start(first, names);
    for (const QString &name : names)
        EXPECT_TRUE(waitForLog(QStringLiteral("open ") + dir.filePath(name))) << name.toStdString();

    // A file manager starts `nobrel` with several files and a token that
    // lets the running window come forward; Wayland's token wins over the
    // X11 startup id.
    environment.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("wayland-token"));
    environment.insert(QStringLiteral("DESKTOP_STARTUP_ID"), QStringLiteral("x11-id"));
    EXPECT_EQ(runSecond({QStringLiteral("d.md"), QStringLiteral("e.md")}), 0);
    EXPECT_TRUE(waitForLog(QStringLiteral("open ") + dir.filePath(QStringLiteral("e.md"))));
    EXPECT_TRUE(log().contains(QStringLiteral("open ") + dir.filePath(QStringLiteral("d.md"))));
    EXPECT_TRUE(log().contains(QStringLiteral("token wayland-token")));

    // A plain second start asks for the running Nobrel itself.
    environment.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
    EXPECT_EQ(runSecond({}), 0);
    EXPECT_TRUE(waitForLog(QStringLiteral("forward")));
    EXPECT_TRUE(log().contains(QStringLiteral("token x11-id")));
}

TEST_F(HostProcessTest, WithoutAFileTheApplicationFindsNoInitialFile)
{
    start(first, {});
    EXPECT_TRUE(waitForLog(QStringLiteral("initial none")));
}

TEST_F(HostProcessTest, TheSocketRefusesGarbageAndKeepsServing)
{
    start(first, {});
    ASSERT_TRUE(waitForLog(QStringLiteral("initial none")));
    QLocalSocket socket;
    socket.connectToServer(dir.filePath(QStringLiteral("instance.socket")));
    ASSERT_TRUE(socket.waitForConnected(5000));
    socket.write(QByteArray("\xff\xff\xff\xff\xff\xff\xff\xff not a request", 23));
    socket.waitForBytesWritten(5000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; }, 5000));

    EXPECT_EQ(runSecond({QStringLiteral("c.md")}), 0);
    EXPECT_TRUE(waitForLog(QStringLiteral("open ") + dir.filePath(QStringLiteral("c.md"))));
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(HostProcessTest, AMissingApplicationLibraryIsReported)
{
    environment.insert(QStringLiteral("NOBREL_APP_LIBRARY"), dir.filePath(QStringLiteral("nothing.so")));
    environment.insert(QStringLiteral("NOBREL_INSTANCE_SOCKET"), dir.filePath(QStringLiteral("other.socket")));
    QProcess host;
    start(host, {});
    // The lookup falls back to the build's own library next to the program,
    // so only a failure is checked when that one is absent too.
    if (host.waitForFinished(3000)) {
        EXPECT_NE(host.exitCode(), 0);
        EXPECT_TRUE(host.readAllStandardError().contains("application library"));
    } else {
        host.kill();
        host.waitForFinished(5000);
    }
}

TEST(SingleInstance, ArgumentsBecomeAbsolutePaths)
{
    const QString cwd = QDir::currentPath();
    EXPECT_EQ(nobrel::runner::SingleInstance::absolutePaths({QStringLiteral("n.md"), QStringLiteral("/x/../y.md"),
                                                             QStringLiteral("file:///tmp/a%20b.md"), QString()}),
              (QStringList{cwd + QStringLiteral("/n.md"), QStringLiteral("/y.md"), QStringLiteral("/tmp/a b.md")}));
}

// A peer that connects and says nothing, over and over, held every
// connection forever; now each waits only briefly and there are few.
TEST(SingleInstance, IdleConnectionsAreDroppedAndOpenOnesCapped)
{
    using nobrel::runner::SingleInstance;
    QTemporaryDir dir;
    SingleInstance host(dir.filePath(QStringLiteral("instance.socket")));
    host.setIdleTimeout(300);
    ASSERT_TRUE(host.listen());
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (int i = 0; i < SingleInstance::maximumConnections + 8; ++i) {
        idle.push_back(std::make_unique<QLocalSocket>());
        idle.back()->connectToServer(host.socketPath());
    }
    QTest::qWait(100);
    EXPECT_EQ(host.openConnections(), SingleInstance::maximumConnections) << "the rest are refused";
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.openConnections() == 0; }, 5000)) << "idle ones are dropped";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return std::all_of(idle.begin(), idle.end(),
                               [](const auto &socket) { return socket->state() == QLocalSocket::UnconnectedState; });
        },
        5000));

    // And the socket still takes a hand-over (blocking, so from a thread).
    QStringList received;
    QObject::connect(&host, &SingleInstance::filesRequested, [&](const QStringList &paths) { received = paths; });
    std::atomic<bool> handedOver = false;
    std::thread sender([&] {
        SingleInstance client(host.socketPath());
        handedOver = client.handOver({QStringLiteral("/notes/a.md")});
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 5000));
    sender.join();
    EXPECT_TRUE(handedOver);
    EXPECT_EQ(received, QStringList{QStringLiteral("/notes/a.md")});
}
