// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "storage/document_store.h"

#include "storage/note_file.h"
#include "storage/safe_file_write.h"
#include "storage/unfinished_save.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

// Reads and writes note files and tells which file a path leads to. Each coroutine method copies
// its arguments into a lambda and hands it to runOffThread(), which runs the blocking form on the
// thread pool and brings the result or the exception back to the awaiting caller. Reads and writes
// both end by asking the file system for the version, which the caller can compare with a later
// one. No state is kept here, so the order of operations on one path is the caller's to keep.
Q_LOGGING_CATEGORY(lcDocumentStore, "nobrel.store")

namespace nobrel::editor {

namespace {

/// Runs blocking file work on the thread pool, passing its exception back to
/// the awaiting coroutine.
template<typename Fn>
auto runOffThread(Fn fn) -> QCoro::Task<decltype(fn())>
{
    using Result = decltype(fn());
    // Holds either the value or the error, never both. The optional lets Result be a type without
    // a default constructor.
    struct Outcome
    {
        std::optional<Result> value;
        std::exception_ptr error;
    };
    QFuture<Outcome> future = QtConcurrent::run([fn = std::move(fn)]() mutable {
        Outcome result;
        try {
            result.value = fn();
        } catch (...) {
            // Caught here rather than left to QtConcurrent, so that the exception arrives with its
            // own type, such as FileSystemError.
            result.error = std::current_exception();
        }
        return result;
    });
    const Outcome outcome = co_await future;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    // Without an error the function has returned, so the value is set.
    co_return *outcome.value;
}

// Turns "nothing there" into an error. Callers have just read or written the path, so a missing
// entry means it was removed in between.
DocumentVersion versionOrThrow(const QString &path)
{
    const auto version = FileDocumentStore::versionOfBlocking(path);
    if (!version)
        throw FileSystemError(QStringLiteral("File disappeared right after it was accessed"), path);
    return *version;
}

} // namespace

QString DocumentVersion::toString() const
{
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(modifiedNanoseconds / 1000000, Qt::UTC);
    // The fraction is the remainder below one second, padded to nine digits: 1050000000 ns prints
    // as 1970-01-01T00:00:01.050000000Z. Without the padding, 50000000 would read as half a
    // second.
    return QStringLiteral("DocumentVersion(%1.%2Z, %3 bytes)")
        .arg(time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")))
        .arg(modifiedNanoseconds % 1000000000, 9, 10, QLatin1Char('0'))
        .arg(size);
}

uint qHash(const DocumentVersion &version, uint seed)
{
    // The second seed differs so that equal time and size values do not cancel each other out in
    // the XOR.
    return ::qHash(version.modifiedNanoseconds, seed) ^ ::qHash(version.size, seed + 1);
}

DocumentConflictException::DocumentConflictException(const QString &path)
    : std::runtime_error(QStringLiteral("DocumentConflictException: %1 changed on disk").arg(path).toStdString()),
      m_path(path)
{}

QString DocumentConflictException::toString() const
{
    return QStringLiteral("DocumentConflictException: %1 changed on disk").arg(m_path);
}

LoadedDocument FileDocumentStore::readBlocking(const QString &path)
{
    QString text = readNoteText(path);
    return {std::move(text), versionOrThrow(path)};
}

DocumentVersion FileDocumentStore::writeBlocking(const QString &path, const QString &text, WriteThroughLinks links)
{
    // An earlier, interrupted save's sidecar is completed or kept rather
    // than overwritten: it may hold the only complete copy of that text.
    SafeWriteOptions options;
    // Whatever is neither Follow nor Refuse becomes Replace, and that would include a value added
    // to the enum later.
    options.link = links == WriteThroughLinks::Follow   ? LinkAtPath::Follow
                   : links == WriteThroughLinks::Refuse ? LinkAtPath::Refuse
                                                        : LinkAtPath::Replace;
    const SafeWriteResult result = safeWriteFile(path, text.toUtf8(), options);
    // A leftover sidecar is only logged; the call still returns the new version.
    if (result.sidecarLeftBehind)
        qCWarning(lcDocumentStore) << "Could not remove the save sidecar" << *result.sidecarLeftBehind;
    // Taken after the write, so that the caller does not mistake its own change for somebody
    // else's.
    return versionOrThrow(path);
}

std::optional<DocumentVersion> FileDocumentStore::versionOfBlocking(const QString &path)
{
    struct stat status
    {};
    const QByteArray native = QFile::encodeName(path);
    // stat() follows links, so the version is that of the link's target, and a dangling link
    // counts as nothing there.
    if (::stat(native.constData(), &status) != 0) {
        // ENOTDIR means that a parent in the path is not a folder, so no entry can exist there.
        // Other errors, such as denied access, are thrown rather than reported as a missing file.
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        throw FileSystemError(QString::fromLocal8Bit(std::strerror(errno)), path, errno);
    }
    // Widened to 64 bits before multiplying: 2 s and 5 ns become 2000000005.
    return DocumentVersion{qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec, qint64(status.st_size)};
}

std::optional<FileIdentity> FileDocumentStore::identityOfBlocking(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat entry
    {};
    // lstat() looks at the entry itself, so a link is seen as a link. Unlike in
    // versionOfBlocking(), any failure here gives an empty result.
    if (::lstat(native.constData(), &entry) != 0)
        return std::nullopt;
    FileIdentity identity;
    identity.isLink = S_ISLNK(entry.st_mode);
    // For anything but a link the entry is already the target, and no second call is needed.
    struct stat target = entry;
    if (identity.isLink) {
        identity.linkTarget = QFile::symLinkTarget(path);
        if (::stat(native.constData(), &target) != 0)
            target = entry; // a dangling link: the link itself is what is there
    }
    // Inode numbers are unique only within one device, so both are needed.
    identity.device = quint64(target.st_dev);
    identity.inode = quint64(target.st_ino);
    return identity;
}

// Searches only the folder that holds `path`, not its subfolders, and does not need `path` itself
// to exist.
std::optional<QString> FileDocumentStore::locateBlocking(const QString &path, const FileIdentity &identity)
{
    const QDir folder = QFileInfo(path).dir();
    // Hidden entries are listed too, as the file may have been renamed to a dot name.
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        // Our own hidden files beside a note are never the note.
        if (name.endsWith(QLatin1String(".nobrel-save")) || name.contains(QLatin1String(".nobrel-recovered")))
            continue;
        const QString candidate = folder.filePath(name);
        struct stat entry
        {};
        // A link to the wanted file is no match, since lstat() reports the link's own type. An
        // entry that vanished after the listing is passed over.
        if (::lstat(QFile::encodeName(candidate).constData(), &entry) != 0 || !S_ISREG(entry.st_mode))
            continue;
        // With several hard links to the file in this folder, the first one listed is returned.
        if (quint64(entry.st_dev) == identity.device && quint64(entry.st_ino) == identity.inode)
            return candidate;
    }
    return std::nullopt;
}

// GCC 12 destroys temporaries inside a co_await expression twice, so every
// awaited task is first held in a named local.
QCoro::Task<LoadedDocument> FileDocumentStore::read(QString path)
{
    auto task = runOffThread([path] { return readBlocking(path); });
    co_return co_await task;
}

QCoro::Task<DocumentVersion> FileDocumentStore::write(QString path, QString text)
{
    // No link mode is passed, so the default applies and a link at the path is written through.
    auto task = runOffThread([path, text] { return writeBlocking(path, text); });
    co_return co_await task;
}

QCoro::Task<std::optional<DocumentVersion>> FileDocumentStore::versionOf(QString path)
{
    auto task = runOffThread([path] { return versionOfBlocking(path); });
    co_return co_await task;
}

QCoro::Task<DocumentVersion> FileDocumentStore::writeWithLinks(QString path, QString text, WriteThroughLinks links)
{
    auto task = runOffThread([path, text, links] { return writeBlocking(path, text, links); });
    co_return co_await task;
}

QCoro::Task<UnfinishedSaveRepair> FileDocumentStore::repairUnfinishedSave(QString path)
{
    // The qualified name reaches the free function; unqualified, it would find this method.
    auto task = runOffThread([path] { return nobrel::editor::repairUnfinishedSave(path); });
    co_return co_await task;
}

QCoro::Task<std::optional<QString>> FileDocumentStore::locate(QString path, FileIdentity identity)
{
    auto task = runOffThread([path, identity] { return locateBlocking(path, identity); });
    co_return co_await task;
}

QCoro::Task<std::optional<FileIdentity>> FileDocumentStore::identityOf(QString path)
{
    auto task = runOffThread([path] { return identityOfBlocking(path); });
    co_return co_await task;
}

} // namespace nobrel::editor
