// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "export/html_export.h"
#include "export/paged_export.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nobrel::exporting;

namespace {

// Runs the HTML and PDF exports on small notes and looks at the finished output. The HTML tests
// search the returned strings, first for a whole page and then for image addresses in linked and
// embedded mode. The PDF test writes real files and compares the page count found in the bytes
// with the one reported through the progress callback. writeImage() supplies real PNG files, since
// the exporter treats images that exist differently from missing ones.
QString writeImage(const QDir &dir, const QString &name, QSize size = QSize(40, 20))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString path = dir.filePath(name);
    // Names such as "notes/assets/red dot.png" contain folders, which save() would not create.
    QDir().mkpath(QFileInfo(path).path());
    image.save(path, "PNG");
    return path;
}

int pdfPages(const QString &path)
{
    QFile file(path);
    // -1 can't be mistaken for a page count, so an unreadable file fails the comparison.
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // The lookahead keeps the page tree out of the count: "/Type /Page" matches, "/Type /Pages"
    // does not.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    const QByteArray bytes = file.readAll(); // binary: not cut at the first NUL
    return int(QString::fromLatin1(bytes.constData(), bytes.size()).count(page));
}

} // namespace

// The page stands alone: a doctype, the title escaped, a stylesheet, the
// note's HTML with its code coloured, and nothing that runs.
TEST(HtmlExport, AStandalonePageWithColouredCodeAndNoScript)
{
    const QString page = standaloneHtml(QStringLiteral("# Plan <b>\n\n```python\ndef f():\n    return 1\n```\n\n"
                                                       "<script>alert(1)</script>\n\n[x](javascript:alert(1))\n\n"
                                                       "~~gone~~ and a task:\n\n- [x] done\n"),
                                        HtmlExportOptions{QStringLiteral("Plan & <notes>"), {}, {}});
    EXPECT_TRUE(page.startsWith(QLatin1String("<!DOCTYPE html>"))) << qPrintable(page.left(80));
    EXPECT_TRUE(page.contains(QLatin1String("<title>Plan &amp; &lt;notes&gt;</title>")));
    EXPECT_TRUE(page.contains(QLatin1String("<style>")));
    // The tag is searched without its closing bracket and in any case, so a script tag with
    // attributes would be found too.
    EXPECT_FALSE(page.contains(QLatin1String("<script"), Qt::CaseInsensitive)) << qPrintable(page);
    EXPECT_FALSE(page.contains(QLatin1String("javascript:"))) << qPrintable(page);
    EXPECT_TRUE(page.contains(QLatin1String("<del>gone</del>")));
    EXPECT_TRUE(page.contains(QLatin1String("checkbox")));
    // "return" is a keyword: it is wrapped in a coloured span.
    static const QRegularExpression coloured(QStringLiteral("<span style=\"color:#[0-9a-f]{6}\">return</span>"));
    EXPECT_TRUE(page.contains(coloured)) << qPrintable(page);
    EXPECT_TRUE(page.contains(QLatin1String("<pre><code class=\"language-python\">")));
}

// Local images are addressed from where the page goes, or embedded; remote,
// missing and oversized ones keep their address.
TEST(HtmlExport, LocalImagesAreLinkedFromTheExportOrEmbedded)
{
    QTemporaryDir dir;
    const QDir root(dir.path());
    // The space in the file name is written as %20 in the note. The exporter has to decode it to
    // find the file and keep it encoded in the address it writes.
    writeImage(root, QStringLiteral("notes/assets/red dot.png"));
    writeImage(root, QStringLiteral("notes/big.png"), QSize(400, 400));
    const QString body = noteBodyHtml(QStringLiteral("![a](assets/red%20dot.png) ![b](https://example.com/b.png) "
                                                     "![c](missing.png) ![d](big.png)"));
    // The second value is the folder the note's image addresses start from, the third the folder
    // the page goes to. The "out" folder is never created: the relative address "../notes/…" comes
    // from the paths alone.
    HtmlExportOptions options{QStringLiteral("n"), root.filePath(QStringLiteral("notes")),
                              root.filePath(QStringLiteral("out"))};

    const QString linked = withExportedImages(body, options);
    EXPECT_TRUE(linked.contains(QLatin1String("src=\"../notes/assets/red%20dot.png\""))) << qPrintable(linked);
    EXPECT_TRUE(linked.contains(QLatin1String("src=\"https://example.com/b.png\"")));
    // A missing file keeps the address as written; it is not turned into "../notes/missing.png".
    EXPECT_TRUE(linked.contains(QLatin1String("src=\"missing.png\"")));

    options.images = ExportImages::embedded;
    // The limit falls between the two pictures: the 40x20 one is embedded, the 400x400 one is not.
    options.maxEmbeddedImageBytes = 1000;
    const QString embedded = withExportedImages(body, options);
    EXPECT_TRUE(embedded.contains(QLatin1String("src=\"data:image/png;base64,"))) << qPrintable(embedded);
    EXPECT_TRUE(embedded.contains(QLatin1String("src=\"../notes/big.png\""))) << "over the limit: linked";
    EXPECT_TRUE(embedded.contains(QLatin1String("src=\"https://example.com/b.png\"")));
}

// A long note becomes a PDF of several pages with its image; stopping from
// the progress leaves no file behind.
TEST(PdfExport, WritesPagesAndAStoppedExportLeavesNoFile)
{
    QTemporaryDir dir;
    const QDir root(dir.path());
    writeImage(root, QStringLiteral("wide.png"), QSize(3000, 300));
    QString markdown = QStringLiteral("# Report\n\n![wide](wide.png)\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n");
    for (int i = 0; i < 200; ++i)
        markdown += QStringLiteral("Paragraph %1 with **bold** text and `code`.\n\n").arg(i);
    const QString pdf = root.filePath(QStringLiteral("report.pdf"));
    // These start values fail the checks below if the callback is never called.
    int lastDone = -1;
    int total = 0;
    const std::optional<QString> error =
        writePdf(noteBodyHtml(markdown), root.path(), QStringLiteral("Report"), pdf, [&](int done, int pages) {
            lastDone = done;
            total = pages;
            return true;
        });
    // writePdf() returns an error text, so an empty optional means success.
    ASSERT_FALSE(error) << qPrintable(*error);
    EXPECT_GT(total, 2);
    EXPECT_EQ(lastDone, total);
    EXPECT_EQ(pdfPages(pdf), total);

    bool stopped = false;
    const QString cancelled = root.filePath(QStringLiteral("cancelled.pdf"));
    // Stopping is not an error: the result stays empty and only `stopped` tells. The callback
    // returns true for 0 and false from 1 on, so the export ends at the first page reported done.
    EXPECT_FALSE(writePdf(
        noteBodyHtml(markdown), root.path(), QStringLiteral("Report"), cancelled,
        [](int done, int) { return done < 1; }, &stopped));
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(QFile::exists(cancelled));

    // Here a value is expected: the folder does not exist, and writePdf() reports that instead of
    // creating it.
    EXPECT_TRUE(writePdf(noteBodyHtml(markdown), root.path(), QStringLiteral("Report"),
                         root.filePath(QStringLiteral("no/such/folder/x.pdf"))));
}
