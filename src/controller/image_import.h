// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// Pictures brought into a note, dropped from a file manager or pasted from
// a screenshot tool, are copied into a folder beside the note ("assets" by
// default) so that the note and its pictures move together, and the note
// names them by a relative address. Nothing there is ever overwritten: a
// name already taken gets a number.

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace nobrel::editor {

/// The folder beside the note that takes its pictures, unless the
/// "imageFolder" preference names another.
inline const QString kDefaultImageFolder = QStringLiteral("assets");
/// Pictures larger than this are not copied into a note's folder.
inline constexpr qint64 kMaxImportedImageBytes = 50LL * 1024 * 1024;
/// At most this many files of one drop are added; the rest are left out.
inline constexpr int kMaxDroppedFiles = 50;

/// What bringing one file in gave: the Markdown to insert, or why it could
/// not come in (a sentence for the user; `markdown` is then empty).
struct ImportedFile
{
    QString markdown;
    QString error;
};

/// Whether `path` is a picture the editor shows, judged by its content.
bool isImageFile(const QString &path);

/// The format of picture data from the clipboard: "png" or "jpg" for PNG and
/// JPEG data, judged by its first bytes; empty for anything else.
QString pastedImageSuffix(const QByteArray &bytes);

/// Copies the picture `source` into `folder` (relative to the folder of
/// the note at `notePath`, made when missing) under its own name, or the
/// first free "name 2.png", "name 3.png"…; gives an image line naming it
/// relatively.
ImportedFile importImageFile(const QString &notePath, const QString &folder, const QString &source);

/// Writes clipboard picture data (PNG or JPEG) into `folder` as
/// "Pasted image YYYY-MM-DD HHMMSS.png" (".jpg" for JPEG) at `now`, or
/// with a number when that name is taken.
ImportedFile importImageData(const QString &notePath, const QString &folder, const QByteArray &bytes,
                             const QDateTime &now);

/// A link to `file` named by its file name, addressed relative to the
/// folder of the note at `notePath`.
QString fileLinkMarkdown(const QString &notePath, const QString &file);

} // namespace nobrel::editor
