// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// The edit items of the menu reach either a text field or the document: the
// keys are the same, and a user who typed into the find bar and presses
// Ctrl+Z means the field, not the note behind it.

#include "commands/app_commands.h"

class QWidget;

namespace nobrel::editor {
class EditorController;
}

namespace nobrel::commands {

/// The one-line or multi-line plain text field that holds the keyboard focus
/// inside `window` (the find bar's fields, the file popover's fields, the raw
/// source text), or null.
QWidget *focusedTextField(const QWidget *window);

/// Undo, redo, cut, copy, paste (plain or not: a field holds plain text
/// only) and select all of `field`; every other
/// action does nothing to a field.
void applyToTextField(QWidget *field, EditAction action);

/// The document's side of each action.
void applyToEditor(editor::EditorController &editor, EditAction action);

/// Whether `action` would do anything where `dispatchEditAction` sends it:
/// Undo with something to undo, Cut and Copy with a selection, and so on.
/// Actions this does not judge answer true.
bool canDispatchEditAction(EditAction action, const QWidget *window, editor::EditorController *editor);

/// Runs `action`: on the focused text field of `window` when there is one
/// (`window` may be null), else on `editor` when there is one.
void dispatchEditAction(EditAction action, const QWidget *window, editor::EditorController *editor);

} // namespace nobrel::commands
