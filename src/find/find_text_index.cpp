// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "find/find_text_index.h"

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

FindTextIndex::FindTextIndex(const EditorDocument &document, Chunks chunks, int chunkCharacters)
    : m_document(&document), m_chunkCharacters(std::max(1, chunkCharacters)), m_chunks(std::move(chunks))
{
    ++m_fullBuilds;
}

FindTextIndex::~FindTextIndex() = default;

QString FindTextIndex::wellFormed(const QString &text)
{
    const int n = int(text.size());
    QString out;
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate()) {
            if (out.isNull())
                out = text;
            out[i] = QChar(QChar::ReplacementCharacter);
        }
    }
    return out.isNull() ? text : out;
}

void FindTextIndex::appendBlock(Chunk &chunk, const BlockPtr &block)
{
    const int index = int(chunk.blocks.size());
    chunk.blocks.append(block);
    forEachSearchedText(*block, [&](int row, int column, const QString &text) {
        chunk.places.append({int(chunk.text.size()), index, row, column});
        chunk.text += text;
        chunk.text += QLatin1Char('\n');
        return true;
    });
}

void FindTextIndex::finishChunk(Chunk &chunk)
{
    chunk.count = int(chunk.blocks.size());
    chunk.dirty = false;
    chunk.departed.clear();
    chunk.arrived.clear();
    chunk.text = wellFormed(chunk.text);
    chunk.idHashes.resize(chunk.blocks.size());
    for (int i = 0; i < chunk.blocks.size(); ++i)
        chunk.idHashes[i] = qHash(chunk.blocks[i]->id());
    std::sort(chunk.idHashes.begin(), chunk.idHashes.end());
}

FindTextIndex::Chunks FindTextIndex::cut(const BlockList &blocks, int chunkCharacters)
{
    chunkCharacters = std::max(1, chunkCharacters);
    Chunks chunks;
    const int maxBlocks = maxBlocksFor(chunkCharacters);
    auto chunk = std::make_unique<Chunk>();
    for (const BlockPtr &block : blocks) {
        if (chunk->text.size() >= chunkCharacters || chunk->blocks.size() >= maxBlocks) {
            finishChunk(*chunk);
            chunks.push_back(std::move(chunk));
            chunk = std::make_unique<Chunk>();
        }
        appendBlock(*chunk, block);
    }
    if (!chunk->blocks.isEmpty()) {
        finishChunk(*chunk);
        chunks.push_back(std::move(chunk));
    }
    return chunks;
}

void FindTextIndex::buildAll()
{
    m_pending.clear();
    m_chunks = cut(m_document->blocks(), m_chunkCharacters);
    m_lastHit = 0;
    ++m_fullBuilds;
}

int FindTextIndex::totalCount() const
{
    int total = 0;
    for (const std::unique_ptr<Chunk> &chunk : m_chunks)
        total += chunk->count;
    return total;
}

void FindTextIndex::noteChanges(const DocumentChangeLog &log)
{
    for (const DocumentEdit &edit : log) {
        const bool moved =
            edit.kind == DocumentEdit::Kind::BlockInserted || edit.kind == DocumentEdit::Kind::BlockRemoved;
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
        NOBREL_ASSERT(totalCount() == m_document->blockCount(), buildAll());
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

int FindTextIndex::chunkOf(const QString &id) const
{
    const uint hash = qHash(id);
    const int n = int(m_chunks.size());
    for (int k = 0; k < n; ++k) {
        const int c = (m_lastHit + k) % n;
        const Chunk &chunk = *m_chunks[c];
        if (!std::binary_search(chunk.idHashes.begin(), chunk.idHashes.end(), hash))
            continue;
        for (const BlockPtr &block : chunk.blocks) {
            if (block->id() == id) {
                m_lastHit = c;
                return c;
            }
        }
    }
    return -1;
}

bool FindTextIndex::settlePending()
{
    // Every chunk still holds its blocks as of the last settle. Take out
    // each block that was removed or may have moved; those only changed in
    // place keep their chunk. What stays of each chunk is then in document
    // order, and the blocks that arrived slot in by their index.
    QVector<QPair<int, QString>> arrivals;
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
        const QString &id = it.key();
        const int old = chunkOf(id);
        const bool present = m_document->contains(id);
        if (old >= 0) {
            Chunk &chunk = *m_chunks[old];
            chunk.dirty = true;
            if (present && !it.value())
                continue;
            --chunk.count;
            chunk.departed.append(id);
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
        chunk.arrived.append(id);
    }
    if (totalCount() != m_document->blockCount())
        return false;

    start = 0;
    for (size_t i = 0; i < m_chunks.size();) {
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
        if (!rebuildChunk(chunk, start))
            return false;
        start += chunk.count;
        // A chunk that grew far past its size is cut again.
        const int maxBlocks = maxBlocksFor(m_chunkCharacters);
        if (chunk.blocks.size() > 1
            && (chunk.text.size() > 2 * m_chunkCharacters || chunk.blocks.size() > 2 * maxBlocks)) {
            Chunks pieces = cut(chunk.blocks, m_chunkCharacters);
            const size_t made = pieces.size();
            m_chunks.erase(m_chunks.begin() + i);
            m_chunks.insert(m_chunks.begin() + i, std::make_move_iterator(pieces.begin()),
                            std::make_move_iterator(pieces.end()));
            i += made;
        } else {
            ++i;
        }
    }
    m_lastHit = 0;
    return true;
}

bool FindTextIndex::rebuildChunk(Chunk &chunk, int start)
{
    BlockList blocks(chunk.count);
    // Arrivals go to their places in the document...
    for (const QString &id : qAsConst(chunk.arrived)) {
        const int local = m_document->indexOf(id) - start;
        if (local < 0 || local >= chunk.count || blocks[local])
            return false;
        blocks[local] = m_document->blockById(id);
    }
    // ...and the blocks that stayed fill the other places in their old order,
    // as they are now (a block changed in place is a new object).
    const QSet<QString> departed(chunk.departed.cbegin(), chunk.departed.cend());
    int slot = 0;
    for (const BlockPtr &old : qAsConst(chunk.blocks)) {
        if (departed.contains(old->id()))
            continue;
        while (slot < chunk.count && blocks[slot])
            ++slot;
        if (slot == chunk.count)
            return false;
        blocks[slot] = m_document->blockById(old->id());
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
    chunk.blocks.clear();
    chunk.text.clear();
    chunk.places.clear();
    for (const BlockPtr &block : qAsConst(blocks))
        appendBlock(chunk, block);
    finishChunk(chunk);
    return true;
}

bool FindTextIndex::matchesDocument()
{
    settle();
    const BlockList blocks = m_document->blocks();
    int at = 0;
    for (const std::unique_ptr<Chunk> &chunk : m_chunks) {
        if (chunk->dirty || chunk->count != chunk->blocks.size() || chunk->blocks.isEmpty())
            return false;
        if (at + chunk->count > blocks.size()
            || !std::equal(chunk->blocks.cbegin(), chunk->blocks.cend(), blocks.cbegin() + at))
            return false;
        at += chunk->count;
        Chunk fresh;
        for (const BlockPtr &block : qAsConst(chunk->blocks))
            appendBlock(fresh, block);
        finishChunk(fresh);
        if (fresh.text != chunk->text || fresh.idHashes != chunk->idHashes
            || fresh.places.size() != chunk->places.size())
            return false;
        for (int i = 0; i < fresh.places.size(); ++i) {
            if (!samePlace(fresh.places[i], chunk->places[i]))
                return false;
        }
    }
    return at == blocks.size();
}

} // namespace nobrel::editor
