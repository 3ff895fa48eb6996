// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Runs the nobrel-format binary as a child process and checks its output, its exit code and what
// it does to files in temporary folders. runFormat() feeds the given bytes to standard input,
// waits for the end and returns the outcome, while the other helpers prepare and inspect the files
// around it. Many checks rest on one pair of notes: formatting looseNote must give normalNote byte
// for byte. The exit codes expected are 0 for success, 1 when --check finds text not in normal
// form, and 2 for input that cannot be processed or an unknown option.
struct FormatRun
{
    int exitCode = -1;
    QByteArray out;
    QString err;
};

FormatRun runFormat(const QStringList &arguments, const QByteArray &input = {}, const QString &folder = {})
{
    QProcess process;
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(QStringLiteral(NOBREL_FORMAT_BINARY), arguments);
    EXPECT_TRUE(process.waitForStarted());
    process.write(input);
    // Sends end of file. Without it a run that reads standard input would wait for more until the
    // timeout below.
    process.closeWriteChannel();
    // Has to come before the exit code and the output are read, as both are complete only once the
    // process has ended.
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), process.readAllStandardOutput(), QString::fromUtf8(process.readAllStandardError())};
}

void putFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    // EXPECT and not ASSERT, since ASSERT can only be used in a function that returns void.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// The inode number identifies the file itself, not its name: a new file renamed over the old one
// would show a different number.
ino_t inodeOf(const QString &path)
{
    struct stat status
    {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    return status.st_ino;
}

// A note in the form Nobrel saves, and one that reads the same but is
// written otherwise.
const QByteArray normalNote = "# Title\n\nSome *text*.\n\n  * a\n  * b";
// Differs from the normal form in the underlined heading, the underscores, the list markers with
// their indent, and the newline at the end.
const QByteArray looseNote = "Title\n=====\n\nSome _text_.\n\n- a\n- b\n";

QStringList hiddenFiles(const QString &folder)
{
    // QDir::Hidden adds hidden files to the listing and does not select them alone, so names that
    // start with a dot are filtered out afterwards.
    return QDir(folder).entryList(QDir::Hidden | QDir::Files).filter(QRegularExpression(QStringLiteral("^\\.")));
}

} // namespace

TEST(NobrelFormatTest, PrintsTheNormalFormOfFilesAndOfStandardInput)
{
    QTemporaryDir dir;
    const QString loose = dir.filePath(QStringLiteral("loose.md"));
    putFile(loose, looseNote);

    const FormatRun fromFile = runFormat({loose});
    EXPECT_EQ(fromFile.exitCode, 0) << fromFile.err.toStdString();
    EXPECT_EQ(fromFile.out, normalNote);
    EXPECT_EQ(contentOf(loose), looseNote);

    const FormatRun fromInput = runFormat({}, looseNote);
    EXPECT_EQ(fromInput.exitCode, 0) << fromInput.err.toStdString();
    EXPECT_EQ(fromInput.out, normalNote);

    const FormatRun two = runFormat({loose, QStringLiteral("-")}, "plain");
    // A dash among the names stands for standard input. The normal form has no newline at its end,
    // so one is put between the two results.
    EXPECT_EQ(two.out, normalNote + "\nplain");
}

TEST(NobrelFormatTest, InPlaceRewritesOnlyChangedFilesAndKeepsTheirIdentity)
{
    QTemporaryDir dir;
    const QString loose = dir.filePath(QStringLiteral("loose.md"));
    const QString normal = dir.filePath(QStringLiteral("normal.md"));
    putFile(loose, looseNote);
    putFile(normal, normalNote);
    const QDateTime past = QDateTime::currentDateTimeUtc().addDays(-3);
    for (const QString &path : {loose, normal}) {
        // setFileTime works only on an open file.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(past, QFileDevice::FileModificationTime));
    }
    const ino_t inode = inodeOf(loose);

    const FormatRun run = runFormat({QStringLiteral("-i"), loose, normal});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_EQ(contentOf(loose), normalNote);
    // The new text goes into the existing file, so the inode taken before the run still matches.
    EXPECT_EQ(inodeOf(loose), inode);
    EXPECT_GT(QFileInfo(loose).lastModified(), past.addSecs(60));
    // A file already in normal form is not written at all; rewriting the same bytes would have
    // moved its time forward.
    EXPECT_EQ(QFileInfo(normal).lastModified(), past);
    // No dot file may be left in the folder after the rewrite.
    EXPECT_EQ(hiddenFiles(dir.path()), QStringList());
}

