// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "editor/find_text_index.h"

#include "editor/md_table_node.h"
#include "framework/model/nobrel_assert.h"

#include <QSet>

#include <algorithm>

namespace nobrel::editor {

using namespace nobrel::framework;

namespace {

/// Blocks a chunk holds at most, so that a stretch of images or rules
/// (which add no text) still makes chunks that are cheap to rebuild.
int maxBlocksFor(int chunkCharacters)
{
    return std::max(4, chunkCharacters / 16);
}

bool samePlace(const FindTextIndex::Place &a, const FindTextIndex::Place &b)
{
    return a.offset == b.offset && a.block == b.block && a.row == b.row && a.column == b.column;
}

} // namespace

FindTextIndex::FindTextIndex(const EditorDocument &document, int chunkCharacters)
    : m_document(&document), m_chunkCharacters(std::max(1, chunkCharacters))
{
    buildAll();
}

FindTextIndex::~FindTextIndex() = default;

void FindTextIndex::appendBlock(Chunk &chunk, const BlockPtr &block) const
{
    const int index = int(chunk.blocks.size());
    chunk.blocks.append(block);
    if (const StyledText *text = textOf(*block)) {
        chunk.places.append({int(chunk.text.size()), index, -1, -1});
        chunk.text += text->text();
        chunk.text += QLatin1Char('\n');
        return;
    }
    if (block->kind() != BlockKind::Custom)
        return;
    const auto *table = block->as<MdTableNode>();
    if (!table)
        return;
    const QVector<MdTableRow> &rows = table->rows();
    for (int row = 0; row < rows.size(); ++row) {
        for (int column = 0; column < rows[row].size(); ++column) {
            chunk.places.append({int(chunk.text.size()), index, row, column});
            if (const MdTableCell &cell = rows[row][column])
                chunk.text += cell->text().text();
            chunk.text += QLatin1Char('\n');
        }
    }
}

void FindTextIndex::fillChunk(Chunk &chunk) const
{
    const BlockList blocks = std::move(chunk.blocks);
    chunk.blocks = BlockList();
    chunk.blocks.reserve(blocks.size());
    chunk.text.clear();
    chunk.places.clear();
    for (const BlockPtr &block : blocks)
        appendBlock(chunk, block);
    chunk.count = int(chunk.blocks.size());
    chunk.dirty = false;
    chunk.inserted.clear();
}

void FindTextIndex::buildAll()
{
    m_chunks.clear();
    m_chunkOf.clear();
    m_pending.clear();
    const BlockList blocks = m_document->blocks();
    m_chunkOf.reserve(int(blocks.size()));
    const int maxBlocks = maxBlocksFor(m_chunkCharacters);
    auto chunk = std::make_unique<Chunk>();
    for (const BlockPtr &block : blocks) {
        if (chunk->text.size() >= m_chunkCharacters || chunk->blocks.size() >= maxBlocks) {
            chunk->count = int(chunk->blocks.size());
            m_chunks.push_back(std::move(chunk));
            chunk = std::make_unique<Chunk>();
        }
        appendBlock(*chunk, block);
        m_chunkOf.insert(block->id(), chunk.get());
    }
    if (!chunk->blocks.isEmpty()) {
        chunk->count = int(chunk->blocks.size());
        m_chunks.push_back(std::move(chunk));
    }
    ++m_fullBuilds;
}

void FindTextIndex::noteChanges(const DocumentChangeLog &log)
{
    for (const DocumentEdit &edit : log) {
        const bool moved = edit.kind == DocumentEdit::Kind::BlockInserted || edit.kind == DocumentEdit::Kind::BlockRemoved;
        auto it = m_pending.find(edit.blockId);
        if (it == m_pending.end())
            m_pending.insert(edit.blockId, moved);
        else if (moved)
            it.value() = true;
    }
}

const FindTextIndex::Chunks &FindTextIndex::chunks()
{
    settle();
    return m_chunks;
}

void FindTextIndex::settle()
{
    if (m_pending.isEmpty()) {
        // An edit that bypassed the change log would leave the index behind
        // for good; a changed block count at least is noticed here.
        NOBREL_ASSERT(int(m_chunkOf.size()) == m_document->blockCount(), buildAll());
        return;
    }
    // Past a certain share of the note (a paste of a whole book, a reload
    // from raw source) building afresh is cheaper than patching.
    if (m_pending.size() > std::max(256, m_document->blockCount() / 8)) {
        buildAll();
        return;
    }
    const bool settled = settlePending();
    NOBREL_ASSERT(settled, buildAll());
}

bool FindTextIndex::settlePending()
{
    // Take out every block that was removed or may have moved; those only
    // changed in place keep their chunk. What is left of each chunk is then
    // in document order, and the blocks that arrived slot in by their index.
    QVector<QPair<int, QString>> arrivals;
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
        const QString &id = it.key();
        Chunk *old = m_chunkOf.value(id, nullptr);
        const bool present = m_document->contains(id);
        if (old && present && !it.value()) {
            old->dirty = true;
            continue;
        }
        if (old) {
            --old->count;
            old->dirty = true;
            m_chunkOf.remove(id);
        }
        if (present)
            arrivals.append({m_document->indexOf(id), id});
    }
    m_pending.clear();

