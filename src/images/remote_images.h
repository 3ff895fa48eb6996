// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

class QSettings;

namespace nobrel::framework {
class EditorDocument;
}

namespace nobrel::images {

/// Whether images from the internet are fetched. A note is often written by
/// someone else, and fetching its remote images tells that server the
/// note was opened, from which address, and can reach services on this
/// computer or its network: nothing is fetched until the user says so, for
/// one note (in this run) or always (a preference).
///
/// Application state, shared by all windows.
class RemoteImagePolicy : public QObject
{
    Q_OBJECT
public:
    /// The preference key of "Always Show": a bool, false when missing.
    static QString settingsKey() { return QStringLiteral("showRemoteImages"); }

    /// `settings` holds the preference and must outlive the policy (null:
    /// nothing is stored and nothing is always shown).
    explicit RemoteImagePolicy(QSettings *settings, QObject *parent = nullptr);

    /// Read from the store each time, so a preferences window that writes
    /// the key takes effect at the next layout.
    bool alwaysShow() const;
    void setAlwaysShow(bool show);
    /// Whether the note at `documentPath` (none: untitled) shows its remote images.
    bool allows(const std::optional<QString> &documentPath) const;
    /// "Show Images" for one note, until the application ends.
    void allowForNote(const std::optional<QString> &documentPath);

    /// Told by image views that they hold back a remote image of the note.
    void reportHeldBack(const std::optional<QString> &documentPath);

Q_SIGNALS:
    /// What is allowed changed: views lay out their images again.
    void changed();
    /// A view holds back a remote image of the note at `documentPath`
    /// (empty: untitled).
    void heldBack(const QString &documentPath);

private:
    QSettings *m_settings;
    QSet<QString> m_allowedNotes;
};

/// Whether the document shows any image from the internet.
bool hasRemoteImages(const framework::EditorDocument &document, const std::optional<QString> &documentPath);

/// The short reason a held-back remote image shows.
QString remoteImageHeldBackReason();

} // namespace nobrel::images
