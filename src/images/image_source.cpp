// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "images/image_source.h"

#include "base/thread_pool_task.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nobrel::images {

namespace {

// The parts of a URI reference, split as RFC 3986 (appendix B) does. The
// split itself never fails; a scheme that is not a valid scheme name makes
// the whole text count as unparsable, so it is taken as a plain path.
struct UriParts
{
    // While false, the other fields are empty and the caller uses the original text instead.
    bool parsed = false;
    QString scheme; // lower case
    std::optional<QString> authority;
    QString path;
};

// "img/a.png?x#y" gives the path "img/a.png" with no scheme. "my photo:1.png" has "my photo"
// before the colon, which is no scheme name, so it comes back unparsed.
UriParts splitUri(const QString &text)
{
    static const QRegularExpression uri(
        QStringLiteral("^(?:([^:/?#]+):)?(?://([^/?#]*))?([^?#]*)(?:\\?[^#]*)?(?:#.*)?$"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression schemeName(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*$"));
    UriParts parts;
    const QRegularExpressionMatch match = uri.match(text);
    if (!match.hasMatch())
        return parts;
    const QString scheme = match.captured(1);
    if (!scheme.isEmpty() && !schemeName.match(scheme).hasMatch())
        return parts;
    parts.parsed = true;
    parts.scheme = scheme.toLower();
    // The captured text is empty both for a missing and for an empty authority; only the start
    // position, -1 when missing, tells them apart.
    if (match.capturedStart(2) >= 0)
        parts.authority = match.captured(2);
    parts.path = match.captured(3);
    return parts;
}

int hexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Returns 0 or the errno of the failed open. `O_NONBLOCK` keeps the open from hanging on a pipe
// that has no writer.
int openReadOnly(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

// Probes one path after the other. The parameters are values, so they live in the coroutine across
// the awaits.
QCoro::Task<QStringList> probeEach(QStringList paths, ImageProbe probe)
{
    QStringList denied;
    for (const QString &path : paths) {
        QCoro::Task<ImageReadState> probing = probe(path);
        const ImageReadState state = co_await probing;
        if (state == ImageReadState::denied)
            denied.append(QFileInfo(path).path());
    }
    co_return collapseFolders(denied);
}

} // namespace

// "%C3%A9" becomes the bytes 0xC3 0xA9 and then "é". "100%.png" gives none, because ".p" is not a
// pair of hex digits; callers then keep the text as written, so such a file name still works.
std::optional<QString> percentDecodeStrict(const QString &text)
{
    if (!text.contains(QLatin1Char('%')))
        return text;
    QByteArray bytes;
    bytes.reserve(text.size());
    const QByteArray utf8 = text.toUtf8();
    for (int i = 0; i < utf8.size(); ++i) {
        const char c = utf8.at(i);
        if (c != '%') {
            bytes.append(c);
            continue;
        }
        // Both digits must exist: "%4" at the end is refused, while "%41" just fits.
        if (i + 2 >= utf8.size())
            return std::nullopt;
        const int high = hexValue(QLatin1Char(utf8.at(i + 1)));
        const int low = hexValue(QLatin1Char(utf8.at(i + 2)));
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.append(char(high * 16 + low));
        i += 2;
    }
    const QString decoded = QString::fromUtf8(bytes);
    // Invalid UTF-8 turns into replacement characters; such a decoding is a
    // failure, not the name of a file.
    if (decoded.toUtf8() != bytes)
        return std::nullopt;
    return decoded;
}

ImageSource resolveImageSource(const QString &source, const std::optional<QString> &documentPath)
{
    const UriParts uri = splitUri(source);
    if (uri.parsed) {
        if (uri.scheme == QLatin1String("http") || uri.scheme == QLatin1String("https"))
            return NetworkImageSource{source};
        if (uri.scheme == QLatin1String("file")) {
            // A file URI naming another host is not a local file; an empty host and "localhost"
            // both mean this machine.
            if (uri.authority && !uri.authority->isEmpty()
                && uri.authority->compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
                return UnsupportedImageSource{};
            return FileImageSource{percentDecodeStrict(uri.path).value_or(uri.path)};
        }
        // Catches other schemes such as "data:" as well as "//host/a.png", which has a host but no
        // scheme.
        if (!uri.scheme.isEmpty() || uri.authority)
            return UnsupportedImageSource{};
    }
    // Unparsed text is used whole, including any "?" or "#", which a parsed reference has lost.
    const QString raw = uri.parsed ? uri.path : source;
    QString path = percentDecodeStrict(raw).value_or(raw);
    // Tested after decoding, so "%2Ftmp/a.png" counts as absolute. Without a document path a
    // relative path stays relative.
    if (!path.startsWith(QLatin1Char('/')) && documentPath) {
        QString folder = QFileInfo(*documentPath).path();
        // The folder of "/note.md" is "/", which already ends in a slash; "/home/u" needs one
        // added.
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        path = folder + path;
    }
    return FileImageSource{path};
}

// A failing `stat` is not an answer yet: the open that follows supplies the error that separates
// denied from missing. `openForReading` replaces that open and must return 0 or an errno value.
ImageReadState probeImageFileNow(const QString &path, const std::function<int(const QString &)> &openForReading)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) == 0) {
        // A folder or a device can exist and even open, but holds no image file, so it counts as
        // missing.
        if (!S_ISREG(info.st_mode))
            return ImageReadState::missing;
    }
    const int error = openForReading ? openForReading(path) : openReadOnly(path);
    if (error == 0)
        return ImageReadState::readable;
    if (error == EPERM || error == EACCES)
        return ImageReadState::denied;
    return ImageReadState::missing;
}

QCoro::Task<ImageReadState> probeImageFile(QString path)
{
    // The file calls can block, on a network mount for instance, so they run on a worker with its
    // own copy of `path`.
    QCoro::Task<ImageReadState> probing = editor::runOnThreadPool([path] { return probeImageFileNow(path); });
    co_return co_await probing;
}

QStringList localImagePaths(const framework::EditorDocument &document, const std::optional<QString> &documentPath)
{
    QStringList paths;
    QSet<QString> seen;
    for (int i = 0; i < document.blockCount(); ++i) {
        const auto *image = document.blockAt(i)->as<framework::ImageBlock>();
        if (!image)
            continue;
        const ImageSource source = resolveImageSource(image->url(), documentPath);
        if (const auto *file = std::get_if<FileImageSource>(&source)) {
            // Cleaning makes "/d/x/../a.png" and "/d/a.png" one entry. It works on the text alone
            // and does not resolve links.
            const QString path = QDir::cleanPath(file->path);
            if (!seen.contains(path)) {
                seen.insert(path);
                paths.append(path);
            }
        }
    }
    return paths;
}

QCoro::Task<QStringList> unreadableImageFolders(const framework::EditorDocument &document,
                                                const std::optional<QString> &documentPath, ImageProbe probe)
{
    // Not a coroutine itself: the paths are collected before the first suspension, so the document
    // reference is not needed afterwards.
    return probeEach(localImagePaths(document, documentPath), std::move(probe));
}

bool isSameOrInside(const QString &path, const QString &folder)
{
    if (path == folder)
        return true;
    if (folder.endsWith(QLatin1Char('/')))
        return path.startsWith(folder);
    // The character after the prefix must be a slash: "/a/bc" starts with "/a/b" but is not inside
    // it. The index is in range because a path equal to the folder has returned above.
    return path.startsWith(folder) && path.at(folder.size()) == QLatin1Char('/');
}

// ["/a/b", "/a", "/a/b", "/ab"] becomes ["/a", "/ab"], in the order given. Duplicates go first
// because the second pass compares only differing folders and would keep both copies.
QStringList collapseFolders(const QStringList &folders)
{
    QStringList distinct;
    for (const QString &folder : folders) {
        if (!distinct.contains(folder))
            distinct.append(folder);
    }
    QStringList kept;
    for (const QString &folder : distinct) {
        bool inside = false;
        for (const QString &other : distinct) {
            if (other != folder && isSameOrInside(folder, other)) {
                inside = true;
                break;
            }
        }
        if (!inside)
            kept.append(folder);
    }
    return kept;
}

QString canonical(const QString &folderPath)
{
    const QString resolved = QFileInfo(folderPath).canonicalFilePath();
    // `canonicalFilePath` is empty for a folder that does not exist; the given path is then made
    // absolute and cleaned without resolving links.
    const QString path = QDir::cleanPath(QDir(resolved.isEmpty() ? folderPath : resolved).absolutePath());
    // On macOS "/var", "/tmp" and "/etc" are links into "/private", so resolving adds that prefix.
    // Dropping it gives both spellings one form: "/private/var/x" becomes "/var/x", while
    // "/private/variable" is left alone.
    static const QRegularExpression privateAlias(QStringLiteral("^/private(?=/(var|tmp|etc)(/|$))"));
    QString result = path;
    result.replace(privateAlias, QString());
    return result;
}

} // namespace nobrel::images
