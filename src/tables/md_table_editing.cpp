// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "tables/md_table_editing.h"

#include "framework/edit/core_commands.h"
#include "framework/edit/default_handlers.h"
#include "framework/model/block_id.h"
#include "typing/inline_typing_rules.h"

#include <algorithm>

namespace nobrel::editor {

using namespace framework;

namespace {

// Changes text inside table cells, and replaces whole tables by paragraphs. A handler turns a
// request into a command, or returns null to decline it. The command finds the table by id, checks
// its positions, builds a changed copy and passes it to the context; where text was replaced, the
// caret follows through the executor. Reactions look at the resulting changes and submit further
// requests, so their edits take the same path. Table nodes are const, so a change reaches the
// document only with updateBlock. Cell ranges have exclusive ends but attribution ranges inclusive
// ones, hence the "to - 1" in many calls.
MdTableNodePtr tableIn(const EditorDocument &document, const QString &id)
{
    return std::dynamic_pointer_cast<const MdTableNode>(document.blockById(id));
}

// Commands call this before cellAt, because a position may have been taken from an earlier state
// of the table and no longer fit it.
bool holdsCell(const MdTableNode &table, const MdTableCellPosition &position)
{
    return table.contains(cellNodePosition(position));
}

// Call this after updateBlock, so that the offset refers to the new text. The default kind,
// contentInsertion, matters to the reactions below: it lets the link and inline style rules run
// and keeps the composer styles reaction from running.
void placeCaret(CommandExecutor &executor, const QString &tableId, int row, int column, int offset,
                SelectionChangeKind kind = SelectionChangeKind::contentInsertion)
{
    executor.execute(SetSelectionCommand(DocSelection::collapsed({tableId, cellNodePosition(row, column, offset)}),
                                         kind, SelectionReasons::userInteraction));
}

/// The composer's caret inside a cell of a table that holds it.
struct CellCaret
{
    // The shared pointer keeps this table alive even if the document moves on to a newer one. The
    // position is borrowed, so the reactions read it before they submit an edit.
    MdTableNodePtr table;
    const MdTableCellPosition *position;
};

std::optional<CellCaret> caretInCell(const EditPipeline &editor)
{
    const OptionalSelection &selection = editor.composer().selection();
    // A selection with a range has no single caret, so the reactions ignore it.
    if (!selection || !selection->isCollapsed())
        return std::nullopt;
    const MdTableCellPosition *position = cellPositionOf(selection->extent.position);
    const MdTableNodePtr table = tableIn(editor.document(), selection->extent.blockId);
    // The position and the table are looked up separately and either can be missing: the caret may
    // be in a text block, or the block may no longer be in the document.
    if (!position || !table || !holdsCell(*table, *position))
        return std::nullopt;
    return CellCaret{table, position};
}

// Searches from the back because one change list can hold several caret moves, and the last one
// tells how the caret reached its present place. Returns null when the selection did not change.
const SelectionChangeEvent *lastSelectionChange(const ChangeList &changes)
{
    for (auto it = changes.crbegin(); it != changes.crend(); ++it) {
        if (const auto *change = (*it)->as<SelectionChangeEvent>())
            return change;
    }
    return nullptr;
}

/// The caret the typing rules of a cell look at: just moved by inserted text.
std::optional<CellCaret> caretAfterCellInsertion(const EditPipeline &editor, const ChangeList &changes)
{
    // Pastes and cell replacements also place the caret with contentInsertion, so they pass this
    // test as typed text does.
    const SelectionChangeEvent *change = lastSelectionChange(changes);
    if (!change || change->kind() != SelectionChangeKind::contentInsertion)
        return std::nullopt;
    return caretInCell(editor);
}

// Links are not accepted here, as whether one is kept depends on the caret's place in it;
// TableCellComposerStylesReaction decides that.
bool isKeptComposerStyle(const Attribution &attribution)
{
    if (attribution.isColor())
        return true;
    static const QStringList names = {QStringLiteral("bold"), QStringLiteral("italics"), QStringLiteral("underline"),
                                      QStringLiteral("strikethrough"), QStringLiteral("code")};
    return attribution.isNamed() && names.contains(attribution.name());
}

/// Adds `attribution` over [from, to) of `text`, first removing spans of the
/// same kind with another value there (another link, another colour).
void addReplacingSameKind(StyledText &text, const Attribution &attribution, int from, int to)
{
    // Named styles such as bold carry no competing value and can simply be added. Other kinds,
    // such as links, must not overlap with a second value of the same kind.
    if (!attribution.isNamed()) {
        QVector<Attribution> others;
        // The conflicting values are collected first and removed afterwards, because removing one
        // changes the spans being read. With from 5 and to 8, a span on 2 to 4 is left alone,
        // while one on 2 to 5 is a conflict and loses character 5.
        for (const AttributionSpan &span : text.spans()) {
            if (span.attribution.type() == attribution.type() && span.attribution != attribution && span.start < to
                && span.end >= from && !others.contains(span.attribution))
                others.append(span.attribution);
        }
        for (const Attribution &other : std::as_const(others))
            text.removeAttribution(other, from, to - 1);
    }
    text.addAttribution(attribution, from, to - 1);
}

} // namespace

ReplaceTableWithParagraphRequest::ReplaceTableWithParagraphRequest(QString tableId, const QString &text)
    : ReplaceTableWithParagraphRequest(std::move(tableId), StyledText(text))
{}

// The other constructor delegates here, so a request has a paragraph id from the start. The
// command draws a new one if that id is empty or already in the document.
ReplaceTableWithParagraphRequest::ReplaceTableWithParagraphRequest(QString tableId, StyledText attributedText)
    : tableId(std::move(tableId)), attributedText(std::move(attributedText)), newParagraphId(newBlockId())
{}

// ---------------------------------------------------------------------------
// Commands

void InsertPlainTextInTableCellCommand::execute(EditContext &context, CommandExecutor &executor)
{
    const MdTableNodePtr table = tableIn(context.document(), m_tableId);
    if (!table || m_text.isEmpty() || !holdsCell(*table, m_position))
        return;
    const int row = m_position.row(), column = m_position.column(), offset = m_position.offset();
    // This is a copy; the table in the document keeps its old text until updateBlock.
    StyledText text = table->cellAt(row, column)->text();
    text.insertText(offset, m_text, context.composer().preferenceStyles());
    // Recorded as typed text so that the history groups a typed word into one undo step.
    context.updateBlock(m_tableId, table->withCellText(row, column, text),
                        std::make_shared<const TextInsertedEvent>(m_tableId, offset, m_text, TextSource::Typed));
    // Typing "ab" at offset 4 leaves the caret at 6. Both numbers count UTF-16 units, as
    // QString::size() does.
    placeCaret(executor, m_tableId, row, column, offset + int(m_text.size()));
}

void ReplaceTableTextRangeCommand::execute(EditContext &context, CommandExecutor &executor)
{
    const MdTableNodePtr table = tableIn(context.document(), m_tableId);
    if (!table || !holdsCell(*table, m_base) || !holdsCell(*table, m_extent))
        return;
    // This only computes a new block and the position where the text should go. The document is
    // still unchanged, so the whole-table case below can take another path without undoing
    // anything.
    const BlockEditResult result = table->deleteRange(cellNodePosition(m_base), cellNodePosition(m_extent));
    const MdTableCellPosition *at = cellPositionOf(result.position);
    if (!result.block->as<MdTableNode>() || !at) {
        // The range was the whole table: what is typed replaces it.
        executor.execute(ReplaceTableWithParagraphCommand(ReplaceTableWithParagraphRequest(m_tableId, m_text)));
        return;
    }
    // Getting the same node back means that nothing was deleted, so there is no change to record.
    if (result.block != table)
        context.updateBlock(m_tableId, result.block);
    // The insert command looks the table up in the document again, so the emptied table must be
    // stored before it runs. Its position comes from the deletion result, since m_base may lie at
    // the far end of the range.
    executor.execute(InsertPlainTextInTableCellCommand(m_tableId, *at, m_text));
}

void ToggleTableAttributionsCommand::execute(EditContext &context, CommandExecutor &)
{
    const MdTableNodePtr table = tableIn(context.document(), m_tableId);
    if (!table || m_selection.isCollapsed() || m_styles.isEmpty())
        return;
    struct Span
    {
        int row, column, from, to;
    };
    QVector<Span> spans;
    forEachCellInRange(*table, m_selection.start(), m_selection.end(), [&](int row, int column, int from, int to) {
        // Empty parts are left out. They have no characters to style, and "to - 1" would fall
        // before "from".
        if (from < to)
            spans.append({row, column, from, to});
    });
    if (spans.isEmpty())
        return;
    // One decision is made for the whole selection before anything is changed. If "ab" is bold in
    // one cell and "cd" is plain in the next, the first toggle makes both bold and the second
    // clears both. Deciding cell by cell would swap them instead.
    const bool allPresent = std::all_of(spans.cbegin(), spans.cend(), [&](const Span &span) {
        const StyledText &text = table->cellAt(span.row, span.column)->text();
        return std::all_of(m_styles.cbegin(), m_styles.cend(), [&](const Attribution &style) {
            return text.hasAttributionThroughout(style, span.from, span.to - 1);
        });
    });
    // The edits gather in this copy of the rows and reach the document in one updateBlock, so a
    // selection over many cells makes a single block change.
    QVector<MdTableRow> rows = table->rows();
    for (const Span &span : std::as_const(spans)) {
        const MdTableCell &cell = rows[span.row][span.column];
        StyledText text = cell->text();
        for (const Attribution &style : std::as_const(m_styles)) {
            if (allPresent)
                text.removeAttribution(style, span.from, span.to - 1);
            else
                addReplacingSameKind(text, style, span.from, span.to);
        }
        // The cast back to TextBlock relies on withText keeping the kind of the cell.
        rows[span.row][span.column] = std::static_pointer_cast<const TextBlock>(cell->withText(text));
    }
    context.updateBlock(m_tableId, table->withRows(std::move(rows)));
}

void ReplaceTableCellTextCommand::execute(EditContext &context, CommandExecutor &executor)
{
    const ReplaceTableCellTextRequest &r = m_request;
    const MdTableNodePtr table = tableIn(context.document(), r.tableId);
    if (!table || r.row < 0 || r.column < 0)
        return;
    // A negative length stands for a cell that does not exist, which covers rows and columns past
    // the end; negative indexes were turned away above.
    const int length = table->cellLength(r.row, r.column);
    // An empty range is allowed and makes this a plain insertion. An end equal to the length is
    // valid too, as it is exclusive.
    if (length < 0 || r.start < 0 || r.end < r.start || r.end > length)
        return;
    StyledText text = table->cellAt(r.row, r.column)->text();
    // The removal comes first so that r.start is still right for the insertion. Replacing [3, 7)
    // of a 10 character cell by 2 characters leaves 8, with the caret at 5.
    text.removeRange(r.start, r.end);
    text.insertStyledText(r.start, r.replacement);
    context.updateBlock(r.tableId, table->withCellText(r.row, r.column, text));
    placeCaret(executor, r.tableId, r.row, r.column, r.start + r.replacement.length());
}

void PasteTextInTableCellCommand::execute(EditContext &context, CommandExecutor &executor)
{
    const MdTableNodePtr table = tableIn(context.document(), m_tableId);
    if (m_text.isEmpty() || !table || !holdsCell(*table, m_position))
        return;
    const int row = m_position.row(), column = m_position.column(), offset = m_position.offset();
    StyledText text = table->cellAt(row, column)->text();
    // The empty style list is what sets this apart from typing, which passes the composer's
    // preference styles. No TextInsertedEvent is given either, so the paste is not recorded as
    // typed text.
    text.insertText(offset, m_text, {});
    context.updateBlock(m_tableId, table->withCellText(row, column, text));
    placeCaret(executor, m_tableId, row, column, offset + int(m_text.size()));
}

void PasteAttributedTextInTableCommand::execute(EditContext &context, CommandExecutor &executor)
{
    const PasteAttributedTextInTableRequest &r = m_request;
    const MdTableNodePtr table = tableIn(context.document(), r.tableId);
    if (!table || !holdsCell(*table, r.base) || !holdsCell(*table, r.extent))
        return;
    const BlockEditResult result = table->deleteRange(cellNodePosition(r.base), cellNodePosition(r.extent));
    // This pointer looks into result.block, so result has to stay in scope until the new table is
    // built.
    const auto *cleared = result.block->as<MdTableNode>();
    const MdTableCellPosition *at = cellPositionOf(result.position);
    // The whole table was covered: the caller replaces it by a paragraph instead.
    if (!cleared || !at)
        return;
    // The text goes into the cleared table, not the one in the document, so deletion and insertion
    // are stored together as one update.
    StyledText text = cleared->cellAt(at->row(), at->column())->text();
    text.insertStyledText(at->offset(), r.text);
    context.updateBlock(r.tableId, cleared->withCellText(at->row(), at->column(), text));
    placeCaret(executor, r.tableId, at->row(), at->column(), at->offset() + r.text.length());
}

void ReplaceTableWithParagraphCommand::execute(EditContext &context, CommandExecutor &executor)
{
    const ReplaceTableWithParagraphRequest &r = m_request;
    const MdTableNodePtr table = tableIn(context.document(), r.tableId);
    if (!table)
        return;
    // Never remove the table unless the paragraph can take its place.
    const QString id =
        r.newParagraphId.isEmpty() || context.document().contains(r.newParagraphId) ? newBlockId() : r.newParagraphId;
    // The index has to be read before the table is removed, as the id cannot be found afterwards.
    // A table at index 3 is taken out and the paragraph goes in at 3, so the blocks around it keep
    // their order.
    const int index = context.document().indexOf(r.tableId);
    context.removeBlock(r.tableId);
    context.insertBlockAt(index, ParagraphBlock::make(id, r.attributedText));
    // An empty paragraph is reported as a deletion, so rules that wait for inserted text do not
    // take it for typing.
    const SelectionChangeKind kind =
        r.attributedText.isEmpty() ? SelectionChangeKind::contentDeletion : SelectionChangeKind::contentInsertion;
    executor.execute(SetSelectionCommand(DocSelection::collapsed({id, NodePosition::text(r.attributedText.length())}),
                                         kind, SelectionReasons::userInteraction));
}

// ---------------------------------------------------------------------------
// Handlers

RequestHandler tableCellInsertTextHandler()
{
    return {QStringLiteral("tableCellInsertTextHandler"),
            [](EditPipeline &editor, const EditRequest &request) -> EditCommandPtr {
                const auto *insert = request.as<InsertTextAtCaretRequest>();
                const OptionalSelection &selection = editor.composer().selection();
                if (!insert || !selection)
                    return nullptr;
                if (!selection->isCollapsed()) {
                    // A selection that runs across blocks is declined, even if one end lies in a
                    // table.
                    if (selection->base.blockId != selection->extent.blockId)
                        return nullptr;
                    const MdTableNodePtr table = tableIn(editor.document(), selection->base.blockId);
                    if (!table)
                        return nullptr;
                    // This test takes general node positions and comes before the cell lookup, so
                    // a selection around the whole table is handled even when its ends are not
                    // cell positions.
                    if (table->coversWholeTable(selection->base.position, selection->extent.position))
                        return std::make_unique<ReplaceTableWithParagraphCommand>(
                            ReplaceTableWithParagraphRequest(table->id(), insert->text));
                    const MdTableCellPosition *base = cellPositionOf(selection->base.position);
                    const MdTableCellPosition *extent = cellPositionOf(selection->extent.position);
                    if (!base || !extent)
                        return nullptr;
                    return std::make_unique<ReplaceTableTextRangeCommand>(table->id(), *base, *extent, insert->text);
                }
                // For a plain caret, a cell position is enough to claim the request. Whether the
                // table still holds that cell is checked by the command.
                const MdTableCellPosition *caret = cellPositionOf(selection->extent.position);
                if (!caret)
                    return nullptr;
                return std::make_unique<InsertPlainTextInTableCellCommand>(selection->extent.blockId, *caret,
                                                                           insert->text);
            }};
}

RequestHandler tableToggleAttributionsHandler()
{
    return {QStringLiteral("tableToggleAttributionsHandler"),
            [](EditPipeline &editor, const EditRequest &request) -> EditCommandPtr {
                const auto *toggle = request.as<ToggleStylesRequest>();
                if (!toggle || toggle->range.start.blockId != toggle->range.end.blockId)
                    return nullptr;
                const MdTableNodePtr table = tableIn(editor.document(), toggle->range.start.blockId);
                if (!table)
                    return nullptr;
                const NodePosition &a = toggle->range.start.position;
                const NodePosition &b = toggle->range.end.position;
                if (table->coversWholeTable(a, b)) {
                    // The ends of a selection around the whole table need not be cell positions,
                    // so the range is built anew from the first cell to the table's last position.
                    const MdTableCellSelection all(MdTableCellPosition(0, 0), *cellPositionOf(table->lastPosition()));
                    return std::make_unique<ToggleTableAttributionsCommand>(table->id(), all, toggle->styles);
                }
                const MdTableCellPosition *start = cellPositionOf(a);
                const MdTableCellPosition *end = cellPositionOf(b);
                if (!start || !end)
                    return nullptr;
                return std::make_unique<ToggleTableAttributionsCommand>(table->id(), MdTableCellSelection(*start, *end),
                                                                        toggle->styles);
            }};
}

RequestHandler replaceTableCellTextHandler()
{
    // The request is passed on unchecked here, and in the two similar handlers below; the command
    // checks table and range when it runs.
    return handlerFor<ReplaceTableCellTextRequest>(QStringLiteral("replaceTableCellTextHandler"), [](const auto &r) {
        return std::make_unique<ReplaceTableCellTextCommand>(r);
    });
}

RequestHandler tableCellPasteHandler()
{
    return {
        QStringLiteral("tableCellPasteHandler"), [](EditPipeline &, const EditRequest &request) -> EditCommandPtr {
            const auto *paste = request.as<PasteRequest>();
            const MdTableCellPosition *at = paste ? cellPositionOf(paste->position.position) : nullptr;
            if (!at)
                return nullptr;
            QString text = paste->text;
            // The pair is replaced before the single character. "a\r\nb" becomes "a\nb"; in the
            // other order the pair would turn into two line breaks.
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
            return std::make_unique<PasteTextInTableCellCommand>(paste->position.blockId, *at, text);
        }};
}

RequestHandler pasteAttributedTextInTableHandler()
{
    return handlerFor<PasteAttributedTextInTableRequest>(
        QStringLiteral("pasteAttributedTextInTableHandler"),
        [](const auto &r) { return std::make_unique<PasteAttributedTextInTableCommand>(r); });
}

RequestHandler replaceTableWithParagraphHandler()
{
    return handlerFor<ReplaceTableWithParagraphRequest>(
        QStringLiteral("replaceTableWithParagraphHandler"),
        [](const auto &r) { return std::make_unique<ReplaceTableWithParagraphCommand>(r); });
}

StyledText linkedAttributedText(const QString &url, const QString &text)
{
    StyledText result(text);
    // The inclusive end for "abc" is 2. For an empty text it would be -1, so no link is added and
    // the result stays empty.
    if (!text.isEmpty())
        result.addAttribution(Attribution::link(url), 0, result.length() - 1);
    return result;
}

// ---------------------------------------------------------------------------
// Reactions

void TableCellComposerStylesReaction::react(EditPipeline &editor, const ChangeList &changes)
{
    // The framework refreshes the styles of text blocks after every selection
    // change but one made by typing; cells follow the same rule.
    const SelectionChangeEvent *change = lastSelectionChange(changes);
    if (!change || change->kind() == SelectionChangeKind::contentInsertion)
        return;
    const auto caret = caretInCell(editor);
    if (!caret)
        return;
    const StyledText &text = caret->table->cellAt(caret->position->row(), caret->position->column())->text();
    QVector<Attribution> styles;
    // In an empty cell the list stays empty, which clears styles carried over from where the caret
    // was before.
    if (!text.isEmpty()) {
        const int offset = caret->position->offset();
        // The character before the caret decides, or the first one when the caret is at the start
        // of the cell.
        const int index = offset > 0 ? offset - 1 : 0;
        for (const Attribution &attribution : text.attributionsAt(index)) {
            if (isKeptComposerStyle(attribution))
                styles.append(attribution);
            else if (attribution.isLink() && offset > 0 && offset < text.length()
                     && text.hasAttributionAt(attribution, offset))
                styles.append(attribution);
        }
    }
    // The comparison below depends on order, so the list is sorted first. Submitting only on a
    // difference avoids a request for each caret move within text of one style.
    std::sort(styles.begin(), styles.end());
    if (styles != editor.composer().preferenceStyles())
        editor.submit(makeRequest(SetPreferenceStylesRequest(styles)));
}

void TableCellLinkConversionReaction::react(EditPipeline &editor, const ChangeList &changes)
{
    const auto caret = caretAfterCellInsertion(editor, changes);
    if (!caret)
        return;
    const MdTableCellPosition &at = *caret->position;
    // The copy starts at 0, so offsets in the match are also offsets in the cell. Text after the
    // caret takes no part in the match.
    const StyledText before = caret->table->cellAt(at.row(), at.column())->text().copyText(0, at.offset());
    const QRegularExpressionMatch match = typedLinkMarkdown().match(before.text());
    if (!match.hasMatch())
        return;
    // For "see [a](b)" with the caret at 10 the match starts at 4, so [4, 10) is replaced by the
    // linked "a" and the caret ends at 5. The styled copy is passed along, not just its
    // characters.
    editor.submit(
        makeRequest(ReplaceTableCellTextRequest(caret->table->id(), at.row(), at.column(), int(match.capturedStart(0)),
                                                at.offset(), linkFromTypedMarkdown(before, match))));
}

void TableCellInlineStyleReaction::react(EditPipeline &editor, const ChangeList &changes)
{
    const auto caret = caretAfterCellInsertion(editor, changes);
    if (!caret)
        return;
    const MdTableCellPosition &at = *caret->position;
    const StyledText &text = caret->table->cellAt(at.row(), at.column())->text();
    const std::optional<TypedInlineStyle> typed = typedInlineStyle(text.text().left(at.offset()));
    if (!typed)
        return;
    // Copying from the styled text keeps styles the content already has, such as bold inside new
    // italics. For "x **b**" the content is [4, 5) and the replaced range [2, 7), which leaves "x
    // b" with the caret at 3.
    StyledText styled = text.copyText(typed->contentStart, typed->contentEnd);
    styled.addAttribution(typed->attribution, 0, styled.length() - 1);
    editor.submit(makeRequest(ReplaceTableCellTextRequest(caret->table->id(), at.row(), at.column(),
                                                          typed->openingStart, at.offset(), styled)));
}

QVector<EditReactionPtr> tableCellReactions()
{
    // The first reaction skips changes made by insertion and the other two need them, so for one
    // change list either the styles are refreshed or the typed markup is examined, not both.
    return {std::make_shared<TableCellComposerStylesReaction>(), std::make_shared<TableCellLinkConversionReaction>(),
            std::make_shared<TableCellInlineStyleReaction>()};
}

} // namespace nobrel::editor
