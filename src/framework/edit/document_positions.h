// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/edit/editable_block.h"
#include "framework/model/editor_document.h"

namespace nobrel::framework {

/// Positions as the editing layer sees them: which positions a block has,
/// whether a position is valid, and the document order of two positions.
/// Text blocks have text offsets, editable blocks their own positions, other
/// blocks (images, rules) only their two edges.

/// The first caret position inside `block`.
NodePosition startPositionOf(const Block &block);
/// The last caret position inside `block`.
NodePosition endPositionOf(const Block &block);
DocPosition startOfBlock(const Block &block);
DocPosition endOfBlock(const Block &block);

/// Whether `position` is a position of `block` (the right kind, in bounds).
bool blockContains(const Block &block, const NodePosition &position);
/// Whether the block exists and holds the position.
bool isValidPosition(const EditorDocument &document, const DocPosition &position);
bool isValidRange(const EditorDocument &document, const DocPosition &a, const DocPosition &b);
inline bool isValidSelection(const EditorDocument &document, const DocSelection &selection)
{
    return isValidRange(document, selection.base, selection.extent);
}

/// Negative, zero or positive as `a` lies before, at or after `b` in document
/// order. Affinity takes no part. Both positions must be valid.
int comparePositions(const EditorDocument &document, const DocPosition &a, const DocPosition &b);
/// The two positions in document order (start before end).
DocRange orderedRange(const EditorDocument &document, const DocPosition &a, const DocPosition &b);
inline DocRange orderedRange(const EditorDocument &document, const DocSelection &selection)
{
    return orderedRange(document, selection.base, selection.extent);
}
/// Whether the two positions are the same place (affinity ignored).
bool samePlace(const DocPosition &a, const DocPosition &b);

/// The text position's offset, or -1 when the position is no text position.
inline int textOffsetOf(const NodePosition &position)
{
    return position.isText() ? position.asText().offset : -1;
}

} // namespace nobrel::framework
