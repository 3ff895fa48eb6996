// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "app/editor_screen.h"
#include "controller/editor_controller.h"
#include "framework/view/document_view.h"
#include "markdown/markdown_writer.h"
#include "setup/editor_setup.h"

#include "../support/await_task.h"
#include "../support/input_method_events.h"

#include <QApplication>
#include <QFile>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace nobrel::app::screentest {

using namespace nobrel::editor;
using namespace nobrel::framework;
using nobrel::testing::awaitTask;

/// A screen over a controller that has `markdown` open, shown and focused.
struct Fixture
{
    explicit Fixture(const QByteArray &markdown)
    {
        path = dir.filePath(QStringLiteral("note.md"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(markdown);
        // Closing writes out what QFile still buffers. Without it the controller could open a note
        // that is empty or cut short.
        file.close();
        controller = createEditorController();
        // Opening is a task, so it is awaited here. The screen is then made over a document that
        // is already loaded.
        awaitTask(controller->openFile(path));
        screen = std::make_unique<EditorScreen>(controller, nullptr);
        screen->resize(800, 600);
        screen->show();
        screen->activateWindow();
        screen->view()->setFocus();
        // Runs the event loop for a moment, so that the events from showing, activating and
        // focusing the screen are handled before a test sends its first input.
        QTest::qWait(10);
    }
    ~Fixture()
    {
        // The screen goes before the controller is disposed, so no view is left showing a document
        // whose controller has ended.
        screen.reset();
        controller->dispose();
    }
    DocumentView *view() const { return screen->view(); }
    QString markdown() const { return documentToMarkdown(controller->document()); }
    void placeCaret(int blockIndex, NodePosition position)
    {
        // Positions refer to a block by its id, so the index is looked up on every call. It must
        // name an existing block, since the result is used unchecked.
        const QString id = controller->document().blockAt(blockIndex)->id();
        controller->editor().submit(
            makeRequest(SetSelectionRequest(DocSelection::collapsed({id, position}),
                                            SelectionChangeKind::caretPlacement, SelectionReasons::userInteraction)));
    }
    // Both ends lie in the same block. A whole table is one block, so this also selects across
    // cells; a selection over two blocks has to be submitted by hand.
    void select(int blockIndex, NodePosition base, NodePosition extent)
    {
        const QString id = controller->document().blockAt(blockIndex)->id();
        controller->editor().submit(makeRequest(SetSelectionRequest(DocSelection{{id, base}, {id, extent}},
                                                                    SelectionChangeKind::selectionExpansion,
                                                                    SelectionReasons::userInteraction)));
    }
    /// Sends one input-method event, as the platform's input method would.
    void ime(const QString &preedit, const QString &commit = {}, int replacementStart = 0, int replacementLength = 0)
    {
        nobrel::testing::sendInputMethodEvent(view(), preedit, commit, replacementStart, replacementLength);
    }

    // Declared first and so destroyed last: the folder with the note is removed only after the
    // screen and the controller are gone.
    QTemporaryDir dir;
    QString path;
    std::shared_ptr<EditorController> controller;
    std::unique_ptr<EditorScreen> screen;
};

/// A move with the left button held (QTest's own move carries no buttons).
inline void dragMove(QWidget *widget, const QPoint &to)
{
    // A move changes no button, hence NoButton as its cause, while LeftButton is given as the
    // state held during it. Views tell a drag from a hover by that state.
    QMouseEvent move(QEvent::MouseMove, to, widget->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

} // namespace nobrel::app::screentest
