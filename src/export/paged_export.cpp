// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "export/paged_export.h"

#include "theme/editor_palette.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLocale>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QVector>

#include <cmath>

namespace nobrel::exporting {

namespace {

// Pages are laid out at a fixed 96 dots per inch, whatever the screen, and
// painted scaled to the device, so that a PDF does not depend on the display
// it was made on.
constexpr qreal kLayoutDpi = 96;

// The page's look in the CSS subset that `QTextDocument` understands, with type sizes in points.
// Like the HTML page it uses the light palette, whatever theme the editor shows.
QString documentStylesheet()
{
    const editor::EditorPalette &p = editor::EditorPalette::light();
    return QStringLiteral("body{color:%1;}h1,h2,h3,h4,h5,h6{color:%2;font-weight:bold;}"
                          "h1{font-size:20pt;}h2{font-size:16pt;}h3{font-size:13.5pt;}h4{font-size:12pt;}"
                          "h5{font-size:11pt;}h6{font-size:10pt;}a{color:%3;}"
                          "blockquote{color:%4;margin-left:18px;}"
                          "pre{font-family:'JetBrains Mono','DejaVu Sans Mono',monospace;font-size:9pt;"
                          "background-color:%5;}"
                          "code{font-family:'JetBrains Mono','DejaVu Sans Mono',monospace;background-color:%6;}"
                          "th{background-color:%7;color:%8;}")
        .arg(p.text.name(), p.heading.name(), p.link.name(), p.blockquoteText.name(), p.codeBlockBackground.name(),
             p.inlineCodeBackground.name(), p.tableHeaderBackground.name(), p.tableHeaderText.name());
}

// The image kinds the editor decodes; anything else claimed by a plugin is
// not read from a note's folder.
bool allowedImageFormat(const QByteArray &format)
{
    static const QList<QByteArray> allowed = {"png", "jpeg", "jpg", "gif", "webp", "bmp", "svg"};
    // An unrecognised file has an empty format name, which is not in the list and so is refused.
    return allowed.contains(format.toLower());
}

// Loads the note's local images into `document` as resources no wider than
// the page, and points the HTML at them; others are left out (a printed page
// cannot fetch from the network).
QString withPageImages(const QString &html, const QString &noteFolder, qreal pageWidth, QTextDocument &document)
{
    static const QRegularExpression image(QStringLiteral("<img src=\"([^\"]*)\"([^>]*)>"));
    QString out;
    int from = 0;
    int count = 0;
    QRegularExpressionMatchIterator it = image.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(html).mid(from, match.capturedStart() - from);
        // Moving past the whole tag before any check means that each `continue` below drops the
        // image from the page.
        from = match.capturedEnd();
        QString address = match.captured(1);
        address.replace(QLatin1String("&amp;"), QLatin1String("&"));
        const QUrl url(address);
        QString path = url.isLocalFile() ? url.toLocalFile() : QUrl::fromPercentEncoding(address.toUtf8());
        // One-letter schemes are let through as drive letters; longer ones other than local files
        // are skipped.
        if (!url.isLocalFile() && url.scheme().size() > 1)
            continue;
        if (QDir::isRelativePath(path)) {
            if (noteFolder.isEmpty())
                continue;
            path = QDir(noteFolder).filePath(path);
        }
        QImageReader reader(path);
        if (!QFileInfo(path).isFile() || !allowedImageFormat(reader.format()))
            continue;
        reader.setFormat(reader.format());
        QSize size = reader.size();
        // Wide pictures are shrunk in proportion while being read: on a page 600 wide, 1200×900
        // becomes 600×450. Smaller ones keep their size, as do those whose size the reader cannot
        // tell in advance.
        if (size.isValid() && size.width() > pageWidth)
            reader.setScaledSize(QSize(int(pageWidth), int(std::round(size.height() * pageWidth / size.width()))));
        const QImage picture = reader.read();
        if (picture.isNull())
            continue;
        // The counter moves only for pictures that loaded, so each name is unique within the
        // document.
        const QString name = QStringLiteral("nobrel-page-image:%1").arg(++count);
        document.addResource(QTextDocument::ImageResource, QUrl(name), picture);
        // The captured attributes are inserted last, because a later `arg` would expand a `%2`
        // inside the alternative text.
        out += QStringLiteral("<img src=\"%1\" width=\"%2\" height=\"%3\"%4>")
                   .arg(name)
                   .arg(picture.width())
                   .arg(picture.height())
                   .arg(match.captured(2));
    }
    out += QStringView(html).mid(from);
    return out;
}

// A heading whose next block starts on the next page moves there with it.
// The headings to move are found over one layout and moved together, since
// each change lays out the rest of the document again; a second round
// catches those that the first moves brought to a page's foot.
void keepHeadingsWithTheirText(QTextDocument &document, qreal pageHeight)
{
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    // The second round also serves stacked headings. With pages 900 high, a title at 820 and a
    // subtitle at 860 whose text starts at 905, the first round moves the subtitle and the second
    // moves the title after it.
    for (int round = 0; round < 2; ++round) {
        QVector<QTextBlock> toMove;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            // Skips ordinary text, a heading that ends the document and headings already given a
            // page break.
            if (block.blockFormat().headingLevel() == 0 || !block.next().isValid()
                || block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
                continue;
            const qreal top = layout->blockBoundingRect(block).top();
            const qreal nextTop = layout->blockBoundingRect(block.next()).top();
            // Positions run on through the whole document, so dividing by the page height gives
            // the page: at height 900, a heading at 870 is on page 0 and its text at 905 on page
            // 1. A heading in the top eighth of a page stays, since moving it would leave that
            // page almost empty.
            if (std::floor(nextTop / pageHeight) > std::floor(top / pageHeight)
                && std::fmod(top, pageHeight) > pageHeight / 8)
                toMove.append(block);
        }
        if (toMove.isEmpty())
            return;
        QTextCursor cursor(&document);
        // The edit block belongs to the document, so it also covers the changes made through the
        // separate cursors in the loop.
        cursor.beginEditBlock();
        for (const QTextBlock &block : std::as_const(toMove)) {
            // `setBlockFormat` replaces the whole format, so the change starts from the block's
            // own one to keep its heading level and margins.
            QTextBlockFormat format = block.blockFormat();
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            QTextCursor(block).setBlockFormat(format);
        }
        cursor.endEditBlock();
    }
}

} // namespace

