// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// The stored list: order, limit, identity of paths and corrupt data.
#include "recent_files/recent_notes.h"

#include "../support/qt_printers.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nobrel::recent_files;

namespace {

// Recording puts a file at the front of a list kept in settings, holds one entry per file, and
// reports the ids pushed out by the limit or by a clash of targets. The tests give the list a
// settings file in a temporary folder, then check its order, its signals and the ids it returns. A
// second list over the same settings stands for the next run, and values written there by hand
// stand for damaged data.
class RecentNotesTest : public ::testing::Test
{
protected:
    QStringList targets(const RecentNotes &notes) const
    {
        QStringList result;
        for (const RecentNote &note : notes.entries())
            result.append(note.target);
        return result;
    }

    // Declared before the settings, so it is destroyed after them and their file can still be
    // written.
    QTemporaryDir dir;
    QSettings settings{dir.filePath(QStringLiteral("app.ini")), QSettings::IniFormat};
};

} // namespace

TEST_F(RecentNotesTest, RecordingKeepsOneEntryPerFileNewestFirst)
{
    RecentNotes notes(&settings, 5, QStringLiteral("recentFiles"));
    QSignalSpy changed(&notes, &RecentNotes::changed);
    const RecentRecordResult first = notes.record(QStringLiteral("a.md"), QStringLiteral("/tmp/a.md"));
    EXPECT_TRUE(first.isNew);
    notes.record(QStringLiteral("b.md"), QStringLiteral("/n/b.md"));
    // Another spelling of /tmp/a.md: with the /private prefix and the "." step removed it is the
    // same file, so it keeps its id and moves up.
    const RecentRecordResult again = notes.record(QStringLiteral("a.md"), QStringLiteral("/private/tmp/./a.md"));
    EXPECT_FALSE(again.isNew);
    EXPECT_EQ(again.id, first.id);
    EXPECT_TRUE(again.evicted.isEmpty());
    EXPECT_EQ(targets(notes), (QStringList{"/tmp/a.md", "/n/b.md"}));
    EXPECT_EQ(changed.count(), 3);

    // Limit 5: the sixth file pushes out the oldest.
    QStringList ids = {first.id};
    for (int i = 1; i <= 4; ++i)
        ids.append(notes.record(QStringLiteral("x.md"), QStringLiteral("/n/x%1.md").arg(i)).id);
    // The fourth x file has already pushed out /n/b.md, so the oldest entry here is /tmp/a.md.
    const QString oldest = notes.entries().last().id;
    const RecentRecordResult sixth = notes.record(QStringLiteral("y.md"), QStringLiteral("/n/y.md"));
    EXPECT_EQ(sixth.evicted, QStringList{oldest});
    EXPECT_EQ(notes.entries().size(), 5);

    // The list comes back in the next run as it was.
    RecentNotes reloaded(&settings, 5, QStringLiteral("recentFiles"));
    EXPECT_EQ(targets(reloaded), targets(notes));
    EXPECT_EQ(reloaded.entries().first().openedAt.toMSecsSinceEpoch(),
              notes.entries().first().openedAt.toMSecsSinceEpoch());
}

TEST_F(RecentNotesTest, RecordingUnderAnIdMovesThatEntryAndEvictsTheOtherForTheTarget)
{
    RecentNotes notes(&settings, 5, QStringLiteral("k"));
    const QString moved = notes.record(QStringLiteral("old.md"), QStringLiteral("/n/old.md")).id;
    const QString other = notes.record(QStringLiteral("new.md"), QStringLiteral("/n/new.md")).id;
    notes.record(QStringLiteral("c.md"), QStringLiteral("/n/c.md"));
    // The given id wins over the entry that already has this target: `moved` takes the new name
    // and path, and `other` is evicted to keep one entry per file.
    const RecentRecordResult result = notes.record(QStringLiteral("new.md"), QStringLiteral("/n/new.md"), moved);
    EXPECT_EQ(result.id, moved);
    EXPECT_FALSE(result.isNew);
    EXPECT_EQ(result.evicted, QStringList{other});
    EXPECT_EQ(targets(notes), (QStringList{"/n/new.md", "/n/c.md"}));
    EXPECT_EQ(notes.entries().first().name, QStringLiteral("new.md"));
}

TEST_F(RecentNotesTest, CorruptStoredValuesNeverStopTheList)
{
    // Entries with a wrong type are skipped one by one, so the first case keeps "a" and "d". A
    // time of 1e300 is a number but out of range, and it empties the whole list, the valid "a"
    // included.
    const struct
    {
        QString stored;
        int expectedCount;
    } cases[] = {
        {R"([{"id":"a","name":"a.md","target":"/a.md","openedAt":1},{"id":2,"name":"b","target":"/b","openedAt":1},)"
         R"({"id":"c","name":"c.md","target":"/c.md","openedAt":"x"},"text",{"id":"d","name":"d.md","target":"/d.md","openedAt":5}])",
         2},
        {"not json", 0},
        {R"({"id":"a"})", 0},
        {R"([{"id":"a","name":"a.md","target":"/a.md","openedAt":1},{"id":"b","name":"b","target":"/b","openedAt":1e300}])",
         0},
    };
    for (const auto &c : cases) {
        // Stored before the list is created, which is how it meets the damaged value.
        settings.setValue(QStringLiteral("k"), c.stored);
        RecentNotes notes(&settings, 5, QStringLiteral("k"));
        EXPECT_EQ(notes.entries().size(), c.expectedCount) << c.stored.toStdString();
    }
}

TEST_F(RecentNotesTest, ClearingAnEmptyListSavesNothing)
{
    RecentNotes notes(&settings, 5, QStringLiteral("k"));
    QSignalSpy changed(&notes, &RecentNotes::changed);
    EXPECT_TRUE(notes.clear().isEmpty());
    // Clearing nothing must not even create the key.
    EXPECT_FALSE(settings.contains(QStringLiteral("k")));
    EXPECT_EQ(changed.count(), 0);
    const QString id = notes.record(QStringLiteral("a.md"), QStringLiteral("/a.md")).id;
    EXPECT_EQ(notes.clear(), QStringList{id});
    EXPECT_TRUE(notes.entries().isEmpty());
}
