// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// Read access to the folders that hold a document's local images. The host
// keeps the grants across launches; this side keeps, for the run, which
// canonical folders are granted, and counts every time access was gained so
// that image views know to reload.

#include "images/image_source.h"
#include "images/remote_images.h"
#include "native/native_clients.h"

#include <QObject>
#include <QSet>
#include <QSettings>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace nobrel::images {

/// The documents for which the user chose "Don't ask again for this file",
/// kept in the preferences under "image_access_dont_ask" as a list of paths
/// without duplicates, in the order added.
class DontAskAgainStore
{
public:
    inline static const QString key = QStringLiteral("image_access_dont_ask");

    /// Reads and writes `settings`, which must outlive the store.
    explicit DontAskAgainStore(QSettings *settings) : m_settings(settings) {}
    void add(const QString &path);
    bool contains(const QString &path) const;
    void remove(const QString &path);

private:
    QStringList read() const;
    QSettings *m_settings;
};

/// Shows the native folder chooser and saves a grant for the folder picked.
class ImageFolderPicker
{
public:
    /// The platform's folder chooser: starts in `startFolder`, has its confirm
    /// button titled `confirmTitle`, yields the chosen folder or none.
    using Chooser = std::function<QCoro::Task<std::optional<QString>>(QString startFolder, QString confirmTitle)>;

    ImageFolderPicker(Chooser chooser, std::shared_ptr<native::NativeImageAccess> access)
        : m_chooser(std::move(chooser)), m_access(std::move(access))
    {}

    /// Lets the user choose a folder (starting at `folder`) and saves a grant
    /// for it; yields the chosen path as the user chose it, or none.
    QCoro::Task<std::optional<QString>> pick(QString folder);

private:
    Chooser m_chooser;
    std::shared_ptr<native::NativeImageAccess> m_access;
};

/// Whether a folder can be listed now (a listing error means no).
QCoro::Task<bool> canReadFolder(QString folder);

/// The one image access state of the application.
///
/// Application state, shared by all windows: the canonical folders known to
/// be granted in this run and `generation`, which grows by one whenever
/// access was gained (image views reload local images when it changes).
class ImageAccessController : public QObject
{
    Q_OBJECT
public:
    /// `chooser` is the native folder chooser; `settings` holds the
    /// don't-ask list and must outlive the controller; `probe` defaults to
    /// `probeImageFile`.
    ImageAccessController(channel::BinaryMessenger *messenger, QSettings *settings, ImageFolderPicker::Chooser chooser,
                          ImageProbe probe = {}, QObject *parent = nullptr);

    /// Brings back the grants the host kept from earlier runs.
    QCoro::Task<> restoreGrants();
    /// What start-up runs: `restoreGrants`, awaited for at most `limit`. A
    /// failure or the time running out is logged, never raised; the restore
    /// goes on in the background after a time-out. True when it finished.
    QCoro::Task<bool> restoreGrantsAtStart(std::chrono::milliseconds limit = std::chrono::seconds(3));

    QCoro::Task<ImageReadState> probe(QString path);
    /// The folders of the document's images that cannot be read.
    QCoro::Task<QStringList> foldersNeedingAccess(const framework::EditorDocument &document,
                                                  const std::optional<QString> &documentPath);
    /// Tries to make each folder readable, asking the user to pick it (or a
    /// folder above it) where it is not; yields the folders readable
    /// afterwards, in the given order. `shouldContinue` stops the questions
    /// once it yields false.
    QCoro::Task<QStringList> grant(QStringList folders, std::function<bool()> shouldContinue = {});

    void suppress(const QString &documentPath) { m_dontAsk.add(documentPath); }
    bool isSuppressed(const QString &documentPath) const { return m_dontAsk.contains(documentPath); }
    void unsuppress(const QString &documentPath) { m_dontAsk.remove(documentPath); }

    /// Replaces the folder readability check (`canReadFolder`); tests use it
    /// because nothing is unreadable to root.
    using FolderReadCheck = std::function<QCoro::Task<bool>(QString folder)>;
    void setFolderReadCheck(FolderReadCheck check) { m_canRead = std::move(check); }

    int generation() const { return m_generation; }
    QSet<QString> granted() const { return m_granted; }

    /// Whether images from the internet are fetched, kept in the same store.
    RemoteImagePolicy &remoteImages() { return m_remoteImages; }

Q_SIGNALS:
    /// Access was gained (`generation` grew), or remote images were allowed.
    void changed();

private:
    void gainAccess();

    std::shared_ptr<native::NativeImageAccess> m_access;
    ImageFolderPicker m_picker;
    DontAskAgainStore m_dontAsk;
    ImageProbe m_probe;
    FolderReadCheck m_canRead;
    QSet<QString> m_granted;
    int m_generation = 0;
    RemoteImagePolicy m_remoteImages;
};

} // namespace nobrel::images
