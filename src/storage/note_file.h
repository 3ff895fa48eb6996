// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QByteArray>
#include <QString>

namespace nobrel::editor {

/// Notes come from anywhere (a download, a cloned repository, a link into
/// /proc), so what is opened as one is held to these limits.
struct NoteFileLimits
{
    /// The largest note opened: far beyond any text a person writes, and
    /// small enough that its text, document and saves fit in memory.
    static constexpr qint64 maximumBytes = 200LL * 1024 * 1024;
};

/// Raises `FileSystemError` with a sentence naming the file when `path` is
/// not something to open as a note: missing or unreadable (the system's
/// reason), a folder, not a regular file after following links, or larger
/// than `NoteFileLimits::maximumBytes`. Reads none of its content.
void checkNoteFile(const QString &path);

/// A note's whole text. Checks the file as `checkNoteFile` does on the
/// descriptor it reads from, reads no more than the limit (a pseudo-file
/// that says it is empty and reads on for gigabytes is refused), and refuses
/// bytes that are not well-formed UTF-8 rather than replacing them.
QString readNoteText(const QString &path);

/// Why `bytes`, read from `path`, are not opened: "“name” is not UTF-8
/// text", and for UTF-16 also that it looks like UTF-16.
QString notUtf8Message(const QString &path, const QByteArray &bytes);

} // namespace nobrel::editor
