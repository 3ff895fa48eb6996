// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "app/welcome_note.h"

#include "base/file_system_error.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

// The resources live in a static library: they must be asked for by name.
static void initWelcomeResources()
{
    // The macro declares a function and so can't be used inside a namespace, which is why this
    // wrapper stands outside nobrel::app.
    Q_INIT_RESOURCE(welcome);
}

namespace nobrel::app {

using editor::FileSystemError;

WelcomeNote::WelcomeNote(QSettings *settings, std::function<QString()> documentsDirectory, QString assets)
    : m_settings(settings), m_documentsDirectory(std::move(documentsDirectory)), m_assets(std::move(assets))
{
    initWelcomeResources();
}

bool WelcomeNote::takeFirstRun()
{
    // A missing key reads as false, so a fresh settings store counts as the first run.
    if (m_settings->value(offeredKey).toBool())
        return false;
    // Stored and synced before answering, so a crash while the note is being shown doesn't make
    // the next start offer it again.
    m_settings->setValue(offeredKey, true);
    m_settings->sync();
    return true;
}

QString WelcomeNote::path() const
{
    return QDir(m_documentsDirectory()).filePath(fileName);
}

QString WelcomeNote::assetName(WelcomeVariant variant)
{
    switch (variant) {
    case WelcomeVariant::desktop: break;
    }
    return QStringLiteral("assets/welcome/welcome_desktop.md");
}

QString WelcomeNote::ensureFile(WelcomeVariant variant)
{
    const QString folder = m_documentsDirectory();
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(folder))
        throw FileSystemError(QStringLiteral("Could not create the folder"), folder);
    const QString target = QDir(folder).filePath(fileName);
    if (QFile::exists(target))
        return target;
    QFile asset(QDir(m_assets).filePath(assetName(variant)));
    if (!asset.open(QIODevice::ReadOnly))
        throw FileSystemError(asset.errorString(), asset.fileName());
    const QByteArray text = asset.readAll();
    // The target appears only on commit. A write that fails halfway leaves no partial note, which
    // the existence check above would take for a finished one next time.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw FileSystemError(file.errorString(), target);
    return target;
}

} // namespace nobrel::app
