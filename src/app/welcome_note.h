// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QSettings>
#include <QString>

#include <functional>

namespace nobrel::app {

/// Which shipped text the welcome note is made from.
enum class WelcomeVariant {
    desktop
};

/// The note that introduces Nobrel: an ordinary Markdown file in the user's
/// Documents folder, written from the text shipped with the application the
/// first time it is needed and never overwritten afterwards (it is the
/// user's from then on). Offered by itself once, on the very first launch.
class WelcomeNote
{
public:
    inline static const QString offeredKey = QStringLiteral("welcome_note_offered");
    inline static const QString fileName = QStringLiteral("Welcome to Nobrel.md");

    /// `documentsDirectory` gives the user's Documents folder; `assets` is
    /// where the shipped texts live (the application's resources).
    WelcomeNote(QSettings *settings, std::function<QString()> documentsDirectory,
                QString assets = QStringLiteral(":/"));

    /// True only the first time it is ever asked.
    bool takeFirstRun();
    /// Where the note is (or would be).
    QString path() const;
    /// The note's path, written from the shipped text first when missing.
    /// Throws `FileSystemError` when it cannot be written.
    QString ensureFile(WelcomeVariant variant);

    /// "assets/welcome/welcome_" and the variant's name, ".md".
    static QString assetName(WelcomeVariant variant);

private:
    QSettings *m_settings;
    std::function<QString()> m_documentsDirectory;
    QString m_assets;
};

} // namespace nobrel::app
