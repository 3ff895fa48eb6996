// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "images/image_decoding.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QThreadPool>

#include <chrono>
#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace nobrel::images {

class ImageMemoryBudget;

/// Decodes images off the UI thread (local files on its own threads,
/// network addresses through the network) and keeps the results, keyed by
/// the caller's key. Application-wide: every window shares one, and with it
/// one memory budget.
///
/// Images are decoded no larger than they can be shown (`decodeBound`).
/// Views ask for the pixels when they paint (`pixels`); when a decode finds
/// the budget full, the images least recently painted, and not in the last
/// couple of seconds, are evicted: their size and state stay, their pixels
/// are read again when they are painted next.
class ImageLoader : public QObject
{
    Q_OBJECT

public:
    enum class State {
        loading,
        loaded,
        failed
    };
    /// What a view lays out by; the pixels come from `pixels`.
    struct Result
    {
        State state = State::loading;
        /// The image's own size (invalid while loading or when unknown).
        QSize naturalSize;
        /// Why it is not shown, when it failed.
        QString failure;
    };

    /// A loader over `budget`, or over a budget of its own when null.
    explicit ImageLoader(ImageMemoryBudget *budget = nullptr, QObject *parent = nullptr);
    ~ImageLoader() override;
    /// The application's loader, over `ImageMemoryBudget::shared()`.
    static ImageLoader &shared();

    /// The result for `key`; starts loading the file at `path` on first ask.
    Result file(const QString &key, const QString &path);
    /// The key a network address is kept under.
    static QString networkKey(const QString &url);
    /// The result for a network address; starts loading it on first ask.
    Result network(const QString &url);
    /// The pixels kept for `key`, marking them as on screen. Pixels that
    /// were evicted are read again (the view is told by `loaded`); null
    /// meanwhile.
    QImage pixels(const QString &key);
    /// Drops every result whose key starts with `prefix`.
    void forget(const QString &prefix);

    /// The largest size images are decoded at, in device pixels: an image
    /// is never shown larger than the widest screen. Invalid: natural size.
    QSize decodeBound() const { return m_decodeBound; }
    void setDecodeBound(const QSize &bound) { m_decodeBound = bound; }
    /// The longest a download may take in all (`ImageLimits::totalTransferTime`).
    void setTotalTransferTime(std::chrono::milliseconds limit) { m_totalTransferTime = limit; }
    /// The clock that tells how recently an image was painted (ms).
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    /// How long after its last paint an image counts as on screen.
    static constexpr qint64 onScreenMs = 2000;
    /// The bytes of pixels kept now.
    qint64 keptBytes() const;

Q_SIGNALS:
    /// A load finished (either way), or evicted pixels are back.
    void loaded();

private:
    struct Entry
    {
        Result result;
        QImage image;
        QString source; // the path or address, to read it again after eviction
        bool network = false;
        bool reloading = false;
        qint64 lastUse = 0;
    };

    Result resultOrStart(const QString &key, const QString &source, bool network);
    void startFile(const QString &key, const QString &path);
    void startNetwork(const QString &key, const QString &url);
    void decodeInBackground(const QString &key, std::function<DecodedImage()> decode);
    void finish(const QString &key, DecodedImage decoded);
    void fail(const QString &key, const QString &reason);
    void evict(qint64 bytes);
    qint64 now() const;

    std::unique_ptr<ImageMemoryBudget> m_ownBudget;
    ImageMemoryBudget *m_budget;
    QHash<QString, Entry> m_entries;
    QNetworkAccessManager *m_network = nullptr;
    QSize m_decodeBound;
    std::chrono::milliseconds m_totalTransferTime = ImageLimits::totalTransferTime;
    std::function<qint64()> m_clock;
    /// Last, so that it is destroyed first: its destructor waits for the
    /// decodes that still use the budget.
    QThreadPool m_pool;
};

} // namespace nobrel::images
