// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "storage/safe_file_write.h"
#include "storage/unfinished_save.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace nobrel::editor;

namespace {

/// The system layer with one planned fault: the call with the given number
/// (counting every call from 0) fails, writes short, or is where the process
/// "dies" so that no later call has any effect, not even clean-up.
class FaultyFileLayer : public FileLayer
{
public:
    enum class Fault {
        None,
        Fail,
        ShortWrite,
        ShortWriteThenNoSpace,
        Crash
    };

    Fault fault = Fault::None;
    // Minus one matches no call, as numbers start at 0, so a layer left at its defaults only
    // counts.
    int faultAt = -1;
    // Stops growing once the crash has happened. After a run without a fault it is the number of
    // places where a fault can be put.
    int calls = 0;

    int open(const QByteArray &path, int flags, mode_t mode) override
    {
        return step(false) ? -1 : real().open(path, flags, mode);
    }
    ssize_t read(int fd, void *buffer, size_t size) override
    {
        return step(false) ? -1 : real().read(fd, buffer, size);
    }
    ssize_t write(int fd, const void *data, size_t size) override
    {
        // Comes before `step`, because the planned call has already passed and `step` would let
        // this write through. The call is still counted, so the numbering stays complete.
        if (m_noSpaceNext) {
            m_noSpaceNext = false;
            ++calls;
            errno = ENOSPC;
            return -1;
        }
        if (step(true))
            return -1;
        // `step` may have set the flag during this very call. Half the bytes really reach the
        // file, so a request for 5000 writes 2500 and reports that; the floor of 1 keeps a
        // one-byte request from turning into a write of nothing.
        if (m_shortNow) {
            m_shortNow = false;
            return real().write(fd, data, qMax<size_t>(1, size / 2));
        }
        return real().write(fd, data, size);
    }
    int fsync(int fd) override { return step(false) ? -1 : real().fsync(fd); }
    int ftruncate(int fd, off_t length) override { return step(false) ? -1 : real().ftruncate(fd, length); }
    int fstat(int fd, struct stat *status) override { return step(false) ? -1 : real().fstat(fd, status); }
    int close(int fd) override
    {
        // A dead process's descriptors are gone too; closing them keeps the
        // test from leaking, and changes nothing on disk.
        if (step(false)) {
            if (m_dead)
                real().close(fd);
            return -1;
        }
        return real().close(fd);
    }
    int unlink(const QByteArray &path) override { return step(false) ? -1 : real().unlink(path); }
    int lstat(const QByteArray &path, struct stat *status) override
    {
        return step(false) ? -1 : real().lstat(path, status);
    }
    // Counted as a write, so that a planned failure reports a full disk, `ENOSPC`, and not `EIO`.
    int reserve(int fd, off_t length) override { return step(true) ? -1 : real().reserve(fd, length); }

private:
    static FileLayer &real() { return FileLayer::system(); }

    /// Counts the call; true when it must fail (errno set).
    bool step(bool isWrite)
    {
        // No call changes the files after the crash, so they stay exactly as the last call before
        // it left them, which is what a restart would find.
        if (m_dead) {
            errno = EIO;
            return true;
        }
        const int number = calls++;
        if (number != faultAt)
            return false;
        switch (fault) {
        case Fault::None: return false;
        case Fault::Fail: errno = isWrite ? ENOSPC : EIO; return true;
        case Fault::ShortWrite:
        case Fault::ShortWriteThenNoSpace:
            // Only a write can be short. If the chosen number falls on, say, an `fsync`, the call
            // goes through and the save runs as if no fault were planned.
            if (!isWrite)
                return false;
            m_shortNow = true;
            m_noSpaceNext = fault == Fault::ShortWriteThenNoSpace;
            return false;
        case Fault::Crash:
            m_dead = true;
            errno = EIO;
            return true;
        }
        return false;
    }

