// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "storage/note_file.h"

#include "base/file_system_error.h"
#include "storage/utf8_validation.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nobrel::editor {

namespace {

QString quotedName(const QString &path)
{
    return QStringLiteral("“") + QFileInfo(path).fileName() + QStringLiteral("”");
}

[[noreturn]] void throwSystemError(int error, const QString &path)
{
    throw FileSystemError(qt_error_string(error), path, error);
}

[[noreturn]] void throwTooLarge(const QString &path)
{
    throw FileSystemError(quotedName(path)
                              + QStringLiteral(" is too large to open as a note (over %1 MB)")
                                    .arg(NoteFileLimits::maximumBytes / (1024 * 1024)),
                          path, EFBIG);
}

/// The checks that need only the file's status, shared by the check before
/// opening and the one on the descriptor actually read.
void checkStatus(const struct stat &status, const QString &path)
{
    if (S_ISDIR(status.st_mode))
        throwSystemError(EISDIR, path);
    if (!S_ISREG(status.st_mode))
        throw FileSystemError(quotedName(path) + QStringLiteral(" is not a regular file"), path);
    if (status.st_size > NoteFileLimits::maximumBytes)
        throwTooLarge(path);
}

/// UTF-16 shows itself by its byte order mark, or, without one, by a zero
/// byte in every other place of Latin text.
bool looksLikeUtf16(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return true;
    const int sample = std::min(bytes.size(), 512) & ~1;
    if (sample < 4)
        return false;
    int zeroEven = 0, zeroOdd = 0;
    for (int i = 0; i < sample; i += 2) {
        zeroEven += bytes[i] == '\0';
        zeroOdd += bytes[i + 1] == '\0';
    }
    const int pairs = sample / 2;
    return (zeroOdd * 4 >= pairs * 3 && zeroEven == 0) || (zeroEven * 4 >= pairs * 3 && zeroOdd == 0);
}

class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() { ::close(m_fd); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

void checkNoteFile(const QString &path)
{
    struct stat status
    {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        throwSystemError(errno, path);
    checkStatus(status, path);
}

QString readNoteText(const QString &path)
{
    // Non-blocking so that a named pipe is refused below instead of hanging.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throwSystemError(errno, path);
    const Descriptor file(fd);
    struct stat status
    {};
    if (::fstat(fd, &status) != 0)
        throwSystemError(errno, path);
    checkStatus(status, path);

    // A regular file reads as long as its size says, give or take what is
    // appended meanwhile; a pseudo-file (a link into /proc) says 0 and reads
    // on for gigabytes, so the read stops soon after the stated size.
    const qint64 readLimit = std::min<qint64>(NoteFileLimits::maximumBytes, status.st_size + (1 << 20));
    QByteArray bytes;
    bytes.reserve(int(status.st_size) + 1);
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throwSystemError(errno, path);
        }
        if (got == 0)
            break;
        if (bytes.size() + got > readLimit)
            throwTooLarge(path);
        bytes.append(buffer, int(got));
    }
    if (firstInvalidUtf8Offset(bytes) >= 0 || looksLikeUtf16(bytes))
        throw FileSystemError(notUtf8Message(path, bytes), path, EILSEQ);
    // With its length: Qt's QByteArray overload stops at the first NUL byte,
    // and the next save would write the cut text over the file.
    return QString::fromUtf8(bytes.constData(), bytes.size());
}

QString notUtf8Message(const QString &path, const QByteArray &bytes)
{
    QString message = quotedName(path) + QStringLiteral(" is not UTF-8 text");
    if (looksLikeUtf16(bytes))
        message += QStringLiteral(": it looks like UTF-16; Nobrel reads UTF-8");
    return message;
}

} // namespace nobrel::editor
