// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/model/block_sequence.h"

#include "framework/model/nobrel_assert.h"

#include <QHashFunctions>
#include <QRandomGenerator>
#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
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
    quint32 idHash = 0; // BlockIdIndex::hashOf(block->id())
    // The sequence's own link plus one per snapshot root or parent copy.
    std::atomic<int> references{1};
    // Set when the node was carved from a region (a sequence built from a
    // list); such a node gives its memory back through the region.
    ArenaRegion *region = nullptr;
};

namespace {

using Node = detail::BlockSequenceNode;

void retain(Node *node)
{
    if (node)
        node->references.fetch_add(1, std::memory_order_relaxed);
}

void destroy(Node *node)
{
    if (detail::ArenaRegion *region = node->region) {
        node->~Node();
        region->release();
    } else {
        delete node;
    }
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
        destroy(node);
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

namespace detail {

BlockIdIndex::BlockIdIndex(BlockIdIndex &&other) noexcept
    : m_slots(std::exchange(other.m_slots, nullptr)), m_mask(std::exchange(other.m_mask, -1)),
      m_count(std::exchange(other.m_count, 0))
{}

BlockIdIndex &BlockIdIndex::operator=(BlockIdIndex &&other) noexcept
{
    if (this != &other) {
        std::free(m_slots);
        m_slots = std::exchange(other.m_slots, nullptr);
        m_mask = std::exchange(other.m_mask, -1);
        m_count = std::exchange(other.m_count, 0);
    }
    return *this;
}

BlockIdIndex::~BlockIdIndex()
{
    std::free(m_slots);
}

quint32 BlockIdIndex::hashOf(const QString &id)
{
    // Seeded per process so that no file can choose ids that collide; the
    // final mix spreads the bits, because the table uses the low ones.
    static const uint seed = QRandomGenerator::system()->generate();
    quint32 h = qHash(id, seed);
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

void BlockIdIndex::reserve(int count)
{
    // At most three quarters full: probes stay short.
    qint64 capacity = 16;
    while (capacity * 3 < qint64(count) * 4)
        capacity *= 2;
    if (capacity <= qint64(m_mask) + 1)
        return;
    Slot *old = m_slots;
    const int oldCapacity = m_mask + 1;
    auto *slots = static_cast<Slot *>(std::calloc(size_t(capacity), sizeof(Slot)));
    if (!slots)
        throw std::bad_alloc();
    m_slots = slots;
    m_mask = int(capacity - 1);
    for (int i = 0; i < oldCapacity; ++i) {
        if (!old[i].node)
            continue;
        int at = int(old[i].hash) & m_mask;
        while (m_slots[at].node)
            at = (at + 1) & m_mask;
        m_slots[at] = old[i];
    }
    std::free(old);
}

void BlockIdIndex::grow()
{
    // The smallest table that holds one more entry: twice the current one.
    reserve(m_count + 1);
}

BlockIdIndex::Node *BlockIdIndex::find(const QString &id) const
{
    if (!m_slots)
        return nullptr;
    const quint32 hash = hashOf(id);
    for (int at = int(hash) & m_mask;; at = (at + 1) & m_mask) {
        const Slot &slot = m_slots[at];
        if (!slot.node)
            return nullptr;
        if (slot.hash == hash && slot.node->block->id() == id)
            return slot.node;
    }
}

bool BlockIdIndex::insert(Node *node)
{
    if (qint64(m_count + 1) * 4 > qint64(m_mask + 1) * 3)
        grow();
    const QString &id = node->block->id();
    int at = int(node->idHash) & m_mask;
    for (; m_slots[at].node; at = (at + 1) & m_mask) {
        if (m_slots[at].hash == node->idHash && m_slots[at].node->block->id() == id)
            return false;
    }
    m_slots[at] = {node, node->idHash};
    ++m_count;
    return true;
}

int BlockIdIndex::slotOf(const Node *node) const
{
    if (!m_slots)
        return -1;
    for (int at = int(node->idHash) & m_mask; m_slots[at].node; at = (at + 1) & m_mask) {
        if (m_slots[at].node == node)
            return at;
    }
    return -1;
}

void BlockIdIndex::repoint(const Node *from, Node *to)
{
    const int at = slotOf(from);
    NOBREL_ASSERT(at >= 0, return );
    m_slots[at].node = to;
}

void BlockIdIndex::remove(const Node *node)
{
    int hole = slotOf(node);
    NOBREL_ASSERT(hole >= 0, return );
    // Backward shift: entries after the hole that may sit in it move up, so
    // that every probe sequence stays unbroken without tombstones.
    for (int next = (hole + 1) & m_mask; m_slots[next].node; next = (next + 1) & m_mask) {
        const int home = int(m_slots[next].hash) & m_mask;
        const bool staysPut = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
        if (staysPut)
            continue;
        m_slots[hole] = m_slots[next];
        hole = next;
    }
    m_slots[hole] = {nullptr, 0};
    --m_count;
}

void BlockIdIndex::clear()
{
    std::free(m_slots);
    m_slots = nullptr;
    m_mask = -1;
    m_count = 0;
}

} // namespace detail

BlockSnapshot::BlockSnapshot(const BlockSnapshot &other) : m_root(other.m_root)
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

BlockSnapshot::BlockSnapshot(BlockSnapshot &&other) noexcept : m_root(std::exchange(other.m_root, nullptr)) {}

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
    // The nodes come from one region: a large document's nodes are then
    // a few allocations, made and freed at once, instead of one per block.
    m_byId.reserve(int(blocks.size()));
    BlockArena arena(size_t(blocks.size()) * sizeof(Node));
    std::vector<Node *> spine;
    for (const BlockPtr &block : blocks) {
        NOBREL_ASSERT(block, continue);
        auto *node = new (arena.region()->allocate(sizeof(Node), alignof(Node))) Node;
        node->region = arena.region();
        node->block = block;
        node->idHash = detail::BlockIdIndex::hashOf(block->id());
        const bool unique = m_byId.insert(node);
        NOBREL_ASSERT(unique, destroy(node); continue);
        node->priority = nextPriority();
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

BlockSequence::BlockSequence(const BlockSequence &other) : BlockSequence(other.toList()) {}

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
{}

BlockSequence &BlockSequence::operator=(BlockSequence &&other) noexcept
{
    if (this != &other) {
        release(m_root);
        m_root = std::exchange(other.m_root, nullptr);
        m_byId = std::move(other.m_byId);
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
    copy->idHash = node->idHash;
    retain(copy->left);
    retain(copy->right);
    m_byId.repoint(node, copy);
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
    const Node *node = m_byId.find(id);
    return node ? node->block : nullptr;
}

int BlockSequence::indexOf(const QString &id) const
{
    const Node *node = m_byId.find(id);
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
    NOBREL_ASSERT(block, return );
    auto *node = new Node;
    node->block = std::move(block);
    node->idHash = detail::BlockIdIndex::hashOf(node->block->id());
    const bool unique = m_byId.insert(node);
    NOBREL_ASSERT(unique, destroy(node); return );
    index = std::clamp(index, 0, size());
    node->priority = nextPriority();
    Node *left = nullptr;
    Node *right = nullptr;
    split(m_root, index, left, right);
    m_root = merge(merge(left, node), right);
    m_root->parent = nullptr;
}

bool BlockSequence::replace(const QString &id, BlockPtr block)
{
    NOBREL_ASSERT(block, return false);
    Node *node = m_byId.find(id);
    if (!node)
        return false;
    const bool sameId = block->id() == id;
    NOBREL_ASSERT(sameId || !m_byId.contains(block->id()), return false);
    node = exclusivePathTo(node);
    if (sameId) {
        node->block = std::move(block);
        return true;
    }
    m_byId.remove(node);
    node->block = std::move(block);
    node->idHash = detail::BlockIdIndex::hashOf(node->block->id());
    m_byId.insert(node);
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
    m_byId.remove(middle);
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