    bool m_shortNow = false;
    bool m_noSpaceNext = false;
    bool m_dead = false;
};

/// The text of the whole journal in `path`'s sidecar, or nothing.
std::optional<QByteArray> journalTextOf(const QString &path)
{
    try {
        const SidecarContent content = readSidecar(sidecarPathFor(path));
        if (content.kind == SidecarContent::Whole)
            return content.text;
    } catch (const FileSystemError &) {
    }
    return std::nullopt;
}

// A missing file gives no value and an empty one gives an empty array, a difference the tests for
// new files and for removed sidecars depend on.
std::optional<QByteArray> contentOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// A failed `ASSERT` leaves only this helper; the calling test is marked as failed but goes on. The
// bytes are flushed when `file` is destroyed, so the note is complete on disk by the time the
// caller continues.
void putFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

ino_t inodeOf(const QString &path)
{
    struct stat status
    {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    return status.st_ino;
}

// The newlines count towards `size`: 500 bytes have them at 79, 159 and so on to 479. Texts made
// from different letters differ at every other position, so a mixture of old and new matches
// neither.
QByteArray text(char letter, int size)
{
    QByteArray bytes(size, letter);
    for (int i = 79; i < size; i += 80)
        bytes[i] = '\n';
    return bytes;
}

const char *faultName(FaultyFileLayer::Fault fault)
{
    switch (fault) {
    case FaultyFileLayer::Fault::None: return "none";
    case FaultyFileLayer::Fault::Fail: return "failure";
    case FaultyFileLayer::Fault::ShortWrite: return "short write";
    case FaultyFileLayer::Fault::ShortWriteThenNoSpace: return "short write, then no space";
    case FaultyFileLayer::Fault::Crash: return "crash";
    }
    return "?";
}

} // namespace

// One undisturbed save counts the calls, then every fault is placed at every one of those numbers,
// each time in a fresh folder. Up to the planned call a run behaves like the undisturbed one, so
// each number hits the same step of the save.
TEST(SafeFileWriteTest, EveryFaultAtEveryStepLeavesTheOldOrTheNewTextWhole)
{
    struct Case
    {
        const char *name;
        std::optional<QByteArray> oldText; // none: the file does not exist yet
        QByteArray newText;
    };
    const Case cases[] = {
        {"longer text", text('o', 3000), text('n', 70000)},
        {"shorter text", text('o', 70000), text('n', 500)},
        {"new file", std::nullopt, text('n', 5000)},
    };
    const FaultyFileLayer::Fault faults[] = {FaultyFileLayer::Fault::Fail, FaultyFileLayer::Fault::ShortWrite,
                                             FaultyFileLayer::Fault::ShortWriteThenNoSpace,
                                             FaultyFileLayer::Fault::Crash};

    for (const Case &c : cases) {
        int stepCount = 0;
        {
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("note.md"));
            if (c.oldText)
                putFile(path, *c.oldText);
            FaultyFileLayer layer;
            safeWriteFile(path, c.newText, LeftoverSidecar::KeepIfDifferent, layer);
            stepCount = layer.calls;
            ASSERT_EQ(contentOf(path), c.newText);
        }
        // If the save went round the layer, the count would be 0 and the loops below would pass
        // without checking anything.
        ASSERT_GT(stepCount, 8) << c.name;

        for (const auto fault : faults) {
            for (int at = 0; at < stepCount; ++at) {
                SCOPED_TRACE(std::string(c.name) + ", " + faultName(fault) + " at call " + std::to_string(at));
                QTemporaryDir dir;
                const QString path = dir.filePath(QStringLiteral("note.md"));
                const QString sidecar = sidecarPathFor(path);
                if (c.oldText)
                    putFile(path, *c.oldText);
                FaultyFileLayer layer;
                layer.fault = fault;
                layer.faultAt = at;

                bool failed = false;
                std::optional<QString> leftBehind;
                try {
                    leftBehind =
                        safeWriteFile(path, c.newText, LeftoverSidecar::KeepIfDifferent, layer).sidecarLeftBehind;
                } catch (const FileSystemError &error) {
                    failed = true;
                    EXPECT_EQ(error.path(), path);
                    EXPECT_FALSE(error.message().isEmpty());
                }

                const auto onDisk = contentOf(path);
                const auto inSidecar = contentOf(sidecar);
                // For a new file, an empty one counts as intact too: a crash between creating it
                // and writing it loses nothing.
                const bool oldIntact = c.oldText ? onDisk == c.oldText : (!onDisk || onDisk->isEmpty());
                const bool newInFile = onDisk == c.newText;
                const bool newInSidecar = journalTextOf(path) == c.newText;

                // Whether the dying save threw or returned does not matter, as no process would be
                // left to see it. Only the files on disk count, so this comes before `failed` is
                // looked at.
                if (fault == FaultyFileLayer::Fault::Crash) {
                    EXPECT_TRUE(oldIntact || newInFile || newInSidecar);
                    if (!oldIntact && !newInFile) {
                        EXPECT_EQ(leftoverSidecarFor(path), sidecar);
                    }
                    // The next start opens one whole version and no leftover.
                    repairUnfinishedSave(path);
                    const auto repaired = contentOf(path);
                    EXPECT_TRUE(repaired == c.newText
                                || (c.oldText ? repaired == c.oldText : (!repaired || repaired->isEmpty())))
                        << "torn after the repair: " << repaired.value_or("<none>").left(40).toStdString();
                    EXPECT_FALSE(leftoverSidecarFor(path));
                } else if (!failed) {
                    EXPECT_TRUE(newInFile);
                    // A save may succeed and still fail to remove its journal. It then has to name
                    // the sidecar in its result; when it names none, there must be none.
                    if (leftBehind) {
                        EXPECT_EQ(*leftBehind, sidecar);
                        EXPECT_TRUE(newInSidecar);
                    } else {
                        EXPECT_FALSE(inSidecar.has_value());
                    }
                } else {
                    // Either nothing happened (and nothing is left over), or
                    // the complete new text waits in the sidecar.
                    const bool untouched = c.oldText ? oldIntact : !onDisk.has_value();
                    EXPECT_TRUE((untouched && !inSidecar) || newInSidecar);
                }
            }
        }
    }
}

