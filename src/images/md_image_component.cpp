// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "images/md_image_component.h"

#include "theme/editor_stylesheet.h"
#include "images/image_access_controller.h"
#include "images/image_decoding.h"
#include "images/image_source.h"

#include <QFontMetricsF>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QFutureWatcher>
#include <QtConcurrent>

#include <variant>

namespace nobrel::images {

namespace {

const QColor kFallbackColour(0xB0, 0x00, 0x20);

QFont fallbackFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Menlo"), QStringLiteral("Courier"), QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(14);
    return font;
}

QString fileKey(const QString &path, int generation)
{
    return QStringLiteral("file:%1#%2").arg(path).arg(generation);
}

} // namespace

// --- loader --------------------------------------------------------------------

ImageLoader::ImageLoader(QObject *parent) : QObject(parent) {}

ImageLoader::~ImageLoader() = default;

ImageLoader &ImageLoader::shared()
{
    static ImageLoader *loader = new ImageLoader;
    return *loader;
}

ImageLoader::Result ImageLoader::file(const QString &key, const QString &path)
{
    const auto found = m_results.constFind(key);
    if (found != m_results.constEnd())
        return *found;
    m_results.insert(key, Result{});
    QPointer<ImageLoader> self = this;
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [self, watcher, key] {
        watcher->deleteLater();
        if (self)
            self->finish(key, watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(readImageFile, path));
    return Result{};
}

ImageLoader::Result ImageLoader::network(const QString &url)
{
    const QString key = QStringLiteral("net:") + url;
    const auto found = m_results.constFind(key);
    if (found != m_results.constEnd())
        return *found;
    m_results.insert(key, Result{});
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request{QUrl(url)};
    // Redirects are checked one by one: never to a local file or a scheme
    // other than http and https.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setTransferTimeout(int(ImageLimits::transferTimeout.count()));
    QNetworkReply *reply = m_network->get(request);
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
            finish(key, QImage());
            return;
        }
        const QByteArray data = reply->read(ImageLimits::maximumBytes + 1);
        if (data.size() > ImageLimits::maximumBytes) {
            finish(key, QImage());
            return;
        }
        auto *watcher = new QFutureWatcher<QImage>(this);
        connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, key] {
            watcher->deleteLater();
            finish(key, watcher->result());
        });
        watcher->setFuture(QtConcurrent::run([data] { return decodeImageData(data); }));
    });
    return Result{};
}

void ImageLoader::forget(const QString &prefix)
{
    for (auto it = m_results.begin(); it != m_results.end();) {
        if (it.key().startsWith(prefix))
            it = m_results.erase(it);
        else
            ++it;
    }
}

void ImageLoader::finish(const QString &key, QImage image)
{
    const auto found = m_results.find(key);
    if (found == m_results.end())
        return; // forgotten while it loaded
    found->state = image.isNull() ? State::failed : State::loaded;
    found->image = std::move(image);
    Q_EMIT loaded();
}

// --- view model and component --------------------------------------------------

bool MdImageComponentViewModel::equals(const framework::ViewModel &other) const
{
    const auto *o = other.as<MdImageComponentViewModel>();
    return o && ImageViewModel::equals(other) && documentPath == o->documentPath && state == o->state
           && image.cacheKey() == o->image.cacheKey();
}

MdImageComponent::MdImageComponent(const MdImageComponentViewModel &viewModel) : m_viewModel(viewModel) {}

QString MdImageComponent::fallbackText() const
{
    return QStringLiteral("![") + m_viewModel.altText + QStringLiteral("](") + m_viewModel.url + QLatin1Char(')');
}

