// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "channel/method_channel.h"
#include "runner/host_services.h"
#include "runner/host_store.h"

#include <QHash>
#include <QObject>
#include <QPointer>

namespace nobrel::runner {

/// The host's handlers of the application's channels: bookmarks of recent
/// files, the sidebar folder and granted image folders, the file manager,
/// tags, the Trash, window gestures and the updater. It owns the tables of
/// held access, which live for the process and are never persisted.
///
/// On Linux there is no sandbox: "starting access" to a resolved item is a
/// check that this user can read it, and holding access is bookkeeping.
/// Everything runs on the main thread except the resolution step of
/// restoring image grants.
class NativeChannels : public QObject
{
    Q_OBJECT
public:
    NativeChannels(HostStore *store, HostServices services, QObject *parent = nullptr);

    void attachFileAccess(channel::BinaryMessenger *messenger);
    void attachFolderAccess(channel::BinaryMessenger *messenger);
    void attachImageAccess(channel::BinaryMessenger *messenger);
    void attachFinder(channel::BinaryMessenger *messenger);
    void attachTrash(channel::BinaryMessenger *messenger);
    void attachWindowChrome(channel::BinaryMessenger *messenger);
    void attachUpdater(channel::BinaryMessenger *messenger);

    /// The canonical key of an image folder: the cleaned absolute path with
    /// symbolic links resolved (as far as the folder exists).
    static QString canonicalFolderKey(const QString &path);

    /// What is held now; for tests.
    QHash<QString, QString> heldFileURLs() const { return m_heldFileURLs; }
    QHash<QString, QString> imageGrantURLs() const { return m_imageGrantURLs; }

private:
    bool saveFileBookmark(const QString &id, const QString &path);
    QVariantMap resolveFileBookmark(const QString &id);
    void forgetFileBookmark(const QString &id);
    void saveImageGrant(const QString &path);
    void startImageGrant(const QString &key, const QByteArray &bookmark);
    void restoreImageGrants(const channel::MethodResult &result);
    void forgetImageGrant(const QString &path);
    bool startAccess(const QString &path) const;

    HostStore *m_store;
    HostServices m_services;
    QHash<QString, QString> m_heldFileURLs;
    QHash<QString, QString> m_imageGrantURLs;
};

} // namespace nobrel::runner
