// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "extension/editor_feature.h"

namespace nobrel::editor {

/// Find and replace: the handler that replaces matches in text blocks.
EditorFeature findFeature();

} // namespace nobrel::editor
