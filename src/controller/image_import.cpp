// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "controller/image_import.h"

#include "markdown/markdown_inline_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QUrl>

namespace nobrel::editor {

namespace {

/// The formats a note shows inline; anything else dropped is linked.
const QList<QByteArray> kShownFormats = {"png", "jpeg", "jpg", "gif", "webp", "bmp", "svg"};

QString quoted(const QString &name)
{
    return QStringLiteral("“") + name + QStringLiteral("”");
}

QString sizeText(qint64 bytes)
{
    return QLocale().formattedDataSize(bytes, 0);
}

/// Text as Markdown that reads back as itself: every ASCII punctuation
/// mark that could open syntax is escaped.
QString escapedLabel(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (QStringLiteral("\\`*_[]<>!|~&").contains(c))
            out += u'\\';
        out += c;
    }
    return out;
}

/// The address of `file` relative to `folder`, percent-encoded so that
/// spaces and brackets in names read back (image sources are decoded).
QString relativeAddress(const QString &folder, const QString &file)
{
    const QString relative = QDir(folder).relativeFilePath(file);
    return QString::fromLatin1(QUrl::toPercentEncoding(relative, "/-._~"));
}

/// The folder that takes the note's pictures, made when missing; empty
/// with `error` set when it cannot be made.
QString imageFolderFor(const QString &notePath, const QString &folder, QString &error)
{
    const QString name = folder.trimmed().isEmpty() ? kDefaultImageFolder : folder.trimmed();
    const QString path = QDir::cleanPath(QDir(QFileInfo(notePath).absolutePath()).filePath(name));
    if (!QDir().mkpath(path)) {
        error = QStringLiteral("Couldn’t make the folder %1 for the note’s images.").arg(quoted(path));
        return QString();
    }
    return path;
}

/// `base` + "." + `suffix`, or with " 2", " 3"… before the suffix: the
/// first name `create` can make, which must fail when the name is taken.
template<typename Create>
QString firstFreeName(const QString &folder, const QString &base, const QString &suffix, Create create)
{
    const QString dot = suffix.isEmpty() ? QString() : u'.' + suffix;
    for (int n = 1; n < 1000; ++n) {
        const QString name = n == 1 ? base + dot : QStringLiteral("%1 %2%3").arg(base).arg(n).arg(dot);
        const QString path = QDir(folder).filePath(name);
        if (!QFileInfo::exists(path) && create(path))
            return path;
    }
    return QString();
}

QString imageMarkdown(const QString &notePath, const QString &path)
{
    return QStringLiteral("![") + escapedLabel(QFileInfo(path).completeBaseName())
           + linkCloserMarkdown(relativeAddress(QFileInfo(notePath).absolutePath(), path), QString());
}

} // namespace

bool isImageFile(const QString &path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return reader.canRead() && kShownFormats.contains(reader.format().toLower());
}

QString pastedImageSuffix(const QByteArray &bytes)
{
    if (bytes.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)))
        return QStringLiteral("png");
    if (bytes.startsWith(QByteArray("\xFF\xD8\xFF", 3)))
        return QStringLiteral("jpg");
    return QString();
}

ImportedFile importImageFile(const QString &notePath, const QString &folder, const QString &source)
{
    const QFileInfo info(source);
    if (info.size() > kMaxImportedImageBytes) {
        return {QString(), QStringLiteral("%1 is too large to add to the note (%2; at most %3).")
                               .arg(quoted(info.fileName()), sizeText(info.size()), sizeText(kMaxImportedImageBytes))};
    }
    QString error;
    const QString target = imageFolderFor(notePath, folder, error);
    if (target.isEmpty())
        return {QString(), error};
    // A picture already in the folder is named as it is, not copied again.
    if (QFileInfo(QFileInfo(source).absolutePath()) == QFileInfo(target))
        return {imageMarkdown(notePath, info.absoluteFilePath()), QString()};
    const QString copied = firstFreeName(target, info.completeBaseName(), info.suffix(),
                                         [&](const QString &path) { return QFile::copy(source, path); });
    if (copied.isEmpty())
        return {QString(), QStringLiteral("Couldn’t copy %1 into %2.").arg(quoted(info.fileName()), quoted(target))};
    return {imageMarkdown(notePath, copied), QString()};
}

ImportedFile importImageData(const QString &notePath, const QString &folder, const QByteArray &bytes,
                             const QDateTime &now)
{
    if (bytes.size() > kMaxImportedImageBytes) {
        return {QString(), QStringLiteral("The image on the clipboard is too large to paste (%1; at most %2).")
                               .arg(sizeText(bytes.size()), sizeText(kMaxImportedImageBytes))};
    }
    const QString suffix = pastedImageSuffix(bytes);
    if (suffix.isEmpty())
        return {QString(), QStringLiteral("The clipboard holds no PNG or JPEG image to paste.")};
    QString error;
    const QString target = imageFolderFor(notePath, folder, error);
    if (target.isEmpty())
        return {QString(), error};
    const QString base = QStringLiteral("Pasted image ") + now.toString(QStringLiteral("yyyy-MM-dd HHmmss"));
    const QString written = firstFreeName(target, base, suffix, [&](const QString &path) {
        QFile file(path);
        // NewOnly: a file that appeared meanwhile is never written over.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return false;
        if (file.write(bytes) == bytes.size() && file.flush())
            return true;
        file.remove();
        return false;
    });
    if (written.isEmpty())
        return {QString(), QStringLiteral("Couldn’t write the pasted image into %1.").arg(quoted(target))};
    return {imageMarkdown(notePath, written), QString()};
}

QString fileLinkMarkdown(const QString &notePath, const QString &file)
{
    return u'[' + escapedLabel(QFileInfo(file).fileName())
           + linkCloserMarkdown(relativeAddress(QFileInfo(notePath).absolutePath(), file), QString());
}

} // namespace nobrel::editor
