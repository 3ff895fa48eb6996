// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/edit/edit_command.h"
#include "framework/edit/edit_requests.h"

namespace nobrel::framework {

/// The framework's basic commands: selection and composer changes, text
/// insertion, splitting, block replacement and conversion, styles and list
/// indentation. Application commands run them as sub-commands. Each checks
/// its target first and does nothing for a missing block, a block of the
/// wrong kind or a position out of bounds.

/// Sets (or, with no selection, clears) the selection.
class SetSelectionCommand final : public EditCommand
{
public:
    SetSelectionCommand(OptionalSelection selection, SelectionChangeKind kind, QString reason)
        : m_selection(std::move(selection)), m_kind(kind), m_reason(std::move(reason))
    {}
    void execute(EditContext &context, CommandExecutor &executor) override;

private:
    OptionalSelection m_selection;
    SelectionChangeKind m_kind;
    QString m_reason;
};

/// Replaces the preference styles.
class SetPreferenceStylesCommand final : public EditCommand
{
public:
    explicit SetPreferenceStylesCommand(QVector<Attribution> styles) : m_styles(std::move(styles)) {}
    void execute(EditContext &context, CommandExecutor &executor) override;

private:
    QVector<Attribution> m_styles;
};

/// Toggles styles in the preference styles: removes them when all are there, else adds them.
class TogglePreferenceStylesCommand final : public EditCommand
{
public:
    explicit TogglePreferenceStylesCommand(QVector<Attribution> styles) : m_styles(std::move(styles)) {}
    void execute(EditContext &context, CommandExecutor &executor) override;

private:
    QVector<Attribution> m_styles;
};

/// Sets or clears the composing region.
class SetComposingRegionCommand final : public EditCommand
{
public:
    explicit SetComposingRegionCommand(std::optional<DocRange> region) : m_region(std::move(region)) {}
    void execute(EditContext &context, CommandExecutor &executor) override;

private:
    std::optional<DocRange> m_region;
};

class SetInteractionModeCommand final : public EditCommand
{
public:
    explicit SetInteractionModeCommand(bool on) : m_on(on) {}
    void execute(EditContext &context, CommandExecutor &executor) override;

private:
    bool m_on;
};

/// Inserts plain text carrying exactly `attributions` into a text block.
class InsertTextAtCommand final : public EditCommand
{
public:
    InsertTextAtCommand(DocPosition position, QString text, QVector<Attribution> attributions = {},
                        TextSource source = TextSource::Inserted)
        : m_position(std::move(position)), m_text(std::move(text)), m_attributions(std::move(attributions)),
          m_source(source)
    {}
    void execute(EditContext &context, CommandExecutor &executor) override;

private:
    DocPosition m_position;
    QString m_text;
    QVector<Attribution> m_attributions;
    TextSource m_source;
};

/// Inserts styled text into a text block.
class InsertStyledTextCommand final : public EditCommand
{
public:
    InsertStyledTextCommand(DocPosition position, StyledText text, TextSource source = TextSource::Inserted)
        : m_position(std::move(position)), m_text(std::move(text)), m_source(source)
    {}
    void execute(EditContext &context, CommandExecutor &executor) override;

private:
    DocPosition m_position;
    StyledText m_text;
    TextSource m_source;
};

/// Splits a text block at an offset into two blocks of the same kind and
/// metadata; the second gets `newBlockId` (a fresh id when empty) and the
/// text after the offset with its styles. A task's second half is unchecked.
class SplitBlockCommand final : public EditCommand
{
public:
    SplitBlockCommand(QString blockId, int offset, QString newBlockId)
        : m_blockId(std::move(blockId)), m_offset(offset), m_newBlockId(std::move(newBlockId))
    {}
    void execute(EditContext &context, CommandExecutor &executor) override;

private:
    QString m_blockId;
    int m_offset;
    QString m_newBlockId;
};

/// Sets a paragraph's "blockType".
class SetBlockTypeCommand final : public EditCommand
{
public:
    SetBlockTypeCommand(QString blockId, QString blockType)
        : m_blockId(std::move(blockId)), m_blockType(std::move(blockType))
    {}
    void execute(EditContext &context, CommandExecutor &executor) override;

private:
    QString m_blockId;
    QString m_blockType;
};

class ReplaceBlockCommand final : public EditCommand
{
public:
    ReplaceBlockCommand(QString blockId, BlockPtr block) : m_blockId(std::move(blockId)), m_block(std::move(block)) {}
    void execute(EditContext &context, CommandExecutor &executor) override;

private:
    QString m_blockId;
    BlockPtr m_block;
};

class InsertBlockAfterCommand final : public EditCommand
{
public:
    InsertBlockAfterCommand(QString existingBlockId, BlockPtr block)
        : m_existingBlockId(std::move(existingBlockId)), m_block(std::move(block))
    {}
    void execute(EditContext &context, CommandExecutor &executor) override;

private:
    QString m_existingBlockId;
    BlockPtr m_block;
};

/// Removes a block; the only block of a document becomes an empty paragraph
/// instead, and a caret inside the removed block moves to a neighbour.
class DeleteBlockCommand final : public EditCommand
{
public:
    explicit DeleteBlockCommand(QString blockId) : m_blockId(std::move(blockId)) {}
    void execute(EditContext &context, CommandExecutor &executor) override;

private:
    QString m_blockId;
};

/// Clears the selection, empties the document and inserts `blocks` in order.
class ReplaceAllBlocksCommand final : public EditCommand
{
public:
    explicit ReplaceAllBlocksCommand(BlockList blocks) : m_blocks(std::move(blocks)) {}
    void execute(EditContext &context, CommandExecutor &executor) override;

private:
    BlockList m_blocks;
};

class ParagraphToTaskCommand final : public EditCommand
{
public:
    ParagraphToTaskCommand(QString blockId, bool checked) : m_blockId(std::move(blockId)), m_checked(checked) {}
    void execute(EditContext &context, CommandExecutor &executor) override;

private:
    QString m_blockId;
    bool m_checked;
};

class TaskToParagraphCommand final : public EditCommand
{
public:
    explicit TaskToParagraphCommand(QString blockId) : m_blockId(std::move(blockId)) {}
    void execute(EditContext &context, CommandExecutor &executor) override;

private:
    QString m_blockId;
};

/// Adds, removes or toggles attributions over the text of every text block
/// in a range. Blocks without text are left alone.
class ChangeStylesCommand final : public EditCommand
{
public:
    enum class Mode {
        Add,
        Remove,
        Toggle
    };
    ChangeStylesCommand(DocRange range, QVector<Attribution> styles, Mode mode)
        : m_range(std::move(range)), m_styles(std::move(styles)), m_mode(mode)
    {}
    void execute(EditContext &context, CommandExecutor &executor) override;

private:
    DocRange m_range;
    QVector<Attribution> m_styles;
    Mode m_mode;
};

/// Changes a list item's or task's indent by `delta`: never below 0 and
/// never more than one level below the list block before it.
class ChangeListIndentCommand final : public EditCommand
{
public:
    ChangeListIndentCommand(QString blockId, int delta) : m_blockId(std::move(blockId)), m_delta(delta) {}
    void execute(EditContext &context, CommandExecutor &executor) override;

private:
    QString m_blockId;
    int m_delta;
};

/// The indent of a list item or task, or -1 for other blocks.
int listIndentOf(const Block &block);
/// The same list item or task at another indent.
BlockPtr withListIndent(const Block &block, int indent);
/// A paragraph with the same id, text and metadata ("blockType" "paragraph").
BlockPtr toPlainParagraph(const TextBlock &block);

} // namespace nobrel::framework
