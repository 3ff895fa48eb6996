// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/view/component_builder.h"
#include "framework/view/default_components.h"

namespace nobrel::editor {

/// The framework's bulleted list item with a bullet drawn in the style of the
/// item's first character minus its decorations, so that an underline,
/// strikethrough or link on the first word never runs under the bullet.
class MdListItemBulletComponent : public framework::ListItemComponent
{
public:
    MdListItemBulletComponent(const framework::ListItemViewModel &viewModel,
                              const framework::ComponentContext &context);
    /// The style the bullet is drawn in.
    const framework::TextStyle &bulletStyle() const { return m_bulletStyle; }

protected:
    void paintLeading(QPainter &painter, const QRectF &area) const override;

private:
    framework::TextStyle m_bulletStyle;
};

/// Draws bulleted items with `MdListItemBulletComponent`; numbered items fall
/// through to the framework's builder.
class MdListItemBulletFixComponentBuilder : public framework::ComponentBuilder
{
public:
    framework::ViewModelPtr createViewModel(const framework::Block &,
                                            const framework::ViewModelContext &) const override
    {
        return nullptr;
    }
    std::unique_ptr<framework::BlockComponent>
    createComponent(const framework::ViewModel &viewModel, const framework::ComponentContext &context) const override;
};

} // namespace nobrel::editor
