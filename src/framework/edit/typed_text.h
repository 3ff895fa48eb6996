// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/edit/edit_pipeline.h"

#include <optional>

namespace nobrel::framework {

/// Recognising what the user just did from a transaction's change events,
/// for typing rules (the framework's and the application's).
///
/// Typed text is text that `InsertTextAtCaretRequest` inserted (the
/// keyboard and the input method), as opposed to pasted text or text that
/// commands insert; only typed text triggers conversions.

/// One text insertion: the block, where it went and what it was.
struct InsertedText
{
    QString blockId;
    int offset = 0;
    QString text;
};

/// The last text typed in the events, or nothing.
std::optional<InsertedText> lastTypedText(const ChangeList &events);
/// The last text pasted in the events, or nothing.
std::optional<InsertedText> lastPastedText(const ChangeList &events);
/// Whether the events hold any text insertion (typed, pasted or inserted).
bool insertedAnyText(const ChangeList &events);
/// The ids of the blocks that received a text insertion, in order, once each.
QStringList blocksWithInsertedText(const ChangeList &events);
/// The last selection change among the events, or nullptr.
const SelectionChangeEvent *lastSelectionChange(const ChangeList &events);
/// Whether the last event is the paragraph-submit marker (an Enter).
bool endsWithParagraphSubmit(const ChangeList &events);

/// The caret when the selection is collapsed at a text offset of a text block.
struct CaretInText
{
    std::shared_ptr<const TextBlock> block;
    int offset = 0;
};
std::optional<CaretInText> caretInTextBlock(const EditorDocument &document, const OptionalSelection &selection);

/// Whether the block is a `ParagraphBlock` whose "blockType" is absent or "paragraph".
bool isPlainParagraph(const Block &block);

/// The inline style names users toggle ("bold", "italics", "underline",
/// "strikethrough", "code"); preference styles only ever hold these.
bool isInlineStyle(const Attribution &attribution);

} // namespace nobrel::framework