TEST(SafeFileWriteTest, KeepsTheFilesIdentity)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("note.md"));
    const QString link = dir.filePath(QStringLiteral("link.md"));
    putFile(path, "old text that is longer than the new one");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    // A second hard link shows whether the save rewrites the file in place. Writing a new file and
    // renaming it over `note.md` would leave `link.md` with the old text and give `note.md`
    // another inode.
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
    // Not every file system takes user attributes, so the check below is made only if this call
    // worked. The 10 is the length of `work,draft` without a terminator.
    const bool hasTags = ::setxattr(QFile::encodeName(path).constData(), "user.xdg.tags", "work,draft", 10, 0) == 0;
    const ino_t inode = inodeOf(path);

    const auto result = safeWriteFile(path, "new text");

    EXPECT_FALSE(result.sidecarLeftBehind);
    EXPECT_EQ(contentOf(path), QByteArray("new text"));
    EXPECT_EQ(contentOf(link), QByteArray("new text"));
    EXPECT_EQ(inodeOf(path), inode);
    EXPECT_EQ(QFile::permissions(path) & 0x0fff, QFile::permissions(link) & 0x0fff);
    struct stat status
    {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    if (hasTags) {
        char tags[32] = {};
        EXPECT_EQ(::getxattr(QFile::encodeName(path).constData(), "user.xdg.tags", tags, sizeof tags), 10);
        EXPECT_STREQ(tags, "work,draft");
    }
    // Sidecar names begin with a dot, so without `QDir::Hidden` a forgotten one would not show up.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({QStringLiteral("link.md"), QStringLiteral("note.md")}));
}

TEST(SafeFileWriteTest, CreatesAMissingFileAndWritesEmptyText)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.md"));
    safeWriteFile(path, "first");
    EXPECT_EQ(contentOf(path), QByteArray("first"));
    safeWriteFile(path, "");
    // An empty file is meant, not a missing one, for which `contentOf` would give no value and the
    // comparison would fail.
    EXPECT_EQ(contentOf(path), QByteArray());
    EXPECT_FALSE(leftoverSidecarFor(path));
}

