// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "controller/editor_controller.h"
#include "extension/editor_feature.h"

#include <memory>

namespace nobrel::editor {

/// The one place that assembles the application's editor from its features,
/// in the order their key actions and components are asked: typing rules,
/// code blocks, images, tables, the block components, find. The controller
/// builds its pipelines from this value and the editor screen its views (it
/// reads the controller's), and the benchmarks and tests take it too.
EditorExtensions defaultEditorExtensions();

/// A controller over `store` (a file store when none is given) that builds
/// its editors from `defaultEditorExtensions()`.
std::shared_ptr<EditorController> createEditorController(std::shared_ptr<DocumentStore> store = {});

} // namespace nobrel::editor
