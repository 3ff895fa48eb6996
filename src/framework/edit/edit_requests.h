// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/edit/selection_change.h"
#include "framework/model/block.h"
#include "framework/model/positions.h"
#include "framework/model/styled_text.h"

#include <QString>
#include <QVector>

#include <memory>

namespace nobrel::framework {

/// An immutable description of one change to make.
///
/// Callers build a request, wrap it (`makeRequest`) and submit it to the
/// `EditPipeline`; request handlers match the kinds they take with `as<T>()`
/// and answer a command. The pipeline only ever sees requests through a
/// pointer to const, so a request cannot change once submitted. The
/// application derives its own requests from this class the same way.
class EditRequest
{
public:
    virtual ~EditRequest() = default;
    /// The request kind's name ("InsertTextAtCaretRequest"), used in errors.
    virtual QString name() const = 0;
    /// The name plus the request's fields, for errors and logs.
    virtual QString toString() const { return name(); }

    template<typename T>
    const T *as() const
    {
        return dynamic_cast<const T *>(this);
    }
};
using EditRequestPtr = std::shared_ptr<const EditRequest>;
using RequestList = QVector<EditRequestPtr>;

/// Wraps a request value for submission: `makeRequest(SetSelectionRequest{…})`.
template<typename T>
EditRequestPtr makeRequest(T request)
{
    return std::make_shared<const T>(std::move(request));
}

#define NOBREL_EDIT_REQUEST(Name)                                                                                      \
    QString name() const override                                                                                      \
    {                                                                                                                  \
        return QStringLiteral(#Name);                                                                                  \
    }

/// Sets the selection.
struct SetSelectionRequest : EditRequest
{
    NOBREL_EDIT_REQUEST(SetSelectionRequest)
    SetSelectionRequest(DocSelection selection, SelectionChangeKind kind, QString reason)
        : selection(std::move(selection)), kind(kind), reason(std::move(reason))
    {}
    QString toString() const override { return name() + QLatin1Char('(') + selection.toString() + QLatin1Char(')'); }
    DocSelection selection;
    SelectionChangeKind kind;
    QString reason;
};

/// Clears the selection.
struct DropSelectionRequest : EditRequest
{
    NOBREL_EDIT_REQUEST(DropSelectionRequest)
    explicit DropSelectionRequest(QString reason = SelectionReasons::userInteraction) : reason(std::move(reason)) {}
    QString reason;
};

/// Removes every preference style from the composer.
struct ClearPreferenceStylesRequest : EditRequest
{
    NOBREL_EDIT_REQUEST(ClearPreferenceStylesRequest)
};

/// Replaces the composer's preference styles.
struct SetPreferenceStylesRequest : EditRequest
{
    NOBREL_EDIT_REQUEST(SetPreferenceStylesRequest)
    explicit SetPreferenceStylesRequest(QVector<Attribution> styles) : styles(std::move(styles)) {}
    QVector<Attribution> styles;
};

/// Toggles styles in the composer's preference styles (style toggling with a
/// caret): all present are removed, otherwise all are added.
struct TogglePreferenceStylesRequest : EditRequest
{
    NOBREL_EDIT_REQUEST(TogglePreferenceStylesRequest)
    explicit TogglePreferenceStylesRequest(QVector<Attribution> styles) : styles(std::move(styles)) {}
    QVector<Attribution> styles;
};

/// Turns the interaction mode (links clickable while a modifier is held) on or off.
struct InteractionModeRequest : EditRequest
{
    NOBREL_EDIT_REQUEST(InteractionModeRequest)
    explicit InteractionModeRequest(bool interactionMode) : interactionMode(interactionMode) {}
    bool interactionMode;
};

/// Sets the input method's composing region.
struct ComposingRegionRequest : EditRequest
{
    NOBREL_EDIT_REQUEST(ComposingRegionRequest)
    explicit ComposingRegionRequest(DocRange region) : region(std::move(region)) {}
    DocRange region;
};

/// Clears the input method's composing region.
struct DropComposingRegionRequest : EditRequest
{
    NOBREL_EDIT_REQUEST(DropComposingRegionRequest)
};

/// Typed text at the caret: replaces an expanded selection, carries the
/// composer's preference styles and counts as typed for the typing rules.
struct InsertTextAtCaretRequest : EditRequest
{
    NOBREL_EDIT_REQUEST(InsertTextAtCaretRequest)
    explicit InsertTextAtCaretRequest(QString text) : text(std::move(text)) {}
    QString toString() const override { return name() + QStringLiteral("(\"") + text + QStringLiteral("\")"); }
    QString text;
};

/// Plain text with a set of attributions at a position.
struct InsertTextAtRequest : EditRequest
{
    NOBREL_EDIT_REQUEST(InsertTextAtRequest)
    InsertTextAtRequest(DocPosition position, QString text, QVector<Attribution> attributions = {})
        : position(std::move(position)), text(std::move(text)), attributions(std::move(attributions))
    {}
    DocPosition position;
    QString text;
    QVector<Attribution> attributions;
};

/// Styled text at a position.
struct InsertStyledTextRequest : EditRequest
{
    NOBREL_EDIT_REQUEST(InsertStyledTextRequest)
    InsertStyledTextRequest(DocPosition position, StyledText text)
        : position(std::move(position)), text(std::move(text))
    {}
    DocPosition position;
    StyledText text;
};

/// Enter at the caret; `newBlockId` is the id of the block Enter creates.
struct NewlineAtCaretRequest : EditRequest
{
    NOBREL_EDIT_REQUEST(NewlineAtCaretRequest)
    explicit NewlineAtCaretRequest(QString newBlockId) : newBlockId(std::move(newBlockId)) {}
    QString newBlockId;
};

/// Deletes the content between two positions (in either order).
struct DeleteRangeRequest : EditRequest
{
    NOBREL_EDIT_REQUEST(DeleteRangeRequest)
    explicit DeleteRangeRequest(DocRange range) : range(std::move(range)) {}
    DocRange range;
};

/// How much one Backspace or Delete removes.
enum class DeletionUnit {
    Character,
    Word
};

/// Backspace.
struct DeleteBackwardRequest : EditRequest
{
    NOBREL_EDIT_REQUEST(DeleteBackwardRequest)
    explicit DeleteBackwardRequest(DeletionUnit unit = DeletionUnit::Character) : unit(unit) {}
    DeletionUnit unit;
};

/// Forward Delete.
struct DeleteForwardRequest : EditRequest
{
    NOBREL_EDIT_REQUEST(DeleteForwardRequest)
    explicit DeleteForwardRequest(DeletionUnit unit = DeletionUnit::Character) : unit(unit) {}
    DeletionUnit unit;
};

/// Sets a `ParagraphBlock`'s "blockType".
struct SetBlockTypeRequest : EditRequest
{
    NOBREL_EDIT_REQUEST(SetBlockTypeRequest)
    SetBlockTypeRequest(QString blockId, QString blockType)
        : blockId(std::move(blockId)), blockType(std::move(blockType))
    {}
    QString blockId;
    QString blockType;
};

/// Toggles attributions over a range: removed where all are present throughout, added otherwise.
struct ToggleStylesRequest : EditRequest
{
    NOBREL_EDIT_REQUEST(ToggleStylesRequest)
    ToggleStylesRequest(DocRange range, QVector<Attribution> styles)
        : range(std::move(range)), styles(std::move(styles))
    {}
    DocRange range;
    QVector<Attribution> styles;
};

/// Adds attributions over a range.
struct AddStylesRequest : EditRequest
{
    NOBREL_EDIT_REQUEST(AddStylesRequest)
    AddStylesRequest(DocRange range, QVector<Attribution> styles) : range(std::move(range)), styles(std::move(styles))
    {}
    DocRange range;
    QVector<Attribution> styles;
};

/// Removes attributions from a range.
struct RemoveStylesRequest : EditRequest
{
    NOBREL_EDIT_REQUEST(RemoveStylesRequest)
    RemoveStylesRequest(DocRange range, QVector<Attribution> styles)
        : range(std::move(range)), styles(std::move(styles))
    {}
    DocRange range;
    QVector<Attribution> styles;
};

/// Replaces the block that has `blockId` by `newBlock` at the same index.
struct ReplaceBlockRequest : EditRequest
{
    NOBREL_EDIT_REQUEST(ReplaceBlockRequest)
    ReplaceBlockRequest(QString blockId, BlockPtr newBlock) : blockId(std::move(blockId)), newBlock(std::move(newBlock))
    {}
    QString blockId;
    BlockPtr newBlock;
};

/// Inserts `newBlock` right after the block that has `existingBlockId`.
struct InsertBlockAfterRequest : EditRequest
{
    NOBREL_EDIT_REQUEST(InsertBlockAfterRequest)
    InsertBlockAfterRequest(QString existingBlockId, BlockPtr newBlock)
        : existingBlockId(std::move(existingBlockId)), newBlock(std::move(newBlock))
    {}
    QString existingBlockId;
    BlockPtr newBlock;
};

/// Removes the block that has `blockId`. A document never ends up without
/// blocks: removing the last one leaves an empty paragraph.
struct DeleteBlockRequest : EditRequest
{
    NOBREL_EDIT_REQUEST(DeleteBlockRequest)
    explicit DeleteBlockRequest(QString blockId) : blockId(std::move(blockId)) {}
    QString blockId;
};

/// Replaces every block of the document: clears the selection, empties the
/// document and inserts `blocks` in order, all in one transaction.
struct ReplaceAllBlocksRequest : EditRequest
{
    NOBREL_EDIT_REQUEST(ReplaceAllBlocksRequest)
    explicit ReplaceAllBlocksRequest(BlockList blocks) : blocks(std::move(blocks)) {}
    BlockList blocks;
};

/// Turns a `ParagraphBlock` into a `TaskBlock` with the same id and text.
struct ParagraphToTaskRequest : EditRequest
{
    NOBREL_EDIT_REQUEST(ParagraphToTaskRequest)
    explicit ParagraphToTaskRequest(QString blockId, bool checked = false)
        : blockId(std::move(blockId)), checked(checked)
    {}
    QString blockId;
    bool checked;
};

/// Turns a `TaskBlock` into a `ParagraphBlock` with the same id and text.
struct TaskToParagraphRequest : EditRequest
{
    NOBREL_EDIT_REQUEST(TaskToParagraphRequest)
    explicit TaskToParagraphRequest(QString blockId) : blockId(std::move(blockId)) {}
    QString blockId;
};

/// Tab on a list item or task: one level deeper, at most one below the item above.
struct IndentListItemRequest : EditRequest
{
    NOBREL_EDIT_REQUEST(IndentListItemRequest)
    explicit IndentListItemRequest(QString blockId) : blockId(std::move(blockId)) {}
    QString blockId;
};

/// Shift+Tab on a list item or task: one level shallower.
struct OutdentListItemRequest : EditRequest
{
    NOBREL_EDIT_REQUEST(OutdentListItemRequest)
    explicit OutdentListItemRequest(QString blockId) : blockId(std::move(blockId)) {}
    QString blockId;
};

/// Pastes plain text at a position: one line goes into the text, several
/// lines become paragraphs, splitting the block at the position.
struct PasteRequest : EditRequest
{
    NOBREL_EDIT_REQUEST(PasteRequest)
    PasteRequest(DocPosition position, QString text) : position(std::move(position)), text(std::move(text)) {}
    DocPosition position;
    QString text;
};

} // namespace nobrel::framework
