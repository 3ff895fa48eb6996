// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// Untitled text has no file of its own: a copy in the user's data folder
// brings it back after a run that ended without answering for it, and goes
// once the user saved it or let it go.
#include "root_fixture.h"

#include "app/untitled_keeper.h"
#include "controller/editor_controller.h"

#include "../support/controller_test_support.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace nobrel;
using namespace nobrel::app;
using nobrel::app::testing::RootFixture;
using nobrel::editor::testing::markdownOf;
using nobrel::editor::testing::readFile;
using nobrel::editor::testing::typeAtEnd;
using nobrel::testing::awaitTask;

namespace {

QStringList copiesIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.md")}, QDir::Files);
}

} // namespace

TEST(UntitledText, ComesBackAfterARunThatEndedWithoutAQuitAndGoesOnceSaved)
{
    RootFixture f;
    const QString folder = f.root->untitledKeeper()->folder();
    EXPECT_TRUE(folder.startsWith(f.host.path())) << "each test keeps its copies to itself";
    typeAtEnd(f.editor(), QStringLiteral("Draft"));
    // Not at once: the copy follows the autosave rule of notes.
    EXPECT_TRUE(copiesIn(folder).isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return copiesIn(folder).size() == 1; }, 5000));

    // A second untitled window with text, and one with only spaces.
    const SessionPtr second = f.root->appWindows().add();
    typeAtEnd(*second->editor, QStringLiteral("Second"));
    const SessionPtr blank = f.root->appWindows().add();
    typeAtEnd(*blank->editor, QStringLiteral("   "));
    ASSERT_TRUE(QTest::qWaitFor([&] { return copiesIn(folder).size() == 2; }, 5000));

    // The process ends without a quit (a crash, a kill): the text comes
    // back, each in a window of its own, the first in the first window.
    f.restart();
    const QList<SessionPtr> sessions = f.root->appWindows().sessions();
    ASSERT_EQ(sessions.size(), 2);
    EXPECT_EQ(markdownOf(*sessions[0]->editor), QStringLiteral("Draft"));
    EXPECT_EQ(markdownOf(*sessions[1]->editor), QStringLiteral("Second"));
    EXPECT_FALSE(sessions[0]->editor->path());

    // Restored and then edited, a window keeps one copy, not two.
    typeAtEnd(*sessions[0]->editor, QStringLiteral(" more"));
    QTest::qWait(UntitledKeeper::keepDelayMs + 200);
    EXPECT_EQ(copiesIn(folder).size(), 2);

    // Saved as a note, the text has a file: its copy goes.
    const QString saved = f.host.path(QStringLiteral("draft.md"));
    awaitTask(sessions[0]->editor->saveAs(saved));
    EXPECT_EQ(readFile(saved), QByteArray("Draft more"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return copiesIn(folder).size() == 1; }, 5000));

    // A window the user closed was answered for (saved, or let go).
    sessions[1]->window().destroy();
    EXPECT_TRUE(QTest::qWaitFor([&] { return copiesIn(folder).isEmpty(); }, 5000));
    f.restart();
    EXPECT_EQ(f.root->appWindows().sessions().size(), 1);
    EXPECT_EQ(markdownOf(f.editor()), QString());
}
