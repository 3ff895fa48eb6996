// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "storage/safe_file_write.h"

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace nobrel::editor {

namespace {

class SystemFileLayer final : public FileLayer
{
public:
    int open(const QByteArray &path, int flags, mode_t mode) override
    {
        int fd;
        do {
            fd = ::open(path.constData(), flags, mode);
        } while (fd < 0 && errno == EINTR);
        return fd;
    }
    ssize_t read(int fd, void *buffer, size_t size) override { return ::read(fd, buffer, size); }
    ssize_t write(int fd, const void *data, size_t size) override { return ::write(fd, data, size); }
    int fsync(int fd) override { return ::fsync(fd); }
    int ftruncate(int fd, off_t length) override { return ::ftruncate(fd, length); }
    int fstat(int fd, struct stat *status) override { return ::fstat(fd, status); }
    // Never retried on EINTR: on Linux the descriptor is gone either way.
    int close(int fd) override { return ::close(fd); }
    int unlink(const QByteArray &path) override { return ::unlink(path.constData()); }
    int lstat(const QByteArray &path, struct stat *status) override { return ::lstat(path.constData(), status); }
    int reserve(int fd, off_t length) override
    {
        if (length <= 0)
            return 0;
        int result;
        do {
            // Keeping the size: a process killed before the rewrite must not
            // leave the old text followed by zeros.
            result = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, length);
        } while (result < 0 && errno == EINTR);
        if (result == 0 || (errno != EOPNOTSUPP && errno != ENOSYS))
            return result;
        // No reservation on this file system: at least refuse a growth that
        // cannot fit, which is the full disk that would cut the file short.
        struct stat status
        {};
        struct statvfs space
        {};
        if (::fstat(fd, &status) < 0 || ::fstatvfs(fd, &space) < 0)
            return -1;
        const qint64 growth = qint64(length) - qint64(status.st_blocks) * 512;
        if (growth > 0 && qint64(space.f_bavail) * qint64(space.f_frsize) < growth) {
            errno = ENOSPC;
            return -1;
        }
        return 0;
    }
};

const QString sidecarSuffix = QStringLiteral(".nobrel-save");
constexpr int maxFileNameBytes = 255;

/// The journal's header line: "nobrel-save 1 LENGTH CHECKSUM\n", the length
/// in decimal and the checksum in 16 hexadecimal digits.
const QByteArray journalMagic = QByteArrayLiteral("nobrel-save 1 ");
constexpr int maxHeaderBytes = 64;

/// A 64-bit checksum in four interleaved lanes (multiply and rotate per
/// 8 bytes), fast enough to cost little beside the disk on a 100 MB note.
/// It guards against a journal whose length is right but whose blocks never
/// reached the disk (zeros after a power cut), not against tampering.
quint64 checksumOf(const QByteArray &bytes)
{
    constexpr quint64 prime1 = 0x9E3779B185EBCA87ULL;
    constexpr quint64 prime2 = 0xC2B2AE3D27D4EB4FULL;
    const auto round = [](quint64 lane, quint64 input) {
        lane += input * prime2;
        lane = (lane << 31) | (lane >> 33);
        return lane * prime1;
    };
    const auto word = [](const unsigned char *at) {
        quint64 value;
        std::memcpy(&value, at, 8);
        return value;
    };
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const size_t size = size_t(bytes.size());
    // Four independent lanes keep the multiplier busy.
    quint64 a = prime1 + prime2, b = prime2, c = 0, d = 0 - prime1;
    size_t at = 0;
    for (; at + 32 <= size; at += 32) {
        a = round(a, word(data + at));
        b = round(b, word(data + at + 8));
        c = round(c, word(data + at + 16));
        d = round(d, word(data + at + 24));
    }
    quint64 hash = size;
    for (quint64 lane : {a, b, c, d})
        hash = round(hash ^ round(0, lane), prime1);
    for (; at < size; ++at)
        hash = round(hash, data[at]);
    hash ^= hash >> 33;
    hash *= prime2;
    hash ^= hash >> 29;
    return hash;
}

QByteArray journalHeader(const QByteArray &bytes)
{
    return journalMagic + QByteArray::number(qint64(bytes.size())) + ' '
           + QByteArray::number(checksumOf(bytes), 16).rightJustified(16, '0') + '\n';
}

/// A failure carrying errno's message; `error` must be read right after the
/// failed call, before anything else can change errno.
[[noreturn]] void throwSystemError(int error, const QString &path)
{
    throw FileSystemError(qt_error_string(error), path, error);
}

[[noreturn]] void throwNotRegular(const QString &path)
{
    throw FileSystemError(QStringLiteral("Not a regular file"), path);
}

/// Owns a descriptor of the layer; closing it explicitly reports the error,
/// the destructor closes quietly on the failure paths.
class Descriptor
{
public:
    Descriptor(FileLayer &layer, int fd) : m_layer(layer), m_fd(fd) {}
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor()
    {
        if (m_fd >= 0)
            m_layer.close(m_fd);
    }

    int fd() const { return m_fd; }
    /// 0, or -1 with errno set.
    int close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return m_layer.close(fd);
    }

private:
    FileLayer &m_layer;
    int m_fd;
};

