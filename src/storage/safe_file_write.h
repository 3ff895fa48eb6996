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
    /// Reserves the disk blocks for the first `length` bytes of the file
    /// without changing its size, so that writing them later cannot run out
    /// of room. File systems that cannot reserve answer from their free
    /// space instead: ENOSPC when it is too small for the growth.
    virtual int reserve(int fd, off_t length) = 0;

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

/// How a save may treat a symbolic link at the path.
enum class LinkAtPath {
    /// Write through it (the note was opened through this link).
    Follow,
    /// Fail with ELOOP: the note was a regular file when it was opened, and
    /// a link that appeared since must not take its text somewhere else.
    Refuse,
    /// Remove the link and write a regular file in its place (the user chose
    /// to keep this window's version at this path).
    Replace,
};

/// How a save treats what it finds at and beside the path.
struct SafeWriteOptions
{
    LeftoverSidecar leftover = LeftoverSidecar::KeepIfDifferent;
    LinkAtPath link = LinkAtPath::Follow;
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
/// any moment leaves the complete old or the complete new text on disk (the
/// new one possibly still in the sidecar, from which `completeUnfinishedSave`
/// finishes the file).
///
/// The file keeps its identity (inode, owner, permissions, extended
/// attributes, hard links), so it is rewritten in place rather than replaced
/// by a rename. The save is a journal of one entry:
///  1. the new bytes go in full to the sidecar behind a header that holds
///     their length and checksum, and the sidecar is flushed to disk;
///  2. the room the file needs is reserved, so that a full disk fails here,
///     before any byte of the file changed;
///  3. the file is rewritten, cut to the new length and flushed;
///  4. the sidecar is removed.
/// A failure before step 3 leaves the file untouched and no sidecar; a
/// failure during it leaves the whole journal in the sidecar. A leftover
/// journal of an earlier save is completed first, so that the file is whole
/// before this save begins.
///
/// Raises `FileSystemError` with the system's message and `path`.
SafeWriteResult safeWriteFile(const QString &path, const QByteArray &bytes, const SafeWriteOptions &options,
                              FileLayer &layer = FileLayer::system());
SafeWriteResult safeWriteFile(const QString &path, const QByteArray &bytes,
                              LeftoverSidecar leftover = LeftoverSidecar::KeepIfDifferent,
                              FileLayer &layer = FileLayer::system());

/// What a sidecar holds.
struct SidecarContent
{
    enum Kind {
        /// A journal whose header's length and checksum match its text: the
        /// save had its full text on disk before it touched the file.
        Whole,
        /// A journal cut short: its save never touched the file.
        Partial,
        /// No journal header (written by an older version): the bare text,
        /// which may or may not be complete.
        Bare,
    };
    Kind kind = Partial;
    /// The journal's text (Whole) or the bare bytes (Bare).
    QByteArray text;
};

/// Reads and checks the sidecar at `sidecar`. Raises `FileSystemError`.
SidecarContent readSidecar(const QString &sidecar, FileLayer &layer = FileLayer::system());

/// The journal form of `bytes`, as a sidecar holds it.
QByteArray journalOf(const QByteArray &bytes);

/// Finishes the save that the whole journal at `path`'s sidecar describes:
/// rewrites the file in place with its text, flushes it and removes the
/// sidecar. Raises `FileSystemError`.
void completeUnfinishedSave(const QString &path, const QByteArray &text, FileLayer &layer = FileLayer::system());

/// The whole content of a regular file. Raises `FileSystemError` with the
/// system's message and `path` (a folder gives "Is a directory").
QByteArray readFileBytes(const QString &path, FileLayer &layer = FileLayer::system());

} // namespace nobrel::editor
