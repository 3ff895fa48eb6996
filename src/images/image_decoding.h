// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <chrono>

class QNetworkRequest;

namespace nobrel::images {

/// A note can name any image, local or remote, and one process holds every
/// window's unsaved typing: image files and downloads are untrusted input.
/// These are the limits the loader holds them to.
struct ImageLimits
{
    /// The most bytes read from a file or downloaded.
    static constexpr qint64 maximumBytes = 50LL * 1024 * 1024;
    /// The most pixels decoded (a 50-megapixel camera photo fits; a
    /// decompression bomb claiming 100,000 × 100,000 does not).
    static constexpr qint64 maximumPixels = 64LL * 1024 * 1024;
    /// The longest a download may take.
    static constexpr std::chrono::milliseconds transferTimeout{30000};
};

/// Decodes `data`, or gives a null image when its size is unknown or beyond
/// `ImageLimits::maximumPixels`: the dimensions are read from the header
/// before anything is decoded.
QImage decodeImageData(const QByteArray &data);

/// Reads and decodes the image file at `path` within the limits: a file
/// larger than `ImageLimits::maximumBytes` or an image with too many pixels
/// gives a null image.
QImage readImageFile(const QString &path);

/// Whether a download may follow a redirect to `target`: only to http and
/// https, never to a local file or another scheme.
bool isAllowedImageRedirect(const QUrl &target);

} // namespace nobrel::images
