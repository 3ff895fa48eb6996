// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "extension/editor_feature.h"

namespace nobrel::editor {

/// Pipe tables: the deletion, style, paste and typing handlers ahead of the
/// framework's, the table requests after them, the three cell reactions at
/// the end, the cell keys (Tab, Enter, arrows, Backspace, Delete) and the
/// table component with the window's manual sizes.
EditorFeature tablesFeature();

} // namespace nobrel::editor
