// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "setup/editor_setup.h"

#include "code_blocks/code_blocks_feature.h"
#include "components/components_feature.h"
#include "find/find_feature.h"
#include "images/images_feature.h"
#include "tables/tables_feature.h"
#include "typing/typing_feature.h"

namespace nobrel::editor {

// Gathers the editor's features into one list and creates controllers from it; the list keeps the
// order of the chain below, so moving an entry changes which feature is asked first.
EditorExtensions defaultEditorExtensions()
{
    EditorExtensions extensions;
    extensions.features << typingFeature() << codeBlocksFeature() << images::imagesFeature() << tablesFeature()
                        << blockComponentsFeature() << findFeature();
    return extensions;
}

std::shared_ptr<EditorController> createEditorController(std::shared_ptr<DocumentStore> store)
{
    // Each call builds a fresh set of extensions, so controllers do not share the list.
    return EditorController::create(std::move(store), defaultEditorExtensions());
}

} // namespace nobrel::editor
