// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/model/block.h"
#include "framework/model/positions.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <optional>
#include <utility>

namespace nobrel::framework {

/// A selection inside one block, expressed in that block's own positions. A
/// table answers its cell selection; any block can be selected as a whole with
/// an `EdgeSelection`.
class NodeSelection
{
public:
    virtual ~NodeSelection() = default;
    virtual NodePosition base() const = 0;
    virtual NodePosition extent() const = 0;
    virtual bool isCollapsed() const = 0;
    virtual bool equals(const NodeSelection &other) const = 0;
    virtual QString toString() const = 0;

    template<typename T>
    const T *as() const
    {
        return dynamic_cast<const T *>(this);
    }
};
using NodeSelectionPtr = std::shared_ptr<const NodeSelection>;

/// The selection of a block as a whole, between its two edges.
class EdgeSelection final : public NodeSelection
{
public:
    EdgeSelection(EdgePosition base, EdgePosition extent) : m_base(base), m_extent(extent) {}

    NodePosition base() const override { return m_base; }
    NodePosition extent() const override { return m_extent; }
    const EdgePosition &baseEdge() const { return m_base; }
    const EdgePosition &extentEdge() const { return m_extent; }
    bool isCollapsed() const override { return m_base == m_extent; }
    bool equals(const NodeSelection &other) const override;
    QString toString() const override;

private:
    EdgePosition m_base;
    EdgePosition m_extent;
};

/// What an edit of an editable block gives back: the new block (same id, or an
/// id-keeping replacement of another kind) and where the caret goes in it.
struct BlockEditResult
{
    BlockPtr block;
    NodePosition position;
};

/// The contract of an application block that has positions of its own rather
/// than plain text (a table with its cell positions).
///
/// The framework never looks inside such a block: wherever it needs to order,
/// bound, copy, delete or map positions of the block for the input method, it
/// asks the block through this interface. The block stays immutable: every
/// edit answers a new block, which the framework puts into the document in the
/// old one's place through its commands. A `Custom` block implements this
/// interface next to `Block` (multiple inheritance); `editableBlockOf` finds it.
///
/// Implementations may throw on positions that do not belong to them; the
/// framework checks `contains` before it calls the other operations.
class EditableBlock
{
public:
    virtual ~EditableBlock() = default;

    /// The first and last caret positions inside the block.
    virtual NodePosition firstPosition() const = 0;
    virtual NodePosition lastPosition() const = 0;
    /// Whether the position addresses a place inside this block (edges included).
    virtual bool contains(const NodePosition &position) const = 0;
    /// The earlier and later of two positions in the block's reading order.
    virtual NodePosition earlierOf(const NodePosition &a, const NodePosition &b) const = 0;
    virtual NodePosition laterOf(const NodePosition &a, const NodePosition &b) const = 0;
    /// The block-level selection between two of its positions.
    virtual NodeSelectionPtr selectionBetween(const NodePosition &base, const NodePosition &extent) const = 0;
    /// The plain text a copy of the selection gives, or nothing (collapsed selections).
    virtual std::optional<QString> plainTextOf(const NodeSelection &selection) const = 0;

    /// One Backspace at `position`; the same block and position when nothing changes.
    virtual BlockEditResult deleteBackward(const NodePosition &position) const = 0;
    /// One forward Delete at `position`.
    virtual BlockEditResult deleteForward(const NodePosition &position) const = 0;
    /// Deletes the content between two positions of the block.
    virtual BlockEditResult deleteRange(const NodePosition &base, const NodePosition &extent) const = 0;

    /// Whether Enter may split the block at `position`.
    virtual bool canSplitAt(const NodePosition &position) const = 0;
    /// The two halves of a split; blocks that cannot be split throw an
    /// unsupported-operation error.
    virtual std::pair<BlockPtr, BlockPtr> splitAt(const NodePosition &position, const QString &newBlockId) const = 0;

    /// The text the platform input method sees for the whole block, and the
    /// mapping between its offsets and the block's positions.
    virtual QString imeText() const = 0;
    virtual NodePosition positionFromImeOffset(int offset) const = 0;
    virtual int imeOffsetOf(const NodePosition &position) const = 0;

    /// What a screen reader reads of the block: `imeText` with its offsets,
    /// but readable (no private separators).
    virtual QString accessibleText() const { return imeText(); }
    /// For a block that is a grid (a table): the text of each cell, row by
    /// row, as a screen reader's table holds them; empty for other blocks.
    virtual QVector<QStringList> accessibleCells() const { return {}; }
};

/// The editable-block side of a block, or nullptr for blocks that have none.
inline const EditableBlock *editableBlockOf(const Block &block)
{
    return dynamic_cast<const EditableBlock *>(&block);
}

} // namespace nobrel::framework
