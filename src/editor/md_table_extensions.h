// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "editor/editor_pipeline_order.h"
#include "framework/edit/frame_scheduler.h"

#include <functional>

namespace nobrel::editor {

/// Finds the frame scheduler of the editor a controller has built; caret
/// placements into new rows and columns wait for its next frame.
using FrameSchedulerLookup = std::function<framework::FrameScheduler &(EditorController &controller)>;

/// Puts the table handlers and reactions into their slots: the deletion,
/// style, paste and typing handlers ahead of the framework's, the table
/// requests after them, and the three cell reactions at the end.
void addTableEditing(EditorExtensions &extensions, FrameSchedulerLookup frames);

} // namespace nobrel::editor
