// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/edit/keyboard_actions.h"

namespace nobrel::editor {

/// Enter and Backspace in a block that stands inside quotes or continues a
/// list item (a heading in a quote, a second paragraph of a step):
/// - Enter splits the block as usual; both halves stay in the containers,
///   and the second continues the quote the first is in rather than start
///   a new one.
/// - Enter in an empty paragraph, and Backspace at the start of a block,
///   leave the innermost container, as they end a list or a one-line quote.
/// - Tab in a block right after a list item (or after a block inside one)
///   puts it into that item, as its next paragraph; Shift+Tab takes a block
///   out of the item it continues.
/// List items, tasks and quote paragraphs keep their own rules for both
/// keys; the containers around them stay.
framework::KeyboardAction containerKeys();

} // namespace nobrel::editor
