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

namespace {

void describe(QCommandLineParser &parser)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Nobrel"));
    QCoreApplication::setApplicationName(QStringLiteral("Nobrel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(NOBREL_VERSION));
    parser.setApplicationDescription(QStringLiteral("Nobrel, a Markdown editor."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("The Markdown files to open."),
                                 QStringLiteral("[FILE.md...]"));
}

/// --help and --version answer without a display: a terminal on a server
/// or in a package check has none.
bool asksForInformationOnly(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--")
            return false;
        if (argument == "-h" || argument == "--help" || argument == "--help-all" || argument == "-v"
            || argument == "--version")
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (asksForInformationOnly(argc, argv)) {
        QCoreApplication app(argc, argv);
        QCommandLineParser parser;
        describe(parser);
        parser.process(app); // prints and exits
        return 0;
    }

    QApplication app(argc, argv);
    // The host ends the run when the last window is destroyed, not when it
    // is merely closed.
    app.setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    describe(parser);
    parser.process(app);
    const QStringList files = SingleInstance::absolutePaths(parser.positionalArguments());

    SingleInstance instance;
    // Also without files: a plain second start brings the running Nobrel
    // forward, with the desktop's permission to raise its window.
    if (instance.handOver(files, SingleInstance::activationTokenFromEnvironment())) {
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
