// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "images/md_image_component.h"

#include "images/image_access_controller.h"
#include "images/image_source.h"
#include "theme/editor_stylesheet.h"

#include <QFontMetricsF>
#include <QPainter>

#include <variant>

namespace nobrel::images {

namespace {

// Turns an image block into a view model and draws it in one of three states: loading, loaded or
// failed. The builder resolves the block's address, asks the loader or refuses a remote image, and
// copies the outcome into the model. The component then sizes a box from that model in its layout
// and paints into the same box, so layout has to run before paint. Pixels are not stored here;
// paint fetches them from the loader by key.
const QColor kFallbackColour(0xB0, 0x00, 0x20);

QFont fallbackFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Menlo"), QStringLiteral("Courier"), QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(14);
    return font;
}

const QColor kReasonColour(0x70, 0x70, 0x70);

QFont reasonFont()
{
    QFont font;
    font.setPointSizeF(11);
    return font;
}

// The generation is part of the key, so a new one makes the loader read the file afresh. The
// "file:" prefix is what `createViewModel` passes to `forget`, so the two must stay the same.
QString fileKey(const QString &path, int generation)
{
    return QStringLiteral("file:%1#%2").arg(path).arg(generation);
}

} // namespace

// --- view model and component --------------------------------------------------

bool MdImageComponentViewModel::equals(const framework::ViewModel &other) const
{
    // Load state, key, size and failure count here, so a model built after a load ends differs
    // from the one built while it ran.
    const auto *o = other.as<MdImageComponentViewModel>();
    return o && ImageViewModel::equals(other) && documentPath == o->documentPath && state == o->state
           && imageKey == o->imageKey && naturalSize == o->naturalSize && failure == o->failure && loader == o->loader;
}

MdImageComponent::MdImageComponent(const MdImageComponentViewModel &viewModel) : m_viewModel(viewModel) {}

QString MdImageComponent::fallbackText() const
{
    return QStringLiteral("![") + m_viewModel.altText + QStringLiteral("](") + m_viewModel.url + QLatin1Char(')');
}

qreal MdImageComponent::layout(qreal width)
{
    const framework::Padding &padding = m_viewModel.padding;
    // At least 1, so padding wider than the block cannot give a zero or negative width.
    const qreal available = std::max<qreal>(1, width - padding.leftOr0() - padding.rightOr0());
    const qreal contentWidth = std::min(available, m_viewModel.maxWidth);
    // Centres the content column between the paddings: width 600, paddings of 20 and a maximum of
    // 400 give 560 available and a left edge of 20 + 80 = 100.
    const qreal left = padding.leftOr0() + (available - contentWidth) / 2;
    QSizeF box;
    switch (m_viewModel.state) {
    case ImageLoader::State::loaded: {
        // Scaled down to the width, never up; centred. The natural size,
        // not the decoded one: large images are decoded smaller.
        const QSizeF natural = m_viewModel.naturalSize;
        const qreal w = std::min(natural.width(), contentWidth);
        // Keeps the proportions: 1600 by 900 in a column of 400 becomes 400 by 225. A natural
        // width of zero gives height 0 instead of a division by zero.
        box = QSizeF(w, natural.width() > 0 ? natural.height() * w / natural.width() : 0);
        break;
    }
    case ImageLoader::State::failed: {
        const QFontMetricsF metrics(fallbackFont());
        // The huge height leaves wrapping bounded by the width alone, so the measured height is
        // that of the whole text.
        const QRectF text = metrics.boundingRect(QRectF(0, 0, contentWidth, 1e6), Qt::TextWrapAnywhere, fallbackText());
        box = QSizeF(std::min(contentWidth, text.width() + 2), text.height() + 4);
        if (!m_viewModel.failure.isEmpty()) {
            const QFontMetricsF reason(reasonFont());
            // Widens the box for the reason up to the column and adds one line plus a gap of 2.
            // Paint subtracts the same amount to find where the source text ends, so both places
            // must change together.
            box =
                QSizeF(std::max(box.width(), std::min(contentWidth, reason.horizontalAdvance(m_viewModel.failure) + 2)),
                       box.height() + reason.height() + 2);
        }
        break;
    }
    case ImageLoader::State::loading:
        // Reserves the expected proportions, so text below need not move when the image arrives at
        // that size: 800 by 600 in a column of 400 holds 400 by 300. Without a usable size, one
        // line of fallback text is held.
        if (m_viewModel.expectedSize && m_viewModel.expectedSize->width() > 0) {
            const qreal w = std::min<qreal>(m_viewModel.expectedSize->width(), contentWidth);
            box = QSizeF(w, m_viewModel.expectedSize->height() * w / m_viewModel.expectedSize->width());
        } else {
            box = QSizeF(contentWidth, QFontMetricsF(fallbackFont()).height() + 4);
        }
        break;
    }
    // Fallback text starts at the column's left edge, while images and their placeholders are
    // centred in it: a box of 200 in a column of 400 starting at 100 sits at 200.
    const qreal x = m_viewModel.state == ImageLoader::State::failed ? left : left + (contentWidth - box.width()) / 2;
    m_contentBox = QRectF(QPointF(x, padding.topOr0()), box);
    const qreal height = padding.topOr0() + box.height() + padding.bottomOr0();
    setSize(width, height);
    return height;
}

