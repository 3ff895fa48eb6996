// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "images/images_feature.h"

#include "images/md_image_component.h"

namespace nobrel::images {

// Each call of the components lambda makes a new image builder from the context's document path
// and image access, paired with the context's own loader or, when that is null, the shared one.
editor::EditorFeature imagesFeature()
{
    editor::EditorFeature feature;
    feature.name = QStringLiteral("images");
    feature.components = [](const editor::ViewContext &context) {
        ImageLoader &loader = context.imageLoader ? *context.imageLoader : ImageLoader::shared();
        return QVector<framework::ComponentBuilderPtr>{
            std::make_shared<MdImageComponentBuilder>(context.documentPath, context.imageAccess, loader)};
    };
    return feature;
}

} // namespace nobrel::images
