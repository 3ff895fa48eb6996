// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/model/block.h"

#include <QHash>

namespace nobrel::framework {

/// An ordered sequence of blocks with logarithmic positional access and
/// id lookups that never scan.
///
/// The blocks sit in a randomised balanced tree (an implicit treap) whose
/// nodes know their subtree sizes and parents; a hash maps each id to its
/// node. The index of an id is then found by walking from the node to the
/// root, and inserting or removing in the middle of a book-length document
/// costs O(log n) instead of moving every block behind it.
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

private:
    struct Node;
    static int sizeOf(const Node *node);
    static void update(Node *node);
    static Node *merge(Node *left, Node *right);
    static void split(Node *root, int count, Node *&left, Node *&right);
    static void destroy(Node *node);
    static void collect(const Node *node, BlockList &out);
    quint32 nextPriority();

    Node *m_root = nullptr;
    QHash<QString, Node *> m_byId;
    quint32 m_seed = 0x9e3779b9u;
};

} // namespace nobrel::framework
