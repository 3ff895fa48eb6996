// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "base/file_system_error.h"
#include "storage/note_file.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

using namespace nobrel::editor;

namespace {

// Puts unusual files into a temporary directory and checks which ones are accepted as notes and in
// what words the others are refused. Encoding is tested with handmade bytes, size with sparse
// files, and kind with a pipe, a directory and links to system files. checkNoteFile judges a path
// without returning text, while readNoteText returns the text; both refuse by throwing
// FileSystemError. The fixture turns such an error into its message, so a whole table of cases can
// be compared.
class NoteFileTest : public ::testing::Test
{
protected:
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        // The file closes as the function returns, which flushes the bytes before the caller uses
        // the path.
        return path;
    }

    /// The message `readNoteText` refuses `path` with, or "" when it reads.
    static QString refusal(const QString &path)
    {
        // Only FileSystemError counts as a refusal; another exception passes through and fails the
        // test.
        try {
            readNoteText(path);
            return QString();
        } catch (const FileSystemError &error) {
            EXPECT_EQ(error.path(), path);
            return error.message();
        }
    }

    QTemporaryDir m_dir;
};

// Writes the low byte of each unit first: "#" is U+0023 and becomes 23 00. The optional mark FF FE
// goes in front.
QByteArray utf16le(const QString &text, bool bom)
{
    QByteArray bytes = bom ? QByteArray("\xFF\xFE") : QByteArray();
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

} // namespace

// Each refusal names the file and says why in words a user can act on.
TEST_F(NoteFileTest, TextThatIsNotUtf8IsRefusedWithItsReason)
{
    // Expected only for the cases with UTF-16 bytes, with or without a mark. The other cases must
    // end after the plain reason.
    const QString utf16Reason = QStringLiteral(": it looks like UTF-16; Nobrel reads UTF-8");
    // Bytes that contain NULs are given with their length, 8 and 16, or they would be cut at the
    // first one. In "latin1.md" E9 is followed by a space and not by a continuation byte; "cut.md"
    // ends after the first byte of a two-byte character.
    const struct
    {
        const char *name;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"latin1.md", QByteArray("caf\xe9 au lait"), QStringLiteral("“latin1.md” is not UTF-8 text")},
        {"bom.md", utf16le(QStringLiteral("# Notes\nfirst line"), true),
         QStringLiteral("“bom.md” is not UTF-8 text") + utf16Reason},
        {"nobom.md", utf16le(QStringLiteral("# Notes\nfirst line"), false),
         QStringLiteral("“nobom.md” is not UTF-8 text") + utf16Reason},
        {"big-endian.md", QByteArray("\xFE\xFF\0#\0 \0x", 8),
         QStringLiteral("“big-endian.md” is not UTF-8 text") + utf16Reason},
        {"binary.md", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), QStringLiteral("“binary.md” is not UTF-8 text")},
        {"cut.md", QByteArray("caf\xc3"), QStringLiteral("“cut.md” is not UTF-8 text")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The whole message is compared, so a reason added to the wrong case fails as well.
        EXPECT_EQ(refusal(write(QString::fromLatin1(c.name), c.bytes)), c.message);
    }
}

TEST_F(NoteFileTest, WellFormedTextReadsWhole)
{
    const QByteArray bytes("a\0b \xc3\xa9\n\xf0\x9f\x98\x80 end", 17);
    const QString text = readNoteText(write(QStringLiteral("ok.md"), bytes));
    EXPECT_EQ(text.toUtf8(), bytes) << "a NUL byte and what follows it are kept";
    // An empty file is a valid note and gives empty text, not a refusal.
    EXPECT_EQ(readNoteText(write(QStringLiteral("empty.md"), QByteArray())), QString());
}

// A sparse file claims gigabytes without using the disk: it is refused by
// its size, before a byte of it is read.
TEST_F(NoteFileTest, FilesBeyondTheLimitAreRefusedBeforeReading)
{
    const QString path = write(QStringLiteral("huge.md"), QByteArray());
    // The LL suffix makes the product 64 bits wide; 3 × 1024³ is 3,221,225,472, too much for a
    // 32-bit int.
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), 3LL * 1024 * 1024 * 1024), 0);
    ::chmod(QFile::encodeName(path).constData(), 0); // would fail any read
    // Both ways in must keep the limit: the check alone, and the read, which has to refuse by
    // itself.
    for (const auto &check :
         {std::function<void()>([&] { checkNoteFile(path); }), std::function<void()>([&] { readNoteText(path); })}) {
        try {
            check();
            ADD_FAILURE() << "not refused";
        } catch (const FileSystemError &error) {
            // The message must speak of the size; one about denied access would mean that opening
            // was tried first.
            EXPECT_EQ(error.message(), QStringLiteral("“huge.md” is too large to open as a note (over 200 MB)"));
        }
    }
    // Just at the limit is still a note as far as the size goes.
    const QString atLimit = write(QStringLiteral("limit.md"), QByteArray());
    // The limit is inclusive: a file of exactly maximumBytes passes. Only the check is called, so
    // this large file is not read.
    ASSERT_EQ(::truncate(QFile::encodeName(atLimit).constData(), NoteFileLimits::maximumBytes), 0);
    EXPECT_NO_THROW(checkNoteFile(atLimit));
}

TEST_F(NoteFileTest, WhatIsNoRegularFileIsRefused)
{
    const QString fifo = m_dir.filePath(QStringLiteral("pipe.md"));
    // Opening a pipe for reading normally blocks until a writer appears, and this one has none, so
    // the kind must be found out without waiting on it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(refusal(fifo), QStringLiteral("“pipe.md” is not a regular file")) << "and the read does not hang";
    EXPECT_THROW(checkNoteFile(fifo), FileSystemError);

    const QString device = m_dir.filePath(QStringLiteral("zero.md"));
    // The link must be judged by what it leads to, while the message keeps the name of the link.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device));
    EXPECT_EQ(refusal(device), QStringLiteral("“zero.md” is not a regular file"));

    // /proc files say they are empty and read on without end.
    const QString pseudo = m_dir.filePath(QStringLiteral("pagemap.md"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/pagemap"), pseudo));
    // Only the kind of exception is fixed here, not its wording.
    EXPECT_THROW(readNoteText(pseudo), FileSystemError);

    try {
        checkNoteFile(m_dir.filePath(QStringLiteral("missing.md")));
        ADD_FAILURE() << "a missing file passed";
    } catch (const FileSystemError &error) {
        EXPECT_EQ(error.errorCode(), ENOENT) << "callers tell a moved file by its code";
    }
    // A directory is refused by the check as well, not only by a read.
    EXPECT_THROW(checkNoteFile(m_dir.path()), FileSystemError);
}
