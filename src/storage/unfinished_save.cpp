// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "storage/unfinished_save.h"

#include "storage/safe_file_write.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Repairs what a cut-off save left beside a note and manages the hidden copies kept along the way.
// `repairUnfinishedSave` reads the sidecar and the note, then drops the sidecar, completes the
// note from it or moves it aside, and last lists the kept copies newer than the note. `keepCopy`
// and `setAsideBare` take their names from `recoveredSidecarPathFor` and do not replace a file
// that is already there. No state is held beyond the files: whether a copy is still offered
// depends on its modification time, which `dismissRecoveredCopy` sets back.
Q_LOGGING_CATEGORY(lcUnfinishedSave, "nobrel.store.sidecar")

namespace nobrel::editor {

namespace {

const char *const logPrefix = "Unfinished save: ";
constexpr int maxAttempts = 1000;

void logLine(const QString &text)
{
    qCWarning(lcUnfinishedSave).noquote() << logPrefix + text;
}

// A missing or unreadable file becomes nullopt, so that the repair can go on without the note's
// bytes.
std::optional<QByteArray> bytesOf(const QString &path)
{
    try {
        return readFileBytes(path);
    } catch (const FileSystemError &) {
        return std::nullopt;
    }
}

/// Nanoseconds since the epoch of the entry's modification; -1 when missing.
qint64 modifiedNs(const QString &path)
{
    struct stat status
    {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    // Whole nanoseconds, so that two writes within one second still compare: 5 s and 20 ns give
    // 5000000020.
    return qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

/// A new file under the first free kept-copy name with `bytes`, flushed;
/// never replaces an earlier copy. Its path, or nothing.
std::optional<QString> keepCopy(const QString &path, const QByteArray &bytes)
{
    for (int attempt = 1; attempt <= maxAttempts; ++attempt) {
        const QString target = recoveredSidecarPathFor(path, attempt);
        // O_EXCL makes the test and the creation one step: a name taken by a file or by a link,
        // even a dangling one, gives EEXIST and the next number is tried. Any other error ends the
        // search.
        const int fd = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return std::nullopt;
        }
        const char *data = bytes.constData();
        qint64 left = bytes.size();
        bool ok = true;
        // One write may take only part of the bytes, so the loop goes on from where the last one
        // stopped. A signal (EINTR) just repeats the call.
        while (left > 0 && ok) {
            const ssize_t written = ::write(fd, data, size_t(left));
            if (written < 0 && errno == EINTR)
                continue;
            ok = written > 0;
            data += written;
            left -= written;
        }
        // The call stands before `&& ok` so that it runs even after a failed write; the other way
        // round, `close` would be skipped and the descriptor would leak.
        ok = ::fsync(fd) == 0 && ok;
        ok = ::close(fd) == 0 && ok;
        if (!ok) {
            ::unlink(QFile::encodeName(target).constData());
            return std::nullopt;
        }
        return target;
    }
    return std::nullopt;
}

// `exists` follows links and is false for a dangling one, hence the separate `isSymLink` test. A
// failed rename ends the search instead of trying further numbers.
std::optional<QString> setAsideBare(const QString &path, const QString &sidecar)
{
    for (int attempt = 1; attempt <= maxAttempts; ++attempt) {
        const QString target = recoveredSidecarPathFor(path, attempt);
        // QFile::rename never replaces an existing file, so an earlier
        // recovered text is never lost either.
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            continue;
        if (QFile::rename(sidecar, target))
            return target;
        break;
    }
    return std::nullopt;
}

} // namespace

// For /n/a.md, attempt 1 gives /n/.a.md.nobrel-recovered and attempt 2 the same with "-2" at the
// end. Copies are found again only by rebuilding these names, so a changed pattern would hide the
// existing ones.
QString recoveredSidecarPathFor(const QString &path, int attempt)
{
    const QFileInfo info(path);
    QString name = QLatin1Char('.') + info.fileName() + QStringLiteral(".nobrel-recovered");
    if (attempt > 1)
        name += QLatin1Char('-') + QString::number(attempt);
    return info.dir().filePath(name);
}

QStringList recoveredCopiesNewerThan(const QString &path)
{
    // A missing note counts as -1, so every copy found is then newer than it.
    const qint64 note = modifiedNs(path);
    QList<std::pair<qint64, QString>> found;
    // With only copies 1 and 5 present, 2 and 3 are passed over, and 4 too because 5 exists; 6 and
    // 7 are both missing and end the search.
    for (int attempt = 1; attempt <= maxAttempts; ++attempt) {
        const QString copy = recoveredSidecarPathFor(path, attempt);
        const qint64 time = modifiedNs(copy);
        if (time < 0) {
            // Names are taken in turn, but one in the middle may have been
            // deleted by hand: look a little further before stopping.
            if (attempt > 3 && modifiedNs(recoveredSidecarPathFor(path, attempt + 1)) < 0)
                break;
            continue;
        }
        if (time > note)
            found.append({time, copy});
    }
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QStringList copies;
    for (const auto &entry : found)
        copies.append(entry.second);
    return copies;
}

void dismissRecoveredCopy(const QString &copy, const QString &path)
{
    const qint64 note = modifiedNs(path);
    if (note < 0)
        return;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    // One second earlier is enough for the strict comparison in `recoveredCopiesNewerThan`. The
    // lower bound of 0 keeps the remainder below from turning negative, which is no valid
    // nanosecond count.
    const qint64 before = std::max<qint64>(0, note - 1000000000);
    times[1].tv_sec = time_t(before / 1000000000);
    times[1].tv_nsec = long(before % 1000000000);
    ::utimensat(AT_FDCWD, QFile::encodeName(copy).constData(), times, 0);
}

UnfinishedSaveRepair repairUnfinishedSave(const QString &path)
{
    UnfinishedSaveRepair repair;
    if (const std::optional<QString> sidecar = leftoverSidecarFor(path)) {
        std::optional<SidecarContent> content;
        try {
            content = readSidecar(*sidecar);
        } catch (const FileSystemError &error) {
            logLine(QStringLiteral("could not read %1: %2").arg(*sidecar, error.message()));
        }
        const std::optional<QByteArray> note = bytesOf(path);
        if (!content) {
            // Left as it is; the next save deals with it.
        } else if (content->kind == SidecarContent::Partial) {
            ::unlink(QFile::encodeName(*sidecar).constData());
            logLine(QStringLiteral("dropped the partial journal %1; %2 was never touched").arg(*sidecar, path));
        } else if (note && *note == content->text) {
            ::unlink(QFile::encodeName(*sidecar).constData());
        } else if (content->kind == SidecarContent::Whole) {
            // The earlier bytes first, so that nothing of them is lost even
            // when the journal is older than what another program wrote.
            std::optional<QString> previous;
            if (note && !note->isEmpty())
                previous = keepCopy(path, *note);
            // A note that has text is not touched until its copy is flushed. A missing or empty
            // note has nothing to keep and does not hold up the completion.
            if (note && !note->isEmpty() && !previous) {
                logLine(QStringLiteral("could not keep the text of %1 before completing it").arg(path));
            } else {
                try {
                    completeUnfinishedSave(path, content->text);
                    // Set only once the completion succeeded. The copy was written before the note
                    // was rewritten, so it is normally not newer than the note and the list below
                    // would not report it.
                    repair.previousText = previous;
                    logLine(QStringLiteral("completed %1 from the journal of a cut-off save").arg(path));
                } catch (const FileSystemError &error) {
                    logLine(QStringLiteral("could not complete %1: %2").arg(path, error.message()));
                }
            }
        } else if (const std::optional<QString> target = setAsideBare(path, *sidecar)) {
            logLine(QStringLiteral("kept the text of an interrupted save of %1 in %2").arg(path, *target));
        } else {
            logLine(QStringLiteral("could not move aside %1; saves of %2 stay refused while it is there")
                        .arg(*sidecar, path));
        }
    }
    // Runs without a sidecar too, so that copies kept at an earlier opening are offered again
    // until they are dismissed or the note is newer.
    repair.recoveredCopies = recoveredCopiesNewerThan(path);
    return repair;
}

} // namespace nobrel::editor
