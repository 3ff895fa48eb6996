// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/model/block_sequence.h"

#include "framework/model/nobrel_assert.h"

namespace nobrel::framework {

struct BlockSequence::Node
{
    BlockPtr block;
    Node *left = nullptr;
    Node *right = nullptr;
    Node *parent = nullptr;
    int size = 1;
    quint32 priority = 0;
};

BlockSequence::BlockSequence() = default;

BlockSequence::BlockSequence(const BlockList &blocks)
{
    for (const BlockPtr &block : blocks)
        insert(size(), block);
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
        destroy(m_root);
        m_root = std::exchange(other.m_root, nullptr);
        m_byId = std::move(other.m_byId);
        other.m_byId.clear();
        m_seed = other.m_seed;
    }
    return *this;
}

BlockSequence::~BlockSequence()
{
    destroy(m_root);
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

BlockSequence::Node *BlockSequence::merge(Node *left, Node *right)
{
    if (!left)
        return right;
    if (!right)
        return left;
    if (left->priority > right->priority) {
        left->right = merge(left->right, right);
        update(left);
        return left;
    }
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

void BlockSequence::destroy(Node *node)
{
    if (!node)
        return;
    destroy(node->left);
    destroy(node->right);
    delete node;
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
    delete middle;
    m_root = merge(left, right);
    if (m_root)
        m_root->parent = nullptr;
    return true;
}

void BlockSequence::clear()
{
    destroy(m_root);
    m_root = nullptr;
    m_byId.clear();
}

void BlockSequence::collect(const Node *node, BlockList &out)
{
    // Iterative in-order walk: a degenerate tree must not overflow the stack.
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

BlockList BlockSequence::toList() const
{
    BlockList out;
    out.reserve(size());
    collect(m_root, out);
    return out;
}

} // namespace nobrel::framework
