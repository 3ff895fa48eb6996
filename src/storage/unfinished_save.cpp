// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "storage/unfinished_save.h"

#include "storage/safe_file_write.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

// Moves the leftover sidecar of an interrupted save out of the way when it differs from its file,
// so that later saves are not refused. It finds the sidecar through the storage layer, compares
// both contents, then tries numbered names until one is free and renames the sidecar to it.
Q_LOGGING_CATEGORY(lcUnfinishedSave, "nobrel.store.sidecar")

namespace nobrel::editor {

namespace {

const char *const logPrefix = "Unfinished save: ";
constexpr int maxAttempts = 1000;

} // namespace

QString recoveredSidecarPathFor(const QString &path, int attempt)
{
    const QFileInfo info(path);
    QString name = QLatin1Char('.') + info.fileName() + QStringLiteral(".nobrel-recovered");
    // The first name has no number: for notes.md, attempt 1 gives .notes.md.nobrel-recovered and
    // attempt 2 the same name with -2 added.
    if (attempt > 1)
        name += QLatin1Char('-') + QString::number(attempt);
    return info.dir().filePath(name);
}

std::optional<QString> setAsideUnfinishedSave(const QString &path)
{
    const std::optional<QString> sidecar = leftoverSidecarFor(path);
    if (!sidecar)
        return std::nullopt;
    bool same = false;
    try {
        same = readFileBytes(*sidecar) == readFileBytes(path);
    } catch (const FileSystemError &) {
        // A file that cannot be read counts as different, so the sidecar's text is kept rather
        // than taken for a finished save.
        same = false;
    }
    if (same) {
        qCWarning(lcUnfinishedSave).noquote()
            << logPrefix + QStringLiteral("the sidecar %1 holds the file's own text and is left in place").arg(*sidecar);
        return std::nullopt;
    }
    for (int attempt = 1; attempt <= maxAttempts; ++attempt) {
        const QString target = recoveredSidecarPathFor(path, attempt);
        // QFile::rename never replaces an existing file, so an earlier
        // recovered text is never lost either.
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            continue;
        if (QFile::rename(*sidecar, target)) {
            qCWarning(lcUnfinishedSave).noquote()
                << logPrefix + QStringLiteral("kept the text of an interrupted save of %1 in %2").arg(path, target);
            return target;
        }
        // A failed rename of a free name ends the search, since only taken names are a reason to
        // count on.
        break;
    }
    qCWarning(lcUnfinishedSave).noquote()
        << logPrefix + QStringLiteral("could not move aside %1; saves of %2 stay refused while it is there")
                           .arg(*sidecar, path);
    return std::nullopt;
}

} // namespace nobrel::editor