/// Writes every byte, carrying on after short writes. 0, or -1 with errno set.
int writeAll(FileLayer &layer, int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t written = layer.write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (written == 0) {
            // A regular file that takes no bytes and reports no error: do not spin.
            errno = EIO;
            return -1;
        }
        data += written;
        left -= written;
    }
    return 0;
}

/// Flushes the folder, so that a newly created name survives a power cut.
/// 0, or -1 with errno set. File systems that cannot flush a folder say
/// EINVAL; they give nothing to wait for.
int syncDirectory(FileLayer &layer, const QByteArray &directory)
{
    const int fd = layer.open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    Descriptor dir(layer, fd);
    if (layer.fsync(fd) < 0 && errno != EINVAL)
        return -1;
    return dir.close();
}

QByteArray directoryOf(const QByteArray &path)
{
    const int slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

} // namespace

FileLayer &FileLayer::system()
{
    static SystemFileLayer layer;
    return layer;
}

QString sidecarPathFor(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = path.left(slash + 1);
    const QString name = path.mid(slash + 1);
    QString sidecarName = QLatin1Char('.') + name + sidecarSuffix;
    if (QFile::encodeName(sidecarName).size() > maxFileNameBytes) {
        // Keep the name recognisable and unique: a shortened name plus a
        // digest of the full one.
        const QString digest =
            QString::fromLatin1(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
        const QString tail = QLatin1Char('~') + digest + sidecarSuffix;
        QString kept = name;
        while (!kept.isEmpty() && QFile::encodeName(QLatin1Char('.') + kept + tail).size() > maxFileNameBytes) {
            kept.chop(1);
            if (!kept.isEmpty() && kept.at(kept.size() - 1).isHighSurrogate())
                kept.chop(1);
        }
        sidecarName = QLatin1Char('.') + kept + tail;
    }
    return folder + sidecarName;
}

std::optional<QString> leftoverSidecarFor(const QString &path, FileLayer &layer)
{
    const QString sidecar = sidecarPathFor(path);
    struct stat status
    {};
    if (layer.lstat(QFile::encodeName(sidecar), &status) == 0)
        return sidecar;
    return std::nullopt;
}

QByteArray readFileBytes(const QString &path, FileLayer &layer)
{
    // Non-blocking so that a named pipe fails below instead of hanging.
    const int fd = layer.open(QFile::encodeName(path), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
    if (fd < 0)
        throwSystemError(errno, path);
    Descriptor file(layer, fd);
    struct stat status
    {};
    if (layer.fstat(fd, &status) < 0)
        throwSystemError(errno, path);
    if (S_ISDIR(status.st_mode))
        throwSystemError(EISDIR, path);
    if (!S_ISREG(status.st_mode))
        throwNotRegular(path);

    QByteArray bytes;
    bytes.reserve(int(qMin<qint64>(status.st_size, 1 << 30)) + 1);
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = layer.read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throwSystemError(errno, path);
        }
        if (got == 0)
            break;
        bytes.append(buffer, int(got));
    }
    if (file.close() < 0)
        throwSystemError(errno, path);
    return bytes;
}

QByteArray journalOf(const QByteArray &bytes)
{
    return journalHeader(bytes) + bytes;
}