TEST(SafeFileWriteTest, LeftoverSidecarWithOtherTextIsNeverOverwrittenUnlessTheCallerSaysSo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("note.md"));
    const QString sidecar = sidecarPathFor(path);
    putFile(path, "cut of");
    putFile(sidecar, "cut off text, complete in the sidecar");
    EXPECT_EQ(leftoverSidecarFor(path), sidecar);

    try {
        safeWriteFile(path, "typed after opening");
        ADD_FAILURE() << "the save went ahead";
    } catch (const FileSystemError &error) {
        EXPECT_EQ(error.path(), path);
        EXPECT_TRUE(error.message().contains(sidecar)) << error.message().toStdString();
    }
    // The refused save must have changed neither file, so it has to look at the sidecar before it
    // writes anything.
    EXPECT_EQ(contentOf(path), QByteArray("cut of"));
    EXPECT_EQ(contentOf(sidecar), QByteArray("cut off text, complete in the sidecar"));

    safeWriteFile(path, "chosen text", LeftoverSidecar::Replace);
    EXPECT_EQ(contentOf(path), QByteArray("chosen text"));
    EXPECT_FALSE(leftoverSidecarFor(path));
}

TEST(SafeFileWriteTest, LeftoverSidecarThatMatchesTheFileIsReplacedQuietly)
{
    // What a save leaves when only the removal of its sidecar failed.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("note.md"));
    putFile(path, "saved");
    putFile(sidecarPathFor(path), "saved");
    // Passes no choice about the sidecar, so the default has to see that its text equals the
    // note's and that replacing it loses nothing.
    safeWriteFile(path, "saved again");
    EXPECT_EQ(contentOf(path), QByteArray("saved again"));
    EXPECT_FALSE(leftoverSidecarFor(path));
}

TEST(SafeFileWriteTest, FolderThatRefusesNewFilesStillLetsAWritableFileBeSaved)
{
    class NoNewFilesLayer : public FaultyFileLayer
    {
    public:
        int open(const QByteArray &path, int flags, mode_t mode) override
        {
            // Fails without going through the counting. Only sidecar paths end like this, so the
            // note itself still opens and the save has to go on without a journal.
            if (path.endsWith(".nobrel-save")) {
                errno = EACCES;
                return -1;
            }
            return FaultyFileLayer::open(path, flags, mode);
        }
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("note.md"));
    putFile(path, "old");
    NoNewFilesLayer layer;
    safeWriteFile(path, "new", LeftoverSidecar::KeepIfDifferent, layer);
    EXPECT_EQ(contentOf(path), QByteArray("new"));
}

