// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/view/component_builder.h"
#include "framework/view/default_components.h"
#include "theme/editor_palette.h"
#include "theme/editor_stylesheet.h"

#include <QPainter>

#include <utility>

namespace nobrel::editor {

/// A text component with a bar down the left edge of its content box; the
/// content moves right by the bar's width so that it starts just after it.
/// A template so that the inline-code component can carry the bar as well.
template<class Base>
class WithBlockquoteBar : public Base
{
public:
    template<class... Args>
    explicit WithBlockquoteBar(QColor barColour, const framework::ParagraphViewModel &viewModel, Args &&...args)
        : Base(viewModel, std::forward<Args>(args)...), m_barColour(std::move(barColour)),
          m_fullHeight(viewModel.styles.get<bool>(EditorStyleKeys::quoteBarFullHeight).value_or(false))
    {}
    const QColor &barColour() const { return m_barColour; }

protected:
    qreal leadingWidth() const override { return Base::leadingWidth() + kBlockquoteBarWidth; }
    void paintBackground(QPainter &painter, const QRectF &contentBox) const override
    {
        Base::paintBackground(painter, contentBox);
        // A paragraph that goes on with a quote of several blocks joins the
        // bars of the blocks around it; a quote of its own ends with its text.
        const QRectF bar = m_fullHeight
                               ? QRectF(contentBox.left(), 0, kBlockquoteBarWidth, this->height())
                               : QRectF(contentBox.left(), contentBox.top(), kBlockquoteBarWidth, contentBox.height());
        painter.fillRect(bar, m_barColour);
    }

private:
    QColor m_barColour;
    bool m_fullHeight;
};

/// The framework's block quote with the palette's bar.
using MdBlockquoteComponent = WithBlockquoteBar<framework::BlockquoteComponent>;

/// Draws block quotes (the framework's view models) with the bar.
class MdBlockquoteComponentBuilder : public framework::ComponentBuilder
{
public:
    explicit MdBlockquoteComponentBuilder(const EditorPalette &palette) : m_barColour(palette.blockquoteBar) {}
    framework::ViewModelPtr createViewModel(const framework::Block &block,
                                            const framework::ViewModelContext &context) const override;
    std::unique_ptr<framework::BlockComponent>
    createComponent(const framework::ViewModel &viewModel, const framework::ComponentContext &context) const override;

private:
    QColor m_barColour;
};

} // namespace nobrel::editor
