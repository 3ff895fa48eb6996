// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/model/block_sequence.h"

#include "framework/model/nobrel_assert.h"

#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <vector>

namespace nobrel::framework {

struct detail::BlockSequenceNode
{
    using Node = BlockSequenceNode;
    BlockPtr block;
    Node *left = nullptr;
    Node *right = nullptr;
    // Only the owning sequence reads or writes this; snapshots never do.
    Node *parent = nullptr;
    int size = 1;
    quint32 priority = 0;
    // The sequence's own link plus one per snapshot root or parent copy.
    std::atomic<int> references{1};
};

namespace {

using Node = detail::BlockSequenceNode;

void retain(Node *node)
{
    if (node)
        node->references.fetch_add(1, std::memory_order_relaxed);
}

/// Drops one reference and frees what nobody holds any more. Iterative: a
/// snapshot released on a pool thread may free a whole document.
void release(Node *node)
{
    std::vector<Node *> pending;
    while (node || !pending.empty()) {
        if (!node) {
            node = pending.back();
            pending.pop_back();
        }
        if (node->references.fetch_sub(1, std::memory_order_acq_rel) != 1) {
            node = nullptr;
            continue;
        }
        if (node->right)
            pending.push_back(node->right);
        Node *left = node->left;
        delete node;
        node = left;
    }
}

/// In-order walk that reads only child links and blocks, so it is safe on a
/// snapshot that another thread's sequence shares. Iterative: a degenerate
/// tree must not overflow the stack.
void collect(const Node *node, BlockList &out)
{
    QVector<const Node *> stack;
    while (node || !stack.isEmpty()) {
        while (node) {
            stack.append(node);
            node = node->left;
        }
        node = stack.takeLast();
        out.append(node->block);
        node = node->right;
    }
}

} // namespace

BlockSnapshot::BlockSnapshot(const BlockSnapshot &other)
    : m_root(other.m_root)
{
    retain(m_root);
}

BlockSnapshot &BlockSnapshot::operator=(const BlockSnapshot &other)
{
    if (this != &other) {
        retain(other.m_root);
        release(m_root);
        m_root = other.m_root;
    }
    return *this;
}

BlockSnapshot::BlockSnapshot(BlockSnapshot &&other) noexcept
    : m_root(std::exchange(other.m_root, nullptr))
{
}

BlockSnapshot &BlockSnapshot::operator=(BlockSnapshot &&other) noexcept
{
    if (this != &other) {
        release(m_root);
        m_root = std::exchange(other.m_root, nullptr);
    }
    return *this;
}

BlockSnapshot::~BlockSnapshot()
{
    release(m_root);
}

int BlockSnapshot::size() const
{
    return m_root ? m_root->size : 0;
}

BlockList BlockSnapshot::toList() const
{
    BlockList out;
    out.reserve(size());
    collect(m_root, out);
    return out;
}

BlockSequence::BlockSequence() = default;

BlockSequence::BlockSequence(const BlockList &blocks)
{
    // Built in one pass as a Cartesian tree over random priorities, keeping
    // the right spine on a stack: reading a large file must not pay a
    // logarithmic insert per block. The result is the same random treap that
    // inserting one block after another would give.
    m_byId.reserve(blocks.size());
    std::vector<Node *> spine;
    for (const BlockPtr &block : blocks) {
        NOBREL_ASSERT(block, continue);
        NOBREL_ASSERT(!m_byId.contains(block->id()), continue);
        auto *node = new Node;
        node->block = block;
        node->priority = nextPriority();
        m_byId.insert(block->id(), node);
        Node *below = nullptr;
        while (!spine.empty() && spine.back()->priority < node->priority) {
            below = spine.back();
            spine.pop_back();
            update(below); // its subtrees are complete once it leaves the spine
        }
        node->left = below;
        if (!spine.empty())
            spine.back()->right = node;
        spine.push_back(node);
    }
    m_root = spine.empty() ? nullptr : spine.front();
    while (!spine.empty()) {
        update(spine.back());
        spine.pop_back();
    }
}

BlockSequence::BlockSequence(const BlockSequence &other)
    : BlockSequence(other.toList())
{
}

BlockSequence &BlockSequence::operator=(const BlockSequence &other)
{
    if (this != &other) {
        BlockSequence copy(other);
        *this = std::move(copy);
    }
    return *this;
}

BlockSequence::BlockSequence(BlockSequence &&other) noexcept
    : m_root(std::exchange(other.m_root, nullptr)), m_byId(std::move(other.m_byId)), m_seed(other.m_seed)
{
    other.m_byId.clear();
}

BlockSequence &BlockSequence::operator=(BlockSequence &&other) noexcept
{
    if (this != &other) {
        release(m_root);
        m_root = std::exchange(other.m_root, nullptr);
        m_byId = std::move(other.m_byId);
        other.m_byId.clear();
        m_seed = other.m_seed;
    }
    return *this;
}

BlockSequence::~BlockSequence()
{
    release(m_root);
}

int BlockSequence::sizeOf(const Node *node)
{
    return node ? node->size : 0;
}

void BlockSequence::update(Node *node)
{
    node->size = 1 + sizeOf(node->left) + sizeOf(node->right);
    if (node->left)
        node->left->parent = node;
    if (node->right)
        node->right->parent = node;
}

quint32 BlockSequence::nextPriority()
{
    // xorshift32: priorities only need to be well spread, not unpredictable.
    m_seed ^= m_seed << 13;
    m_seed ^= m_seed >> 17;
    m_seed ^= m_seed << 5;
    return m_seed;
}

BlockSequence::Node *BlockSequence::exclusive(Node *node)
{
    // Reached from the root through nodes that are already exclusive, a node
    // with a single reference is held by this sequence alone. The acquire
    // pairs with a snapshot's release on another thread, which may just have
    // finished reading the node.
    if (node->references.load(std::memory_order_acquire) == 1)
        return node;
    auto *copy = new Node;
    copy->block = node->block;
    copy->left = node->left;
    copy->right = node->right;
    copy->size = node->size;
    copy->priority = node->priority;
    retain(copy->left);
    retain(copy->right);
    m_byId.insert(copy->block->id(), copy);
    release(node);
    return copy;
}

BlockSequence::Node *BlockSequence::exclusivePathTo(Node *node)
{
    // Cheap when no snapshot is alive: every node on the way up has a single
    // reference and nothing is copied.
    QVarLengthArray<Node *, 64> path; // the node first, the root last
    for (Node *step = node; step; step = step->parent)
        path.append(step);
    const bool shared = std::any_of(path.begin(), path.end(), [](const Node *step) {
        return step->references.load(std::memory_order_acquire) != 1;
    });
    if (!shared)
        return node;
    // Copy from the root down, so that each copy's children count the copy
    // as a second holder and are copied in turn.
    m_root = exclusive(m_root);
    m_root->parent = nullptr;
    update(m_root);
    Node *parent = m_root;
    for (qsizetype index = path.size() - 2; index >= 0; --index) {
        Node *&link = parent->left == path[index] ? parent->left : parent->right;
        link = exclusive(link);
        link->parent = parent;
        update(link);
        parent = link;
    }
    return parent;
}

BlockSequence::Node *BlockSequence::merge(Node *left, Node *right)
{
    if (!left)
        return right;
    if (!right)
        return left;
    if (left->priority > right->priority) {
        left = exclusive(left);
        left->right = merge(left->right, right);
        update(left);
        return left;
    }
    right = exclusive(right);
    right->left = merge(left, right->left);
    update(right);
    return right;
}

void BlockSequence::split(Node *root, int count, Node *&left, Node *&right)
{
    if (!root) {
        left = right = nullptr;
        return;
    }
    root = exclusive(root);
    if (sizeOf(root->left) < count) {
        split(root->right, count - sizeOf(root->left) - 1, root->right, right);
        left = root;
        update(root);
    } else {
        split(root->left, count, left, root->left);
        right = root;
        update(root);
    }
}

int BlockSequence::size() const
{
    return sizeOf(m_root);
}

BlockPtr BlockSequence::at(int index) const
{
    if (index < 0 || index >= size())
        return nullptr;
    const Node *node = m_root;
    while (node) {
        const int leftSize = sizeOf(node->left);
        if (index < leftSize) {
            node = node->left;
        } else if (index == leftSize) {
            return node->block;
        } else {
            index -= leftSize + 1;
            node = node->right;
        }
    }
    return nullptr;
}

BlockPtr BlockSequence::byId(const QString &id) const
{
    const Node *node = m_byId.value(id, nullptr);
    return node ? node->block : nullptr;
}

int BlockSequence::indexOf(const QString &id) const
{
    const Node *node = m_byId.value(id, nullptr);
    if (!node)
        return -1;
    int index = sizeOf(node->left);
    while (node->parent) {
        if (node->parent->right == node)
            index += sizeOf(node->parent->left) + 1;
        node = node->parent;
    }
    return index;
}

void BlockSequence::insert(int index, BlockPtr block)
{
    NOBREL_ASSERT(block, return);
    NOBREL_ASSERT(!m_byId.contains(block->id()), return);
    index = std::clamp(index, 0, size());
    auto *node = new Node;
    node->block = std::move(block);
    node->priority = nextPriority();
    m_byId.insert(node->block->id(), node);
    Node *left = nullptr;
    Node *right = nullptr;
    split(m_root, index, left, right);
    m_root = merge(merge(left, node), right);
    m_root->parent = nullptr;
}

bool BlockSequence::replace(const QString &id, BlockPtr block)
{
    NOBREL_ASSERT(block, return false);
    Node *node = m_byId.value(id, nullptr);
    if (!node)
        return false;
    node = exclusivePathTo(node);
    if (block->id() != id) {
        NOBREL_ASSERT(!m_byId.contains(block->id()), return false);
        m_byId.remove(id);
        m_byId.insert(block->id(), node);
    }
    node->block = std::move(block);
    return true;
}

bool BlockSequence::remove(const QString &id)
{
    const int index = indexOf(id);
    if (index < 0)
        return false;
    Node *left = nullptr;
    Node *middle = nullptr;
    Node *right = nullptr;
    split(m_root, index, left, middle);
    split(middle, 1, middle, right);
    m_byId.remove(id);
    release(middle);
    m_root = merge(left, right);
    if (m_root)
        m_root->parent = nullptr;
    return true;
}

void BlockSequence::clear()
{
    release(m_root);
    m_root = nullptr;
    m_byId.clear();
}

BlockList BlockSequence::toList() const
{
    BlockList out;
    out.reserve(size());
    collect(m_root, out);
    return out;
}

BlockSnapshot BlockSequence::snapshot() const
{
    retain(m_root);
    return BlockSnapshot(m_root);
}

} // namespace nobrel::framework
