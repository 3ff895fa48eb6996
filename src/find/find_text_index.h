// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "blocks/md_table_node.h"
#include "framework/model/editor_document.h"

#include <QHash>
#include <QString>
#include <QVector>

#include <memory>
#include <vector>

namespace nobrel::editor {

/// Calls `visit(row, column, text)` for each text of `block` that find
/// searches, in order: a text block's own text (row and column -1), or each
/// cell of a table row by row (an absent cell as empty text); other blocks
/// have none. Stops and answers false as soon as `visit` answers false.
template<typename Visit>
bool forEachSearchedText(const framework::Block &block, Visit &&visit)
{
    if (const framework::StyledText *text = framework::textOf(block))
        return visit(-1, -1, text->text());
    if (block.kind() != framework::BlockKind::Custom)
        return true;
    const auto *table = block.as<MdTableNode>();
    if (!table)
        return true;
    const QVector<MdTableRow> &rows = table->rows();
    for (int row = 0; row < rows.size(); ++row) {
        for (int column = 0; column < rows[row].size(); ++column) {
            const MdTableCell &cell = rows[row][column];
            if (!visit(row, column, cell ? cell->text().text() : QString()))
                return false;
        }
    }
    return true;
}

/// The searchable texts of one document, kept ready for find.
///
/// Find runs again after every burst of edits while the find bar is open.
/// Gathering a book-length note's texts afresh each time costs far more
/// than the search itself, so the texts are kept here across searches and
/// follow the document's edits: the blocks are cut into chunks of a few
/// thousand characters, each holding its texts (text blocks, and the cells
/// of tables row by row) joined by line breaks and where each one starts.
/// An edit marks only the chunks of the blocks it touched, and the next
/// search rebuilds just those, so a keystroke costs one chunk, not the note.
///
/// The index is told about edits through `noteChanges` (the document's
/// change log of each transaction) and settles them lazily in `chunks()`,
/// when no transaction is under way: a listener may be called while a
/// follow-up transaction has already changed the document again, so the
/// logs are only collected as they come, and the document as it is when
/// the index settles is what counts. Checks on every settle (block counts,
/// the ends of each rebuilt chunk) catch an edit that was never reported;
/// the index then logs it and rebuilds itself whole instead of searching
/// stale text.
class FindTextIndex
{
public:
    /// Where one searched text starts in its chunk's joined string.
    struct Place
    {
        int offset = 0;
        /// The block, as its index into the chunk's `blocks`.
        int block = 0;
        /// The cell of a table; -1 for a text block.
        int row = -1;
        int column = -1;
    };

    /// A stretch of consecutive blocks of the document.
    struct Chunk
    {
        /// The blocks of the stretch, images and rules included.
        framework::BlockList blocks;
        /// The texts of the blocks, each followed by a line break, with any
        /// lone surrogate read as U+FFFD (see `wellFormed`).
        QString text;
        /// One entry per text, in order of `offset`.
        QVector<Place> places;

        /// `qHash` of every block id, sorted: finds a block's chunk without
        /// a hash entry per block (the index of a book would spend more on
        /// those than on its texts).
        QVector<uint> idHashes;

        // Bookkeeping of one settle.
        int count = 0; ///< blocks of the document in this stretch now
        bool dirty = false;
        QVector<QString> departed; ///< ids of `blocks` that left
        QVector<QString> arrived; ///< ids that came in
    };
    using Chunks = std::vector<std::unique_ptr<Chunk>>;

    /// Characters a chunk holds before the next block starts a new one. A
    /// keystroke rebuilds one chunk; a search pays a small fixed cost per
    /// chunk.
    static constexpr int defaultChunkCharacters = 16384;

    /// Builds the index of `document`, which must outlive it.
    explicit FindTextIndex(const framework::EditorDocument &document, int chunkCharacters = defaultChunkCharacters);
    /// An index of `document` over chunks cut beforehand by `cut` from
    /// exactly the document's blocks.
    FindTextIndex(const framework::EditorDocument &document, Chunks chunks,
                  int chunkCharacters = defaultChunkCharacters);

    /// Cuts `blocks` into chunks. It reads nothing but the blocks, which are
    /// immutable, so it may run on a worker thread over a snapshot.
    static Chunks cut(const framework::BlockList &blocks, int chunkCharacters = defaultChunkCharacters);
    ~FindTextIndex();
    FindTextIndex(const FindTextIndex &) = delete;
    FindTextIndex &operator=(const FindTextIndex &) = delete;

    const framework::EditorDocument &document() const { return *m_document; }

    /// Records the edits of one transaction; nothing is rebuilt yet.
    void noteChanges(const framework::DocumentChangeLog &log);

    /// The chunks in document order, brought up to date with every edit
    /// noted so far.
    const Chunks &chunks();

    /// Whether the chunks hold exactly what a fresh index of the document
    /// would, block for block and text for text. Walks the whole document.
    bool matchesDocument();

    /// How often the index was built from the whole document (once at
    /// construction, then after large edits or a failed check).
    int fullBuilds() const { return m_fullBuilds; }

    /// `text` with every lone surrogate replaced by U+FFFD, so that the
    /// regular-expression engine can be told not to check it again on every
    /// call (it refuses ill-formed text outright). Offsets stay the same.
    static QString wellFormed(const QString &text);

private:
    void buildAll();
    void settle();
    bool settlePending();
    int chunkOf(const QString &id) const;
    bool rebuildChunk(Chunk &chunk, int start);
    static void finishChunk(Chunk &chunk);
    static void appendBlock(Chunk &chunk, const framework::BlockPtr &block);
    int totalCount() const;

    const framework::EditorDocument *m_document;
    int m_chunkCharacters;
    Chunks m_chunks;
    /// Ids named by edits since the last settle; true when the block was
    /// inserted or removed (it may have moved), false when only its
    /// content changed in place.
    QHash<QString, bool> m_pending;
    /// The chunk where the last lookup found its block: keystrokes come in runs.
    mutable int m_lastHit = 0;
    int m_fullBuilds = 0;
};

} // namespace nobrel::editor
