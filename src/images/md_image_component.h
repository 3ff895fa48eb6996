// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/view/component_builder.h"
#include "framework/view/default_components.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace nobrel::images {
class ImageAccessController;
}

namespace nobrel::images {

/// Decodes images off the UI thread (local files on the thread pool, network
/// addresses through the network) and keeps the results, keyed by the
/// caller's key. Application-wide: every window shares one.
class ImageLoader : public QObject
{
    Q_OBJECT

public:
    enum class State { loading, loaded, failed };
    struct Result
    {
        State state = State::loading;
        QImage image;
    };

    explicit ImageLoader(QObject *parent = nullptr);
    ~ImageLoader() override;
    static ImageLoader &shared();

    /// The result for `key`; starts loading the file at `path` on first ask.
    Result file(const QString &key, const QString &path);
    /// The result for a network address; starts loading it on first ask.
    Result network(const QString &url);
    /// Drops every result whose key starts with `prefix`.
    void forget(const QString &prefix);

Q_SIGNALS:
    /// A load finished (either way).
    void loaded();

private:
    void finish(const QString &key, QImage image);

    QHash<QString, Result> m_results;
    QNetworkAccessManager *m_network = nullptr;
};

/// What an image block draws: its address, alternative text, the document's
/// path it resolves against, and how far loading has come.
class MdImageComponentViewModel : public framework::ImageViewModel
{
public:
    std::optional<QString> documentPath;
    ImageLoader::State state = ImageLoader::State::loading;
    QImage image;

    bool equals(const framework::ViewModel &other) const override;
};

/// An image centred in its block and scaled down to the width; while it loads
/// the block keeps its expected height, and when it cannot be shown its
/// Markdown source stands in its place in red. The box takes no clicks.
class MdImageComponent : public framework::EdgeBlockComponent
{
public:
    explicit MdImageComponent(const MdImageComponentViewModel &viewModel);

    qreal layout(qreal width) override;
    void paint(QPainter &painter, const framework::PaintContext &context) const override;
    Qt::CursorShape cursorShapeAt(const QPointF &) const override { return Qt::ArrowCursor; }
    QAccessible::Role accessibleRole() const override { return QAccessible::Graphic; }
    QString accessibleText() const override { return m_viewModel.altText; }

    /// The text shown when the image cannot be loaded.
    QString fallbackText() const;
    bool showsFallback() const { return m_viewModel.state == ImageLoader::State::failed; }
    /// Where the image is drawn (after layout).
    QRectF imageRect() const { return m_contentBox; }

private:
    MdImageComponentViewModel m_viewModel;
    QImage m_scaled;
};

/// Makes image view models (starting the load) and image components.
class MdImageComponentBuilder : public framework::ComponentBuilder
{
public:
    /// `documentPath` gives the open file's path, against which relative
    /// addresses resolve; `imageAccess` may be null.
    MdImageComponentBuilder(std::function<std::optional<QString>()> documentPath,
                            images::ImageAccessController *imageAccess, ImageLoader &loader);
    framework::ViewModelPtr createViewModel(const framework::Block &block,
                                            const framework::ViewModelContext &context) const override;
    std::unique_ptr<framework::BlockComponent> createComponent(const framework::ViewModel &viewModel,
                                                               const framework::ComponentContext &context) const override;

private:
    std::function<std::optional<QString>()> m_documentPath;
    QPointer<images::ImageAccessController> m_imageAccess;
    ImageLoader &m_loader;
    /// The access generation images were last loaded with; a newer one
    /// means folders were granted, so failed files are read again.
    mutable int m_generation = -1;
};

} // namespace nobrel::images