SidecarContent readSidecar(const QString &sidecar, FileLayer &layer)
{
    const QByteArray bytes = readFileBytes(sidecar, layer);
    SidecarContent content;
    const int newline = bytes.indexOf('\n');
    if (!bytes.startsWith(journalMagic)) {
        // A header cut off in the middle is still a journal, and partial.
        if (bytes.isEmpty() || journalMagic.startsWith(bytes.left(journalMagic.size())))
            return content;
        content.kind = SidecarContent::Bare;
        content.text = bytes;
        return content;
    }
    if (newline < 0 || newline > maxHeaderBytes)
        return content;
    const QList<QByteArray> fields = bytes.mid(journalMagic.size(), newline - journalMagic.size()).split(' ');
    bool lengthOk = false;
    bool checksumOk = false;
    const qint64 length = fields.size() == 2 ? fields[0].toLongLong(&lengthOk) : -1;
    const quint64 checksum = fields.size() == 2 ? fields[1].toULongLong(&checksumOk, 16) : 0;
    if (!lengthOk || !checksumOk || length != bytes.size() - newline - 1)
        return content;
    QByteArray text = bytes.mid(newline + 1);
    if (checksumOf(text) != checksum)
        return content;
    content.kind = SidecarContent::Whole;
    content.text = std::move(text);
    return content;
}

namespace {

/// Rewrites the open file `fd` with `bytes` in place: room first, then the
/// bytes over the old ones, then the rest cut off, then flushed. Writing
/// over the old bytes means a shorter text needs no new space. 0, or -1
/// with errno set; `touched` tells whether any byte of the file may have
/// changed.
/// The file at `path` opened for writing, created (empty, and `*created`
/// set) when it is missing. O_NONBLOCK keeps a named pipe from hanging.
int openForRewrite(FileLayer &layer, const QString &path, int extraFlags, bool *created)
{
    const QByteArray target = QFile::encodeName(path);
    *created = false;
    int fd = layer.open(target, O_WRONLY | O_CLOEXEC | O_NONBLOCK | extraFlags, 0);
    if (fd < 0 && errno == ENOENT) {
        fd = layer.open(target, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | extraFlags, 0666);
        *created = fd >= 0;
    }
    if (fd < 0)
        throwSystemError(errno, path);
    return fd;
}

int rewriteInPlace(FileLayer &layer, int fd, const QByteArray &bytes, bool *touched)
{
    *touched = false;
    if (layer.reserve(fd, off_t(bytes.size())) < 0)
        return -1;
    *touched = true;
    if (writeAll(layer, fd, bytes) < 0 || layer.ftruncate(fd, off_t(bytes.size())) < 0 || layer.fsync(fd) < 0)
        return -1;
    return 0;
}

} // namespace

void completeUnfinishedSave(const QString &path, const QByteArray &text, FileLayer &layer)
{
    bool created = false;
    Descriptor file(layer, openForRewrite(layer, path, 0, &created));
    const int fd = file.fd();
    struct stat status
    {};
    if (layer.fstat(fd, &status) < 0)
        throwSystemError(errno, path);
    if (!S_ISREG(status.st_mode))
        throwNotRegular(path);
    bool touched = false;
    if (rewriteInPlace(layer, fd, text, &touched) < 0 || file.close() < 0)
        throwSystemError(errno, path);
    // The journal goes only once its text is on disk in the file; a failed
    // removal leaves a journal that equals the file, which is harmless.
    layer.unlink(QFile::encodeName(sidecarPathFor(path)));
}

SafeWriteResult safeWriteFile(const QString &path, const QByteArray &bytes, LeftoverSidecar leftover, FileLayer &layer)
{
    SafeWriteOptions options;
    options.leftover = leftover;
    return safeWriteFile(path, bytes, options, layer);
}

