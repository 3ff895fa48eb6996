// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/edit/document_positions.h"

namespace nobrel::framework {

// Answers which caret positions a block has and how two positions lie in document order. The tests
// run in a fixed order: text blocks use offsets, then editable blocks answer for themselves, and
// the remaining blocks have only their two edges. Comparing looks at block order first and goes
// inside a block only when both positions share it, and range ordering builds on that result.
NodePosition startPositionOf(const Block &block)
{
    if (textOf(block))
        return NodePosition::text(0);
    if (const EditableBlock *editable = editableBlockOf(block))
        return editable->firstPosition();
    return NodePosition::upstream();
}

NodePosition endPositionOf(const Block &block)
{
    if (const StyledText *text = textOf(block))
        return NodePosition::text(text->length());
    if (const EditableBlock *editable = editableBlockOf(block))
        return editable->lastPosition();
    return NodePosition::downstream();
}

DocPosition startOfBlock(const Block &block)
{
    return {block.id(), startPositionOf(block)};
}

DocPosition endOfBlock(const Block &block)
{
    return {block.id(), endPositionOf(block)};
}

bool blockContains(const Block &block, const NodePosition &position)
{
    // The offset may equal the length, which is the caret after the last character: a text of
    // length 5 accepts 0 to 5. An edge position is refused here.
    if (const StyledText *text = textOf(block))
        return position.isText() && position.asText().offset >= 0 && position.asText().offset <= text->length();
    if (const EditableBlock *editable = editableBlockOf(block))
        return editable->contains(position);
    return position.isEdge();
}

bool isValidPosition(const EditorDocument &document, const DocPosition &position)
{
    const BlockPtr block = document.blockById(position.blockId);
    return block && blockContains(*block, position.position);
}

bool isValidRange(const EditorDocument &document, const DocPosition &a, const DocPosition &b)
{
    return isValidPosition(document, a) && isValidPosition(document, b);
}

namespace {
int compareInBlock(const Block &block, const NodePosition &a, const NodePosition &b)
{
    if (a.isText() && b.isText())
        return a.asText().offset - b.asText().offset;
    if (a.isEdge() && b.isEdge())
        return int(a.asEdge().edge) - int(b.asEdge().edge);
    if (const EditableBlock *editable = editableBlockOf(block)) {
        if (a == b)
            return 0;
        // The block is asked in both argument orders, and its answer counts only when both agree.
        // If it returns its first argument each time, a wins one call and b the other, so the
        // result is 0.
        const NodePosition earlier = editable->earlierOf(a, b);
        if (earlier == a && editable->earlierOf(b, a) == a)
            return -1;
        if (earlier == b && editable->earlierOf(b, a) == b)
            return 1;
        return 0;
    }
    return 0;
}
} // namespace

int comparePositions(const EditorDocument &document, const DocPosition &a, const DocPosition &b)
{
    if (a.blockId != b.blockId)
        return document.indexOf(a.blockId) < document.indexOf(b.blockId) ? -1 : 1;
    const BlockPtr block = document.blockById(a.blockId);
    return block ? compareInBlock(*block, a.position, b.position) : 0;
}

DocRange orderedRange(const EditorDocument &document, const DocPosition &a, const DocPosition &b)
{
    // Equal positions compare as 0 and keep a as the start.
    return comparePositions(document, a, b) <= 0 ? DocRange{a, b} : DocRange{b, a};
}

bool samePlace(const DocPosition &a, const DocPosition &b)
{
    if (a.blockId != b.blockId)
        return false;
    // Comparing the offsets alone leaves affinity out, which the whole-position comparison below
    // might not.
    if (a.position.isText() && b.position.isText())
        return a.position.asText().offset == b.position.asText().offset;
    return a.position == b.position;
}

} // namespace nobrel::framework
