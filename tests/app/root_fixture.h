// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// The application root over an in-process host, with a private home, its
// first window shown and the desktop's pickers and URL opener replaced.
#pragma once

#include "app/document_window.h"
#include "app/editor_screen.h"
#include "app/md_root.h"
#include "commands/app_commands.h"
#include "controller/editor_controller.h"
#include "framework/view/document_view.h"

#include "../images/in_process_host.h"
#include "../support/await_task.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

namespace nobrel::app::testing {

namespace fw = nobrel::framework;

struct RootFixture
{
    RootFixture()
    {
        host.attach();
        oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(host.path(QStringLiteral("home"))));
        // Untitled text kept by one test must not come back in the next.
        oldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(host.path(QStringLiteral("data"))));
        host.settings.setValue(QStringLiteral("welcome_note_offered"), true);
        restart();
    }
    /// A new root over the same home and settings, as the next run of the
    /// program finds them (the old root, if any, ends without a quit).
    void restart()
    {
        root.reset();
        QTest::qWait(0);
        root = std::make_unique<MdRoot>(host.messenger(), &host.settings);
        root->start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return root->isReady() && window(); }, 10000));
        commands::AppCommandsCollaborators &c = root->commands()->collaborators();
        c.savePicker = [this](QWidget *) -> QCoro::Task<std::optional<QString>> {
            co_return std::optional<QString>(picked);
        };
        c.openPicker = c.savePicker;
        c.folderChooser = c.savePicker;
        c.openUrl = [this](const QUrl &url) {
            opened << url;
            return true;
        };
    }
    ~RootFixture()
    {
        root.reset();
        QTest::qWait(0);
        qputenv("HOME", oldHome);
        qputenv("XDG_DATA_HOME", oldDataHome);
    }
    SessionPtr session() { return root->appWindows().sessions().value(0); }
    DocumentWindow *window() { return session() ? root->windowOf(session()) : nullptr; }
    editor::EditorController &editor() { return *session()->editor; }
    void activate()
    {
        window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
        window()->editorScreen()->view()->setFocus();
    }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : window();
        QTest::keyClick(target, Qt::Key(key), modifiers);
        QTest::qWait(0);
    }
    QAction *action(const QString &name) { return window()->menuBar()->findChild<QAction *>(name); }
    void select(int block, int from, int to)
    {
        const QString id = editor().document().blockAt(block)->id();
        editor().editor().submit(fw::makeRequest(fw::SetSelectionRequest(
            fw::DocSelection({id, fw::NodePosition::text(from)}, {id, fw::NodePosition::text(to)}),
            fw::SelectionChangeKind::caretPlacement, fw::SelectionReasons::userInteraction)));
    }
    void openNote(const QString &markdown)
    {
        const QString path = host.write(QStringLiteral("notes/note.md"), markdown.toUtf8());
        nobrel::testing::awaitTask(root->appWindows().openFile(path, session()));
        QTest::qWait(20);
        activate();
    }

    nobrel::testing::InProcessHost host;
    QByteArray oldHome;
    QByteArray oldDataHome;
    std::unique_ptr<MdRoot> root;
    std::optional<QString> picked;
    QList<QUrl> opened;
};

} // namespace nobrel::app::testing
