// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/edit/edit_context.h"

#include "framework/model/nobrel_assert.h"

namespace nobrel::framework {

namespace {
// The event carries the kind and the id, not the block, so holding it does not keep the block
// alive.
EditEventPtr documentEvent(DocumentEdit::Kind kind, const QString &id)
{
    return std::make_shared<const DocumentEditEvent>(DocumentEdit{kind, id});
}
} // namespace

// Stores the undo step and its event together in the open transaction. The mutators change the
// document or composer first and call this afterwards, so both lists follow the order of the
// changes. A null event is allowed and leaves the step alone in the record.
void EditContext::record(HistoryStep step, EditEventPtr event)
{
    NOBREL_ASSERT(m_target, return );
    m_target->steps.append(std::move(step));
    if (event)
        m_target->events.append(std::move(event));
}

bool EditContext::insertBlockAt(int index, BlockPtr block)
{
    // An index equal to the block count is valid and appends: with 3 blocks, 0 to 3 pass and 4 is
    // refused. A duplicate id is refused because the other operations find blocks by id.
    if (!block || index < 0 || index > m_document.blockCount() || m_document.contains(block->id()))
        return false;
    m_document.insertBlock(index, block);
    HistoryStep step;
    step.type = HistoryStep::Type::InsertBlock;
    step.index = index;
    step.after = block;
    record(std::move(step), documentEvent(DocumentEdit::Kind::BlockInserted, block->id()));
    return true;
}

bool EditContext::insertBlockAfter(const QString &existingId, BlockPtr block)
{
    const int index = m_document.indexOf(existingId);
    // The sign must be tested before adding: for a missing id, -1 + 1 would give 0, a valid index,
    // and the block would land at the front of the document.
    return index >= 0 && insertBlockAt(index + 1, std::move(block));
}

bool EditContext::insertBlockBefore(const QString &existingId, BlockPtr block)
{
    const int index = m_document.indexOf(existingId);
    return index >= 0 && insertBlockAt(index, std::move(block));
}

bool EditContext::replaceBlock(const QString &id, BlockPtr block)
{
    const BlockPtr old = m_document.blockById(id);
    // The new block may keep the replaced block's id, but a different id must not already belong
    // to another block in the document.
    if (!old || !block || (block->id() != id && m_document.contains(block->id())))
        return false;
    m_document.replaceBlock(id, block);
    HistoryStep step;
    step.type = HistoryStep::Type::ReplaceBlock;
    step.before = old;
    step.after = block;
    // A replacement under another id is a removal and an insertion for listeners.
    if (block->id() == id) {
        record(std::move(step), documentEvent(DocumentEdit::Kind::BlockReplaced, id));
    } else {
        // One step covers both events, so the swap is reverted as a whole. The second event is
        // appended directly, because another call to record() would add a second step.
        record(std::move(step), documentEvent(DocumentEdit::Kind::BlockRemoved, id));
        m_target->events.append(documentEvent(DocumentEdit::Kind::BlockInserted, block->id()));
    }
    return true;
}

bool EditContext::updateBlock(const QString &id, BlockPtr block, EditEventPtr event)
{
    const BlockPtr old = m_document.blockById(id);
    // A changed id is refused here; replaceBlock() takes that case and reports it as a removal and
    // an insertion.
    if (!old || !block || block->id() != id)
        return false;
    m_document.replaceBlock(id, block);
    HistoryStep step;
    step.type = HistoryStep::Type::ReplaceBlock;
    step.before = old;
    step.after = block;
    // The history step is the same as for a replacement. Only the event differs, so reactions can
    // tell typed or deleted text from a swapped block.
    record(std::move(step), event ? std::move(event) : documentEvent(DocumentEdit::Kind::BlockContentChanged, id));
    return true;
}

bool EditContext::removeBlock(const QString &id)
{
    const int index = m_document.indexOf(id);
    if (index < 0)
        return false;
    HistoryStep step;
    step.type = HistoryStep::Type::RemoveBlock;
    step.index = index;
    // The block must be read before it is removed, since the step has to own it for undo. The
    // index is the one before removal: taking b from a, b, c stores 1, and inserting at 1 into a,
    // c restores the order.
    step.before = m_document.blockAt(index);
    m_document.removeBlock(id);
    record(std::move(step), documentEvent(DocumentEdit::Kind::BlockRemoved, id));
    return true;
}

void EditContext::setSelection(const OptionalSelection &selection, SelectionChangeKind kind, const QString &reason)
{
    const OptionalSelection old = m_composer.selection();
    m_composer.setSelection(selection);
    HistoryStep step;
    step.type = HistoryStep::Type::Selection;
    step.selectionBefore = old;
    step.selectionAfter = selection;
    // The event is recorded even when the selection stays: reactions such as
    // the image rule read "the last selection change" of an Enter.
    record(std::move(step), std::make_shared<const SelectionChangeEvent>(old, selection, kind, reason));
}

void EditContext::setPreferenceStyles(const QVector<Attribution> &styles)
{
    const QVector<Attribution> old = m_composer.preferenceStyles();
    m_composer.setPreferenceStyles(styles);
    // The comparison uses what the composer holds after the call, not the argument, so styles that
    // end up stored exactly as before leave neither a step nor an event. The step below takes its
    // new value from the composer for the same reason.
    if (old == m_composer.preferenceStyles())
        return;
    HistoryStep step;
    step.type = HistoryStep::Type::PreferenceStyles;
    step.stylesBefore = old;
    step.stylesAfter = m_composer.preferenceStyles();
    record(std::move(step), std::make_shared<const ComposerChangeEvent>(ComposerChangeEvent::Field::PreferenceStyles));
}

void EditContext::setComposingRegion(const std::optional<DocRange> &region)
{
    const std::optional<DocRange> old = m_composer.composingRegion();
    // An unchanged region returns before anything is recorded, so repeating the same region adds
    // nothing to the history.
    if (old == region)
        return;
    m_composer.setComposingRegion(region);
    HistoryStep step;
    step.type = HistoryStep::Type::ComposingRegion;
    step.regionBefore = old;
    step.regionAfter = region;
    record(std::move(step), std::make_shared<const ComposerChangeEvent>(ComposerChangeEvent::Field::ComposingRegion));
}

void EditContext::setInteractionMode(bool on)
{
    const bool old = m_composer.isInteractionMode();
    if (old == on)
        return;
    m_composer.setInteractionMode(on);
    HistoryStep step;
    step.type = HistoryStep::Type::InteractionMode;
    step.modeBefore = old;
    step.modeAfter = on;
    record(std::move(step), std::make_shared<const ComposerChangeEvent>(ComposerChangeEvent::Field::InteractionMode));
}

// Adds an event without a history step. A transaction that holds nothing but such events therefore
// creates no undo entry.
void EditContext::addEvent(EditEventPtr event)
{
    NOBREL_ASSERT(m_target && event, return );
    m_target->events.append(std::move(event));
}

ChangeList EditContext::eventsSoFar() const
{
    // While reactions run, the triggering transaction's events come first and the reactions' own
    // follow: 3 earlier and 2 new events give a list of 5 in that order. The result is a separate
    // list, so later events do not appear in it.
    ChangeList events;
    if (m_earlier)
        events = m_earlier->events;
    if (m_target)
        events += m_target->events;
    return events;
}

// Steps of one entry must be reverted last to first, because each stored index is valid only for
// the document as it stood around that step. A transaction must be open, since the events go
// straight to its record.
bool EditContext::apply(const HistoryStep &step, bool forward)
{
    using Type = HistoryStep::Type;
    auto append = [this](EditEventPtr event) { m_target->events.append(std::move(event)); };
    // Undoing a removal inserts, and undoing an insertion removes. For RemoveBlock going
    // backwards, false == false gives true, so the block is inserted; for InsertBlock going
    // backwards, true == false gives false, so it is removed. The other step types do not use the
    // value.
    const bool insert = (step.type == Type::InsertBlock) == forward;
    switch (step.type) {
    case Type::InsertBlock:
    case Type::RemoveBlock: {
        const BlockPtr block = step.type == Type::InsertBlock ? step.after : step.before;
        if (insert) {
            NOBREL_ASSERT(step.index >= 0 && step.index <= m_document.blockCount() && !m_document.contains(block->id()),
                          return false);
            m_document.insertBlock(step.index, block);
            append(documentEvent(DocumentEdit::Kind::BlockInserted, block->id()));
        } else {
            NOBREL_ASSERT(m_document.contains(block->id()), return false);
            m_document.removeBlock(block->id());
            append(documentEvent(DocumentEdit::Kind::BlockRemoved, block->id()));
        }
        return true;
    }
    case Type::ReplaceBlock: {
        // Going backwards swaps the two roles: the replacing block is looked up by its id and the
        // old one is put in its place.
        const BlockPtr from = forward ? step.before : step.after;
        const BlockPtr to = forward ? step.after : step.before;
        NOBREL_ASSERT(m_document.contains(from->id()), return false);
        m_document.replaceBlock(from->id(), to);
        if (from->id() == to->id()) {
            // Even a step that came from typing is reported as a plain replacement, so rules that
            // look for typed text do not fire again on undo or redo.
            append(documentEvent(DocumentEdit::Kind::BlockReplaced, to->id()));
        } else {
            append(documentEvent(DocumentEdit::Kind::BlockRemoved, from->id()));
            append(documentEvent(DocumentEdit::Kind::BlockInserted, to->id()));
        }
        return true;
    }
    case Type::Selection: {
        // The old value comes from the composer rather than the step, so the event reports the
        // move that really takes place.
        const OptionalSelection old = m_composer.selection();
        const OptionalSelection next = forward ? step.selectionAfter : step.selectionBefore;
        m_composer.setSelection(next);
        append(std::make_shared<const SelectionChangeEvent>(old, next, SelectionChangeKind::contentAlteration,
                                                            SelectionReasons::contentChange));
        return true;
    }
    case Type::PreferenceStyles:
        m_composer.setPreferenceStyles(forward ? step.stylesAfter : step.stylesBefore);
        append(std::make_shared<const ComposerChangeEvent>(ComposerChangeEvent::Field::PreferenceStyles));
        return true;
    case Type::ComposingRegion:
        m_composer.setComposingRegion(forward ? step.regionAfter : step.regionBefore);
        append(std::make_shared<const ComposerChangeEvent>(ComposerChangeEvent::Field::ComposingRegion));
        return true;
    case Type::InteractionMode:
        m_composer.setInteractionMode(forward ? step.modeAfter : step.modeBefore);
        append(std::make_shared<const ComposerChangeEvent>(ComposerChangeEvent::Field::InteractionMode));
        return true;
    }
    return false;
}

} // namespace nobrel::framework