    std::sort(arrivals.begin(), arrivals.end(),
              [](const QPair<int, QString> &a, const QPair<int, QString> &b) { return a.first < b.first; });
    if (m_chunks.empty() && !arrivals.isEmpty())
        m_chunks.push_back(std::make_unique<Chunk>());
    // Arrivals in ascending order: every block before the next one is
    // already counted, so its index falls inside (or at the end of) the
    // chunk that holds the block just before it.
    size_t c = 0;
    int start = 0;
    for (const auto &[index, id] : arrivals) {
        while (c + 1 < m_chunks.size() && index > start + m_chunks[c]->count) {
            start += m_chunks[c]->count;
            ++c;
        }
        Chunk &chunk = *m_chunks[c];
        if (index < start || index > start + chunk.count)
            return false;
        ++chunk.count;
        chunk.dirty = true;
        chunk.inserted.append(id);
        m_chunkOf.insert(id, &chunk);
    }
    if (int(m_chunkOf.size()) != m_document->blockCount())
        return false;

    start = 0;
    for (int i = 0; i < int(m_chunks.size());) {
        Chunk &chunk = *m_chunks[i];
        if (!chunk.dirty) {
            start += chunk.count;
            ++i;
            continue;
        }
        if (chunk.count == 0) {
            m_chunks.erase(m_chunks.begin() + i);
            continue;
        }
        if (!rebuildChunk(i, start))
            return false;
        start += chunk.count;
        i += splitIfLarge(i);
    }
    return true;
}

bool FindTextIndex::rebuildChunk(int chunkIndex, int start)
{
    Chunk &chunk = *m_chunks[chunkIndex];
    BlockList blocks(chunk.count);
    // Arrivals go to their places in the document...
    QSet<QString> arrived;
    for (const QString &id : qAsConst(chunk.inserted)) {
        if (m_chunkOf.value(id, nullptr) != &chunk || arrived.contains(id))
            continue; // left again, or went on to another chunk
        const int local = m_document->indexOf(id) - start;
        if (local < 0 || local >= chunk.count || blocks[local])
            return false;
        blocks[local] = m_document->blockById(id);
        arrived.insert(id);
    }
    // ...and the blocks that stayed fill the other places in their old order,
    // as they are now (a block changed in place has a new object).
    int slot = 0;
    for (const BlockPtr &old : qAsConst(chunk.blocks)) {
        const QString &id = old->id();
        if (m_chunkOf.value(id, nullptr) != &chunk || arrived.contains(id))
            continue;
        while (slot < chunk.count && blocks[slot])
            ++slot;
        if (slot == chunk.count)
            return false;
        blocks[slot] = m_document->blockById(id);
        if (!blocks[slot])
            return false;
        ++slot;
    }
    for (const BlockPtr &block : qAsConst(blocks)) {
        if (!block)
            return false;
    }
    // The stretch must begin and end where the document says it does.
    if (m_document->blockAt(start) != blocks.first() || m_document->blockAt(start + chunk.count - 1) != blocks.last())
        return false;
    chunk.blocks = std::move(blocks);
    fillChunk(chunk);
    return true;
}

int FindTextIndex::splitIfLarge(int chunkIndex)
{
    Chunk &chunk = *m_chunks[chunkIndex];
    const int maxBlocks = maxBlocksFor(m_chunkCharacters);
    if (chunk.blocks.size() < 2 || (chunk.text.size() <= 2 * m_chunkCharacters && chunk.blocks.size() <= 2 * maxBlocks))
        return 1;
    std::vector<std::unique_ptr<Chunk>> pieces;
    auto piece = std::make_unique<Chunk>();
    for (const BlockPtr &block : qAsConst(chunk.blocks)) {
        if (piece->text.size() >= m_chunkCharacters || piece->blocks.size() >= maxBlocks) {
            piece->count = int(piece->blocks.size());
            pieces.push_back(std::move(piece));
            piece = std::make_unique<Chunk>();
        }
        appendBlock(*piece, block);
        m_chunkOf.insert(block->id(), piece.get());
    }
    piece->count = int(piece->blocks.size());
    pieces.push_back(std::move(piece));
    const int made = int(pieces.size());
    m_chunks.erase(m_chunks.begin() + chunkIndex);
    m_chunks.insert(m_chunks.begin() + chunkIndex, std::make_move_iterator(pieces.begin()),
                    std::make_move_iterator(pieces.end()));
    return made;
}

bool FindTextIndex::matchesDocument()
{
    settle();
    const BlockList blocks = m_document->blocks();
    int at = 0;
    for (const std::unique_ptr<Chunk> &chunk : m_chunks) {
        if (chunk->dirty || chunk->count != chunk->blocks.size() || chunk->blocks.isEmpty())
            return false;
        Chunk fresh;
        for (const BlockPtr &block : qAsConst(chunk->blocks)) {
            if (at >= blocks.size() || blocks[at++] != block || m_chunkOf.value(block->id(), nullptr) != chunk.get())
                return false;
            appendBlock(fresh, block);
        }
        if (fresh.text != chunk->text || fresh.places.size() != chunk->places.size())
            return false;
        for (int i = 0; i < fresh.places.size(); ++i) {
            if (!samePlace(fresh.places[i], chunk->places[i]))
                return false;
        }
    }
    return at == blocks.size() && int(m_chunkOf.size()) == blocks.size();
}

} // namespace nobrel::editor
