// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "blocks/md_table_node.h"
#include "framework/edit/edit_pipeline.h"

namespace nobrel::editor {

/// Editing the text inside table cells.
///
/// The framework edits text only inside text blocks, so everything that
/// changes a cell passes through the handlers, commands and reactions here:
/// typing, replacing a selection inside a table, styles, plain and styled
/// paste, programmatic replacement of a cell range and replacing a whole
/// table by a paragraph. Each builds a new `MdTableNode` through its copy
/// operations and replaces the table block (same id); each cell keeps its
/// kind, id and metadata. Commands that find no table, or a range out of
/// bounds, do nothing.

// ---------------------------------------------------------------------------
// Requests

/// Replaces [start, end) of one cell's text by styled text; the caret goes after it.
struct ReplaceTableCellTextRequest : framework::EditRequest
{
    NOBREL_EDIT_REQUEST(ReplaceTableCellTextRequest)
    ReplaceTableCellTextRequest(QString tableId, int row, int column, int start, int end,
                                framework::StyledText replacement)
        : tableId(std::move(tableId)), row(row), column(column), start(start), end(end),
          replacement(std::move(replacement))
    {}
    QString tableId;
    int row, column;
    int start, end; ///< end exclusive
    framework::StyledText replacement;
};

/// Styled text (Markdown from the clipboard, made into one cell's text)
/// replacing the range between two cell positions.
struct PasteAttributedTextInTableRequest : framework::EditRequest
{
    NOBREL_EDIT_REQUEST(PasteAttributedTextInTableRequest)
    PasteAttributedTextInTableRequest(QString tableId, MdTableCellPosition base, MdTableCellPosition extent,
                                      framework::StyledText text)
        : tableId(std::move(tableId)), base(std::move(base)), extent(std::move(extent)), text(std::move(text))
    {}
    QString tableId;
    MdTableCellPosition base, extent;
    framework::StyledText text;
};

/// Replaces a table by one paragraph holding `attributedText`, caret at its end.
/// The new paragraph's id is drawn when the request is made.
struct ReplaceTableWithParagraphRequest : framework::EditRequest
{
    NOBREL_EDIT_REQUEST(ReplaceTableWithParagraphRequest)
    explicit ReplaceTableWithParagraphRequest(QString tableId, const QString &text = {});
    ReplaceTableWithParagraphRequest(QString tableId, framework::StyledText attributedText);
    QString tableId;
    framework::StyledText attributedText;
    QString newParagraphId;
};

// ---------------------------------------------------------------------------
// Commands

/// Inserts typed text into a cell with the composer's preference styles.
class InsertPlainTextInTableCellCommand final : public framework::EditCommand
{
public:
    InsertPlainTextInTableCellCommand(QString tableId, MdTableCellPosition position, QString text)
        : m_tableId(std::move(tableId)), m_position(std::move(position)), m_text(std::move(text))
    {}
    void execute(framework::EditContext &context, framework::CommandExecutor &executor) override;

private:
    QString m_tableId;
    MdTableCellPosition m_position;
    QString m_text;
};

/// Typing over a selection inside one table: the range is emptied cell by
/// cell (no cell, row or column goes) and the text goes in at its start.
class ReplaceTableTextRangeCommand final : public framework::EditCommand
{
public:
    ReplaceTableTextRangeCommand(QString tableId, MdTableCellPosition base, MdTableCellPosition extent, QString text)
        : m_tableId(std::move(tableId)), m_base(std::move(base)), m_extent(std::move(extent)), m_text(std::move(text))
    {}
    void execute(framework::EditContext &context, framework::CommandExecutor &executor) override;

private:
    QString m_tableId;
    MdTableCellPosition m_base, m_extent;
    QString m_text;
};

/// Toggles styles over the reading-order range of a cell selection: removed
/// when every non-empty part already has them all, added everywhere otherwise.
class ToggleTableAttributionsCommand final : public framework::EditCommand
{
public:
    ToggleTableAttributionsCommand(QString tableId, MdTableCellSelection selection,
                                   QVector<framework::Attribution> styles)
        : m_tableId(std::move(tableId)), m_selection(std::move(selection)), m_styles(std::move(styles))
    {}
    void execute(framework::EditContext &context, framework::CommandExecutor &executor) override;

private:
    QString m_tableId;
    MdTableCellSelection m_selection;
    QVector<framework::Attribution> m_styles;
};

class ReplaceTableCellTextCommand final : public framework::EditCommand
{
public:
    explicit ReplaceTableCellTextCommand(ReplaceTableCellTextRequest request) : m_request(std::move(request)) {}
    void execute(framework::EditContext &context, framework::CommandExecutor &executor) override;

private:
    ReplaceTableCellTextRequest m_request;
};

/// Pastes plain text into a cell without any style; line breaks stay in the cell.
class PasteTextInTableCellCommand final : public framework::EditCommand
{
public:
    PasteTextInTableCellCommand(QString tableId, MdTableCellPosition position, QString text)
        : m_tableId(std::move(tableId)), m_position(std::move(position)), m_text(std::move(text))
    {}
    void execute(framework::EditContext &context, framework::CommandExecutor &executor) override;

private:
    QString m_tableId;
    MdTableCellPosition m_position;
    QString m_text;
};

class PasteAttributedTextInTableCommand final : public framework::EditCommand
{
public:
    explicit PasteAttributedTextInTableCommand(PasteAttributedTextInTableRequest request)
        : m_request(std::move(request))
    {}
    void execute(framework::EditContext &context, framework::CommandExecutor &executor) override;

private:
    PasteAttributedTextInTableRequest m_request;
};

class ReplaceTableWithParagraphCommand final : public framework::EditCommand
{
public:
    explicit ReplaceTableWithParagraphCommand(ReplaceTableWithParagraphRequest request) : m_request(std::move(request))
    {}
    void execute(framework::EditContext &context, framework::CommandExecutor &executor) override;

private:
    ReplaceTableWithParagraphRequest m_request;
};

// ---------------------------------------------------------------------------
// Request handlers, for the editor's handler list. The three that take
// framework requests (typing, styles, paste) must stand before the
// framework's own handlers.

framework::RequestHandler tableCellInsertTextHandler();
framework::RequestHandler tableToggleAttributionsHandler();
framework::RequestHandler replaceTableCellTextHandler();
framework::RequestHandler tableCellPasteHandler();
framework::RequestHandler pasteAttributedTextInTableHandler();
framework::RequestHandler replaceTableWithParagraphHandler();

/// `text` linked to `url` over all of it.
framework::StyledText linkedAttributedText(const QString &url, const QString &text);

// ---------------------------------------------------------------------------
// Reactions, appended in this order after the other typing reactions.

/// Keeps the preference styles in step with a caret placed inside a cell:
/// the inline styles of the character before it, and its link only when the
/// link goes on past that character (typing at a link's end does not extend it).
class TableCellComposerStylesReaction final : public framework::EditReaction
{
public:
    QString name() const override { return QStringLiteral("TableCellComposerStylesReaction"); }
    void react(framework::EditPipeline &editor, const framework::ChangeList &changes) override;
};

/// "[label](target)" typed in a cell becomes the linked label.
class TableCellLinkConversionReaction final : public framework::EditReaction
{
public:
    QString name() const override { return QStringLiteral("TableCellLinkConversionReaction"); }
    void react(framework::EditPipeline &editor, const framework::ChangeList &changes) override;
};

/// A typed closing emphasis, strikethrough or code marker in a cell styles
/// the span and removes the markers.
class TableCellInlineStyleReaction final : public framework::EditReaction
{
public:
    QString name() const override { return QStringLiteral("TableCellInlineStyleReaction"); }
    void react(framework::EditPipeline &editor, const framework::ChangeList &changes) override;
};

/// The three reactions in their order.
QVector<framework::EditReactionPtr> tableCellReactions();

} // namespace nobrel::editor