qreal MdImageComponent::layout(qreal width)
{
    const framework::Padding &padding = m_viewModel.padding;
    const qreal available = std::max<qreal>(1, width - padding.leftOr0() - padding.rightOr0());
    const qreal contentWidth = std::min(available, m_viewModel.maxWidth);
    const qreal left = padding.leftOr0() + (available - contentWidth) / 2;
    QSizeF box;
    switch (m_viewModel.state) {
    case ImageLoader::State::loaded: {
        // Scaled down to the width, never up; centred.
        const QSizeF natural = m_viewModel.image.size() / m_viewModel.image.devicePixelRatioF();
        const qreal w = std::min(natural.width(), contentWidth);
        box = QSizeF(w, natural.width() > 0 ? natural.height() * w / natural.width() : 0);
        if (m_scaled.width() != qRound(w))
            m_scaled = m_viewModel.image.scaledToWidth(std::max(1, qRound(w)), Qt::SmoothTransformation);
        break;
    }
    case ImageLoader::State::failed: {
        const QFontMetricsF metrics(fallbackFont());
        const QRectF text = metrics.boundingRect(QRectF(0, 0, contentWidth, 1e6), Qt::TextWrapAnywhere, fallbackText());
        box = QSizeF(std::min(contentWidth, text.width() + 2), text.height() + 4);
        break;
    }
    case ImageLoader::State::loading:
        if (m_viewModel.expectedSize && m_viewModel.expectedSize->width() > 0) {
            const qreal w = std::min<qreal>(m_viewModel.expectedSize->width(), contentWidth);
            box = QSizeF(w, m_viewModel.expectedSize->height() * w / m_viewModel.expectedSize->width());
        } else {
            box = QSizeF(contentWidth, QFontMetricsF(fallbackFont()).height() + 4);
        }
        break;
    }
    const qreal x = m_viewModel.state == ImageLoader::State::failed ? left : left + (contentWidth - box.width()) / 2;
    m_contentBox = QRectF(QPointF(x, padding.topOr0()), box);
    const qreal height = padding.topOr0() + box.height() + padding.bottomOr0();
    setSize(width, height);
    return height;
}

void MdImageComponent::paint(QPainter &painter, const framework::PaintContext &context) const
{
    switch (m_viewModel.state) {
    case ImageLoader::State::loaded:
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(m_contentBox, m_scaled.isNull() ? m_viewModel.image : m_scaled);
        painter.restore();
        break;
    case ImageLoader::State::failed:
        painter.save();
        painter.setFont(fallbackFont());
        painter.setPen(m_viewModel.styles.color(editor::EditorStyleKeys::brokenImageTextColor).value_or(kFallbackColour));
        painter.drawText(m_contentBox, Qt::TextWrapAnywhere, fallbackText());
        painter.restore();
        break;
    case ImageLoader::State::loading:
        break;
    }
    paintSelection(painter, context);
}

// --- builder -------------------------------------------------------------------

MdImageComponentBuilder::MdImageComponentBuilder(std::function<std::optional<QString>()> documentPath,
                                                 images::ImageAccessController *imageAccess, ImageLoader &loader)
    : m_documentPath(std::move(documentPath)), m_imageAccess(imageAccess), m_loader(loader)
{
}

framework::ViewModelPtr MdImageComponentBuilder::createViewModel(const framework::Block &block,
                                                                 const framework::ViewModelContext &context) const
{
    const auto *image = block.as<framework::ImageBlock>();
    if (!image)
        return nullptr;
    auto viewModel = std::make_shared<MdImageComponentViewModel>();
    viewModel->blockId = block.id();
    viewModel->createdAt = block.metadataValue(framework::MetadataKeys::createdAt);
    viewModel->applyStyles(context.styles, context.stylesheet);
    viewModel->url = image->url();
    viewModel->altText = image->altText();
    viewModel->expectedSize = image->expectedSize();
    viewModel->documentPath = m_documentPath ? m_documentPath() : std::nullopt;

    const images::ImageSource source = images::resolveImageSource(image->url(), viewModel->documentPath);
    ImageLoader::Result result;
    if (const auto *network = std::get_if<images::NetworkImageSource>(&source)) {
        result = m_loader.network(network->url);
    } else if (const auto *file = std::get_if<images::FileImageSource>(&source)) {
        const int generation = m_imageAccess ? m_imageAccess->generation() : 0;
        if (generation != m_generation) {
            // Folders were granted since: what failed before may load now.
            m_loader.forget(QStringLiteral("file:"));
            m_generation = generation;
        }
        result = m_loader.file(fileKey(file->path, generation), file->path);
    } else {
        result.state = ImageLoader::State::failed;
    }
    viewModel->state = result.state;
    viewModel->image = result.image;
    return viewModel;
}

std::unique_ptr<framework::BlockComponent> MdImageComponentBuilder::createComponent(
    const framework::ViewModel &viewModel, const framework::ComponentContext &) const
{
    const auto *image = viewModel.as<MdImageComponentViewModel>();
    if (!image)
        return nullptr;
    return std::make_unique<MdImageComponent>(*image);
}

} // namespace nobrel::images
