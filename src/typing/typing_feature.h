// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "extension/editor_feature.h"

namespace nobrel::editor {

/// Typing rules and paste: the heading and block quote conversions in place
/// of the framework's, task, pipe table and image conversions, pasted
/// Markdown read as blocks, an address pasted over a selection made a link
/// (as a paste hook and a key), and the plugin that styles typed Markdown
/// markers everywhere but inside code blocks.
EditorFeature typingFeature();

} // namespace nobrel::editor
