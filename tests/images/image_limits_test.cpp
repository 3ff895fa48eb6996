// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "encoded_image.h"
#include "images/image_decoding.h"
#include "images/md_image_component.h"
#include "tiny_server.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

using namespace nobrel::images;
using nobrel::testing::TinyServer;

namespace {

// Bitwise CRC-32 in the reflected form that PNG chunks use: the register starts with all bits set,
// takes in each byte from its low bit up, and is inverted on return. Leaving out either the
// starting value or the final inversion would give checksums that a PNG reader rejects.
quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        // Subtracting the low bit from zero gives a mask of all zeros or all ones, so the
        // polynomial is mixed in only when the bit about to be shifted out is set.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores lengths, dimensions and checksums with the most significant byte first, so 13 becomes
// 00 00 00 0D whatever the byte order of the machine.
QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

/// A PNG of a few dozen bytes whose header claims `width` × `height` pixels,
/// with correct checksums, so that only the size guard can refuse it.
QByteArray pngClaiming(quint32 width, quint32 height)
{
    // The chunk's type name shares the array with its data because the checksum covers both,
    // though not the length in front of them.
    QByteArray ihdr = QByteArray("IHDR") + bigEndian(width) + bigEndian(height);
    ihdr += QByteArray::fromHex("0806000000"); // 8-bit RGBA, no interlace
    QByteArray png = QByteArray::fromHex("89504E470D0A1A0A");
    // 13 counts the data alone: 4 bytes of width, 4 of height and the 5 added above. The type name
    // is left out of the length but is part of the checksum.
    png += bigEndian(13) + ihdr + bigEndian(crc32(ihdr));
    const QByteArray iend("IEND");
    png += bigEndian(0) + iend + bigEndian(crc32(iend));
    return png;
}

QByteArray smallPng()
{
    return nobrel::testing::encodedImage(QSize(4, 3), "PNG");
}

/// Loads `url` through a fresh loader and waits for the outcome.
ImageLoader::Result loadOverNetwork(const QString &url)
{
    // A loader of its own for each call means that no result from an earlier download can answer
    // for this one.
    ImageLoader loader;
    bool done = false;
    // Connected before the request so that the signal cannot be missed. It has to mark failures as
    // well as successes, since the tests that expect a failed state wait on it too.
    QObject::connect(&loader, &ImageLoader::loaded, [&] { done = true; });
    loader.network(url);
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 20000)) << url.toStdString();
    // Asking again for the same address starts nothing new here; it reads the outcome the loader
    // has kept.
    return loader.network(url);
}

} // namespace

TEST(ImageLimitsTest, DecodesOrdinaryImagesAndRefusesBombsByTheirHeader)
{
    EXPECT_EQ(decodeImageData(smallPng()).image.size(), QSize(4, 3));
    // The product is 10,000,000,000 pixels, more than 32 bits can hold: multiplied in 32 bits it
    // would wrap to 1,410,065,408.
    EXPECT_TRUE(decodeImageData(pngClaiming(100000, 100000)).image.isNull()) << "ten gigapixels claimed by a tiny file";
    EXPECT_TRUE(decodeImageData(pngClaiming(9000, 8000)).image.isNull()) << "72 megapixels is past the limit";
    EXPECT_TRUE(decodeImageData(QByteArray("not an image at all")).image.isNull());
    EXPECT_TRUE(decodeImageData(QByteArray()).image.isNull());
}

TEST(ImageLimitsTest, LocalFilesAreReadWithinTheSizeCap)
{
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("small.png"));
    QFile file(small);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(smallPng());
    // Closing writes out what QFile still buffers; without it the reader, which opens the path
    // separately, could find the file empty.
    file.close();
    EXPECT_FALSE(readImageFile(small).image.isNull());

    // A valid image followed by padding up to past the cap: refused before
    // it is read (the file is sparse, so the test writes almost nothing).
    const QString huge = dir.filePath(QStringLiteral("huge.png"));
    QFile big(huge);
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(smallPng());
    // One byte past the cap is the smallest size that must be refused, so a comparison that is off
    // by one shows up here.
    ASSERT_TRUE(big.resize(ImageLimits::maximumBytes + 1));
    big.close();
    EXPECT_TRUE(readImageFile(huge).image.isNull());

    const QString bomb = dir.filePath(QStringLiteral("bomb.png"));
    QFile bombFile(bomb);
    ASSERT_TRUE(bombFile.open(QIODevice::WriteOnly));
    bombFile.write(pngClaiming(100000, 100000));
    bombFile.close();
    EXPECT_TRUE(readImageFile(bomb).image.isNull());
    EXPECT_TRUE(readImageFile(dir.filePath(QStringLiteral("missing.png"))).image.isNull());
    EXPECT_TRUE(readImageFile(dir.path()).image.isNull()) << "a folder is no image";
}

