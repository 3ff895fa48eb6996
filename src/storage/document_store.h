// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "base/file_system_error.h"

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
    /// Called when `path` is opened: moves aside what an interrupted earlier
    /// save of it left behind, keeping its text, and returns where it went.
    /// Stores without such leftovers answer nothing.
    virtual QCoro::Task<std::optional<QString>> setAsideUnfinishedSave(QString path)
    {
        Q_UNUSED(path);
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
    /// Renames a sidecar that differs from the file (see `setAsideUnfinishedSave`
    /// in unfinished_save.h), so that saves go on and its text stays.
    QCoro::Task<std::optional<QString>> setAsideUnfinishedSave(QString path) override;

    /// The blocking forms, for callers already off the UI thread.
    static LoadedDocument readBlocking(const QString &path);
    static DocumentVersion writeBlocking(const QString &path, const QString &text);
    static std::optional<DocumentVersion> versionOfBlocking(const QString &path);
};

} // namespace nobrel::editor
