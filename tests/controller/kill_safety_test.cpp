// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "setup/editor_setup.h"
#include "storage/unfinished_save.h"

#include "../support/await_task.h"
#include "../support/controller_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>

using namespace nobrel::editor;
using nobrel::editor::testing::readFile;
using nobrel::editor::testing::writeFile;
using nobrel::testing::awaitTask;

namespace {

/// Whether `text` is the note's first paragraph followed by the typed
/// letters a, b, c, … in turn: a whole version some save wrote.
bool isAWholeVersion(const QByteArray &text, const QByteArray &start)
{
    // An empty or cut-off file fails here, since it can't begin with the whole start text. The
    // bare start passes, as the loop below then has nothing to check.
    if (!text.startsWith(start))
        return false;
    for (int i = int(start.size()); i < text.size(); ++i) {
        // The letters wrap after z: with the five-character start "Start", index 5 must be a,
        // index 30 must be z and index 31 is a again.
        if (text[i] != char('a' + (i - start.size()) % 26))
            return false;
    }
    return true;
}

} // namespace

TEST(KillSafetyTest, AKillAtAnyMomentLeavesAWholeVersionOnDisk)
{
    const QString writer = QCoreApplication::applicationDirPath() + QStringLiteral("/nobrel_kill_safety_writer");
    ASSERT_TRUE(QFileInfo::exists(writer)) << writer.toStdString();
    QTemporaryDir dir;
    const QString note = dir.filePath(QStringLiteral("note.md"));
    const QByteArray start("Start");
    writeFile(note, start);

    QRandomGenerator random(20261216);
    int grew = 0;
    qsizetype lastLength = start.size();
    constexpr int kills = 50;
    for (int round = 0; round < kills; ++round) {
        QProcess process;
        process.start(writer, {note, QString::number(start.size())});
        ASSERT_TRUE(process.waitForStarted(10000));
        ASSERT_TRUE(process.waitForReadyRead(10000)) << "the writer opened the note";
        QTest::qWait(int(random.bounded(10, 250)));
        ::kill(pid_t(process.processId()), SIGKILL);
        ASSERT_TRUE(process.waitForFinished(10000));

        // What the next start does before it reads the note.
        repairUnfinishedSave(note);
        const std::optional<QByteArray> text = readFile(note);
        ASSERT_TRUE(text) << "round " << round << ": the note is gone";
        ASSERT_TRUE(isAWholeVersion(*text, start)) << "round " << round << ": " << text->left(200).toStdString();
        ASSERT_GE(text->size(), lastLength) << "round " << round << ": a saved version was lost";
        if (text->size() > lastLength)
            ++grew;
        lastLength = text->size();
    }
    EXPECT_GT(grew, kills / 2) << "most runs saved something before they were killed";

    // Whatever a killed save left beside the note, the note opens whole.
    const auto controller = createEditorController();
    awaitTask(controller->openFile(note));
    EXPECT_EQ(controller->savedMarkdown().value_or(QString()).toUtf8(), *readFile(note));
    controller->dispose();
}