void MdImageComponent::paint(QPainter &painter, const framework::PaintContext &context) const
{
    switch (m_viewModel.state) {
    case ImageLoader::State::loaded: {
        // Asked for at each paint: what is painted counts as on screen, and
        // pixels evicted meanwhile come back (blank until they do).
        const QImage image = m_viewModel.loader ? m_viewModel.loader->pixels(m_viewModel.imageKey) : QImage();
        // Missing pixels leave the box empty but do not move anything, as its size came from the
        // natural size.
        if (!image.isNull()) {
            painter.save();
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(m_contentBox, image);
            painter.restore();
        }
        break;
    }
    case ImageLoader::State::failed: {
        painter.save();
        painter.setFont(fallbackFont());
        painter.setPen(
            m_viewModel.styles.color(editor::EditorStyleKeys::brokenImageTextColor).value_or(kFallbackColour));
        const QFontMetricsF reason(reasonFont());
        QRectF source = m_contentBox;
        // Takes the reason's line and gap back off the bottom, so the source text keeps to its own
        // part of the box.
        if (!m_viewModel.failure.isEmpty())
            source.setBottom(source.bottom() - reason.height() - 2);
        painter.drawText(source, Qt::TextWrapAnywhere, fallbackText());
        if (!m_viewModel.failure.isEmpty()) {
            painter.setFont(reasonFont());
            painter.setPen(kReasonColour);
            // Layout made room for a single line, so a longer reason is cut with an ellipsis
            // rather than wrapped.
            painter.drawText(QRectF(m_contentBox.left(), source.bottom() + 2, m_contentBox.width(), reason.height()),
                             Qt::TextSingleLine,
                             reason.elidedText(m_viewModel.failure, Qt::ElideRight, m_contentBox.width()));
        }
        painter.restore();
        break;
    }
    case ImageLoader::State::loading: break;
    }
    // Drawn last and in every state, so a selection shows over the picture and also while nothing
    // is painted yet.
    paintSelection(painter, context);
}

// --- builder -------------------------------------------------------------------

MdImageComponentBuilder::MdImageComponentBuilder(std::function<std::optional<QString>()> documentPath,
                                                 images::ImageAccessController *imageAccess, ImageLoader &loader)
    : m_documentPath(std::move(documentPath)), m_imageAccess(imageAccess), m_loader(loader)
{}

// Returns null for blocks that are not images. Asking the loader for a result is also what starts
// the load, so this call has effects beyond building the model.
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
    // Read once, so that resolving the address and asking the policy use the same path.
    viewModel->documentPath = m_documentPath ? m_documentPath() : std::nullopt;

    const images::ImageSource source = images::resolveImageSource(image->url(), viewModel->documentPath);
    ImageLoader::Result result;
    if (const auto *network = std::get_if<images::NetworkImageSource>(&source)) {
        // Without an access controller there is no policy to ask, so remote images are held back.
        RemoteImagePolicy *remote = m_imageAccess ? &m_imageAccess->remoteImages() : nullptr;
        if (remote && remote->allows(viewModel->documentPath)) {
            result = m_loader.network(network->url);
            viewModel->imageKey = ImageLoader::networkKey(network->url);
        } else {
            // Nothing is fetched until the user allows it (the window's band).
            result.state = ImageLoader::State::failed;
            result.failure = remoteImageHeldBackReason();
            if (remote)
                remote->reportHeldBack(viewModel->documentPath);
        }
    } else if (const auto *file = std::get_if<images::FileImageSource>(&source)) {
        const int generation = m_imageAccess ? m_imageAccess->generation() : 0;
        // Starts at -1, so with a generation of 0 the first local image also clears the loader's
        // file entries. Later images of that generation skip this and keep their results.
        if (generation != m_generation) {
            // Folders were granted since: what failed before may load now.
            m_loader.forget(QStringLiteral("file:"));
            m_generation = generation;
        }
        viewModel->imageKey = fileKey(file->path, generation);
        result = m_loader.file(viewModel->imageKey, file->path);
    } else {
        // An unsupported address fails without a reason, so only the Markdown source is shown.
        result.state = ImageLoader::State::failed;
    }
    viewModel->state = result.state;
    viewModel->naturalSize = result.naturalSize;
    viewModel->failure = result.failure;
    // A plain pointer: the loader must outlive the models and the components that copy them.
    viewModel->loader = &m_loader;
    return viewModel;
}

std::unique_ptr<framework::BlockComponent>
MdImageComponentBuilder::createComponent(const framework::ViewModel &viewModel,
                                         const framework::ComponentContext &) const
{
    const auto *image = viewModel.as<MdImageComponentViewModel>();
    if (!image)
        return nullptr;
    // The component keeps its own copy of the model, so it does not depend on the lifetime of the
    // one passed in.
    return std::make_unique<MdImageComponent>(*image);
}

} // namespace nobrel::images
