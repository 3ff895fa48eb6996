// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "images/image_loader.h"

#include "images/image_memory_budget.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>

namespace nobrel::images {

namespace {

/// Remote images carry nothing that tells one reader from another: no
/// cookie is sent or kept.
class NoCookieJar : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

/// The widest screen in device pixels: no image is shown wider, so none is
/// decoded wider (an 8000 × 8000 picture takes 25 MB, not 256 MB).
QSize widestScreenBound()
{
    int widest = 1920;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        for (const QScreen *screen : QGuiApplication::screens())
            widest = std::max(widest, qRound(screen->geometry().width() * screen->devicePixelRatio()));
    }
    widest = std::min(widest, 4096);
    // Tall pictures are shown at the width; the height bound keeps a
    // ribbon from taking more than four screens' worth.
    return QSize(widest, widest * 4);
}

qint64 monotonicMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

} // namespace

ImageLoader::ImageLoader(ImageMemoryBudget *budget, QObject *parent)
    : QObject(parent), m_ownBudget(budget ? nullptr : std::make_unique<ImageMemoryBudget>()),
      m_budget(budget ? budget : m_ownBudget.get()), m_decodeBound(widestScreenBound())
{
    // Two decodes at a time: a large PNG needs its full size while it
    // decodes, and the budget holds room for that.
    m_pool.setMaxThreadCount(2);
    QPointer<ImageLoader> self = this;
    m_budget->setShortfallHandler([self](qint64 bytes) {
        // From a decoding thread: eviction runs on the loader's thread.
        QMetaObject::invokeMethod(
            self.data(),
            [self, bytes] {
                if (self)
                    self->evict(bytes);
            },
            Qt::QueuedConnection);
    });
}

ImageLoader::~ImageLoader()
{
    m_budget->setShortfallHandler({});
    m_pool.clear();
    m_pool.waitForDone();
    m_budget->release(keptBytes());
}

ImageLoader &ImageLoader::shared()
{
    static ImageLoader *loader = new ImageLoader(&ImageMemoryBudget::shared());
    return *loader;
}

qint64 ImageLoader::now() const
{
    return m_clock ? m_clock() : monotonicMs();
}

qint64 ImageLoader::keptBytes() const
{
    qint64 bytes = 0;
    for (const Entry &entry : m_entries)
        bytes += entry.image.sizeInBytes();
    return bytes;
}

ImageLoader::Result ImageLoader::file(const QString &key, const QString &path)
{
    return resultOrStart(key, path, false);
}

QString ImageLoader::networkKey(const QString &url)
{
    return QStringLiteral("net:") + url;
}

ImageLoader::Result ImageLoader::network(const QString &url)
{
    return resultOrStart(networkKey(url), url, true);
}

ImageLoader::Result ImageLoader::resultOrStart(const QString &key, const QString &source, bool network)
{
    const auto found = m_entries.find(key);
    if (found != m_entries.end()) {
        found->lastUse = now();
        return found->result;
    }
    Entry entry;
    entry.source = source;
    entry.network = network;
    entry.lastUse = now();
    m_entries.insert(key, entry);
    if (network)
        startNetwork(key, source);
    else
        startFile(key, source);
    return Result{};
}

QImage ImageLoader::pixels(const QString &key)
{
    const auto found = m_entries.find(key);
    if (found == m_entries.end())
        return QImage();
    found->lastUse = now();
    if (found->result.state == State::loaded && found->image.isNull() && !found->reloading) {
        // Evicted while off screen and painted again: read it once more.
        found->reloading = true;
        if (found->network)
            startNetwork(key, found->source);
        else
            startFile(key, found->source);
    }
    return found->image;
}

