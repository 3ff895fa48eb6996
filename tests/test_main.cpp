// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// The main of every test executable: a private home first, so that no test
// reads or writes the real user's settings, documents or data, whatever the
// machine holds; then an application object, because coroutines, timers, the
// thread pool's results and widgets all need its event loop.
#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <cstdio>

namespace {

// Points HOME and every XDG base folder into `root`. Programs the tests start
// inherit the environment, so they get the same private folders.
bool usePrivateHome(const QString &root)
{
    const QDir dir(root);
    const struct
    {
        const char *variable;
        const char *folder;
    } folders[] = {
        {"HOME", "home"},
        {"XDG_CONFIG_HOME", "home/.config"},
        {"XDG_DATA_HOME", "home/.local/share"},
        {"XDG_STATE_HOME", "home/.local/state"},
        {"XDG_CACHE_HOME", "home/.cache"},
        {"XDG_RUNTIME_DIR", "runtime"},
    };
    for (const auto &entry : folders) {
        const QString path = dir.filePath(QLatin1String(entry.folder));
        if (!QDir().mkpath(path))
            return false;
        qputenv(entry.variable, QFile::encodeName(path));
    }
    // The runtime folder must be private, or Qt warns and ignores it.
    return QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/nobrel-test-home-XXXXXX"));
    if (!home.isValid() || !usePrivateHome(home.path())) {
        std::fprintf(stderr, "test: cannot make a private home under %s\n", qPrintable(QDir::tempPath()));
        return 2;
    }
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
