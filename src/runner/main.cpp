// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// nobrel: the host program. Opens the given Markdown file in the running
// Nobrel when there is one; otherwise starts Nobrel.
#include "runner/host_application.h"
#include "runner/single_instance.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

using namespace nobrel::runner;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Nobrel"));
    QApplication::setApplicationName(QStringLiteral("Nobrel"));
    QApplication::setApplicationVersion(QStringLiteral(NOBREL_VERSION));
    // The host ends the run when the last window is destroyed, not when it
    // is merely closed.
    app.setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Nobrel, a Markdown editor."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The Markdown file to open."),
                                 QStringLiteral("[FILE.md]"));
    parser.process(app);
    const QStringList files = SingleInstance::absolutePaths(parser.positionalArguments());

    SingleInstance instance;
    if (instance.handOver(files)) {
        return 0;
    }
    if (!instance.listen()) {
        std::fprintf(stderr, "nobrel: could not listen on %s (%s); files opened later start a second Nobrel.\n",
                     qPrintable(instance.socketPath()), qPrintable(instance.errorString()));
    }

    HostStore store;
    HostApplication host(&store, HostServices::system());
    host.fileOpen().openFiles(files);
    app.installEventFilter(&host.fileOpen());
    LastWindowWatcher lastWindow;
    app.installEventFilter(&lastWindow);
    host.attachChannels();
    QObject::connect(&instance, &SingleInstance::filesRequested, &host.fileOpen(), &FileOpenRelay::openFiles);

    QString error;
    if (!host.startApplication(&error)) {
        std::fprintf(stderr, "nobrel: %s\n", qPrintable(error));
        return 1;
    }
    return app.exec();
}
