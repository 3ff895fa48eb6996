// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/edit/edit_context.h"

#include <functional>
#include <optional>

namespace nobrel::framework {

/// One undoable unit: the steps of one transaction, or of several merged ones.
struct HistoryEntry
{
    QVector<HistoryStep> steps;
    bool hasDocumentEdit = false;
    /// Set when every document edit of the entry was text typed into this block.
    QString typedBlockId;
    /// The first and last characters typed, for entries of typing only.
    QChar firstTyped;
    QChar lastTyped;
    bool fromReactions = false;
    qint64 lastChangeMs = 0;

    /// Whether undoing the entry changes the document (rather than only the
    /// selection or the composer).
    bool containsDocumentEdit() const { return hasDocumentEdit; }
};

/// The undo and redo stacks with the grouping policy.
///
/// Grouping: an entry that changes only the selection or the composer merges
/// into a previous entry of the same sort, so clicking around is one step;
/// text typed into the same block within `mergeIntervalMs` of the previous
/// typing merges into it, up to the next word: a word typed after a space
/// starts a step of its own, so undo takes back a word (with the space and
/// punctuation after it) rather than a character or a whole sentence, as in
/// KTextEditor and Qt Creator. A pause of `mergeIntervalMs` ends a step too. The reactions' entry never merges into the entry that caused it,
/// so undo first takes back a conversion and then the typing behind it.
/// Merged steps are compacted (one block's successive versions collapse into
/// its first and last one), so a long typing run stays a few steps.
class EditHistory
{
public:
    EditHistory();

    void setMergeIntervalMs(int ms) { m_mergeIntervalMs = ms; }
    int mergeIntervalMs() const { return m_mergeIntervalMs; }
    /// The clock used for grouping, in milliseconds; tests set a fake one.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

    /// Adds what a transaction recorded. Does nothing for a record without steps.
    void record(const TransactionRecord &record, bool fromReactions);

    bool canUndo() const { return !m_undo.isEmpty(); }
    bool canRedo() const { return !m_redo.isEmpty(); }
    const QVector<HistoryEntry> &undoEntries() const { return m_undo; }
    const QVector<HistoryEntry> &redoEntries() const { return m_redo; }
    /// The entry undo would revert next, or nullptr.
    const HistoryEntry *lastEntry() const { return m_undo.isEmpty() ? nullptr : &m_undo.last(); }

    std::optional<HistoryEntry> takeUndo();
    std::optional<HistoryEntry> takeRedo();
    void pushUndo(HistoryEntry entry);
    void pushRedo(HistoryEntry entry);
    /// The next entry starts a new group whatever it is.
    void seal() { m_sealed = true; }
    void clear();

private:
    bool mayMerge(const HistoryEntry &previous, const HistoryEntry &next) const;
    static void appendCompacted(QVector<HistoryStep> &steps, const HistoryStep &step);

    QVector<HistoryEntry> m_undo;
    QVector<HistoryEntry> m_redo;
    std::function<qint64()> m_clock;
    int m_mergeIntervalMs = 1000;
    bool m_sealed = false;
};

} // namespace nobrel::framework
