// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// Keeps the platform input method working inside table cells. The input
// method sees a table as one run of text (its cells joined by separators),
// so its replacement ranges and commits have to be brought back to the cell
// the caret is in; the framework's own handling knows only text blocks.

#include "framework/view/document_view.h"

namespace nobrel::editor {

/// The input-method adapter of one editor (one instance per editor, kept by
/// the editor screen). It holds no state: the selection it works on is the
/// document's, the preedit stays the view's.
///
/// - Caret in a cell, nothing selected: the commit (with the event's
///   replacement range, clipped to the cell) replaces text at the caret.
/// - A range selected inside one table: a non-empty commit without line
///   breaks replaces the range through `InsertTextAtCaretRequest`.
/// - Anything else is left to the framework.
class TableAwareImeOverrides
{
public:
    /// Answers true when it committed the input itself; the view then shows
    /// only the event's preedit.
    bool handle(framework::EditPipeline &editor, const framework::ImeInput &input) const;

    /// The view's hook, calling `handle` on `overrides` while it lives.
    static framework::ImeOverride hook(std::weak_ptr<const TableAwareImeOverrides> overrides);
};

} // namespace nobrel::editor
