// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "extension/editor_feature.h"

namespace nobrel::editor {

/// Fenced code blocks: Enter inside a block before the framework's, the fence
/// requests after it, the fence conversions and the highlighting reaction,
/// Tab to indent, and the code block component.
EditorFeature codeBlocksFeature();

} // namespace nobrel::editor