SafeWriteResult safeWriteFile(const QString &path, const QByteArray &bytes, const SafeWriteOptions &options,
                              FileLayer &layer)
{
    const QByteArray target = QFile::encodeName(path);
    const QString sidecar = sidecarPathFor(path);
    const QByteArray sidecarName = QFile::encodeName(sidecar);

    if (options.link == LinkAtPath::Replace) {
        struct stat status
        {};
        if (layer.lstat(target, &status) == 0 && S_ISLNK(status.st_mode) && layer.unlink(target) < 0)
            throwSystemError(errno, path);
    }

    // Open the file first: a file we may not write fails before anything is
    // written anywhere. O_NONBLOCK keeps a named pipe from hanging the save.
    bool created = false;
    Descriptor file(layer, openForRewrite(layer, path, options.link == LinkAtPath::Follow ? 0 : O_NOFOLLOW, &created));
    const int fd = file.fd();

    // Undoes what this save did before the rewrite, so that the folder looks
    // as it did: a file we created is empty and ours.
    bool sidecarIsOurs = false;
    auto failBeforeRewrite = [&](int error, const QString &message = {}) {
        file.close();
        if (sidecarIsOurs)
            layer.unlink(sidecarName);
        if (created)
            layer.unlink(target);
        if (!message.isEmpty())
            throw FileSystemError(message, path, error);
        throwSystemError(error, path);
    };

    struct stat status
    {};
    if (layer.fstat(fd, &status) < 0)
        failBeforeRewrite(errno);
    if (!S_ISREG(status.st_mode))
        failBeforeRewrite(0, QStringLiteral("Not a regular file"));

    // The full new text goes to the sidecar and to the disk first.
    const int sidecarFlags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
    int sfd = layer.open(sidecarName, sidecarFlags, 0600);
    if (sfd < 0 && errno == EEXIST) {
        std::optional<SidecarContent> content;
        try {
            content = readSidecar(sidecar, layer);
        } catch (const FileSystemError &) {
        }
        if (content && content->kind == SidecarContent::Whole) {
            // An earlier save was cut off while it rewrote the file, which
            // may be torn now: finish it, so that the file is whole again
            // before this save can fail at any step.
            completeUnfinishedSave(path, content->text, layer);
        } else if (!content || content->kind == SidecarContent::Bare) {
            if (options.leftover == LeftoverSidecar::KeepIfDifferent) {
                bool same = false;
                try {
                    same = content && content->text == readFileBytes(path, layer);
                } catch (const FileSystemError &) {
                    same = false;
                }
                if (!same)
                    failBeforeRewrite(
                        EEXIST,
                        QStringLiteral("An earlier save of this file did not finish; its text is kept in ") + sidecar);
            }
        }
        // A partial journal's save never touched the file: it is dropped.
        // Removed and created afresh rather than opened: the old entry may be
        // a link to somewhere else, and must not pass on its permissions.
        if (layer.unlink(sidecarName) < 0 && errno != ENOENT)
            failBeforeRewrite(errno);
        sfd = layer.open(sidecarName, sidecarFlags, 0600);
    }
    if (sfd < 0) {
        const int error = errno;
        if (error != EACCES && error != EPERM)
            failBeforeRewrite(error);
        // The folder takes no new files although the file itself may be
        // written (a shared folder, say). Saving without the sidecar is what
        // the user can still have; refusing every save would be worse.
    } else {
        sidecarIsOurs = true;
        Descriptor side(layer, sfd);
        if (writeAll(layer, sfd, journalHeader(bytes)) < 0 || writeAll(layer, sfd, bytes) < 0 || layer.fsync(sfd) < 0)
            failBeforeRewrite(errno);
        if (side.close() < 0)
            failBeforeRewrite(errno);
        if (syncDirectory(layer, directoryOf(sidecarName)) < 0)
            failBeforeRewrite(errno);
    }

    // Rewrite in place. Until the room is reserved nothing of the file has
    // changed; from then on a failure leaves the whole journal in the sidecar.
    bool touched = false;
    if (rewriteInPlace(layer, fd, bytes, &touched) < 0) {
        if (!touched)
            failBeforeRewrite(errno);
        throwSystemError(errno, path);
    }
    if (file.close() < 0)
        throwSystemError(errno, path);
    if (created && syncDirectory(layer, directoryOf(target)) < 0)
        throwSystemError(errno, path);

    SafeWriteResult result;
    if (sidecarIsOurs && layer.unlink(sidecarName) < 0)
        result.sidecarLeftBehind = sidecar;
    return result;
}

} // namespace nobrel::editor
