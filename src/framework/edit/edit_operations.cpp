// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/edit/edit_operations.h"

#include "framework/edit/deletion_commands.h"
#include "framework/edit/document_positions.h"
#include "framework/edit/text_boundaries.h"

#include <QClipboard>
#include <QGuiApplication>

namespace nobrel::framework {

// Translates menu, shortcut and keyboard actions into requests for the edit pipeline, based on the
// composer's current selection. Caret movement first works out a target position, from the
// document alone or from the view's layout, and then submits a new selection. Deleting computes
// the resulting caret before it submits, and pasting over a selection builds on deleting. With no
// selection these actions do nothing, except selecting all, which needs only a document that is
// not empty.
void EditOperations::select(const DocSelection &selection, SelectionChangeKind kind)
{
    m_editor.submit(makeRequest(SetSelectionRequest(selection, kind, SelectionReasons::userInteraction)));
}

void EditOperations::toggleStyles(const QVector<Attribution> &styles)
{
    const OptionalSelection &selection = m_editor.composer().selection();
    if (!selection)
        return;
    if (selection->isCollapsed())
        m_editor.submit(makeRequest(TogglePreferenceStylesRequest(styles)));
    else
        m_editor.submit(makeRequest(ToggleStylesRequest({selection->base, selection->extent}, styles)));
}

void EditOperations::selectAll()
{
    const EditorDocument &document = m_editor.document();
    // An empty document has no first or last block to dereference below.
    if (document.isEmpty())
        return;
    select({startOfBlock(*document.firstBlock()), endOfBlock(*document.lastBlock())},
           SelectionChangeKind::selectionExpansion);
}

std::optional<DocPosition> EditOperations::caretAfterDeletingSelection() const
{
    const OptionalSelection &selection = m_editor.composer().selection();
    if (!selection || selection->isCollapsed())
        return std::nullopt;
    return caretAfterDeletingRange(m_editor.document(), selection->base, selection->extent);
}

bool EditOperations::deleteSelection()
{
    const OptionalSelection selection = m_editor.composer().selection();
    // Worked out before the deletion, while the blocks at both ends of the selection still exist.
    const std::optional<DocPosition> caret = caretAfterDeletingSelection();
    if (!selection || !caret)
        return false;
    // Both requests go in one submission, so a single undo brings back the content and the old
    // selection together. The caret comes second because its position refers to the document after
    // the deletion.
    m_editor.submit({
        makeRequest(DeleteRangeRequest({selection->base, selection->extent})),
        makeRequest(SetSelectionRequest(DocSelection::collapsed(*caret), SelectionChangeKind::contentDeletion,
                                        SelectionReasons::userInteraction)),
    });
    return true;
}

void EditOperations::paste(const QString &text)
{
    const OptionalSelection selection = m_editor.composer().selection();
    if (!selection || text.isEmpty())
        return;
    // The hook runs before the transaction below is opened; when it answers true, nothing more is
    // deleted or inserted here.
    if (!selection->isCollapsed() && m_pasteHook && m_pasteHook(m_editor, *selection, text))
        return;
    // Held open over both submissions, so that deleting and inserting count as one transaction;
    // the nested submissions do not finish it.
    EditTransaction transaction(m_editor);
    if (!selection->isCollapsed() && !deleteSelection())
        return;
    // Read again because deleteSelection() has moved the caret; the copy taken above still
    // describes the old range.
    const OptionalSelection &caret = m_editor.composer().selection();
    if (caret)
        m_editor.submit(makeRequest(PasteRequest(caret->extent, text)));
}

void EditOperations::pasteFromClipboard()
{
    // A clipboard without text yields an empty string, on which paste() returns at once.
    if (const QClipboard *clipboard = QGuiApplication::clipboard())
        paste(clipboard->text());
}

void EditOperations::collapseSelection()
{
    const OptionalSelection &selection = m_editor.composer().selection();
    if (selection && !selection->isCollapsed())
        select(DocSelection::collapsed(selection->extent), SelectionChangeKind::caretPlacement);
}

bool EditOperations::moveCaret(Movement movement, Direction direction, bool extend)
{
    const OptionalSelection selection = m_editor.composer().selection();
    // target() dereferences the block that the extent names, so the selection has to match the
    // document before it is used.
    if (!selection || !isValidSelection(m_editor.document(), *selection))
        return false;
    // Without extending, an expanded selection collapses to the side moved towards.
    if (!extend && !selection->isCollapsed() && movement == Movement::Character) {
        // The base may lie behind the extent, so the range is put in document order first. With
        // base 8 and extent 3 in one block, Backward lands on 3 and Forward on 8, with no further
        // step.
        const DocRange range = orderedRange(m_editor.document(), *selection);
        select(DocSelection::collapsed(direction == Direction::Backward ? range.start : range.end),
               SelectionChangeKind::caretPlacement);
        return true;
    }
    // Movement starts at the extent. When extending, the base stays put: base 2 and extent 5 moved
    // forward to 6 select from 2 to 6.
    const std::optional<DocPosition> to = target(selection->extent, movement, direction);
    if (!to)
        return false;
    if (extend)
        select({selection->base, *to}, SelectionChangeKind::selectionExpansion);
    else
        select(DocSelection::collapsed(*to), SelectionChangeKind::caretPlacement);
    return true;
}

std::optional<DocPosition> EditOperations::target(const DocPosition &from, Movement movement, Direction direction) const
{
    const EditorDocument &document = m_editor.document();
    const bool forward = direction == Direction::Forward;
    const DocumentLayout *geometry = layout();
    switch (movement) {
    case Movement::Line:
        return geometry ? (forward ? geometry->positionBelow(from) : geometry->positionAbove(from)) : std::nullopt;
    case Movement::LineBoundary:
        return geometry ? (forward ? geometry->lineEnd(from) : geometry->lineStart(from)) : std::nullopt;
    case Movement::Page:
        return geometry ? (forward ? geometry->pageBelow(from) : geometry->pageAbove(from)) : std::nullopt;
    case Movement::DocumentBoundary:
        return forward ? endOfBlock(*document.lastBlock()) : startOfBlock(*document.firstBlock());
    case Movement::Character:
    case Movement::Word: break;
    }
    const BlockPtr block = document.blockById(from.blockId);
    const int index = document.indexOf(from.blockId);
    auto neighbour = [&]() -> std::optional<DocPosition> {
        const int other = index + (forward ? 1 : -1);
        if (other < 0 || other >= document.blockCount())
            return std::nullopt;
        const BlockPtr next = document.blockAt(other);
        return forward ? startOfBlock(*next) : endOfBlock(*next);
    };
    if (const StyledText *text = textOf(*block)) {
        const int offset = from.position.asText().offset;
        if (forward ? offset >= text->length() : offset <= 0)
            return neighbour();
        const bool word = movement == Movement::Word;
        const int to =
            forward
                ? (word ? nextWordBoundary(text->text(), offset) : nextGraphemeBoundary(text->text(), offset))
                : (word ? previousWordBoundary(text->text(), offset) : previousGraphemeBoundary(text->text(), offset));
        return DocPosition{block->id(), NodePosition::text(to)};
    }
    if (from.position.isEdge()) {
        const bool atFarEdge = forward ? from.position.asEdge().isDownstream() : from.position.asEdge().isUpstream();
        if (atFarEdge)
            return neighbour();
        return DocPosition{block->id(), forward ? NodePosition::downstream() : NodePosition::upstream()};
    }
    // Inside an editable block its layout knows the next position (the next cell).
    return geometry ? geometry->positionBeside(from, forward, movement == Movement::Word) : std::nullopt;
}

} // namespace nobrel::framework
