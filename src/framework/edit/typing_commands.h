// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/edit/edit_command.h"
#include "framework/edit/edit_requests.h"

namespace nobrel::framework {

/// Typing at the caret: an expanded selection is deleted first; the text
/// takes the composer's preference styles and is recorded as typed. At the
/// edge of an image or rule the text starts a new paragraph beside it.
class InsertTextAtCaretCommand final : public EditCommand
{
public:
    explicit InsertTextAtCaretCommand(QString text) : m_text(std::move(text)) {}
    void execute(EditContext &context, CommandExecutor &executor) override;

private:
    QString m_text;
};

/// Enter at the caret.
///
/// A text block splits at the caret and the caret goes to the start of the
/// second part, which gets `newBlockId`: a heading ended at its end continues
/// as a paragraph, a list item as an item of the same kind and indent, a task
/// as an unchecked task. An empty list item, task or quote leaves its list
/// and becomes a paragraph instead. At the edge of an image or rule an empty
/// paragraph is inserted beside it. Whenever a block was split or added, the
/// last event is the paragraph-submit marker.
class NewlineAtCaretCommand final : public EditCommand
{
public:
    explicit NewlineAtCaretCommand(QString newBlockId) : m_newBlockId(std::move(newBlockId)) {}
    void execute(EditContext &context, CommandExecutor &executor) override;

private:
    QString m_newBlockId;
};

/// Pastes plain text at a position inside a text block: one line goes into
/// the text; with several, the block splits, the first line ends the first
/// part, the lines between become paragraphs and the last line starts the
/// second part. The caret ends after the pasted text. Line endings "\r\n"
/// and "\r" count as "\n".
class PasteTextCommand final : public EditCommand
{
public:
    PasteTextCommand(DocPosition position, QString text) : m_position(std::move(position)), m_text(std::move(text)) {}
    void execute(EditContext &context, CommandExecutor &executor) override;

private:
    DocPosition m_position;
    QString m_text;
};

} // namespace nobrel::framework