TEST(NobrelFormatTest, CheckListsFilesNotInNormalFormAndChangesNothing)
{
    QTemporaryDir dir;
    putFile(dir.filePath(QStringLiteral("loose.md")), looseNote);
    putFile(dir.filePath(QStringLiteral("normal.md")), normalNote);

    // Relative names with a working folder show that the names are listed as they were given.
    const FormatRun mixed =
        runFormat({QStringLiteral("--check"), QStringLiteral("loose.md"), QStringLiteral("normal.md")}, {}, dir.path());
    EXPECT_EQ(mixed.exitCode, 1);
    EXPECT_EQ(mixed.out, "loose.md\n");
    EXPECT_EQ(contentOf(dir.filePath(QStringLiteral("loose.md"))), looseNote);

    const FormatRun clean = runFormat({QStringLiteral("--check"), QStringLiteral("normal.md")}, {}, dir.path());
    EXPECT_EQ(clean.exitCode, 0) << clean.err.toStdString();
    EXPECT_TRUE(clean.out.isEmpty());

    EXPECT_EQ(runFormat({QStringLiteral("--check")}, looseNote).exitCode, 1);
}

TEST(NobrelFormatTest, BadFilesAreReportedByNameAndLeftUntouchedWhileOthersAreProcessed)
{
    QTemporaryDir dir;
    const QString invalid = dir.filePath(QStringLiteral("latin1.md"));
    // Five bytes come before the 0xe9, at offsets 0 to 4, which gives the offset 5 in the message
    // expected below.
    const QByteArray latin1 = "# Caf\xe9\n\n- a\n";
    putFile(invalid, latin1);
    const QString loose = dir.filePath(QStringLiteral("loose.md"));
    putFile(loose, looseNote);
    const QString missing = dir.filePath(QStringLiteral("missing.md"));
    const QString folder = dir.filePath(QStringLiteral("folder.md"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.md")));

    for (const QStringList &options :
         {QStringList{QStringLiteral("-i")}, QStringList{QStringLiteral("--check")}, QStringList{}}) {
        SCOPED_TRACE(options.join(QLatin1Char(' ')).toStdString());
        // Written anew each round, because the round with -i leaves the normal form behind.
        putFile(loose, looseNote);
        const FormatRun run = runFormat(options + QStringList{invalid, missing, folder, loose});
        // 2 wins over 1: under --check, loose.md alone would have given 1.
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(invalid + QStringLiteral(": not valid UTF-8 (byte 0xe9 at offset 5)")))
            << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(missing + QStringLiteral(": No such file or directory"))) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(folder + QStringLiteral(": Is a directory"))) << run.err.toStdString();
        EXPECT_EQ(contentOf(invalid), latin1);
        if (options.contains(QStringLiteral("-i"))) {
            EXPECT_EQ(contentOf(loose), normalNote);
        }
    }
    EXPECT_EQ(runFormat({}, "\xff\xfe").exitCode, 2);
}

// Text after a NUL byte is kept: a cut here would drop the rest of the note.
TEST(NobrelFormatTest, KeepsTextAfterANulByte)
{
    // The length is explicit because a byte array made from a plain C string would end at the NUL.
    // It is 5 bytes up to the blank line plus 16 for the last paragraph.
    const QByteArray note("a\0b\n\nsecond paragraph", 21);
    const FormatRun run = runFormat({}, note);
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_EQ(run.out, note);
}

TEST(NobrelFormatTest, DoubleDashEndsOptionsAndUnknownOptionsAreRefused)
{
    QTemporaryDir dir;
    putFile(dir.filePath(QStringLiteral("-i")), looseNote);

    const FormatRun named = runFormat({QStringLiteral("--"), QStringLiteral("-i")}, {}, dir.path());
    EXPECT_EQ(named.exitCode, 0) << named.err.toStdString();
    EXPECT_EQ(named.out, normalNote);
    // The file is unchanged, so -i after the double dash was taken as a name and not as the
    // option.
    EXPECT_EQ(contentOf(dir.filePath(QStringLiteral("-i"))), looseNote);

    const FormatRun unknown = runFormat({QStringLiteral("--frobnicate")});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("--frobnicate")));

    const FormatRun help = runFormat({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: nobrel-format"));
}
