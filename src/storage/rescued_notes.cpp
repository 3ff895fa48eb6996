// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "storage/rescued_notes.h"

#include "base/file_system_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

// Keeps text that could not be saved as separate files, lists them, and moves them aside once
// seen. The folder is the only record: a copy is pending while its .md file lies directly in
// rescueFolder(), and dismissing moves it one level down, where the listing does not look. Writing
// raises FileSystemError on failure, while listing and dismissing report none.
Q_LOGGING_CATEGORY(lcRescue, "nobrel.store.rescue")

namespace nobrel::editor {

namespace {

constexpr int maxAttempts = 1000;

QString dismissedFolder()
{
    return QDir(rescueFolder()).filePath(QStringLiteral("dismissed"));
}

/// Flushes the folder, so that the new name survives a power cut.
void syncFolder(const QString &folder)
{
    // Best effort: the copy's own bytes are already flushed by now, so a folder that cannot be
    // opened does not fail the rescue.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

[[noreturn]] void fail(int error, const QString &path)
{
    throw FileSystemError(qt_error_string(error), path, error);
}

} // namespace

QString rescueFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Nobrel/rescued"));
}

QString writeRescueCopy(const QString &notePath, const QByteArray &text, const QDateTime &now)
{
    const QString folder = rescueFolder();
    if (!QDir().mkpath(folder))
        fail(EACCES, folder);
    QString base = notePath.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(notePath).completeBaseName();
    if (base.isEmpty())
        base = QFileInfo(notePath).fileName();
    // Names stay well inside the file name limit, whatever the note's.
    while (QFile::encodeName(base).size() > 180)
        base.chop(1);
    // The bracket stays open so that a number lands inside it: "Plan (rescued 2026-01-02
    // 030405-2).md".
    const QString stem = base + QStringLiteral(" (rescued ") + now.toString(QStringLiteral("yyyy-MM-dd HHmmss"));
    for (int attempt = 1; attempt <= maxAttempts; ++attempt) {
        const QString name =
            stem + (attempt > 1 ? QStringLiteral("-%1").arg(attempt) : QString()) + QStringLiteral(").md");
        const QString path = QDir(folder).filePath(name);
        // O_EXCL makes the check and the creation one step, so an earlier copy is never
        // overwritten. Mode 0600 keeps the text private to the user.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            fail(errno, path);
        }
        const char *data = text.constData();
        qint64 left = text.size();
        while (left > 0) {
            const ssize_t written = ::write(fd, data, size_t(left));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                // Taken before close and unlink can change errno; a write of zero bytes sets no
                // errno, hence EIO.
                const int error = written < 0 ? errno : EIO;
                ::close(fd);
                ::unlink(QFile::encodeName(path).constData());
                fail(error, path);
            }
            data += written;
            left -= written;
        }
        if (::fsync(fd) < 0) {
            const int error = errno;
            ::close(fd);
            fail(error, path);
        }
        ::close(fd);
        syncFolder(folder);
        qCWarning(lcRescue).noquote() << QStringLiteral("Rescued: the unsaved text of %1 is kept in %2")
                                             .arg(notePath.isEmpty() ? QStringLiteral("an untitled note") : notePath,
                                                  path);
        return path;
    }
    fail(EEXIST, QDir(folder).filePath(stem));
}

QStringList rescuedNotes()
{
    QStringList notes;
    const QFileInfoList entries =
        QDir(rescueFolder())
            .entryInfoList({QStringLiteral("*.md")}, QDir::Files | QDir::Hidden, QDir::Time | QDir::Reversed);
    for (const QFileInfo &entry : entries)
        notes.append(entry.absoluteFilePath());
    return notes;
}

void dismissRescuedNote(const QString &path)
{
    const QString folder = dismissedFolder();
    QDir().mkpath(folder);
    const QFileInfo info(path);
    QString target = QDir(folder).filePath(info.fileName());
    // If every numbered name is taken, QFile::rename refuses to overwrite, and the note stays
    // listed.
    for (int attempt = 2; QFileInfo::exists(target) && attempt <= maxAttempts; ++attempt)
        target = QDir(folder).filePath(info.completeBaseName() + QStringLiteral("-%1.md").arg(attempt));
    QFile::rename(path, target);
}

} // namespace nobrel::editor
