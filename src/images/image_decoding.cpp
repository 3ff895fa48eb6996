// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "images/image_decoding.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QUrl>

namespace nobrel::images {

namespace {

QImage decode(QImageReader &reader)
{
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // A format that cannot tell its size before decoding is refused too:
    // the size is the only guard against a bomb.
    if (!size.isValid() || size.isEmpty())
        return QImage();
    if (qint64(size.width()) * qint64(size.height()) > ImageLimits::maximumPixels)
        return QImage();
    return reader.read();
}

} // namespace

QImage decodeImageData(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return QImage();
    QImageReader reader(&buffer);
    return decode(reader);
}

QImage readImageFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > ImageLimits::maximumBytes)
        return QImage();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    QImageReader reader(&file);
    return decode(reader);
}

bool isAllowedImageRedirect(const QUrl &target)
{
    const QString scheme = target.scheme().toLower();
    return target.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace nobrel::images
