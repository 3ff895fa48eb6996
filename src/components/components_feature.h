// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "extension/editor_feature.h"

namespace nobrel::editor {

/// The application's drawing of the framework's own blocks: inline code
/// boxes, list bullets, the block quote bar, the heading hairline and tasks.
EditorFeature blockComponentsFeature();

} // namespace nobrel::editor
