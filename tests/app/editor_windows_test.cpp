// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "app/editor_screen.h"
#include "app/editor_window.h"
#include "app/editor_windows.h"
#include "controller/editor_controller.h"
#include "framework/view/document_view.h"

#include "../support/await_task.h"
#include "../support/qt_printers.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using nobrel::app::EditorWindow;
using nobrel::app::EditorWindows;
using nobrel::testing::awaitTask;

namespace {

// Runs the editor's window manager inside the test process and judges it by the top-level widgets
// on show and the bytes on disk. Each test makes its own temporary folder, opens a path through
// openFromFinder and waits for that task before looking at windows. Key presses go straight to the
// document view, and saves arrive later from the event loop, so file checks poll through waitFor
// instead of reading once. Visible windows are counted across the whole application, which is why
// tests that leave windows open end with closeAll.
QList<QMainWindow *> visibleWindows()
{
    QList<QMainWindow *> windows;
    const QWidgetList all = QApplication::topLevelWidgets();
    for (QWidget *widget : all) {
        if (auto *window = qobject_cast<QMainWindow *>(widget); window && window->isVisible())
            windows.append(window);
    }
    return windows;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // The marker keeps a failed open distinct from an empty file in the failure messages.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A fatal assertion returns from this helper only; the calling test carries on, though it is
    // marked failed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

/// Spins the event loop until `done` or the time is up.
bool waitFor(const std::function<bool()> &done, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    // qWait processes events between checks, so timers and queued work in this same thread can
    // make the condition true.
    while (!done() && timer.elapsed() < timeoutMs)
        QTest::qWait(20);
    // Asked once more, so a condition met during the last wait still counts.
    return done();
}

void closeAll()
{
    for (QMainWindow *window : visibleWindows())
        window->close();
    QTest::qWait(50);
}

} // namespace

TEST(EditorWindows, OneEditingWindowPerNoteWhoseEditsAutosave)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Groceries.md"));
    // The underlined heading and the mixed line endings are deliberate: the later check for "#
    // Title" can pass only if saving rewrites the untouched heading too.
    writeAll(path, "Title\n=====\n\n* milk\r\n* eggs\n");

    EditorWindows windows;
    windows.showPlaceholder();
    ASSERT_EQ(visibleWindows().size(), 1);

    awaitTask(windows.openFromFinder(path));
    QCoreApplication::processEvents();
    QList<QMainWindow *> shown = visibleWindows();
    ASSERT_EQ(shown.size(), 1) << "the placeholder gives way to the first note";
    // The count is 1 before and after opening, so the cast and the title are what show that the
    // placeholder was replaced.
    auto *window = qobject_cast<EditorWindow *>(shown[0]);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Groceries.md"));

    // The same file again, by another spelling of its path: no second window.
    awaitTask(windows.openFromFinder(dir.path() + QStringLiteral("/./Groceries.md")));
    EXPECT_EQ(visibleWindows().size(), 1);

    // Typing at the end of the last item reaches the file half a second later.
    nobrel::framework::DocumentView *view = window->screen()->view();
    window->activateWindow();
    view->setFocus();
    // Ctrl+End puts the caret after "eggs", so the typed text yields "eggs and bread".
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(view, QStringLiteral(" and bread"));
    EXPECT_TRUE(waitFor([&] { return readAll(path).contains("eggs and bread"); })) << readAll(path).toStdString();
    EXPECT_TRUE(readAll(path).startsWith("# Title\n")) << "the file is written in the normal form";

    // Undo goes through the controller, one step at a time.
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    // One undo only has to break up the phrase "and bread"; the exact text left behind is not
    // checked.
    EXPECT_TRUE(waitFor([&] { return !readAll(path).contains("and bread"); })) << readAll(path).toStdString();
    closeAll();
}

TEST(EditorWindows, AMissingNoteIsCreatedAndAnUnreadableOneExplained)
{
    QTemporaryDir dir;
    EditorWindows windows;
    const QString fresh = dir.filePath(QStringLiteral("fresh.md"));
    awaitTask(windows.openFromFinder(fresh));
    EXPECT_TRUE(QFile::exists(fresh));
    ASSERT_NE(windows.windowFor(fresh), nullptr);
    EXPECT_EQ(windows.windowFor(fresh)->windowTitle(), QStringLiteral("fresh.md"));

    // A folder named like a note cannot be read as one.
    const QString folder = dir.filePath(QStringLiteral("folder.md"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.md")));
    awaitTask(windows.openFromFinder(folder));
    bool explained = false;
    for (QMainWindow *window : visibleWindows()) {
        // The window of fresh.md may be visible as well, so results are combined with |= and
        // windows without a label in the centre are passed over.
        if (auto *label = qobject_cast<QLabel *>(window->centralWidget()))
            explained |= label->text().startsWith(QStringLiteral("Couldn’t open “folder.md”: "));
    }
    EXPECT_TRUE(explained);
    EXPECT_EQ(windows.windowFor(folder), nullptr);
    closeAll();
}

TEST(EditorWindows, ClosingWritesPendingEditsAtOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("note.md"));
    writeAll(path, "start");
    EditorWindows windows;
    awaitTask(windows.openFromFinder(path));
    EditorWindow *window = windows.windowFor(path);
    ASSERT_NE(window, nullptr);
    auto *view = window->screen()->view();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(view, QStringLiteral("ed"));
    // Becomes null when the window is destroyed, so the wait below never touches the raw pointer
    // after deletion.
    QPointer<EditorWindow> guard = window;
    window->close(); // before the autosave timer fires
    EXPECT_TRUE(waitFor([&] { return guard.isNull(); }));
    // "start" plus the typed "ed", compared whole: an added final newline would fail.
    EXPECT_TRUE(waitFor([&] { return readAll(path) == "started"; })) << readAll(path).toStdString();
}
