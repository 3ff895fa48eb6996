// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace nobrel::editor {

/// Where the text of a window goes when the application must end and the
/// text cannot be written to its note (a conflict, a read-only note, a
/// folder that is gone, a full disk): "Nobrel/rescued" in the user's data
/// folder ($XDG_DATA_HOME). The next start lists what is there.
QString rescueFolder();

/// Writes `text` as a new file in the rescue folder named after the note
/// (`notePath`, or "Untitled" when it is empty) and `now`:
/// "NAME (rescued YYYY-MM-DD HHMMSS).md", with "-2", "-3", … when taken.
/// The file and the folder are flushed before it returns, so the copy
/// survives the end of the process and a power cut. Logged as one line.
/// Returns its path; raises `FileSystemError`.
QString writeRescueCopy(const QString &notePath, const QByteArray &text,
                        const QDateTime &now = QDateTime::currentDateTime());

/// The rescued texts no start has had dismissed yet, oldest first.
QStringList rescuedNotes();

/// The user has seen `path`: it moves to the rescue folder's "dismissed"
/// folder, kept but not listed again.
void dismissRescuedNote(const QString &path);

} // namespace nobrel::editor
