// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// The pure rules shared by image display and image access: what an image's
// source text names (a remote URL, a local file, or something we never load),
// whether a local file can be read, which folders of a document hold images
// that cannot, and the one canonical form in which granted folders compare.

#include "framework/model/editor_document.h"

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <variant>

namespace nobrel::images {

/// An "http" or "https" image, loaded from the network as written.
struct NetworkImageSource
{
    QString url;
    bool operator==(const NetworkImageSource &o) const { return url == o.url; }
};

/// A local image file; `path` is absolute whenever it could be made so (a
/// relative image of an untitled document stays relative).
struct FileImageSource
{
    QString path;
    bool operator==(const FileImageSource &o) const { return path == o.path; }
};

/// Any other scheme, or a file on another host: never loaded.
struct UnsupportedImageSource
{
    bool operator==(const UnsupportedImageSource &) const { return true; }
};

using ImageSource = std::variant<NetworkImageSource, FileImageSource, UnsupportedImageSource>;

/// Whether a local image can be read: `denied` means it exists but this
/// process may not read it; `missing` covers everything else that fails.
enum class ImageReadState {
    readable,
    denied,
    missing
};

/// Resolves an image's source text against the path of the document that
/// holds it (none for an untitled document).
ImageSource resolveImageSource(const QString &source, const std::optional<QString> &documentPath);

/// Decodes %XX escapes as UTF-8; none when an escape is broken or the bytes
/// are not UTF-8.
std::optional<QString> percentDecodeStrict(const QString &text);

/// Probes a file synchronously (blocking; see `probeImageFile`). `openForReading`
/// answers 0 or the errno of opening the file read-only; tests replace it
/// because permission bits never stop root.
ImageReadState probeImageFileNow(const QString &path, const std::function<int(const QString &)> &openForReading = {});

/// Probes a file off the UI thread. Folders and other non-files are `missing`;
/// a "not found" from the type check is not trusted (a sandbox reports
/// unreadable files that way), so the file is opened regardless.
QCoro::Task<ImageReadState> probeImageFile(QString path);

/// A probe of one path, as the image access controller runs it.
using ImageProbe = std::function<QCoro::Task<ImageReadState>(QString path)>;

/// The distinct normalized paths of the document's local images, in order of
/// first occurrence.
QStringList localImagePaths(const framework::EditorDocument &document, const std::optional<QString> &documentPath);

/// The folders that hold an image the probe calls `denied`, with folders
/// inside other listed folders dropped. Probes run one after another. The
/// paths are taken from the document before the first probe, so the document
/// may change while this runs.
QCoro::Task<QStringList> unreadableImageFolders(const framework::EditorDocument &document,
                                                const std::optional<QString> &documentPath, ImageProbe probe);

/// The distinct folders in order of first occurrence, without those lying
/// strictly inside another folder of the list (by path components, so /a/bc
/// is not inside /a/b).
QStringList collapseFolders(const QStringList &folders);

/// True when `path` is `folder` itself or lies inside it, by components.
bool isSameOrInside(const QString &path, const QString &folder);

/// The form in which granted folders compare: symbolic links resolved when
/// the folder exists, absolute and normalized, and a leading /private dropped
/// before /var, /tmp and /etc (macOS aliases those three).
QString canonical(const QString &folderPath);

} // namespace nobrel::images