TEST(SafeFileWriteTest, ErrorsCarryTheSystemMessageAndThePath)
{
    QTemporaryDir dir;
    const struct
    {
        QString path;
        QString message;
    } cases[] = {
        {dir.path(), QStringLiteral("Is a directory")},
        {dir.filePath(QStringLiteral("missing/note.md")), QStringLiteral("No such file or directory")},
    };
    for (const auto &c : cases) {
        try {
            safeWriteFile(c.path, "x");
            ADD_FAILURE() << "no error for " << c.path.toStdString();
        } catch (const FileSystemError &error) {
            EXPECT_EQ(error.message(), c.message);
            EXPECT_EQ(error.path(), c.path);
        }
        try {
            readFileBytes(c.path);
            ADD_FAILURE() << "no error reading " << c.path.toStdString();
        } catch (const FileSystemError &error) {
            EXPECT_EQ(error.message(), c.message);
            EXPECT_EQ(error.path(), c.path);
        }
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

TEST(SafeFileWriteTest, SidecarNamesStayWithinTheFileNameLimit)
{
    EXPECT_EQ(sidecarPathFor(QStringLiteral("/notes/a.md")), QStringLiteral("/notes/.a.md.nobrel-save"));
    EXPECT_EQ(sidecarPathFor(QStringLiteral("a.md")), QStringLiteral(".a.md.nobrel-save"));

    // The letter takes two bytes in UTF-8, so 120 of them and `a.md` make 244. The dot in front
    // and the 12 bytes of `.nobrel-save` would bring that to 257, over the limit of 255, so the
    // name has to be shortened.
    const QString longA = QString(120, QChar(0x00e9)) + QStringLiteral("a.md"); // 244 bytes in UTF-8
    const QString longB = QString(120, QChar(0x00e9)) + QStringLiteral("b.md");
    const QString sidecarA = sidecarPathFor(QStringLiteral("/n/") + longA).mid(3);
    const QString sidecarB = sidecarPathFor(QStringLiteral("/n/") + longB).mid(3);
    EXPECT_LE(QFile::encodeName(sidecarA).size(), 255);
    EXPECT_TRUE(sidecarA.startsWith(QLatin1Char('.')) && sidecarA.endsWith(QStringLiteral(".nobrel-save")));
    // The two names differ only in their 121st character. Simply cutting off the end would give
    // both notes the same sidecar, and one save could then take the other's journal for its own.
    EXPECT_NE(sidecarA, sidecarB);
}

TEST(SafeFileWriteTest, AFullDiskFailsTheSaveBeforeAnyByteOfTheNoteChanges)
{
    // What a disk with no free page for the growth says: the journal fits,
    // the room for the longer note does not.
    class FullDiskLayer : public FaultyFileLayer
    {
    public:
        int reserve(int, off_t) override
        {
            errno = ENOSPC;
            return -1;
        }
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("note.md"));
    const QByteArray old = text('o', 4096);
    putFile(path, old);
    FullDiskLayer layer;
    try {
        safeWriteFile(path, text('n', 4096 + 300), LeftoverSidecar::KeepIfDifferent, layer);
        ADD_FAILURE() << "the save reported success";
    } catch (const FileSystemError &error) {
        EXPECT_EQ(error.errorCode(), ENOSPC);
        EXPECT_EQ(error.path(), path);
    }
    // A failure noticed only while the note was being rewritten would already have changed its
    // first bytes.
    EXPECT_EQ(contentOf(path), old);
    EXPECT_FALSE(leftoverSidecarFor(path));
}

TEST(SafeFileWriteTest, OpeningCompletesAWholeJournalAndDropsAPartialOne)
{
    const QByteArray old = "# Old\n\nThe text before the save.";
    const QByteArray fresh = "# New\n\nThe text the save was writing, longer than the old one.";
    const QByteArray journal = journalOf(fresh);
    struct Case
    {
        const char *name;
        QByteArray note;
        QByteArray sidecar;
        QByteArray noteAfter;
        bool previousKept;
        bool copyOffered;
    };
    // Each row gives the note and the sidecar found at the start, then the note expected
    // afterwards, whether the replaced text is kept, and whether the sidecar's text is offered as
    // a copy. The torn note is 20 bytes of the new text followed by the old from byte 20. In the
    // zeros row the header line is intact and the length is right, so a check of the length alone
    // would accept it.
    const Case cases[] = {
        {"torn note, whole journal", fresh.left(20) + old.mid(20), journal, fresh, true, false},
        {"note written, journal not yet removed", fresh, journal, fresh, false, false},
        {"journal cut short", old, journal.left(journal.size() - 7), old, false, false},
        {"journal header cut short", old, journal.left(5), old, false, false},
        {"journal of zeros after a power cut", old,
         journal.left(journal.indexOf('\n') + 1) + QByteArray(fresh.size(), '\0'), old, false, false},
        {"bare sidecar of an older version", old, fresh, old, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("note.md"));
        putFile(path, c.note);
        putFile(sidecarPathFor(path), c.sidecar);

        const UnfinishedSaveRepair repair = repairUnfinishedSave(path);

        EXPECT_EQ(contentOf(path), c.noteAfter);
        EXPECT_FALSE(leftoverSidecarFor(path));
        // The text is kept only where the repair overwrote something else: the torn note is, while
        // a note that already equals the journal has nothing to lose.
        EXPECT_EQ(repair.previousText.has_value(), c.previousKept);
        if (repair.previousText) {
            EXPECT_EQ(contentOf(*repair.previousText), c.note);
        }
        ASSERT_EQ(repair.recoveredCopies.size(), c.copyOffered ? 1 : 0);
        if (c.copyOffered) {
            EXPECT_EQ(contentOf(repair.recoveredCopies.first()), fresh);
        }
    }
}

TEST(SafeFileWriteTest, AKeptCopyIsOfferedAtEveryOpenUntilDismissed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("note.md"));
    putFile(path, "cut of");
    putFile(sidecarPathFor(path), "cut off text, complete in the bare sidecar");
    // The first repair takes the bare sidecar away and keeps its text as a copy; the second finds
    // no sidecar any more and still has to list that copy.
    const QStringList first = repairUnfinishedSave(path).recoveredCopies;
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(repairUnfinishedSave(path).recoveredCopies, first) << "a second start offers it again";

    // The dismissed copy stays under the same path, as the last check reads it there; only the
    // offer ends.
    dismissRecoveredCopy(first.first(), path);
    EXPECT_TRUE(repairUnfinishedSave(path).recoveredCopies.isEmpty());
    EXPECT_EQ(contentOf(first.first()), QByteArray("cut off text, complete in the bare sidecar")) << "nothing deleted";
}

TEST(SafeFileWriteTest, ALinkThatAppearedIsRefusedOrReplacedNeverWrittenThrough)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("note.md"));
    const QString other = dir.filePath(QStringLiteral("other.md"));
    putFile(other, "another file's text");
    ASSERT_EQ(::symlink(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);

    SafeWriteOptions refuse;
    refuse.link = LinkAtPath::Refuse;
    EXPECT_THROW(safeWriteFile(path, "mine", refuse), FileSystemError);
    EXPECT_EQ(contentOf(other), QByteArray("another file's text"));

    SafeWriteOptions replace;
    replace.link = LinkAtPath::Replace;
    safeWriteFile(path, "mine", replace);
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(contentOf(path), QByteArray("mine"));
    EXPECT_EQ(contentOf(other), QByteArray("another file's text"));

    // A note opened through its link keeps being saved through it.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_EQ(::symlink(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
    // With default options the link is followed, so a caller that wants one of the stricter ways
    // has to say so.
    safeWriteFile(path, "through the link");
    EXPECT_EQ(contentOf(other), QByteArray("through the link"));
}

