// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "base/file_system_error.h"

#include <QByteArray>
#include <QString>

#include <optional>

#include <sys/stat.h>
#include <sys/types.h>

namespace nobrel::editor {

/// The few system calls a crash-safe save makes, behind an interface so that
/// tests can make any one of them fail. Each call behaves like its POSIX
/// namesake: -1 with errno set on failure. The system layer is stateless and
/// may be used from any thread.
class FileLayer
{
public:
    virtual ~FileLayer() = default;

    virtual int open(const QByteArray &path, int flags, mode_t mode) = 0;
    virtual ssize_t read(int fd, void *buffer, size_t size) = 0;
    virtual ssize_t write(int fd, const void *data, size_t size) = 0;
    virtual int fsync(int fd) = 0;
    virtual int ftruncate(int fd, off_t length) = 0;
    virtual int fstat(int fd, struct stat *status) = 0;
    virtual int close(int fd) = 0;
    virtual int unlink(const QByteArray &path) = 0;
    virtual int lstat(const QByteArray &path, struct stat *status) = 0;

    /// The layer that calls the operating system.
    static FileLayer &system();
};

/// What to do with a sidecar that an earlier save left behind.
enum class LeftoverSidecar {
    /// Replace it only when it holds the same bytes as the file (its save did
    /// finish, only the removal failed); otherwise refuse to save, because it
    /// may be the only complete copy of text whose in-place rewrite was cut off.
    KeepIfDifferent,
    /// Replace it: the caller has dealt with it (the user chose a version, or
    /// the caller knows that it wrote the sidecar itself).
    Replace,
};

/// How a successful save ended.
struct SafeWriteResult
{
    /// Set when the new text is in the file but its sidecar could not be
    /// removed; the sidecar then holds the same bytes as the file.
    std::optional<QString> sidecarLeftBehind;
};

/// The hidden file next to `path` that holds the full new text while `path`
/// is rewritten: "." + file name + ".nobrel-save" in the same folder (with a
/// shortened name when that would be longer than a file name may be).
QString sidecarPathFor(const QString &path);

/// The sidecar of `path` when one exists, i.e. an earlier save of that file
/// did not finish cleanly.
std::optional<QString> leftoverSidecarFor(const QString &path, FileLayer &layer = FileLayer::system());

/// Replaces the whole content of the file at `path` by `bytes`, creating the
/// file when it is missing, so that a crash, a full disk or a power cut at
/// any moment leaves the complete old or the complete new text on disk.
///
/// The file keeps its identity (inode, owner, permissions, extended
/// attributes, hard links), so it is rewritten in place rather than replaced
/// by a rename: the new bytes first go in full to the sidecar, which is
/// flushed to disk; then the file is rewritten and flushed; then the sidecar
/// is removed. A failure before the rewrite leaves the file untouched and no
/// sidecar; a failure during it leaves the complete new text in the sidecar.
///
/// Raises `FileSystemError` with the system's message and `path`.
SafeWriteResult safeWriteFile(const QString &path, const QByteArray &bytes,
                              LeftoverSidecar leftover = LeftoverSidecar::KeepIfDifferent,
                              FileLayer &layer = FileLayer::system());

/// The whole content of a regular file. Raises `FileSystemError` with the
/// system's message and `path` (a folder gives "Is a directory").
QByteArray readFileBytes(const QString &path, FileLayer &layer = FileLayer::system());

} // namespace nobrel::editor
