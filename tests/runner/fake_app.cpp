// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// A stand-in application library for the host's process tests. It opens one
// window per requested file and writes what it was asked to the log file in
// $NOBREL_FAKE_APP_LOG (with the activation token a request carried, and
// "forward" for a request without files). Opening a file named "quit" destroys every window,
// which must end the host.
#include "channel/app_entry_point.h"
#include "native/native_clients.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QWindow>

namespace {

void logLine(const QString &line)
{
    QFile log(qEnvironmentVariable("NOBREL_FAKE_APP_LOG"));
    if (log.open(QIODevice::Append)) {
        log.write((line + QLatin1Char('\n')).toUtf8());
    }
}

QHash<QString, QWindow *> windows;

QCoro::Task<> openFromFinder(QString path)
{
    logLine(QStringLiteral("open ") + path);
    if (path.endsWith(QLatin1String("/quit"))) {
        qDeleteAll(windows);
        windows.clear();
        co_return;
    }
    QWindow *&window = windows[path];
    if (!window) {
        window = new QWindow;
        window->setTitle(path);
        window->resize(200, 100);
        window->show();
    }
    window->requestActivate();
    co_return;
}

// Kept out of the coroutine: GCC 12 miscompiles QStringLiteral there.
void logRequest(const nobrel::native::FileOpenRequest &request)
{
    if (!request.activationToken.isEmpty()) {
        logLine(QStringLiteral("token ") + request.activationToken);
    }
    if (request.paths.isEmpty()) {
        logLine(QStringLiteral("forward"));
    }
}

QCoro::Task<> openRequest(nobrel::native::FileOpenRequest request)
{
    logRequest(request);
    for (const QString &path : request.paths) {
        co_await openFromFinder(path);
    }
}

nobrel::native::NativeFileOpen *fileOpen = nullptr;

QCoro::Task<> start()
{
    const bool opened = co_await fileOpen->openInitialFileIfAny();
    logLine(opened ? QStringLiteral("initial opened") : QStringLiteral("initial none"));
    if (!opened) {
        co_await openFromFinder(QStringLiteral("untitled"));
    }
}

} // namespace

extern "C" __attribute__((visibility("default"))) int nobrel_app_main(int abiVersion,
                                                                      nobrel::channel::BinaryMessenger *messenger)
{
    if (abiVersion != NOBREL_APP_ABI_VERSION) {
        return 3;
    }
    fileOpen = new nobrel::native::NativeFileOpen(messenger, openRequest);
    start();
    return 0;
}