TEST(SafeFileWriteTest, ARealKillDuringTheRewriteOfALargeNoteLeavesAWholeVersionAfterTheNextStart)
{
    // The child writes in 1 MB pieces and is killed with SIGKILL right after
    // the chosen piece: the journal takes the header and 13 pieces, the
    // rewrite of the note the next 13.
    class KillAfterWrites : public FaultyFileLayer
    {
    public:
        int killAfter = 0;
        ssize_t write(int fd, const void *data, size_t size) override
        {
            // Capping each request at 1 MiB turns a large write into many, which gives the kill
            // places to land. The return value is the true count, so the save carries on from
            // there.
            const ssize_t written = FileLayer::system().write(fd, data, qMin<size_t>(size, 1 << 20));
            // `SIGKILL` cannot be caught, so no destructor or clean-up runs. What was already
            // written stays in the system's cache and the parent can read it; this imitates the
            // death of the process, not a power cut.
            if (++m_writes == killAfter)
                ::kill(::getpid(), SIGKILL);
            return written;
        }

    private:
        int m_writes = 0;
    };
    const int megabytes = 12;
    const QByteArray old = text('o', megabytes << 20);
    // 12 full pieces and a last one of 12345 bytes make the 13 named above.
    const QByteArray fresh = text('n', (megabytes << 20) + 12345);
    int torn = 0;
    // By that count, 1 leaves only the header, 2 and 13 a journal cut short and 14 a complete one.
    // After 15 and 20 the note has 1 and 6 new pieces followed by old text. After 27 it is fully
    // rewritten with the journal still there.
    for (int killAfter : {1, 2, 13, 14, 15, 20, 27}) {
        SCOPED_TRACE(killAfter);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("large.md"));
        putFile(path, old);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child has a copy of the whole test process, `dir` included. It must leave
            // through `_exit` and let no exception out, or it would remove the folder the parent
            // is about to check and run on through the remaining tests.
            KillAfterWrites layer;
            layer.killAfter = killAfter;
            try {
                safeWriteFile(path, fresh, LeftoverSidecar::KeepIfDifferent, layer);
            } catch (...) {
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const auto before = contentOf(path);
        if (before != old && before != fresh)
            ++torn;
        repairUnfinishedSave(path);
        const auto after = contentOf(path);
        EXPECT_TRUE(after == old || after == fresh) << "torn note after the next start";
        EXPECT_FALSE(leftoverSidecarFor(path));
    }
    EXPECT_GT(torn, 0) << "some kills did cut the rewrite, or the test shows nothing";
}

