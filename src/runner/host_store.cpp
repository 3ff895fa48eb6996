// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "runner/host_store.h"

namespace nobrel::runner {

namespace {
// Prefix for the store's settings keys: "folderBookmark" is kept as "host/folderBookmark". Callers
// pass their keys without it.
const QString kGroup = QStringLiteral("host/");
}

HostStore::HostStore() : m_settings(std::make_unique<QSettings>(QStringLiteral("Nobrel"), QStringLiteral("Nobrel"))) {}

HostStore::HostStore(const QString &path) : m_settings(std::make_unique<QSettings>(path, QSettings::IniFormat)) {}

QMap<QString, QByteArray> HostStore::bookmarks(const QString &key) const
{
    QMap<QString, QByteArray> result;
    const QVariant value = m_settings->value(kGroup + key);
    // An absent key gives an invalid QVariant, which fails this type test too, so both cases
    // return the empty map.
    if (value.userType() != QMetaType::QVariantMap) {
        return result;
    }
    const QVariantMap map = value.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.value().userType() != QMetaType::QByteArray) {
            // One value that is not bytes discards the entries already copied as well: callers get
            // a complete map or an empty one.
            return {};
        }
        result.insert(it.key(), it.value().toByteArray());
    }
    return result;
}

void HostStore::setBookmarks(const QString &key, const QMap<QString, QByteArray> &bookmarks)
{
    QVariantMap map;
    for (auto it = bookmarks.cbegin(); it != bookmarks.cend(); ++it) {
        map.insert(it.key(), it.value());
    }
    // Entries missing from the argument are lost, so changing one means reading the map, editing
    // it and writing it back.
    m_settings->setValue(kGroup + key, map);
    m_settings->sync();
}

std::optional<QByteArray> HostStore::folderBookmark() const
{
    const QVariant value = m_settings->value(kGroup + folderBookmarkKey);
    // Stored but empty data still counts as a bookmark; only an absent or differently typed value
    // gives nullopt.
    if (value.userType() != QMetaType::QByteArray) {
        return std::nullopt;
    }
    return value.toByteArray();
}

void HostStore::setFolderBookmark(const QByteArray &data)
{
    m_settings->setValue(kGroup + folderBookmarkKey, data);
    m_settings->sync();
}

void HostStore::removeFolderBookmark()
{
    m_settings->remove(kGroup + folderBookmarkKey);
    m_settings->sync();
}

} // namespace nobrel::runner
