// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "components/components_feature.h"

#include "components/md_blockquote_component.h"
#include "components/md_heading_hairline_component.h"
#include "components/md_inline_code_component.h"
#include "components/md_list_item_bullet_component.h"
#include "framework/view/default_components.h"

namespace nobrel::editor {

using namespace framework;

// Bundles the builders that draw text blocks into one feature. The feature holds a function, so
// the builders are made when it is called with a view's context, and those that need colours take
// them from that context's palette.
EditorFeature blockComponentsFeature()
{
    EditorFeature feature;
    feature.name = QStringLiteral("block components");
    feature.components = [](const ViewContext &context) {
        // The inline code builder stands before the quote and heading builders, which accept their
        // blocks whether or not they hold code and would draw them without boxes.
        return QVector<ComponentBuilderPtr>{std::make_shared<MdInlineCodeComponentBuilder>(context.palette),
                                            std::make_shared<MdListItemBulletFixComponentBuilder>(),
                                            std::make_shared<MdBlockquoteComponentBuilder>(context.palette),
                                            std::make_shared<MdHeadingHairlineComponentBuilder>(context.palette),
                                            std::make_shared<TaskComponentBuilder>()};
    };
    return feature;
}

} // namespace nobrel::editor
