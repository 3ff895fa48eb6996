// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "export/html_export.h"

#include "code_blocks/code_highlighter.h"
#include "markdown/markdown_reader.h"
#include "theme/editor_palette.h"
#include "theme/syntax_colors.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QUrl>

namespace nobrel::exporting {

namespace {

// Turns a note's Markdown into HTML for export, as a bare body or as a whole page with its own
// stylesheet. Markup from `markdownToHtml` passes through two regex rewrites in turn: code blocks
// become coloured spans, then local image addresses become relative links or embedded data. Both
// rewrites copy untouched stretches verbatim and match the exact tag shapes in their patterns, so
// a change in how those tags are written makes them pass the markup through unchanged. Text taken
// out of the HTML is unescaped before use, and new text is escaped as it goes back in. The
// functions share no state beyond their fixed patterns.
QString unescapeHtml(QString text)
{
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&#x27;"), QLatin1String("'"));
    // The ampersand comes last so that text is unescaped just once: `&amp;lt;` becomes `&lt;`
    // here, while replacing `&amp;` first would let the `&lt;` step turn it into `<`.
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

QString colorName(quint32 argb)
{
    // The alpha byte is dropped, since `HexRgb` writes only the three colour channels: 0x80FF0000
    // gives `#ff0000`.
    return QColor::fromRgba(argb).name(QColor::HexRgb);
}

void appendLeaves(const editor::HighlightNode &node, const QString &inherited, QString &out)
{
    // A node without a class takes the nearest one above it, so a plain leaf inside a `string`
    // node is coloured as `string`.
    const QString className = node.className.isEmpty() ? inherited : node.className;
    if (!node.isLeaf) {
        for (const editor::HighlightNode &child : node.children)
            appendLeaves(child, className, out);
        return;
    }
    // A leaf with no class, or with one the theme has no colour for, is written as plain escaped
    // text without a span.
    const std::optional<quint32> color = className.isEmpty() ? std::nullopt : editor::highlightClassColor(className);
    if (!color) {
        out += escapeHtml(node.text);
        return;
    }
    out += QStringLiteral("<span style=\"color:%1\">").arg(colorName(*color));
    out += escapeHtml(node.text);
    out += QLatin1String("</span>");
}

// The code blocks of the codec's HTML, coloured by their language. The codec
// writes each as `<pre><code class="language-NAME">` and the escaped code.
QString withColouredCode(const QString &html)
{
    // The lazy `(.*?)` ends at the first closing pair. Escaped code holds no literal `<`, so that
    // pair cannot come from the code itself. The dot must match line feeds because code spans
    // lines. Blocks without a language class do not match and stay as they are.
    static const QRegularExpression codeBlock(
        QStringLiteral("<pre><code class=\"language-([^\"]+)\">(.*?)</code></pre>"),
        QRegularExpression::DotMatchesEverythingOption);
    QString out;
    out.reserve(html.size() + html.size() / 8);
    int from = 0;
    QRegularExpressionMatchIterator it = codeBlock.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(html).mid(from, match.capturedStart() - from);
        // The highlighter needs the real characters, so both captures are unescaped;
        // `appendLeaves` escapes the code again leaf by leaf.
        const editor::HighlightNode tree =
            editor::highlightTree(unescapeHtml(match.captured(2)), unescapeHtml(match.captured(1)));
        // The language goes back exactly as captured, still escaped, so it must not pass through
        // `escapeHtml` again.
        out += QStringLiteral("<pre><code class=\"language-%1\">").arg(match.captured(1));
        appendLeaves(tree, QString(), out);
        out += QLatin1String("</code></pre>");
        from = match.capturedEnd();
    }
    out += QStringView(html).mid(from);
    return out;
}

// The local file an image address of the note names, or nothing for remote
// and data addresses and for relative ones of a note without a folder.
std::optional<QString> localImage(const QString &address, const QString &noteFolder)
{
    const QUrl url(address);
    if (url.isLocalFile())
        return url.toLocalFile();
    if (!url.scheme().isEmpty() && url.scheme().size() > 1) // "C:" is a drive, not a scheme
        return std::nullopt;
    // Addresses are percent-encoded while file names are not: with the note in `/n`,
    // `img/my%20cat.png` becomes `/n/img/my cat.png`.
    const QString path = QUrl::fromPercentEncoding(address.toUtf8());
    if (QDir::isAbsolutePath(path))
        return path;
    if (noteFolder.isEmpty())
        return std::nullopt;
    return QDir(noteFolder).filePath(path);
}

// The file at `path` as a base64 data address, or nothing when it is missing, larger than
// `maxBytes`, unreadable or not one of the listed types. The caller treats nothing as a cue to
// fall back to a link, not as an error.
std::optional<QString> embeddedAddress(const QString &path, qint64 maxBytes)
{
    static const QStringList images = {QStringLiteral("image/png"), QStringLiteral("image/jpeg"),
                                       QStringLiteral("image/gif"), QStringLiteral("image/webp"),
                                       QStringLiteral("image/bmp"), QStringLiteral("image/svg+xml")};
    const QFileInfo info(path);
    // The size is checked before reading, so an oversized file is never loaded. A file of exactly
    // `maxBytes` still passes.
    if (!info.isFile() || info.size() > maxBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray data = file.readAll();
    const QString type = QMimeDatabase().mimeTypeForFileNameAndData(path, data).name();
    if (!images.contains(type))
        return std::nullopt;
    return QStringLiteral("data:%1;base64,%2").arg(type, QString::fromLatin1(data.toBase64()));
}

QString pageStylesheet()
{
    const editor::EditorPalette &p = editor::EditorPalette::light();
    // The first `arg` call fills `%1` to `%9` and the second `%10` to `%14`, in order, so a new
    // colour must keep the numbers and both argument lists in step. `%3` appears twice and takes
    // the same colour in both places.
    return QStringLiteral(
               "body{margin:0;background:#ffffff;color:%1;}"
               "article{max-width:46em;margin:2.5em auto;padding:0 1.5em;font:16px/1.6 system-ui,-apple-system,"
               "\"Segoe UI\",\"Noto Sans\",\"DejaVu Sans\",sans-serif;}"
               "h1,h2,h3,h4,h5,h6{color:%2;font-weight:700;line-height:1.25;margin:1.4em 0 .5em;}"
               "h1{font-size:2em;border-bottom:1px solid %3;padding-bottom:.2em;}h2{font-size:1.5em;}"
               "h3{font-size:1.25em;}h4{font-size:1.1em;}h5{font-size:1em;}h6{font-size:.9em;}"
               "a{color:%4;}p,ul,ol,blockquote,pre,table{margin:0 0 1em;}"
               "blockquote{color:%5;border-left:3px solid %6;margin-left:0;padding-left:1em;}"
               "code,pre{font-family:\"JetBrains Mono\",\"DejaVu Sans Mono\",monospace;font-size:.9em;"
               "font-variant-ligatures:none;}"
               "code{background:%7;border:1px solid %8;border-radius:3px;padding:0 .25em;}"
               "pre{background:%9;border:1px solid %10;border-radius:4px;padding:.75em 1em;overflow:auto;}"
               "pre code{background:none;border:0;padding:0;}"
               "table{border-collapse:collapse;}th,td{border:1px solid %11;padding:.35em .7em;}"
               "th{background:%12;color:%13;}tr:nth-child(even) td{background:%14;}"
               "img{max-width:100%;}hr{border:0;border-top:1px solid %3;}"
               "li.task-list-item,ul li input[type=checkbox]{list-style:none;}")
        .arg(p.text.name(), p.heading.name(), p.headingHairline.name(), p.link.name(), p.blockquoteText.name(),
             p.blockquoteBar.name(), p.inlineCodeBackground.name(), p.inlineCodeBorder.name(),
             p.codeBlockBackground.name())
        .arg(p.codeBlockBorder.name(), p.tableBorderLine.name(), p.tableHeaderBackground.name(),
             p.tableHeaderText.name(), p.tableZebraRow.name());
}

} // namespace

QString escapeHtml(const QString &text)
{
    // Single quotes are left alone, so the result fits element text and double-quoted attributes,
    // but not single-quoted ones.
    return text.toHtmlEscaped();
}

QString noteBodyHtml(const QString &markdown)
{
    return withColouredCode(editor::markdownToHtml(markdown));
}

QString withExportedImages(const QString &bodyHtml, const HtmlExportOptions &options)
{
    // Only the address is captured, so the rest of the tag, such as its alternative text, is
    // copied unchanged.
    static const QRegularExpression image(QStringLiteral("<img src=\"([^\"]*)\""));
    QString out;
    out.reserve(bodyHtml.size());
    int from = 0;
    QRegularExpressionMatchIterator it = image.globalMatch(bodyHtml);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QString address = unescapeHtml(match.captured(1));
        std::optional<QString> replacement;
        if (const std::optional<QString> path = localImage(address, options.noteFolder);
            path && QFileInfo(*path).isFile()) {
            // Embedding may yield nothing, for instance for a file over the limit; `replacement`
            // then stays empty and the link below is tried.
            if (options.images == ExportImages::embedded)
                replacement = embeddedAddress(*path, options.maxEmbeddedImageBytes);
            if (!replacement && !options.exportFolder.isEmpty()) {
                const QString relative =
                    QDir(options.exportFolder).relativeFilePath(QFileInfo(*path).absoluteFilePath());
                // The slash is exempt from encoding so that folders stay separate: `my
                // pics/a#1.png` becomes `my%20pics/a%231.png`, where a bare `#` would start a
                // fragment.
                replacement = QString::fromUtf8(QUrl::toPercentEncoding(relative, "/"));
            }
        }
        // `from` stays where it is, so the unchanged tag is copied along with the next stretch or
        // the tail.
        if (!replacement)
            continue;
        out += QStringView(bodyHtml).mid(from, match.capturedStart(1) - from);
        out += escapeHtml(*replacement);
        from = match.capturedEnd(1);
    }
    out += QStringView(bodyHtml).mid(from);
    return out;
}

QString standaloneHtml(const QString &markdown, const HtmlExportOptions &options)
{
    const QString body = withExportedImages(noteBodyHtml(markdown), options);
    // The title and stylesheet are filled in by a single `arg` call, so a title containing `%2` is
    // not expanded. The body is appended afterwards for the same reason: a note may contain `%1`
    // as text.
    return QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                          "<meta name=\"generator\" content=\"Nobrel\">\n<title>%1</title>\n<style>%2</style>\n"
                          "</head>\n<body>\n<article>\n")
               .arg(escapeHtml(options.title), pageStylesheet())
           + body + QStringLiteral("</article>\n</body>\n</html>\n");
}

} // namespace nobrel::exporting