void ImageLoader::forget(const QString &prefix)
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it.key().startsWith(prefix)) {
            m_budget->release(it->image.sizeInBytes());
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

void ImageLoader::startFile(const QString &key, const QString &path)
{
    const QSize bound = m_decodeBound;
    ImageMemoryBudget *budget = m_budget;
    decodeInBackground(key, [path, bound, budget] { return readImageFile(path, bound, budget); });
}

void ImageLoader::startNetwork(const QString &key, const QString &url)
{
    const QUrl address(url);
    if (!isAllowedImageRedirect(address)) {
        fail(key, image_failures::unreadable());
        return;
    }
    if (!m_network) {
        m_network = new QNetworkAccessManager(this);
        m_network->setCookieJar(new NoCookieJar(m_network));
    }
    QNetworkRequest request{address};
    // Redirects are checked one by one: never to a local file or a scheme
    // other than http and https.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setTransferTimeout(int(ImageLimits::transferTimeout.count()));
    // A plain agent and no language: nothing in the request tells who reads.
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Nobrel"));
    request.setRawHeader("Accept-Language", "*");
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    QNetworkReply *reply = m_network->get(request);
    // The idle limit above stops a silent server; this one stops a server
    // that trickles a byte at a time.
    QTimer::singleShot(m_totalTransferTime, reply, [reply] { reply->abort(); });
    connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl &target) {
        if (isAllowedImageRedirect(target))
            Q_EMIT reply->redirectAllowed();
        else
            reply->abort();
    });
    // A download larger than the limit is cut off as soon as it says so or
    // grows past it; nothing beyond the limit is held.
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply] {
        bool known = false;
        const qint64 length = reply->rawHeader("Content-Length").trimmed().toLongLong(&known);
        if (known && length > ImageLimits::maximumBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > ImageLimits::maximumBytes || total > ImageLimits::maximumBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, key] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            fail(key, image_failures::unreadable());
            return;
        }
        const QByteArray data = reply->read(ImageLimits::maximumBytes + 1);
        if (data.size() > ImageLimits::maximumBytes) {
            fail(key, image_failures::tooLarge());
            return;
        }
        const QSize bound = m_decodeBound;
        ImageMemoryBudget *budget = m_budget;
        decodeInBackground(key, [data, bound, budget] { return decodeImageData(data, bound, budget); });
    });
}

void ImageLoader::decodeInBackground(const QString &key, std::function<DecodedImage()> decode)
{
    auto *watcher = new QFutureWatcher<DecodedImage>(this);
    connect(watcher, &QFutureWatcher<DecodedImage>::finished, this, [this, watcher, key] {
        watcher->deleteLater();
        finish(key, watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(&m_pool, std::move(decode)));
}

void ImageLoader::fail(const QString &key, const QString &reason)
{
    finish(key, DecodedImage{QImage(), QSize(), reason});
}

void ImageLoader::finish(const QString &key, DecodedImage decoded)
{
    const auto found = m_entries.find(key);
    if (found == m_entries.end()) {
        m_budget->release(decoded.image.sizeInBytes()); // forgotten while it loaded
        return;
    }
    m_budget->release(found->image.sizeInBytes());
    found->reloading = false;
    if (decoded.image.isNull() && found->result.state == State::loaded
        && decoded.failure == image_failures::overBudget()) {
        // Reading evicted pixels again found no room: it stays as it was
        // laid out, blank, until painted with room to spare.
        found->image = QImage();
        return;
    }
    found->result.state = decoded.image.isNull() ? State::failed : State::loaded;
    found->result.naturalSize = decoded.naturalSize;
    found->result.failure = decoded.failure;
    found->image = std::move(decoded.image);
    Q_EMIT loaded();
}

void ImageLoader::evict(qint64 bytes)
{
    // Least recently painted first; what was painted just now is on screen.
    const qint64 recent = now() - onScreenMs;
    QList<QHash<QString, Entry>::iterator> candidates;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (!it->image.isNull() && it->lastUse < recent)
            candidates.append(it);
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const auto &a, const auto &b) { return a->lastUse < b->lastUse; });
    qint64 freed = 0;
    for (auto &it : candidates) {
        if (freed >= bytes)
            break;
        freed += it->image.sizeInBytes();
        m_budget->release(it->image.sizeInBytes());
        it->image = QImage();
    }
}

} // namespace nobrel::images
