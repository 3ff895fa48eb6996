// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/edit/edit_operations.h"
#include "framework/edit/keyboard_actions.h"

#include <QString>

namespace nobrel::editor {

/// Pasting a web or mail address over selected text links the text instead
/// of replacing it. Two roads lead here: the paste operation's hook (menus,
/// the controller's paste) and the Ctrl+V keyboard action, which comes first
/// in the editor screen's key handling.

/// Links the selected text of one text block to `url`: links already present
/// anywhere in the range are removed first, so the text ends up with exactly
/// one link. Does nothing (and answers false) unless both ends of the
/// selection are text offsets in the same text block and it is expanded.
bool linkSelectionInEditor(framework::EditPipeline &editor, const framework::DocSelection &selection,
                           const QString &url);

/// The paste hook: when `selection` lies within one text block, the pasted
/// text is an address (`pastedLinkUrl`) and the composer still holds that
/// selection, links the selection and answers true; otherwise answers false
/// and the paste goes on as usual.
bool linkPastedUrlOverSelection(framework::EditPipeline &editor, const framework::DocSelection &selection,
                                const QString &pastedText);

/// The hook in the form the paste operation takes.
framework::EditOperations::PasteHook pasteLinkHook();

/// Ctrl+V (press or repeat) with an expanded selection inside one text block:
/// links the selection when the clipboard holds an address, else pastes as
/// usual; either way the key is handled. Every other key passes on.
framework::KeyboardAction pasteUrlOverSelectionAsLink();

} // namespace nobrel::editor
