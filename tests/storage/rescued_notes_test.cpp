// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "storage/rescued_notes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nobrel::editor;

namespace {

/// The rescue folder inside a private data folder for the test's length.
class RescuedNotesTest : public ::testing::Test
{
protected:
    // The old value is read in the initialiser list, before the body overwrites the variable.
    // `dir` is declared ahead of `m_saved`, so the folder exists by the time its path is exported.
    RescuedNotesTest() : m_saved(qgetenv("XDG_DATA_HOME"))
    {
        // The data folder is named here, so the test main's test mode, which
        // would put it under the private home instead, is off meanwhile.
        QStandardPaths::setTestModeEnabled(false);
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
    }
    ~RescuedNotesTest() override
    {
        QStandardPaths::setTestModeEnabled(true);
        // A null array means the variable was not set at all, while one set to nothing comes back
        // empty but not null. Testing for null puts each of the two back as it was, so later tests
        // in this process see the environment they started with.
        if (m_saved.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_saved);
    }

    QTemporaryDir dir;

private:
    QByteArray m_saved;
};

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST_F(RescuedNotesTest, CopiesAreNamedAfterTheNoteAndTheTimeAndNeverReplaceEachOther)
{
    EXPECT_EQ(rescueFolder(), dir.filePath(QStringLiteral("Nobrel/rescued")));
    const QDateTime at(QDate(2027, 1, 5), QTime(9, 41, 7));
    const QString first = writeRescueCopy(QStringLiteral("/notes/Plans.md"), "first", at);
    // The same note at the same second asks for the same name, so this copy gets `-2` after the
    // time; the first keeps its name and bytes.
    const QString second = writeRescueCopy(QStringLiteral("/notes/Plans.md"), "second", at);
    const QString untitled = writeRescueCopy(QString(), "draft", at);
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("Plans (rescued 2027-01-05 094107).md"));
    EXPECT_EQ(QFileInfo(second).fileName(), QStringLiteral("Plans (rescued 2027-01-05 094107-2).md"));
    EXPECT_EQ(QFileInfo(untitled).fileName(), QStringLiteral("Untitled (rescued 2027-01-05 094107).md"));
    EXPECT_EQ(contentOf(first), QByteArray("first"));
    EXPECT_EQ(contentOf(second), QByteArray("second"));
    EXPECT_EQ(rescuedNotes().size(), 3);
}

TEST_F(RescuedNotesTest, DismissedCopiesAreKeptButNotListedAgain)
{
    const QString kept = writeRescueCopy(QStringLiteral("/notes/a.md"), "text a");
    writeRescueCopy(QStringLiteral("/notes/b.md"), "text b");
    dismissRescuedNote(kept);
    const QStringList listed = rescuedNotes();
    // Has to stop the test on failure, since `first()` on an empty list is not allowed.
    ASSERT_EQ(listed.size(), 1);
    EXPECT_TRUE(QFileInfo(listed.first()).fileName().startsWith(QStringLiteral("b (rescued ")));
    const QStringList dismissed = QDir(rescueFolder() + QStringLiteral("/dismissed")).entryList(QDir::Files);
    ASSERT_EQ(dismissed.size(), 1);
    EXPECT_EQ(contentOf(rescueFolder() + QStringLiteral("/dismissed/") + dismissed.first()), QByteArray("text a"));
}

TEST_F(RescuedNotesTest, AFolderThatCannotBeMadeIsAnError)
{
    // Where the data folder should be, a file stands.
    QFile blocker(dir.filePath(QStringLiteral("Nobrel")));
    // Opening for writing creates the empty file. A directory cannot be made beneath a regular
    // file, so the folder `Nobrel/rescued` is out of reach.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(writeRescueCopy(QStringLiteral("/notes/a.md"), "text"), std::runtime_error);
}
