// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "images/image_decoding.h"
#include "images/image_loader.h"
#include "images/image_memory_budget.h"

#include "encoded_image.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace nobrel::images;

namespace {

QByteArray encoded(const QSize &size, const char *format)
{
    const QByteArray data = nobrel::testing::encodedImage(size, format);
    EXPECT_FALSE(data.isEmpty()) << format;
    return data;
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

constexpr qint64 kMegabyte = 1024 * 1024;

} // namespace

// The content decides the decoder, and only the listed formats have one: a
// file named .png that holds a Photoshop or TIFF image is never handed to
// whatever plugin the system has for it.
TEST(ImageFormatsTest, OnlyTheListedFormatsAreDecodedWhateverTheName)
{
    const struct
    {
        QByteArray head;
        QByteArray format;
    } sniffs[] = {
        {encoded({2, 2}, "PNG"), "png"},
        {encoded({2, 2}, "JPEG"), "jpeg"},
        {encoded({2, 2}, "BMP"), "bmp"},
        {QByteArray("GIF89a\x02\0\x02\0", 10), "gif"},
        {QByteArray("RIFF\0\0\0\0WEBPVP8 ", 16), "webp"},
        {QByteArray("\xEF\xBB\xBF\n<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>"), "svg"},
        {QByteArray("<svg width=\"10\" height=\"10\"></svg>"), "svg"},
        {QByteArray("8BPS\0\x01\0\0\0\0\0\0", 12), ""}, // Photoshop
        {QByteArray("gimp xcf v011\0", 14), ""}, // GIMP
        {QByteArray("II*\0\x08\0\0\0", 8), ""}, // TIFF
        {QByteArray("\x76\x2f\x31\x01\x02\0\0\0", 8), ""}, // OpenEXR
        {QByteArray("\0\0\0\x1c"
                    "ftypavif",
                    12),
         ""}, // AVIF
        {QByteArray("\0\0\x02\0\0\0\0\0\0\0\0\0", 12), ""}, // TGA has no magic at all
        {QByteArray("<html><body>no svg</body></html>"), ""},
        {QByteArray(), ""},
    };
    for (const auto &c : sniffs)
        EXPECT_EQ(sniffImageFormat(c.head), c.format) << c.head.left(12).toHex().constData();

    QTemporaryDir dir;
    const DecodedImage bmpNamedPng = readImageFile(writeFile(dir, QStringLiteral("photo.png"), encoded({5, 4}, "BMP")));
    EXPECT_EQ(bmpNamedPng.image.size(), QSize(5, 4)) << "read as the BMP it is";
    const DecodedImage tiff =
        readImageFile(writeFile(dir, QStringLiteral("scan.png"), QByteArray("II*\0\x08\0\0\0", 8)));
    EXPECT_TRUE(tiff.image.isNull());
    EXPECT_EQ(tiff.failure, image_failures::unsupportedFormat());
}

// With Qt's extra plugins installed, TIFF, TGA and others could read a
// note's data; only the listed decoders ever see it, and WebP and SVG work
// where their decoders are installed.
TEST(ImageFormatsTest, InstalledDecodersOffTheListAreNeverAskedAndListedOnesWork)
{
    const QList<QByteArray> writable = QImageWriter::supportedImageFormats();
    if (writable.contains("tiff")) {
        const QByteArray tiff = encoded({6, 6}, "TIFF");
        QBuffer probe;
        probe.setData(tiff);
        probe.open(QIODevice::ReadOnly);
        ASSERT_FALSE(QImageReader(&probe).read().isNull()) << "the system could decode it";
        EXPECT_EQ(decodeImageData(tiff).failure, image_failures::unsupportedFormat());
    }
    if (writable.contains("webp")) {
        EXPECT_EQ(decodeImageData(encoded({8, 4}, "WEBP"), QSize(4, 4)).image.size(), QSize(4, 2));
    }
    if (QImageReader::supportedImageFormats().contains("svg")) {
        // A drawing that claims to be huge is rendered at the bound.
        const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100000\" height=\"50000\">"
                               "<rect width=\"100000\" height=\"50000\" fill=\"red\"/></svg>";
        const DecodedImage drawing = decodeImageData(svg, QSize(800, 800));
        EXPECT_EQ(drawing.image.size(), QSize(800, 400));
        EXPECT_EQ(drawing.naturalSize, QSize(100000, 50000));
        // Its own pictures would go to whichever decoder claims them.
        for (const QByteArray &inner : {QByteArray("<image href=\"scan.psd\" width=\"9\" height=\"9\"/>"),
                                        QByteArray("<svg:IMAGE xlink:href=\"data:image/png;base64,OEJQUw==\"/>"),
                                        QByteArray("<filter><feImage href=\"x.tga\"/></filter>")}) {
            const QByteArray withPicture =
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">" + inner + "</svg>";
            EXPECT_EQ(decodeImageData(withPicture).failure, image_failures::svgWithPictures()) << inner.constData();
        }
    }
}

// A large picture is decoded at the size it can be shown, not its own.
TEST(ImageFormatsTest, LargeImagesAreDecodedAtTheBoundKeepingTheirShape)
{
    for (const char *format : {"PNG", "JPEG", "BMP"}) {
        SCOPED_TRACE(format);
        const DecodedImage decoded = decodeImageData(encoded({3000, 1500}, format), QSize(1000, 4000));
        EXPECT_EQ(decoded.image.size(), QSize(1000, 500));
        EXPECT_EQ(decoded.naturalSize, QSize(3000, 1500));
    }
    EXPECT_EQ(decodeImageData(encoded({300, 200}, "PNG"), QSize(1000, 1000)).image.size(), QSize(300, 200))
        << "never scaled up";
    EXPECT_EQ(fitWithin(QSize(100, 60000), QSize(2000, 8000)), QSize(13, 8000)) << "a ribbon fits by its height";
}

TEST(ImageMemoryBudgetTest, TakesWhatFitsAndWaitsForRoom)
{
    ImageMemoryBudget budget(10 * kMegabyte);
    EXPECT_FALSE(budget.acquire(11 * kMegabyte, std::chrono::milliseconds(0))) << "more than the whole budget";
    ASSERT_TRUE(budget.acquire(8 * kMegabyte, std::chrono::milliseconds(0)));
    qint64 asked = 0;
    budget.setShortfallHandler([&](qint64 bytes) {
        asked = bytes;
        budget.release(4 * kMegabyte); // what the loader does: evicts
    });
    EXPECT_TRUE(budget.acquire(4 * kMegabyte, std::chrono::milliseconds(100)));
    EXPECT_EQ(asked, 2 * kMegabyte) << "told exactly what is missing";
    budget.setShortfallHandler({});
    EXPECT_FALSE(budget.acquire(4 * kMegabyte, std::chrono::milliseconds(10))) << "nothing freed: refused";
    EXPECT_EQ(budget.used(), 8 * kMegabyte);
}

// Images off screen make room for the ones painted now; when everything is
// on screen, the image that does not fit says so instead of taking memory.
TEST(ImageMemoryBudgetTest, LoaderEvictsWhatIsOffScreenAndKeepsWithinItsBudget)
{
    QTemporaryDir dir;
    ImageMemoryBudget budget(10 * kMegabyte);
    ImageLoader loader(&budget);
    qint64 clock = 0;
    loader.setClock([&] { return clock; });
    const QByteArray picture = encoded({1000, 1000}, "PNG"); // 4 MB decoded
    QStringList paths;
    for (int i = 0; i < 3; ++i)
        paths << writeFile(dir, QStringLiteral("p%1.png").arg(i), picture);
    auto load = [&](int i) {
        const QString key = QStringLiteral("k%1").arg(i);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return loader.file(key, paths[i]).state != ImageLoader::State::loading; }, 10000));
        return loader.file(key, paths[i]);
    };

    EXPECT_EQ(load(0).state, ImageLoader::State::loaded);
    EXPECT_EQ(load(1).state, ImageLoader::State::loaded);
    EXPECT_FALSE(loader.pixels(QStringLiteral("k0")).isNull());
    const ImageLoader::Result third = load(2);
    EXPECT_EQ(third.state, ImageLoader::State::failed) << "both others are on screen";
    EXPECT_EQ(third.failure, image_failures::overBudget());
    EXPECT_LE(budget.used(), budget.total());

    loader.forget(QStringLiteral("k2"));
    clock += ImageLoader::onScreenMs + 1;
    loader.pixels(QStringLiteral("k1")); // painted now; k0 was not
    EXPECT_EQ(load(2).state, ImageLoader::State::loaded);
    EXPECT_TRUE(loader.pixels(QStringLiteral("k0")).isNull()) << "evicted, and being read again";
    EXPECT_EQ(loader.file(QStringLiteral("k0"), paths[0]).naturalSize, QSize(1000, 1000)) << "its layout stays";
    EXPECT_LE(loader.keptBytes(), budget.total());
    EXPECT_EQ(budget.used(), loader.keptBytes() + 0) << "every byte taken is accounted for";

    loader.forget(QString());
    QTest::qWait(50);
    EXPECT_EQ(budget.used(), 0);
}
