// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/view/component_builder.h"
#include "framework/view/default_components.h"
#include "images/image_loader.h"

#include <QPointer>

#include <functional>
#include <optional>

namespace nobrel::images {
class ImageAccessController;
}

namespace nobrel::images {

/// What an image block draws: its address, alternative text, the document's
/// path it resolves against, and how far loading has come.
class MdImageComponentViewModel : public framework::ImageViewModel
{
public:
    std::optional<QString> documentPath;
    ImageLoader::State state = ImageLoader::State::loading;
    /// Where the loader keeps the pixels, asked for at each paint, so that
    /// an image off screen holds no memory here.
    QString imageKey;
    QSize naturalSize;
    /// Why it is not shown, when it failed.
    QString failure;
    /// The loader the pixels come from (null: none, as for a fallback).
    ImageLoader *loader = nullptr;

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
    /// The short reason shown under it.
    const QString &failureReason() const { return m_viewModel.failure; }
    bool showsFallback() const { return m_viewModel.state == ImageLoader::State::failed; }
    /// Where the image is drawn (after layout).
    QRectF imageRect() const { return m_contentBox; }

private:
    MdImageComponentViewModel m_viewModel;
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
    std::unique_ptr<framework::BlockComponent>
    createComponent(const framework::ViewModel &viewModel, const framework::ComponentContext &context) const override;

private:
    std::function<std::optional<QString>()> m_documentPath;
    QPointer<images::ImageAccessController> m_imageAccess;
    ImageLoader &m_loader;
    /// The access generation images were last loaded with; a newer one
    /// means folders were granted, so failed files are read again.
    mutable int m_generation = -1;
};

} // namespace nobrel::images
