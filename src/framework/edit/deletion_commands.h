// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/edit/edit_command.h"
#include "framework/edit/edit_requests.h"

#include <optional>

namespace nobrel::framework {

/// Deleting content: a range across any blocks, and Backspace and Delete by
/// grapheme cluster or word.
///
/// A range keeps the head of its first block and the tail of its last one and
/// merges them when both have text; blocks between go. An image or rule is
/// removed when the range covers it from edge to edge; a table (an editable
/// block) deletes its own part. A document never ends up without blocks.

/// Where the caret lands after deleting the range between `a` and `b`
/// (in either order), or nothing when the range is not valid.
std::optional<DocPosition> caretAfterDeletingRange(const EditorDocument &document, const DocPosition &a,
                                                   const DocPosition &b);

/// Deletes a range. Leaves the selection alone: callers place the caret
/// (`caretAfterDeletingRange` tells where).
class DeleteRangeCommand final : public EditCommand
{
public:
    explicit DeleteRangeCommand(DocRange range) : m_range(std::move(range)) {}
    void execute(EditContext &context, CommandExecutor &executor) override;

private:
    DocRange m_range;
};

/// Deletes an expanded selection and places the caret where it lands.
class DeleteSelectionCommand final : public EditCommand
{
public:
    void execute(EditContext &context, CommandExecutor &executor) override;
};

/// Backspace: an expanded selection is deleted; with a caret one grapheme
/// cluster (or word) before it goes. At the start of a block a list item,
/// task, heading, quote or code block first becomes a paragraph; a paragraph
/// joins the text block before it; an image or rule before it is selected
/// first, so a second Backspace removes it.
class DeleteBackwardCommand final : public EditCommand
{
public:
    explicit DeleteBackwardCommand(DeletionUnit unit) : m_unit(unit) {}
    void execute(EditContext &context, CommandExecutor &executor) override;

private:
    DeletionUnit m_unit;
};

/// Forward Delete, the mirror of Backspace: at the end of a text block the
/// next text block's text joins it; an image or rule after it is selected first.
class DeleteForwardCommand final : public EditCommand
{
public:
    explicit DeleteForwardCommand(DeletionUnit unit) : m_unit(unit) {}
    void execute(EditContext &context, CommandExecutor &executor) override;

private:
    DeletionUnit m_unit;
};

} // namespace nobrel::framework