namespace {

/// In a child process with its own user and mount namespaces (no root
/// needed), a 64 KiB tmpfs at `folder` with `freePages` pages left free;
/// a 3-page note grows by a page. Exit 0: a whole version and no leftover,
/// 1: not, 77: this machine gives no namespaces.
int fullDiskChild(const QByteArray &folder, int freePages)
{
    // Read before `unshare`, since in a new user namespace without maps the ids show up as the
    // overflow ids.
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    // The user namespace gives an ordinary user the rights to mount inside the mount namespace
    // made with it.
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return 77;
    // This process stays who it was inside the namespace, so that it owns
    // what it creates on the new file system.
    const auto writeProc = [](const char *file, const QByteArray &line) {
        QFile proc(QString::fromLatin1(file));
        return proc.open(QIODevice::WriteOnly) && proc.write(line) == line.size();
    };
    // The order matters: the kernel lets an unprivileged process write `gid_map` only after
    // `setgroups` has been denied. Each map line maps one id to itself.
    if (!writeProc("/proc/self/setgroups", "deny")
        || !writeProc("/proc/self/uid_map", QByteArray::number(uid) + ' ' + QByteArray::number(uid) + " 1")
        || !writeProc("/proc/self/gid_map", QByteArray::number(gid) + ' ' + QByteArray::number(gid) + " 1"))
        return 77;
    // Keeps the mount below from spreading to the parent's namespace where mounts are shared.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 && errno != EPERM)
        return 77;
    // 64 KiB are 16 pages of 4096 bytes. The mount goes away with the child's namespace, so the
    // parent finds its folder as it was.
    if (::mount("tmpfs", folder.constData(), "tmpfs", 0, "size=64k") != 0)
        return 77;
    const QString note = QFile::decodeName(folder) + QStringLiteral("/note.md");
    const QByteArray old = text('o', 3 * 4096);
    const QByteArray fresh = text('n', 3 * 4096 + 300);
    putFile(note, old);
    // Fill the disk, then give back the pages that are to be free.
    const QByteArray filler = folder + "/filler";
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT, 0600);
    const QByteArray page(4096, 'f');
    qint64 written = 0;
    while (::write(fd, page.constData(), size_t(page.size())) == page.size())
        written += page.size();
    // With 3 of the 16 pages taken by the note, the filler gets 13 at most; for 9 free pages it is
    // then cut back to 4.
    if (::ftruncate(fd, off_t(qMax<qint64>(0, written - qint64(freePages) * 4096))) != 0)
        return 1;
    ::close(fd);
    int error = 0;
    try {
        safeWriteFile(note, fresh);
    } catch (const FileSystemError &failure) {
        error = failure.errorCode();
    }
    const auto onDisk = contentOf(note);
    // A refusal counts as good only if the old text is whole and the reason is the full disk; any
    // other error gives exit status 1.
    const bool whole = error ? onDisk == old && error == ENOSPC : onDisk == fresh;
    std::fprintf(stderr, "%d free pages: %s\n", freePages, error ? "refused, old note whole" : "saved");
    return whole && !leftoverSidecarFor(note) ? 0 : 1;
}

} // namespace

TEST(SafeFileWriteTest, ARealFullDiskNeverCutsAGrowingNoteShort)
{
    bool refused = false;
    bool saved = false;
    // The new text alone fills four pages of a journal and the note grows by one, so five free
    // pages are the least that can hold both.
    for (int freePages : {0, 1, 2, 4, 5, 9}) {
        SCOPED_TRACE(freePages);
        QTemporaryDir dir;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            ::_exit(fullDiskChild(QFile::encodeName(dir.path()), freePages));
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        // Checked before the comparison with 0, so a machine without namespaces skips the test and
        // does not fail it.
        if (WEXITSTATUS(status) == 77)
            GTEST_SKIP() << "no user and mount namespaces here";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the note was cut short or left a journal";
        (freePages < 5 ? refused : saved) = true;
    }
    EXPECT_TRUE(refused && saved);
}
