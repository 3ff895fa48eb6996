// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "app/note_windows.h"

#include "../support/await_task.h"
#include "../support/qt_printers.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using nobrel::app::NoteWindows;
using nobrel::testing::awaitTask;

namespace {

// Looks at all top-level windows of the process, so a window left open by another test would be
// counted too.
QList<QMainWindow *> visibleWindows()
{
    QList<QMainWindow *> windows;
    const QWidgetList all = QApplication::topLevelWidgets();
    for (QWidget *widget : all) {
        if (auto *window = qobject_cast<QMainWindow *>(widget); window && window->isVisible()) {
            windows.append(window);
        }
    }
    return windows;
}

QString shownText(QMainWindow *window)
{
    // The cast is unchecked: it relies on the central widget of each note window being a
    // QPlainTextEdit.
    return static_cast<QPlainTextEdit *>(window->centralWidget())->toPlainText();
}

} // namespace

TEST(NoteWindows, OneReadOnlyWindowPerNoteShowingItsNormalForm)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Groceries.md"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // An underlined heading and one CRLF line ending: the window must show "# Title" and no
    // carriage return, so showing the raw bytes would fail.
    file.write("Title\n=====\n\n* milk\r\n* eggs\n");
    file.close();

    NoteWindows windows;
    windows.showPlaceholder();
    ASSERT_EQ(visibleWindows().size(), 1);

    awaitTask(windows.openFromFinder(path));
    // Lets a close of the placeholder that is still queued take effect before the windows are
    // counted.
    QCoreApplication::processEvents();
    QList<QMainWindow *> shown = visibleWindows();
    ASSERT_EQ(shown.size(), 1) << "the placeholder gives way to the first note";
    EXPECT_EQ(shown[0]->windowTitle(), QStringLiteral("Groceries.md"));
    EXPECT_TRUE(static_cast<QPlainTextEdit *>(shown[0]->centralWidget())->isReadOnly());
    EXPECT_TRUE(shownText(shown[0]).startsWith(QStringLiteral("# Title")));
    EXPECT_FALSE(shownText(shown[0]).contains(QLatin1Char('\r')));

    // The same file again, by another spelling of its path: no second window.
    awaitTask(windows.openFromFinder(dir.path() + QStringLiteral("/./Groceries.md")));
    EXPECT_EQ(visibleWindows().size(), 1);

    // A file that cannot be read still gets its own window, which shows the error in place of the
    // text.
    awaitTask(windows.openFromFinder(dir.filePath(QStringLiteral("missing.md"))));
    shown = visibleWindows();
    ASSERT_EQ(shown.size(), 2);
    // Qt promises no order for top-level widgets, so the window is found by its title. Closing
    // them all keeps them out of later counts.
    for (QMainWindow *window : shown) {
        if (window->windowTitle() == QLatin1String("missing.md")) {
            EXPECT_TRUE(shownText(window).startsWith(QStringLiteral("Couldn’t open “missing.md”: ")));
        }
        window->close();
    }
}
