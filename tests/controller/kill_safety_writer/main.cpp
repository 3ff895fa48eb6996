// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
//
// Types into a note without pause and saves it again and again, until it is
// killed. The kill-safety test starts it, kills it with SIGKILL at a random
// moment and checks the file on disk.
//
// Usage: nobrel_kill_safety_writer FILE START_LENGTH
// The file holds one paragraph: START_LENGTH characters, then letters a to z
// in turn. The writer appends the letters that come next, so every version
// ever written is the start plus one unbroken run of them.
#include "setup/editor_setup.h"

#include "framework/edit/edit_requests.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace nobrel::editor;
using namespace nobrel::framework;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: nobrel_kill_safety_writer FILE START_LENGTH\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int startLength = std::atoi(argv[2]);
    const std::shared_ptr<EditorController> controller = createEditorController();
    int typed = 0;
    QTimer typing;
    QTimer saving;

    QCoro::connect(controller->openFile(path), &app, [&] {
        const BlockPtr block = controller->document().blockAt(0);
        const int end = block->as<TextBlock>()->text().length();
        typed = std::max(0, end - startLength);
        controller->editor().submit(
            makeRequest(SetSelectionRequest(DocSelection::collapsed({block->id(), NodePosition::text(end)}),
                                            SelectionChangeKind::caretPlacement, SelectionReasons::userInteraction)));
        QObject::connect(&typing, &QTimer::timeout, &app, [&] {
            const QChar letter(QLatin1Char(char('a' + typed++ % 26)));
            controller->editor().submit(makeRequest(InsertTextAtCaretRequest(QString(letter))));
        });
        QObject::connect(&saving, &QTimer::timeout, &app, [&] {
            // Saves queue one after another; errors are the test's to see
            // in the file, not here.
            QCoro::connect(controller->saveNow(), &app, [] {});
        });
        typing.start(1);
        saving.start(15);
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
    });
    return app.exec();
}
