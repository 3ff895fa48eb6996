// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <chrono>

class QIODevice;
class QUrl;

namespace nobrel::images {

class ImageMemoryBudget;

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
    /// The longest a download may stall.
    static constexpr std::chrono::milliseconds transferTimeout{30000};
    /// The longest a download may take in all, however slowly it trickles.
    static constexpr std::chrono::milliseconds totalTransferTime{60000};
    /// How long a decode waits for images off screen to make room.
    static constexpr std::chrono::milliseconds budgetWait{3000};
};

/// A decoded image, or the short reason shown in its place.
struct DecodedImage
{
    QImage image;
    /// The image's own size before scaling (invalid when unknown).
    QSize naturalSize;
    /// Empty when `image` is there.
    QString failure;
};

/// The reasons shown under an image's placeholder.
namespace image_failures {
QString unsupportedFormat();
QString tooLarge();
QString overBudget();
QString unreadable();
QString svgWithPictures();
} // namespace image_failures

/// The format the data's first bytes show, when it is one of the formats
/// decoded at all ("png", "jpeg", "gif", "webp", "bmp", "svg"), else empty.
/// Decided by content alone, never by the file's name: a decoder plugin
/// installed on the system (PSD, XCF, EXR, …) never sees a note's data.
QByteArray sniffImageFormat(const QByteArray &head);

/// `natural` scaled down, keeping its shape, to fit `bound`; never up. An
/// invalid bound leaves it as it is.
QSize fitWithin(const QSize &natural, const QSize &bound);

/// Decodes `data` at most as large as `bound` (device pixels; invalid: the
/// natural size), taking the memory it needs from `budget` when given. Too
/// many pixels, a format off the list, or a budget that stays full give the
/// reason instead of an image; the dimensions are read from the header
/// before anything is decoded.
DecodedImage decodeImageData(const QByteArray &data, const QSize &bound = QSize(), ImageMemoryBudget *budget = nullptr);

/// The same for the file at `path`; a file larger than
/// `ImageLimits::maximumBytes` is refused unread.
DecodedImage readImageFile(const QString &path, const QSize &bound = QSize(), ImageMemoryBudget *budget = nullptr);

/// Whether a download may go to `target` (the first address or a
/// redirect): only http and https, never a local file or another scheme.
bool isAllowedImageRedirect(const QUrl &target);

} // namespace nobrel::images
