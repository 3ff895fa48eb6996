// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "images/image_decoding.h"

#include "images/image_memory_budget.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace nobrel::images {

namespace image_failures {
QString unsupportedFormat()
{
    return QStringLiteral("Not a PNG, JPEG, GIF, WebP, BMP or SVG image");
}
QString tooLarge()
{
    return QStringLiteral("Too large to show");
}
QString overBudget()
{
    return QStringLiteral("Not shown: too many large images at once");
}
QString unreadable()
{
    return QStringLiteral("Couldn’t be read");
}
QString svgWithPictures()
{
    return QStringLiteral("Not shown: an SVG drawing with pictures inside");
}
} // namespace image_failures

namespace {

qint64 bytesFor(const QSize &size)
{
    return size.isValid() ? qint64(size.width()) * qint64(size.height()) * 4 : 0;
}

bool isSvgText(const QByteArray &head)
{
    // Text that opens with markup (a declaration, a comment or the element
    // itself) and holds an <svg element early on.
    int i = head.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < head.size() && QByteArrayLiteral(" \t\r\n").contains(head[i]))
        ++i;
    return i < head.size() && head[i] == '<' && head.indexOf("<svg", i) >= 0;
}

/// The interlace byte of the header chunk, which comes first in every PNG.
bool isInterlacedPng(const QByteArray &head)
{
    return head.size() < 29 || head[28] != 0;
}

bool embedsPictures(QIODevice &device)
{
    // Drawings are text and small; one larger than the read limit is refused
    // by the caller before this.
    const QByteArray text = device.peek(ImageLimits::maximumBytes).toLower();
    static const QRegularExpression picture(QStringLiteral("<([a-z0-9_.-]+:)?(image|feimage)[\\s/>]"));
    return picture.match(QString::fromLatin1(text)).hasMatch();
}

DecodedImage decode(QIODevice &device, const QSize &bound, ImageMemoryBudget *budget)
{
    const QByteArray format = sniffImageFormat(device.peek(4096));
    if (format.isEmpty())
        return {QImage(), QSize(), image_failures::unsupportedFormat()};
    // A drawing's own pictures would be decoded by whatever plugin claims
    // them (the SVG renderer asks QImage, which detects the format), so a
    // drawing that embeds or links pictures is not shown.
    if (format == "svg" && embedsPictures(device))
        return {QImage(), QSize(), image_failures::svgWithPictures()};
    QImageReader reader(&device, format);
    // Only the decoder of the format the content shows; no other plugin is
    // asked whether it can read the data.
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(true);
    const QSize natural = reader.size();
    // A format that cannot tell its size before decoding is refused too:
    // the size is the only guard against a bomb.
    if (!natural.isValid() || natural.isEmpty())
        return {QImage(), QSize(), image_failures::unreadable()};
    const bool vector = format == "svg";
    QSize target = fitWithin(natural, bound);
    if (vector) {
        // A drawing is rendered at the size asked for, whatever it claims.
        while (bytesFor(target) / 4 > ImageLimits::maximumPixels)
            target /= 2;
    } else if (bytesFor(natural) / 4 > ImageLimits::maximumPixels) {
        return {QImage(), natural, image_failures::tooLarge()};
    }
    // What decoding takes besides the result: a drawing renders at its
    // size, and a PNG that is not interlaced is scaled row by row as it is
    // read; JPEG scales by powers of two while it decodes, so it holds at
    // most twice the size each way; the others decode at full size first.
    qint64 transient = 0;
    const bool streamsRows = vector || (format == "png" && !isInterlacedPng(device.peek(32)));
    if (target != natural && !streamsRows)
        transient = format == "jpeg" ? std::min(bytesFor(natural), 4 * bytesFor(target)) : bytesFor(natural);
    const qint64 needed = bytesFor(target) + transient;
    if (budget && !budget->acquire(needed, ImageLimits::budgetWait))
        return {QImage(), natural, image_failures::overBudget()};
    if (target != natural)
        reader.setScaledSize(target);
    QImage image = reader.read();
    if (budget)
        budget->release(needed - (image.isNull() ? 0 : image.sizeInBytes()));
    if (image.isNull())
        return {QImage(), natural, image_failures::unreadable()};
    return {std::move(image), natural, QString()};
}

} // namespace

QByteArray sniffImageFormat(const QByteArray &head)
{
    if (head.startsWith("\x89PNG\r\n\x1a\n"))
        return "png";
    if (head.startsWith("\xFF\xD8\xFF"))
        return "jpeg";
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return "gif";
    if (head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
        return "webp";
    if (head.startsWith("BM") && head.size() >= 26)
        return "bmp";
    if (isSvgText(head))
        return "svg";
    return {};
}

QSize fitWithin(const QSize &natural, const QSize &bound)
{
    if (!bound.isValid() || bound.isEmpty() || (natural.width() <= bound.width() && natural.height() <= bound.height()))
        return natural;
    return natural.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

DecodedImage decodeImageData(const QByteArray &data, const QSize &bound, ImageMemoryBudget *budget)
{
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return {QImage(), QSize(), image_failures::unreadable()};
    return decode(buffer, bound, budget);
}

DecodedImage readImageFile(const QString &path, const QSize &bound, ImageMemoryBudget *budget)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return {QImage(), QSize(), image_failures::unreadable()};
    if (info.size() > ImageLimits::maximumBytes)
        return {QImage(), QSize(), image_failures::tooLarge()};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QImage(), QSize(), image_failures::unreadable()};
    return decode(file, bound, budget);
}

bool isAllowedImageRedirect(const QUrl &target)
{
    const QString scheme = target.scheme().toLower();
    return target.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace nobrel::images
