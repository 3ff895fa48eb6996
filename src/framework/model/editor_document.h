// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/model/block_sequence.h"
#include "framework/model/document_change.h"

#include <functional>
#include <map>

namespace nobrel::framework {

/// The ordered blocks of one open file.
///
/// Blocks are immutable; the document changes by replacing, inserting and
/// removing blocks, which only the edit pipeline's commands do in the running
/// editor. Lookups by id and index-of-id never scan, because the editing code
/// does them on every keystroke. The selection is not stored here: it belongs
/// to the composer.
///
/// Change listeners are called by the edit pipeline once per transaction with
/// the whole change log, not by the mutating operations themselves.
class EditorDocument
{
public:
    using ChangeListener = std::function<void(const DocumentChangeLog &)>;
    using ListenerId = int;

    EditorDocument() = default;
    explicit EditorDocument(const BlockList &blocks) : m_blocks(blocks) {}

    int blockCount() const { return m_blocks.size(); }
    bool isEmpty() const { return m_blocks.isEmpty(); }
    /// The block at `index`, or nullptr when out of range.
    BlockPtr blockAt(int index) const { return m_blocks.at(index); }
    /// The block with `id`, or nullptr.
    BlockPtr blockById(const QString &id) const { return m_blocks.byId(id); }
    /// The index of `id`, negative when absent.
    int indexOf(const QString &id) const { return m_blocks.indexOf(id); }
    bool contains(const QString &id) const { return m_blocks.contains(id); }
    /// The blocks in order: a cheap snapshot (the blocks are shared, not copied).
    BlockList blocks() const { return m_blocks.toList(); }
    /// The blocks in order without walking them: O(1), and safe to read or
    /// release on another thread while this document changes.
    BlockSnapshot snapshot() const { return m_blocks.snapshot(); }
    BlockPtr firstBlock() const { return blockAt(0); }
    BlockPtr lastBlock() const { return blockAt(blockCount() - 1); }

    /// Replaces the block that has `id` by `block` at the same index.
    bool replaceBlock(const QString &id, BlockPtr block) { return m_blocks.replace(id, std::move(block)); }
    /// Inserts `block` before `index`; blockCount() appends.
    void insertBlock(int index, BlockPtr block) { m_blocks.insert(index, std::move(block)); }
    bool removeBlock(const QString &id) { return m_blocks.remove(id); }
    void clear() { m_blocks.clear(); }

    /// Same blocks (by `Block::equals`) in the same order.
    bool equals(const EditorDocument &other) const;

    ListenerId addChangeListener(ChangeListener listener);
    void removeChangeListener(ListenerId id);
    /// Calls every registered listener, in registration order, with `log`.
    void notifyChangeListeners(const DocumentChangeLog &log) const;

private:
    BlockSequence m_blocks;
    std::map<ListenerId, ChangeListener> m_listeners;
    ListenerId m_nextListenerId = 1;
};

} // namespace nobrel::framework
