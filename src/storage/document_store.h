// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "base/file_system_error.h"
#include "storage/unfinished_save.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <stdexcept>

namespace nobrel::editor {

/// What the file system says about a file's content: its modification time
/// (nanoseconds since the epoch, exactly as reported, never rounded) and its
/// size in bytes. The controller compares the version it recorded last with
/// the one on disk to notice that somebody else changed the file.
struct DocumentVersion
{
    qint64 modifiedNanoseconds = 0;
    qint64 size = 0;

    bool operator==(const DocumentVersion &o) const
    {
        return modifiedNanoseconds == o.modifiedNanoseconds && size == o.size;
    }
    bool operator!=(const DocumentVersion &o) const { return !(*this == o); }
    /// "DocumentVersion(" + time stamp + ", " + size + " bytes)".
    QString toString() const;
};

uint qHash(const DocumentVersion &version, uint seed = 0);

/// A file's whole text and the version taken right after reading it.
struct LoadedDocument
{
    QString text;
    DocumentVersion version;
};

/// Which file a path leads to: the device and inode of what it names (links
/// followed), and whether the path itself is a symbolic link (and to where).
/// A save compares it with what the note was when it was loaded, so that a
/// note replaced by a link or by another file never takes the text elsewhere.
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    bool isLink = false;
    QString linkTarget;

    bool sameFile(const FileIdentity &o) const { return device == o.device && inode == o.inode; }
    bool operator==(const FileIdentity &o) const
    {
        return sameFile(o) && isLink == o.isLink && linkTarget == o.linkTarget;
    }
};

/// How a write treats a symbolic link at the path.
enum class WriteThroughLinks {
    /// Write through a link (the note was opened through it).
    Follow,
    /// Fail: no link was there when the note was loaded.
    Refuse,
    /// Put a regular file in the link's place.
    Replace,
};

/// The file changed on disk since the editor last read or wrote it.
class DocumentConflictException : public std::runtime_error
{
public:
    explicit DocumentConflictException(const QString &path);
    const QString &path() const { return m_path; }
    /// "DocumentConflictException: " + path + " changed on disk".
    QString toString() const;

private:
    QString m_path;
};

/// The only code that reads and writes an open document's file. Every
/// operation returns the file's version so that changes made by other
/// programs can be noticed. Stateless; the controller's serial queue issues
/// the operations for one document one at a time.
class DocumentStore
{
public:
    virtual ~DocumentStore() = default;
    /// The whole file as UTF-8 text and its version. Raises `FileSystemError`.
    virtual QCoro::Task<LoadedDocument> read(QString path) = 0;
    /// Replaces the file's content by `text` (creating it when missing),
    /// flushed to disk, and returns the version after the write.
    virtual QCoro::Task<DocumentVersion> write(QString path, QString text) = 0;
    /// The file's version, or nothing when no entry exists at `path`.
    virtual QCoro::Task<std::optional<DocumentVersion>> versionOf(QString path) = 0;
    /// Writes as `write` does, treating a link at the path as `links` says.
    /// Stores without links write as `write` does.
    virtual QCoro::Task<DocumentVersion> writeWithLinks(QString path, QString text, WriteThroughLinks links)
    {
        Q_UNUSED(links);
        auto task = write(std::move(path), std::move(text));
        co_return co_await task;
    }
    /// Called when `path` is opened, before it is read: finishes or drops
    /// what an interrupted earlier save of it left behind, and lists the
    /// kept copies the user should see. Stores without leftovers answer
    /// nothing.
    virtual QCoro::Task<UnfinishedSaveRepair> repairUnfinishedSave(QString path)
    {
        Q_UNUSED(path);
        co_return UnfinishedSaveRepair();
    }
    /// Which file `path` leads to now, or nothing when nothing is there (or
    /// the store cannot tell).
    virtual QCoro::Task<std::optional<FileIdentity>> identityOf(QString path)
    {
        Q_UNUSED(path);
        co_return std::nullopt;
    }
    /// Where the file `identity` is now among the entries of `path`'s folder
    /// (it was renamed there), or nothing.
    virtual QCoro::Task<std::optional<QString>> locate(QString path, FileIdentity identity)
    {
        Q_UNUSED(path);
        Q_UNUSED(identity);
        co_return std::nullopt;
    }
};

/// The store over the local file system. File work runs on the thread pool
/// and is awaited, so a slow disk never blocks the window.
///
/// Writes keep the file's identity (no rename over it) and are crash-safe:
/// the text goes to a hidden sidecar first (see `safeWriteFile`).
class FileDocumentStore : public DocumentStore
{
public:
    QCoro::Task<LoadedDocument> read(QString path) override;
    QCoro::Task<DocumentVersion> write(QString path, QString text) override;
    QCoro::Task<std::optional<DocumentVersion>> versionOf(QString path) override;
    QCoro::Task<DocumentVersion> writeWithLinks(QString path, QString text, WriteThroughLinks links) override;
    /// See `repairUnfinishedSave` in unfinished_save.h.
    QCoro::Task<UnfinishedSaveRepair> repairUnfinishedSave(QString path) override;
    QCoro::Task<std::optional<FileIdentity>> identityOf(QString path) override;
    QCoro::Task<std::optional<QString>> locate(QString path, FileIdentity identity) override;

    /// The blocking forms, for callers already off the UI thread.
    static LoadedDocument readBlocking(const QString &path);
    static DocumentVersion writeBlocking(const QString &path, const QString &text,
                                         WriteThroughLinks links = WriteThroughLinks::Follow);
    static std::optional<DocumentVersion> versionOfBlocking(const QString &path);
    static std::optional<FileIdentity> identityOfBlocking(const QString &path);
    static std::optional<QString> locateBlocking(const QString &path, const FileIdentity &identity);
};

} // namespace nobrel::editor
