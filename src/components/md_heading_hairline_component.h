// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/view/component_builder.h"
#include "framework/view/default_components.h"
#include "theme/editor_palette.h"

#include <QPainter>

#include <utility>

namespace nobrel::editor {

/// The block types drawn with a hairline under them.
const QStringList &hairlineBlockTypes();

/// Space between a heading's text and its hairline.
constexpr qreal kHairlineGap = 8;

/// A text component with 8 points of room under its text and a 1-point line
/// across its content box at the bottom of that room, before the block's own
/// bottom padding. A template so that the inline-code component can carry it.
template<class Base>
class WithHeadingHairline : public Base
{
public:
    template<class... Args>
    explicit WithHeadingHairline(QColor lineColour, Args &&...args)
        : Base(std::forward<Args>(args)...), m_lineColour(std::move(lineColour))
    {
        m_paddingBelowLine = this->m_padding.bottomOr0();
        this->m_padding.bottom = m_paddingBelowLine + kHairlineGap;
    }
    const QColor &lineColour() const { return m_lineColour; }
    /// The line's rectangle in component coordinates (after layout).
    QRectF hairlineRect() const
    {
        const qreal bottom = this->height() - m_paddingBelowLine;
        return QRectF(this->m_contentBox.left(), bottom - 1, this->m_contentBox.width(), 1);
    }

    void paint(QPainter &painter, const framework::PaintContext &context) const override
    {
        Base::paint(painter, context);
        painter.fillRect(hairlineRect(), m_lineColour);
    }

private:
    QColor m_lineColour;
    qreal m_paddingBelowLine = 0;
};

using MdHeadingHairlineComponent = WithHeadingHairline<framework::ParagraphComponent>;

/// Draws level-1 and level-2 headings (the framework's paragraph view models)
/// with the hairline.
class MdHeadingHairlineComponentBuilder : public framework::ComponentBuilder
{
public:
    explicit MdHeadingHairlineComponentBuilder(const EditorPalette &palette) : m_lineColour(palette.headingHairline) {}
    framework::ViewModelPtr createViewModel(const framework::Block &block,
                                            const framework::ViewModelContext &context) const override;
    std::unique_ptr<framework::BlockComponent>
    createComponent(const framework::ViewModel &viewModel, const framework::ComponentContext &context) const override;

private:
    QColor m_lineColour;
};

} // namespace nobrel::editor
