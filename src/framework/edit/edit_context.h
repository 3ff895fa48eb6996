// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/edit/edit_composer.h"
#include "framework/edit/edit_events.h"
#include "framework/model/editor_document.h"

#include <QVector>

#include <optional>

namespace nobrel::framework {

/// One primitive change, stored so that it can be reverted and re-applied.
///
/// Blocks are immutable and shared, so a step holds the old and the new block
/// pointer (never a copy of the document): a history entry costs the same in
/// a note and in a book.
struct HistoryStep
{
    enum class Type {
        InsertBlock,
        RemoveBlock,
        ReplaceBlock,
        Selection,
        PreferenceStyles,
        ComposingRegion,
        InteractionMode
    };
    Type type = Type::ReplaceBlock;
    int index = -1; ///< where the block was inserted or removed
    BlockPtr before; ///< removed or replaced block
    BlockPtr after; ///< inserted or replacing block
    OptionalSelection selectionBefore, selectionAfter;
    QVector<Attribution> stylesBefore, stylesAfter;
    std::optional<DocRange> regionBefore, regionAfter;
    bool modeBefore = false, modeAfter = false;

    bool isDocumentStep() const
    {
        return type == Type::InsertBlock || type == Type::RemoveBlock || type == Type::ReplaceBlock;
    }
};

/// What one transaction (or its reactions' part) recorded so far.
struct TransactionRecord
{
    ChangeList events;
    QVector<HistoryStep> steps;
    bool isEmpty() const { return events.isEmpty() && steps.isEmpty(); }
};

/// The one way a command changes the document and the composer.
///
/// Every mutation records a change event (for reactions and listeners) and a
/// history step (for undo) into the open transaction. Commands read the
/// document and composer through it and see every change already made in the
/// transaction. Operations that address a missing block, a block id already
/// present or an index out of range change nothing and answer false, so bad
/// input never corrupts the document.
class EditContext
{
public:
    EditContext(EditorDocument &document, EditComposer &composer) : m_document(document), m_composer(composer) {}

    const EditorDocument &document() const { return m_document; }
    const EditComposer &composer() const { return m_composer; }

    bool insertBlockAt(int index, BlockPtr block);
    bool insertBlockAfter(const QString &existingId, BlockPtr block);
    bool insertBlockBefore(const QString &existingId, BlockPtr block);
    /// Replaces the block by another one (maybe of another kind or id) at its index.
    bool replaceBlock(const QString &id, BlockPtr block);
    /// Replaces the block by a new version of itself (same id). `event`
    /// describes the change for reactions (text inserted or deleted); a plain
    /// content-changed event is recorded when it is null.
    bool updateBlock(const QString &id, BlockPtr block, EditEventPtr event = {});
    bool removeBlock(const QString &id);

    void setSelection(const OptionalSelection &selection, SelectionChangeKind kind, const QString &reason);
    void setPreferenceStyles(const QVector<Attribution> &styles);
    void setComposingRegion(const std::optional<DocRange> &region);
    void setInteractionMode(bool on);
    /// Records a marker event (such as the paragraph-submit marker).
    void addEvent(EditEventPtr event);

    /// The events recorded so far in the open transaction, reactions' included.
    ChangeList eventsSoFar() const;

private:
    friend class EditPipeline;
    void record(HistoryStep step, EditEventPtr event);
    /// Applies a step forwards or backwards (undo and redo), recording events
    /// but no step. Answers false when the document does not match the step.
    bool apply(const HistoryStep &step, bool forward);

    EditorDocument &m_document;
    EditComposer &m_composer;
    TransactionRecord *m_target = nullptr;
    const TransactionRecord *m_earlier = nullptr; ///< the triggering transaction while reactions run
};

} // namespace nobrel::framework