// Lays the note out as one tall document cut into pages, then paints one slice per device page.
// Layout is complete before painting starts, so `progress` gets the final page count from its
// first call; returning false from it cancels.
PagesOutcome paintPages(const QString &bodyHtml, const QString &noteFolder, QPagedPaintDevice &device,
                        const PageProgress &progress)
{
    const QPageLayout pageLayout = device.pageLayout();
    const QRectF body = pageLayout.paintRect(QPageLayout::Inch);
    // The printable area in layout dots: A4 with 20 mm margins leaves 170 mm, or about 642 dots,
    // across.
    const QSizeF page(body.width() * kLayoutDpi, body.height() * kLayoutDpi);

    QTextDocument document;
    // This one-pixel image is never drawn on; it only tells the layout its resolution. Qt wants
    // dots per metre, so 96 / 0.0254 rounds to 3780.
    QImage layoutDevice(1, 1, QImage::Format_ARGB32);
    layoutDevice.setDotsPerMeterX(int(std::round(kLayoutDpi / 0.0254)));
    layoutDevice.setDotsPerMeterY(int(std::round(kLayoutDpi / 0.0254)));
    document.documentLayout()->setPaintDevice(&layoutDevice);
    // The device's page layout already sets the margins, so the document adds none.
    document.setDocumentMargin(0);
    // The default stylesheet only affects HTML set after it, so this must come before `setHtml`.
    document.setDefaultStyleSheet(documentStylesheet());
    QString html = withPageImages(bodyHtml, noteFolder, page.width(), document);
    // Tables get the grid they have on screen.
    html.replace(QLatin1String("<table>"), QLatin1String("<table border=\"1\" cellspacing=\"0\" cellpadding=\"5\">"));
    document.setHtml(html);
    document.setPageSize(page);
    // Moving headings can add pages, so this runs after the page size is set and before the pages
    // are counted.
    keepHeadingsWithTheirText(document, page.height());
    const int pages = document.pageCount();
    if (progress && !progress(0, pages))
        return PagesOutcome::cancelled;

    QPainter painter;
    if (!painter.begin(&device))
        return PagesOutcome::failed;
    // Layout dots to device dots: a 300 dpi writer gives 300 / 96 = 3.125.
    const qreal scaleX = device.logicalDpiX() / kLayoutDpi;
    const qreal scaleY = device.logicalDpiY() / kLayoutDpi;
    for (int index = 0; index < pages; ++index) {
        // The device starts on its first page, so a new one is asked for only between pages: three
        // pages take two calls.
        if (index > 0 && !device.newPage()) {
            painter.end();
            return PagesOutcome::failed;
        }
        // Saving and restoring per page keeps the scale and shift from adding up.
        painter.save();
        painter.scale(scaleX, scaleY);
        // Page `index` is a band of the tall document: with height 900, page 2 covers 1800 to 2700
        // and is shifted up by 1800 to start at the top.
        const QRectF clip(0, index * page.height(), page.width(), page.height());
        painter.translate(0, -clip.top());
        painter.setClipRect(clip);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = clip;
        context.palette.setColor(QPalette::Text, editor::EditorPalette::light().text);
        document.documentLayout()->draw(&painter, context);
        painter.restore();
        // The count passed is of pages finished. Stopping after the last page still counts as
        // cancelled.
        if (progress && !progress(index + 1, pages)) {
            painter.end();
            return PagesOutcome::cancelled;
        }
    }
    return painter.end() ? PagesOutcome::done : PagesOutcome::failed;
}

// Returns a message only on failure. Success and cancellation both return nothing, so a caller
// that needs to tell them apart must pass `stopped`.
std::optional<QString> writePdf(const QString &bodyHtml, const QString &noteFolder, const QString &title,
                                const QString &path, const PageProgress &progress, bool *stopped)
{
    if (stopped)
        *stopped = false;
    // Declared outside the inner block so that the writer is destroyed, and its file closed,
    // before the size is checked below.
    PagesOutcome outcome;
    {
        QPdfWriter writer(path);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Nobrel"));
        writer.setResolution(300);
        // Letter paper goes with the US measurement system; other locales get A4.
        const bool letter = QLocale().measurementSystem() == QLocale::ImperialUSSystem;
        writer.setPageLayout(QPageLayout(QPageSize(letter ? QPageSize::Letter : QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter));
        outcome = paintPages(bodyHtml, noteFolder, writer, progress);
    }
    if (outcome == PagesOutcome::done && QFileInfo(path).size() > 0)
        return std::nullopt;
    // Reached on failure and cancellation alike, so that no partial PDF is left at `path`.
    QFile::remove(path);
    if (outcome == PagesOutcome::cancelled) {
        if (stopped)
            *stopped = true;
        return std::nullopt;
    }
    return QStringLiteral("“%1” couldn’t be written.").arg(QFileInfo(path).fileName());
}

} // namespace nobrel::exporting
