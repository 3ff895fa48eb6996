// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// The program as a user runs it: `nobrel NOTE.md` on a real X server, real
// key events from the X test extension, and the file on disk afterwards.
#include "../support/qt_printers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

/// Runs a program to its end; its standard output.
QString runTool(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
                int timeoutMs = 10000)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class EndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xvfb.isEmpty() || xdotool.isEmpty())
            GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/install-deps installs them)";
        // A display number of our own, so that parallel runs never meet.
        for (int attempt = 0; attempt < 20 && !serverUp; ++attempt) {
            display = QStringLiteral(":%1").arg(100 + (getpid() + attempt * 7) % 800);
            server.start(xvfb, {display, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                                QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            if (!server.waitForStarted(5000))
                break;
            environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("DISPLAY"), display);
            environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
            environment.insert(QStringLiteral("NOBREL_INSTANCE_SOCKET"), dir.filePath(QStringLiteral("instance.socket")));
            environment.insert(QStringLiteral("HOME"), dir.path());
            environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
            QElapsedTimer timer;
            timer.start();
            while (server.state() == QProcess::Running && timer.elapsed() < 5000) {
                if (!runTool(xdotool, {QStringLiteral("getdisplaygeometry")}, environment).isEmpty()) {
                    serverUp = true;
                    break;
                }
                QTest::qWait(100);
            }
            if (!serverUp) {
                server.kill();
                server.waitForFinished();
            }
        }
        if (!serverUp)
            GTEST_SKIP() << "Xvfb could not start";
    }

    void TearDown() override
    {
        if (app.state() != QProcess::NotRunning) {
            app.terminate();
            if (!app.waitForFinished(5000)) {
                app.kill();
                app.waitForFinished();
            }
        }
        if (server.state() != QProcess::NotRunning) {
            server.terminate();
            if (!server.waitForFinished(3000)) {
                server.kill();
                server.waitForFinished();
            }
        }
    }

    void xdo(const QStringList &arguments)
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(xdotool, arguments);
        ASSERT_TRUE(process.waitForFinished(20000)) << arguments.join(QLatin1Char(' ')).toStdString();
    }

    /// Starts the program on `path` and focuses its window, found by its title.
    void openFocused(const QString &path, const QString &title)
    {
        app.setProcessEnvironment(environment);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(QStringLiteral(NOBREL_HOST_BINARY), {path});
        ASSERT_TRUE(app.waitForStarted(5000));
        QString window;
        QElapsedTimer timer;
        timer.start();
        while (window.isEmpty() && timer.elapsed() < 30000 && app.state() == QProcess::Running) {
            window = runTool(xdotool, {QStringLiteral("search"), QStringLiteral("--name"), title}, environment)
                         .section(QLatin1Char('\n'), 0, 0);
            if (window.isEmpty())
                QTest::qWait(200);
        }
        ASSERT_FALSE(window.isEmpty()) << "no window titled " << title.toStdString();
        xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        QTest::qWait(300);
    }

    /// The file once it holds `expected`, or what it held after 10 s.
    QString savedOnceItHolds(const QString &path, const QString &expected)
    {
        QByteArray saved;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 10000) {
            saved = readAll(path);
            if (QString::fromUtf8(saved).contains(expected))
                break;
            QTest::qWait(200);
        }
        return QString::fromUtf8(saved);
    }

    QTemporaryDir dir;
    QString xvfb, xdotool, display;
    QProcess server, app;
    QProcessEnvironment environment;
    bool serverUp = false;
};

} // namespace

TEST_F(EndToEnd, TypedHeadingListAndTableReachTheFile)
{
    const QString path = dir.filePath(QStringLiteral("typed.md"));
    QFile::remove(path);
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(QStringLiteral(NOBREL_HOST_BINARY), {path});
    ASSERT_TRUE(app.waitForStarted(5000));

    // The window, found by its title: the file's name.
    QString window;
    QElapsedTimer timer;
    timer.start();
    while (window.isEmpty() && timer.elapsed() < 30000 && app.state() == QProcess::Running) {
        window = runTool(xdotool, {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^typed\\.md$")},
                         environment)
                     .section(QLatin1Char('\n'), 0, 0);
        if (window.isEmpty())
            QTest::qWait(200);
    }
    ASSERT_FALSE(window.isEmpty()) << "no window titled typed.md";
    ASSERT_TRUE(QFile::exists(path)) << "a new note is created at once";
    xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    QTest::qWait(300);

    const auto type = [&](const QString &text) {
        xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("--"), text});
    };
    const auto key = [&](const QString &name) { xdo({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30"), name}); };

    type(QStringLiteral("# Shopping"));
    key(QStringLiteral("Return"));
    type(QStringLiteral("- apples"));
    key(QStringLiteral("Return"));
    type(QStringLiteral("pears"));
    key(QStringLiteral("Return"));
    key(QStringLiteral("Return"));
    type(QStringLiteral("| Item | Price |"));
    key(QStringLiteral("Return"));
    type(QStringLiteral("milk"));
    key(QStringLiteral("Tab"));
    type(QStringLiteral("2"));

    // Autosave writes half a second after the last key.
    QByteArray saved;
    timer.restart();
    while (timer.elapsed() < 10000) {
        saved = readAll(path);
        if (saved.contains("milk") && saved.contains("| 2"))
            break;
        QTest::qWait(200);
    }
    const QString text = QString::fromUtf8(saved);
    EXPECT_TRUE(text.startsWith(QStringLiteral("# Shopping\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("[*-] apples\\n\\s*[*-] pears\\n")))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("| Item | Price |"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("| milk | 2 |"))) << text.toStdString();
}

TEST_F(EndToEnd, TypedRuleAndDashesInCodeReachTheFileAsTyped)
{
    const QString path = dir.filePath(QStringLiteral("rule.md"));
    QFile::remove(path);
    ASSERT_NO_FATAL_FAILURE(openFocused(path, QStringLiteral("^rule\\.md$")));
    const auto type = [&](const QString &text) {
        xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("--"), text});
        QTest::qWait(200);
    };
    const auto key = [&](const QString &name) { xdo({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40"), name}); };

    type(QStringLiteral("---"));
    key(QStringLiteral("Return"));
    type(QStringLiteral("`ls --all`"));
    const QString text = savedOnceItHolds(path, QStringLiteral("`ls --all`"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("---\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("`ls --all`"))) << text.toStdString();
}