TEST(ImageLimitsTest, RedirectsGoOnlyToTheWeb)
{
    EXPECT_TRUE(isAllowedImageRedirect(QUrl(QStringLiteral("https://example.org/a.png"))));
    EXPECT_TRUE(isAllowedImageRedirect(QUrl(QStringLiteral("HTTP://example.org/a.png"))));
    EXPECT_FALSE(isAllowedImageRedirect(QUrl(QStringLiteral("file:///etc/passwd"))));
    EXPECT_FALSE(isAllowedImageRedirect(QUrl(QStringLiteral("ftp://example.org/a.png"))));
    EXPECT_FALSE(isAllowedImageRedirect(QUrl(QStringLiteral("qrc:/image.png"))));
    // An empty URL has no scheme, so it matches neither of the two accepted ones.
    EXPECT_FALSE(isAllowedImageRedirect(QUrl()));
}

TEST(ImageLimitsTest, DownloadsStayBoundedAndNeverFollowARedirectToAFile)
{
    const QByteArray png = smallPng();
    TinyServer good([png](QTcpSocket *socket) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + QByteArray::number(png.size())
                      + "\r\nConnection: close\r\n\r\n" + png);
        // The socket closes only after the pending bytes are written, so the body still arrives
        // whole.
        socket->disconnectFromHost();
    });
    EXPECT_EQ(loadOverNetwork(good.url()).state, ImageLoader::State::loaded);

    // A body that says it is larger than the cap is cut off at once.
    TinyServer claimsHuge([](QTcpSocket *socket) {
        // The connection is left open after 64 KiB, so the loader cannot reach a failure by
        // running into the end of the body; the declared length has to be enough.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 100000000000\r\n\r\n");
        socket->write(QByteArray(64 * 1024, 'x'));
    });
    EXPECT_EQ(loadOverNetwork(claimsHuge.url()).state, ImageLoader::State::failed);

    // A body that never ends is cut off once it passes the cap.
    TinyServer endless([](QTcpSocket *socket) {
        // With no Content-Length the header gives nothing to judge by, and only counting the bytes
        // received can stop this download.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n\r\n");
        const QByteArray chunk(1024 * 1024, 'x');
        auto *more = new QObject(socket);
        // Refills only while less than 4 MiB is queued, so the server's own buffer stays below 5
        // MiB however slowly the client reads. The context object is a child of the socket, which
        // ends the refills when the socket goes.
        QObject::connect(socket, &QTcpSocket::bytesWritten, more, [socket, chunk] {
            if (socket->bytesToWrite() < 4 * chunk.size())
                socket->write(chunk);
        });
        socket->write(chunk);
    });
    EXPECT_EQ(loadOverNetwork(endless.url()).state, ImageLoader::State::failed);

    // A body that trickles, never idle long enough for the stall limit, is
    // cut off by the limit on the whole download.
    TinyServer trickle([](QTcpSocket *socket) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 100000\r\n\r\n");
        // One byte every 50 ms is 20 bytes a second, so the promised 100,000 bytes would take
        // 5,000 seconds. The timer belongs to the socket and stops with it.
        auto *drip = new QTimer(socket);
        QObject::connect(drip, &QTimer::timeout, socket, [socket] { socket->write("x"); });
        drip->start(50);
    });
    {
        ImageLoader loader;
        // Must be set before the request; at 500 ms, only about ten bytes of the body have arrived
        // when the limit strikes.
        loader.setTotalTransferTime(std::chrono::milliseconds(500));
        QElapsedTimer took;
        took.start();
        loader.network(trickle.url());
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return loader.network(trickle.url()).state != ImageLoader::State::loading; }, 20000));
        EXPECT_EQ(loader.network(trickle.url()).state, ImageLoader::State::failed);
        EXPECT_LT(took.elapsed(), 15000) << "well before the stall limit would";
    }

    QTemporaryDir dir;
    // The target is a real, readable picture, so following the redirect would end in the loaded
    // state; the failure can only come from refusing it.
    const QString local = dir.filePath(QStringLiteral("secret.png"));
    QFile file(local);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(png);
    file.close();
    TinyServer toFile([local](QTcpSocket *socket) {
        socket->write("HTTP/1.1 302 Found\r\nLocation: " + QUrl::fromLocalFile(local).toEncoded()
                      + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
    });
    EXPECT_EQ(loadOverNetwork(toFile.url()).state, ImageLoader::State::failed) << "a redirect to a local file";

    TinyServer bomb([](QTcpSocket *socket) {
        // The declared length is true and tiny, so the byte cap lets this body through and the
        // refusal has to come from the dimensions in the image header.
        const QByteArray body = pngClaiming(100000, 100000);
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + QByteArray::number(body.size())
                      + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    });
    EXPECT_EQ(loadOverNetwork(bomb.url()).state, ImageLoader::State::failed);
}
