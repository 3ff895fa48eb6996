// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// A plain start reopens the windows of the last run, whether it ended with a
// quit or was killed, unless the preference says not to.
#include "root_fixture.h"

#include "app/preferences.h"
#include "app/session_restore.h"
#include "controller/editor_controller.h"

#include "../support/controller_test_support.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace nobrel;
using namespace nobrel::app;
using nobrel::app::testing::RootFixture;
using nobrel::editor::testing::typeAtEnd;
using nobrel::testing::awaitTask;

TEST(SessionRestore, APlainStartReopensTheLastRunsWindowsInTheirPlaces)
{
    RootFixture f;
    const QString a = f.host.write(QStringLiteral("notes/a.md"), "# A");
    const QString b = f.host.write(QStringLiteral("notes/b.md"), "# B");
    awaitTask(f.root->appWindows().openFile(a, f.session()));
    f.window()->resize(640, 480);
    const SessionPtr second = f.root->appWindows().add();
    awaitTask(f.root->appWindows().openFile(b, second));
    awaitTask(second->sidebar()->openFolder(f.host.path(QStringLiteral("notes"))));
    // An untitled window comes back through its kept text, not here.
    typeAtEnd(*f.root->appWindows().add()->editor, QStringLiteral("Draft"));

    // Recorded while the program runs, so that a kill loses nothing.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QList<RecordedWindow> recorded = readRecordedWindows(f.host.settings);
            return recorded.size() == 2 && recorded[1].sidebarVisible;
        },
        5000));
    f.restart();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QList<SessionPtr> sessions = f.root->appWindows().sessions();
            return sessions.size() == 3 && sessions[2]->sidebar()->rootPath() && sessions[2]->sidebar()->isVisible();
        },
        5000));
    const QList<SessionPtr> sessions = f.root->appWindows().sessions();
    EXPECT_FALSE(sessions[0]->editor->path()) << "the first window holds the kept untitled text";
    EXPECT_EQ(sessions[1]->editor->path(), a);
    EXPECT_EQ(sessions[2]->editor->path(), b);
    EXPECT_EQ(f.root->windowOf(sessions[1])->size(), QSize(640, 480));
    EXPECT_EQ(sessions[2]->sidebar()->rootPath(), f.host.path(QStringLiteral("notes")));
    EXPECT_TRUE(sessions[2]->sidebar()->isVisible());

    // A note that went away meanwhile is left out; with the preference off
    // nothing comes back.
    f.host.settings.setValue(QStringLiteral("restoreWindows"), false);
    QFile::remove(b);
    f.restart();
    QTest::qWait(300);
    ASSERT_EQ(f.root->appWindows().sessions().size(), 1);
    EXPECT_FALSE(f.editor().path());
    EXPECT_FALSE(f.root->restoreWindows().enabled());
}

TEST(SessionRestore, ANoteOpenedInANewWindowTakesTheSizeItsWindowLastHad)
{
    RootFixture f;
    const QString a = f.host.write(QStringLiteral("notes/a.md"), "# A");
    awaitTask(f.root->appWindows().openFileInNewWindow(a, f.session()));
    const SessionPtr shown = f.root->appWindows().sessionShowing(a);
    ASSERT_TRUE(shown);
    f.root->windowOf(shown)->resize(520, 410);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !noteGeometry(f.host.settings, a).isEmpty(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QWidget probe;
            probe.restoreGeometry(noteGeometry(f.host.settings, a));
            return probe.size() == QSize(520, 410);
        },
        5000));
    shown->window().destroy();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.root->appWindows().sessions().size() == 1; }, 5000));

    awaitTask(f.root->appWindows().openFileInNewWindow(a, f.session()));
    const SessionPtr again = f.root->appWindows().sessionShowing(a);
    ASSERT_TRUE(again);
    EXPECT_EQ(f.root->windowOf(again)->size(), QSize(520, 410));
    // The window that was there first keeps its size when a note opens in it.
    const QSize first = f.window()->size();
    awaitTask(f.root->appWindows().openFile(f.host.write(QStringLiteral("notes/b.md"), "# B"), f.session()));
    EXPECT_EQ(f.window()->size(), first);
}
