// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/edit/edit_history.h"

#include <chrono>

namespace nobrel::framework {

EditHistory::EditHistory()
    : m_clock([] {
          // A steady clock never goes backwards when the system time is changed. Only differences
          // between two readings matter for merging.
          return std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now().time_since_epoch())
              .count();
      })
{}

void EditHistory::record(const TransactionRecord &record, bool fromReactions)
{
    // A transaction that recorded only events leaves the undo and redo lists untouched.
    if (record.steps.isEmpty())
        return;
    HistoryEntry entry;
    entry.fromReactions = fromReactions;
    entry.lastChangeMs = m_clock();
    bool allTyped = true;
    for (const EditEventPtr &event : record.events) {
        if (!event->isDocumentEdit())
            continue;
        entry.hasDocumentEdit = true;
        const auto *typed = event->as<TextInsertedEvent>();
        // The entry counts as typing only if each document edit is typed text in one and the same
        // block. Typing in b1 followed by any edit in b2 clears the block id below, which keeps
        // the entry from merging with other typing.
        if (!typed || !typed->isTyped() || (!entry.typedBlockId.isEmpty() && entry.typedBlockId != typed->blockId())) {
            allTyped = false;
        } else {
            entry.typedBlockId = typed->blockId();
            if (!typed->text().isEmpty()) {
                if (entry.firstTyped.isNull())
                    entry.firstTyped = typed->text().front();
                entry.lastTyped = typed->text().back();
            }
        }
    }
    if (!allTyped)
        entry.typedBlockId.clear();
    // Large pastes record tens of thousands of steps: grow the list once.
    entry.steps.reserve(record.steps.size());
    for (const HistoryStep &step : record.steps)
        appendCompacted(entry.steps, step);

    // Moving the caret after an undo keeps redo available; only a new document edit drops it.
    if (entry.hasDocumentEdit)
        m_redo.clear();
    if (!m_undo.isEmpty() && mayMerge(m_undo.last(), entry)) {
        HistoryEntry &previous = m_undo.last();
        for (const HistoryStep &step : std::as_const(entry.steps))
            appendCompacted(previous.steps, step);
        // The time moves on with each merge, so the limit applies to the pause between changes,
        // not to the whole entry. With a limit of 500 ms, changes at 0, 400 and 800 would share
        // one entry.
        previous.lastChangeMs = entry.lastChangeMs;
        previous.lastTyped = entry.lastTyped;
        previous.hasDocumentEdit = previous.hasDocumentEdit || entry.hasDocumentEdit;
    } else {
        m_undo.append(std::move(entry));
    }
    // A seal holds for one recorded entry only; the next one may merge again.
    m_sealed = false;
}

bool EditHistory::mayMerge(const HistoryEntry &previous, const HistoryEntry &next) const
{
    if (m_sealed)
        return false;
    // Entries without document edits merge whatever their age or origin, so a run of caret moves
    // takes one undo step. This must come before the check for reactions.
    if (!previous.hasDocumentEdit && !next.hasDocumentEdit)
        return true;
    if (previous.fromReactions || next.fromReactions)
        return false;
    // A word begun after a space is a new step; the space and punctuation
    // typed after a word stay with it.
    const bool startsWord = previous.lastTyped.isSpace() && !next.firstTyped.isNull() && !next.firstTyped.isSpace();
    // After "one " the letter "t" starts a new entry, while a second space still joins the old
    // one.
    return !next.typedBlockId.isEmpty() && next.typedBlockId == previous.typedBlockId && !startsWord
           && next.lastChangeMs - previous.lastChangeMs <= m_mergeIntervalMs;
}

void EditHistory::appendCompacted(QVector<HistoryStep> &steps, const HistoryStep &step)
{
    using Type = HistoryStep::Type;
    // Replacements of blocks and composer changes commute with each other, so a
    // new version of a block can fold into its last replacement as long as no
    // insertion or removal (which moves indices) lies in between.
    for (int i = steps.size() - 1; i >= 0; --i) {
        HistoryStep &earlier = steps[i];
        if (earlier.type == Type::InsertBlock || earlier.type == Type::RemoveBlock)
            break;
        if (earlier.type != step.type)
            continue;
        switch (step.type) {
        case Type::ReplaceBlock:
            // Comparing pointers finds the replacement that produced exactly this version. Steps
            // v0 to v1 and v1 to v2 become v0 to v2, so the version in between is no longer held.
            // A replacement of another block does not match, and the search goes on further back.
            if (earlier.after == step.before) {
                earlier.after = step.after;
                return;
            }
            continue;
        // Only the new value is overwritten; the earlier old value stays, so undo returns to the
        // state before the first of the folded changes.
        case Type::Selection: earlier.selectionAfter = step.selectionAfter; return;
        case Type::PreferenceStyles: earlier.stylesAfter = step.stylesAfter; return;
        case Type::ComposingRegion: earlier.regionAfter = step.regionAfter; return;
        case Type::InteractionMode: earlier.modeAfter = step.modeAfter; return;
        default: break;
        }
        break;
    }
    steps.append(step);
}

// The entry leaves the list for good, so the caller has to push it onto the redo side if it should
// remain available.
std::optional<HistoryEntry> EditHistory::takeUndo()
{
    if (m_undo.isEmpty())
        return std::nullopt;
    return m_undo.takeLast();
}

std::optional<HistoryEntry> EditHistory::takeRedo()
{
    if (m_redo.isEmpty())
        return std::nullopt;
    return m_redo.takeLast();
}

void EditHistory::pushUndo(HistoryEntry entry)
{
    m_undo.append(std::move(entry));
}

void EditHistory::pushRedo(HistoryEntry entry)
{
    m_redo.append(std::move(entry));
}

void EditHistory::clear()
{
    m_undo.clear();
    m_redo.clear();
    m_sealed = false;
}

} // namespace nobrel::framework
