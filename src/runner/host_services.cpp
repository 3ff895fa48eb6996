// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "runner/host_services.h"

#include <KFileMetaData/UserMetaData>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nobrel::runner {

namespace {

bool itemExists(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

int systemOpenForReading(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    ::close(fd);
    return 0;
}

// The freedesktop file manager interface selects the item in a window of the
// user's file manager; without one, open the folder that holds it.
void systemReveal(const QString &path)
{
    const QUrl url = QUrl::fromLocalFile(path);
    const QString folder = QFileInfo(path).absolutePath();
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    message << QStringList{url.toString()} << QString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        return;
    }
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(message));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [folder](QDBusPendingCallWatcher *call) {
        if (call->isError()) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        }
        call->deleteLater();
    });
}

ServiceError systemReadTags(const QString &path, QStringList *tags)
{
    if (!itemExists(path)) {
        return describeFileError(path, ENOENT);
    }
    KFileMetaData::UserMetaData metaData(path);
    // A disk without extended attributes has no place for tags at all; an
    // empty list would let the user type tags that could never be saved.
    if (!metaData.isSupported()) {
        return QStringLiteral("The file “%1” is on a disk that can’t hold tags.").arg(QFileInfo(path).fileName());
    }
    *tags = metaData.tags();
    tags->removeAll(QString());
    return std::nullopt;
}

ServiceError systemWriteTags(const QString &path, const QStringList &tags)
{
    if (!itemExists(path)) {
        return describeFileError(path, ENOENT);
    }
    const QString name = QFileInfo(path).fileName();
    for (const QString &tag : tags) {
        // The attribute is a comma-separated list; a comma inside a name
        // would silently become two tags.
        if (tag.contains(QLatin1Char(','))) {
            return QStringLiteral("The tag “%1” can’t contain a comma.").arg(tag);
        }
    }
    if (::access(QFile::encodeName(path).constData(), W_OK) != 0) {
        return describeFileError(path, errno);
    }
    KFileMetaData::UserMetaData metaData(path);
    if (!metaData.isSupported()) {
        return QStringLiteral("The file “%1” is on a disk that can’t hold tags.").arg(name);
    }
    metaData.setTags(tags);
    // The library does not report write failures; reading back does.
    QStringList written = metaData.tags();
    written.removeAll(QString());
    if (written != tags) {
        return QStringLiteral("The tags of “%1” couldn’t be saved.").arg(name);
    }
    return std::nullopt;
}

ServiceError systemMoveToTrash(const QString &path)
{
    if (!itemExists(path)) {
        return describeFileError(path, ENOENT);
    }
    // Qt gives up on the home trash when the data folder above it is
    // missing, and then moves the item to a "files" folder relative to the
    // working directory. Make sure the home trash exists, and undo any move
    // that did not end in a trash folder.
    const QString homeTrash =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
    for (const char *sub : {"/files", "/info"}) {
        const QString folder = homeTrash + QLatin1String(sub);
        if (!QFileInfo::exists(folder)) {
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
    }
    QFile file(path);
    const bool moved = file.moveToTrash();
    if (moved && QDir::isRelativePath(file.fileName())) {
        const QString strayItem = QFileInfo(file.fileName()).absoluteFilePath();
        ::rename(QFile::encodeName(strayItem).constData(), QFile::encodeName(path).constData());
        return QStringLiteral("“%1” couldn’t be moved to the Trash.").arg(QFileInfo(path).fileName());
    }
    if (!moved) {
        const QString reason = file.errorString();
        return QStringLiteral("“%1” couldn’t be moved to the Trash. %2")
            .arg(QFileInfo(path).fileName(), reason)
            .trimmed();
    }
    return std::nullopt;
}

} // namespace

QString describeFileError(const QString &path, int errorNumber)
{
    const QString name = QFileInfo(path).fileName();
    switch (errorNumber) {
    case ENOENT: return QStringLiteral("The file “%1” couldn’t be opened because there is no such file.").arg(name);
    case EACCES:
    case EPERM:
        return QStringLiteral("The file “%1” couldn’t be changed because you don’t have permission to access it.")
            .arg(name);
    case EROFS: return QStringLiteral("The file “%1” couldn’t be changed because the volume is read only.").arg(name);
    default:
        return QStringLiteral("The operation couldn’t be completed on “%1”. %2")
            .arg(name, QString::fromLocal8Bit(std::strerror(errorNumber)));
    }
}

HostServices HostServices::system()
{
    HostServices services;
    services.openForReading = &systemOpenForReading;
    services.reveal = &systemReveal;
    services.readTags = &systemReadTags;
    services.writeTags = &systemWriteTags;
    services.moveToTrash = &systemMoveToTrash;
    services.beforeResolvingGrants = [] {};
    return services;
}

} // namespace nobrel::runner
