// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/model/block.h"

namespace nobrel::framework {

class BlockSequence;

namespace detail {
struct BlockSequenceNode;

/// The id index of a `BlockSequence`: an open-addressing table of node
/// pointers, each found by its block's id. A document holds one entry per
/// block, and a hash node per entry (with its own copy of the key) was most
/// of the cost of building and freeing a large document; a flat table is one
/// allocation however many blocks there are. The key is read from the
/// node's block, so it is never stored twice.
class BlockIdIndex
{
public:
    using Node = BlockSequenceNode;

    BlockIdIndex() = default;
    BlockIdIndex(const BlockIdIndex &) = delete;
    BlockIdIndex &operator=(const BlockIdIndex &) = delete;
    BlockIdIndex(BlockIdIndex &&other) noexcept;
    BlockIdIndex &operator=(BlockIdIndex &&other) noexcept;
    ~BlockIdIndex();

    static quint32 hashOf(const QString &id);

    void reserve(int count);
    /// The node whose block has `id`, or nullptr.
    Node *find(const QString &id) const;
    bool contains(const QString &id) const { return find(id) != nullptr; }
    /// Adds `node` under its block's id (and the hash stored in the node);
    /// false, changing nothing, when that id is already present.
    bool insert(Node *node);
    /// Puts `to` in the place of `from`, which must be present; both carry the same id.
    void repoint(const Node *from, Node *to);
    /// Removes `node`, which must be present.
    void remove(const Node *node);
    void clear();

private:
    struct Slot
    {
        Node *node;
        quint32 hash;
    };
    int slotOf(const Node *node) const;
    void grow();

    Slot *m_slots = nullptr;
    int m_mask = -1; ///< capacity - 1; the capacity is a power of two
    int m_count = 0;
};
} // namespace detail

/// The blocks of a `BlockSequence` as they were when the snapshot was taken.
///
/// Taking one costs O(1): it shares the sequence's tree nodes, and the
/// sequence copies a node before changing it once a snapshot holds it. A
/// snapshot may be read and released on another thread while the sequence
/// goes on changing on its own thread; that is what lets a background save
/// serialise a large document without the UI thread walking it first.
class BlockSnapshot
{
public:
    BlockSnapshot() = default;
    BlockSnapshot(const BlockSnapshot &other);
    BlockSnapshot &operator=(const BlockSnapshot &other);
    BlockSnapshot(BlockSnapshot &&other) noexcept;
    BlockSnapshot &operator=(BlockSnapshot &&other) noexcept;
    ~BlockSnapshot();

    int size() const;
    bool isEmpty() const { return size() == 0; }
    /// All blocks in order. O(n).
    BlockList toList() const;

private:
    friend class BlockSequence;
    using Node = detail::BlockSequenceNode;
    explicit BlockSnapshot(Node *root) : m_root(root) {}
    Node *m_root = nullptr;
};

/// An ordered sequence of blocks with logarithmic positional access and
/// id lookups that never scan.
///
/// The blocks sit in a randomised balanced tree (an implicit treap) whose
/// nodes know their subtree sizes and parents; a hash maps each id to its
/// node. The index of an id is then found by walking from the node to the
/// root, and inserting or removing in the middle of a book-length document
/// costs O(log n) instead of moving every block behind it.
///
/// Nodes are reference-counted so that snapshots can share them. A node that
/// only this sequence holds is changed in place; one that a snapshot also
/// holds is copied first, together with the path above it (path copying).
/// Parent links belong to this sequence alone: snapshots never read them, so
/// re-pointing a shared node's parent at its new copy is harmless.
class BlockSequence
{
public:
    BlockSequence();
    explicit BlockSequence(const BlockList &blocks);
    BlockSequence(const BlockSequence &other);
    BlockSequence &operator=(const BlockSequence &other);
    BlockSequence(BlockSequence &&other) noexcept;
    BlockSequence &operator=(BlockSequence &&other) noexcept;
    ~BlockSequence();

    int size() const;
    bool isEmpty() const { return size() == 0; }
    /// The block at `index`, or nullptr when out of range. O(log n).
    BlockPtr at(int index) const;
    /// The block with `id`, or nullptr. O(1).
    BlockPtr byId(const QString &id) const;
    /// The index of `id`, or -1. O(log n).
    int indexOf(const QString &id) const;
    bool contains(const QString &id) const { return m_byId.contains(id); }

    /// Inserts before `index` (size() appends). O(log n).
    void insert(int index, BlockPtr block);
    /// Replaces the block with `id` in place; the new block may carry another id.
    bool replace(const QString &id, BlockPtr block);
    /// Removes the block with `id`. O(log n).
    bool remove(const QString &id);
    void clear();

    /// All blocks in order. O(n).
    BlockList toList() const;
    /// The blocks as they are now, shared rather than copied. O(1).
    BlockSnapshot snapshot() const;

private:
    using Node = detail::BlockSequenceNode;
    static int sizeOf(const Node *node);
    static void update(Node *node);
    Node *exclusive(Node *node);
    Node *exclusivePathTo(Node *node);
    Node *merge(Node *left, Node *right);
    void split(Node *root, int count, Node *&left, Node *&right);
    quint32 nextPriority();

    Node *m_root = nullptr;
    detail::BlockIdIndex m_byId;
    quint32 m_seed = 0x9e3779b9u;
};

} // namespace nobrel::framework
