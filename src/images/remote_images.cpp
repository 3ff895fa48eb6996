// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "images/remote_images.h"

#include "framework/model/block.h"
#include "framework/model/editor_document.h"
#include "images/image_source.h"

#include <QSettings>

#include <variant>

namespace nobrel::images {

// Decides whether a note's remote images may be fetched, from a stored preference and a set of
// notes allowed in memory. Changes to either made through this class are signalled once, so
// listeners can ask `allows` again.
RemoteImagePolicy::RemoteImagePolicy(QSettings *settings, QObject *parent) : QObject(parent), m_settings(settings) {}

bool RemoteImagePolicy::alwaysShow() const
{
    return m_settings && m_settings->value(settingsKey(), false).toBool();
}

void RemoteImagePolicy::setAlwaysShow(bool show)
{
    // Setting the value already in force writes nothing and signals nothing, and so does a policy
    // without settings.
    if (!m_settings || alwaysShow() == show)
        return;
    m_settings->setValue(settingsKey(), show);
    Q_EMIT changed();
}

bool RemoteImagePolicy::allows(const std::optional<QString> &documentPath) const
{
    // Untitled documents have no path and share the empty key, so allowing one allows them all.
    return alwaysShow() || m_allowedNotes.contains(documentPath.value_or(QString()));
}

void RemoteImagePolicy::allowForNote(const std::optional<QString> &documentPath)
{
    const QString key = documentPath.value_or(QString());
    if (m_allowedNotes.contains(key))
        return;
    m_allowedNotes.insert(key);
    Q_EMIT changed();
}

void RemoteImagePolicy::reportHeldBack(const std::optional<QString> &documentPath)
{
    Q_EMIT heldBack(documentPath.value_or(QString()));
}

bool hasRemoteImages(const framework::EditorDocument &document, const std::optional<QString> &documentPath)
{
    for (int i = 0; i < document.blockCount(); ++i) {
        const auto *image = document.blockAt(i)->as<framework::ImageBlock>();
        // Resolves addresses as the image view models do, and stops at the first remote one.
        if (image && std::holds_alternative<NetworkImageSource>(resolveImageSource(image->url(), documentPath)))
            return true;
    }
    return false;
}

QString remoteImageHeldBackReason()
{
    return QStringLiteral("Image from the internet, not loaded");
}

} // namespace nobrel::images
