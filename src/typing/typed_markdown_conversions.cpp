// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "typing/typed_markdown_conversions.h"

#include "blocks/md_table_cell_position.h"
#include "blocks/md_table_node.h"
#include "framework/edit/typed_text.h"
#include "markdown/markdown_reader.h"
#include "typing/inline_typing_rules.h"

#include <QLoggingCategory>
#include <QRegularExpression>

namespace nobrel::editor {

using namespace framework;

namespace {

// Turns typed Markdown into formatting through reactions, which receive the editor and the changes
// just made and submit requests of their own. During typing, one reaction tries a link first and
// then the framework's inline conversion, with a parser that decides about tildes itself. After
// Enter, two others take the paragraph the caret came from, found through the last selection
// change, and replace it under its old id by an image or a table. Text that does not match is left
// as it is. A plugin adds the inline reaction to an editor or takes it out.
DocPosition at(const QString &id, int offset)
{
    return {id, NodePosition::text(offset)};
}

/// The block the caret was in when Enter was pressed, and where it went,
/// read from the last selection change of a transaction that ended in Enter.
struct SubmittedParagraph
{
    // The paragraph as it stands after Enter, not as it was before.
    BlockPtr block;
    // Empty when the change left no selection, so callers test it before use.
    OptionalSelection after;
};

std::optional<SubmittedParagraph> submittedParagraph(const EditPipeline &editor, const ChangeList &changes)
{
    if (!endsWithParagraphSubmit(changes))
        return std::nullopt;
    const SelectionChangeEvent *change = lastSelectionChange(changes);
    if (!change || !change->oldSelection())
        return std::nullopt;
    // The old selection names the block, but the lookup is made in the current document, where the
    // block may be gone or may have become another kind.
    const BlockPtr block = editor.document().blockById(change->oldSelection()->extent.blockId);
    if (!block || block->kind() != BlockKind::Paragraph)
        return std::nullopt;
    return SubmittedParagraph{block, change->newSelection()};
}

/// Replaces a typed "[label](target)" before the caret by the linked label.
bool convertTypedLink(EditPipeline &editor, const ChangeList &changes)
{
    if (!insertedAnyText(changes))
        return false;
    const auto caret = caretInTextBlock(editor.document(), editor.composer().selection());
    if (!caret)
        return false;
    const StyledText &text = caret->block->text();
    // The pattern ends in ")" or ") " at the caret; checking that first spares
    // a long paragraph the copy and the search on every keystroke.
    const int end = caret->offset;
    const bool closesLink =
        (end >= 1 && text.at(end - 1) == QLatin1Char(')'))
        || (end >= 2 && text.at(end - 1) == QLatin1Char(' ') && text.at(end - 2) == QLatin1Char(')'));
    if (!closesLink)
        return false;
    const QRegularExpressionMatch match = typedLinkMarkdown().match(text.text().left(end));
    if (!match.hasMatch())
        return false;
    const QString id = caret->block->id();
    const int start = int(match.capturedStart());
    const StyledText link = linkFromTypedMarkdown(text, match);
    const DocPosition after = at(id, start + link.length());
    editor.submit({
        makeRequest(DeleteRangeRequest({at(id, start), at(id, caret->offset)})),
        makeRequest(InsertStyledTextRequest(at(id, start), link)),
        makeRequest(SetSelectionRequest(DocSelection::collapsed(after), SelectionChangeKind::contentAlteration,
                                        SelectionReasons::contentChange)),
        makeRequest(ComposingRegionRequest({after, after})),
    });
    return true;
}

} // namespace

std::optional<InlineSyntaxMatch> MdStyleUpstreamMarkdownSyntaxParser::parse(const QString &s) const
{
    if (!s.endsWith(QLatin1Char('~')))
        return m_default.parse(s);
    // Only tilde markers can close here, so the answer is strikethrough or nothing.
    const std::optional<TypedInlineStyle> style = typedInlineStyle(s);
    if (!style || style->attribution != Attribution::strikethrough())
        return std::nullopt;
    return InlineSyntaxMatch{
        style->openingStart, style->contentStart, style->contentEnd, int(s.size()), {Attribution::strikethrough()}};
}

void CodeBlockSafeMarkdownInlineSyntaxReaction::react(EditPipeline &editor, const ChangeList &changes)
{
    const OptionalSelection &selection = editor.composer().selection();
    if (selection) {
        const BlockPtr block = editor.document().blockById(selection->extent.blockId);
        if (block && isCodeBlock(*block))
            return;
        if (block && block->kind() == BlockKind::Paragraph && selection->extent.position.isText()) {
            // The pattern is not tied to the start of the text, so an image behind other words
            // counts too. The alt text may be empty, the address may not.
            static const QRegularExpression imageJustCompleted(QStringLiteral("!\\[[^\\]]*\\]\\([^)\\s]+\\)\\s$"));
            const int offset = selection->extent.position.asText().offset;
            const StyledText &text = *textOf(*block);
            // Only ")" and a space before the caret can end a typed image.
            const bool afterImage = offset >= 2 && offset <= text.length() && text.at(offset - 1).isSpace()
                                    && text.at(offset - 2) == QLatin1Char(')');
            if (afterImage && imageJustCompleted.match(text.text().left(offset)).hasMatch())
                return;
        }
    }
    // Once a link was converted, `changes` describes text that has just been replaced, so the
    // inline conversion must not run on it.
    if (convertTypedLink(editor, changes))
        return;
    static const QVector<UpstreamSyntaxParserPtr> parsers{std::make_shared<MdStyleUpstreamMarkdownSyntaxParser>()};
    convertTypedInlineMarkdown(editor, changes, parsers);
}

void CodeBlockSafeMarkdownPlugin::attach(EditPipeline &editor) const
{
    // `as_const` keeps the loop from detaching the vector, which a plain range loop over a shared
    // Qt container would do.
    for (const EditReactionPtr &reaction : std::as_const(editor.reactions())) {
        // The reaction is recognised by its type, because every attach makes a new object and
        // pointers would not match.
        if (dynamic_cast<const CodeBlockSafeMarkdownInlineSyntaxReaction *>(reaction.get()))
            return;
    }
    editor.reactions().append(std::make_shared<CodeBlockSafeMarkdownInlineSyntaxReaction>());
}

void CodeBlockSafeMarkdownPlugin::detach(EditPipeline &editor) const
{
    QVector<EditReactionPtr> &reactions = editor.reactions();
    // `remove_if` moves the reactions to keep to the front in their old order, and `erase` then
    // cuts off the rest. Without a match nothing changes.
    reactions.erase(std::remove_if(reactions.begin(), reactions.end(),
                                   [](const EditReactionPtr &reaction) {
                                       return dynamic_cast<const CodeBlockSafeMarkdownInlineSyntaxReaction *>(
                                                  reaction.get())
                                              != nullptr;
                                   }),
                    reactions.end());
}

void ImageMarkdownConversionReaction::react(EditPipeline &editor, const ChangeList &changes)
{
    const std::optional<SubmittedParagraph> submitted = submittedParagraph(editor, changes);
    // Enter at the very start of the line leaves the caret in it and only
    // pushes it down; that is no submit of the image, and converting would
    // strand the caret at a text offset of an image.
    if (!submitted || !submitted->after || submitted->after->extent.blockId == submitted->block->id())
        return;
    static const QRegularExpression imagePattern(QStringLiteral("^!\\[([^\\]]*)\\]\\(([^)\\s]+)\\)$"));
    const QRegularExpressionMatch match = imagePattern.match(textOf(*submitted->block)->text().trimmed());
    if (!match.hasMatch())
        return;
    const QString id = submitted->block->id();
    editor.submit(
        makeRequest(ReplaceBlockRequest(id, std::make_shared<ImageBlock>(id, match.captured(2), match.captured(1)))));
}

namespace {

/// Where each cell of a typed pipe row lies in `text`: [start, end), trimmed.
std::optional<QVector<QPair<int, int>>> pipeRowCellRanges(const QString &text)
{
    // A coarse test for a pipe at both ends with something between them. "|a|" passes here and is
    // turned away later for having one cell.
    static const QRegularExpression rowPattern(QStringLiteral("^\\|(.+\\|)+$"));
    // White space is skipped by moving indexes instead of trimming a copy, so the ranges fit the
    // original text and the styles on it.
    int first = 0;
    int last = int(text.size());
    while (first < last && text.at(first).isSpace())
        ++first;
    while (last > first && text.at(last - 1).isSpace())
        --last;
    if (!rowPattern.match(text.mid(first, last - first)).hasMatch())
        return std::nullopt;
    QVector<QPair<int, int>> ranges;
    // In a cell of nothing but white space `start` runs up to `end`, which gives an empty range
    // that still counts as a cell.
    const auto addCell = [&](int start, int end) {
        while (start < end && text.at(start).isSpace())
            ++start;
        while (end > start && text.at(end - 1).isSpace())
            --end;
        ranges.append({start, end});
    };
    // Inside the outer pipes; an escaped pipe belongs to its cell.
    int cellStart = first + 1;
    // In "| a | b |" `first` is 0 and `last` is 9. The pipe at 4 closes the first cell, trimmed to
    // 2 up to 3; the last cell has no inner pipe behind it and is added after the loop, as 6 up to
    // 7.
    for (int i = first + 1; i < last - 1; ++i) {
        if (text.at(i) == QLatin1Char('\\') && i + 1 < last - 1 && text.at(i + 1) == QLatin1Char('|')) {
            ++i;
        } else if (text.at(i) == QLatin1Char('|')) {
            addCell(cellStart, i);
            cellStart = i + 1;
        }
    }
    addCell(cellStart, last - 1);
    if (ranges.size() < 2)
        return std::nullopt;
    return ranges;
}

/// A header cell's styled text as typed, escaped pipes unescaped as the
/// Markdown reader would.
StyledText typedCellText(const StyledText &row, const QPair<int, int> &range)
{
    StyledText cell = row.copyText(range.first, range.second);
    // Going backwards, a removal shifts only characters already looked at. Starting at length - 2
    // keeps `i + 1` inside the text, and a cell of fewer than two characters skips the loop. In
    // "a\|b" the backslash at 1 goes and "a|b" remains.
    for (int i = cell.length() - 2; i >= 0; --i) {
        if (cell.text().at(i) == QLatin1Char('\\') && cell.text().at(i + 1) == QLatin1Char('|'))
            cell.removeRange(i, i + 1);
    }
    return cell;
}

} // namespace

std::optional<QStringList> pipeRowCells(const QString &text)
{
    const auto ranges = pipeRowCellRanges(text);
    if (!ranges)
        return std::nullopt;
    QStringList cells;
    for (const auto &range : *ranges)
        cells.append(text.mid(range.first, range.second - range.first));
    return cells;
}

void PipeTableConversionReaction::react(EditPipeline &editor, const ChangeList &changes)
{
    const std::optional<SubmittedParagraph> submitted = submittedParagraph(editor, changes);
    if (!submitted || !submitted->after || !isPlainParagraph(*submitted->block))
        return;
    const EditorDocument &document = editor.document();
    const QString id = submitted->block->id();
    const BlockPtr created = document.blockById(submitted->after->extent.blockId);
    if (!created || created->id() == id || created->kind() != BlockKind::Paragraph || !textOf(*created)->isEmpty()
        || document.indexOf(created->id()) != document.indexOf(id) + 1)
        return;
    const StyledText &typed = *textOf(*submitted->block);
    const auto ranges = pipeRowCellRanges(typed.text());
    if (!ranges)
        return;
    const std::optional<QStringList> cells = pipeRowCells(typed.text());
    const auto row = [](const QStringList &values) {
        return QStringLiteral("| ") + values.join(QStringLiteral(" | ")) + QStringLiteral(" |");
    };
    QStringList rules, empties;
    for (int i = 0; i < cells->size(); ++i) {
        rules.append(QStringLiteral("---"));
        empties.append(QString());
    }
    const QString markdown =
        row(*cells) + QLatin1Char('\n') + row(rules) + QLatin1Char('\n') + row(empties) + QLatin1Char('\n');
    BlockPtr first;
    try {
        const EditorDocument parsed = markdownToDocument(markdown);
        if (parsed.blockCount() > 0)
            first = parsed.blockAt(0);
    } catch (const MarkdownParseError &) {
        return; // the row stays text
    }
    const auto *read = first ? first->as<MdTableNode>() : nullptr;
    if (!read || read->rowCount() != 2 || read->columnCount() != cells->size())
        return;
    // Styles that typing already applied in the row (a bold word, a link)
    // are not in its plain text; the header keeps them rather than lose them.
    std::shared_ptr<const MdTableNode> table = std::static_pointer_cast<const MdTableNode>(read->withId(id));
    for (int column = 0; column < ranges->size(); ++column) {
        const auto &range = ranges->at(column);
        for (const AttributionSpan &span : typed.spans()) {
            if (span.start < range.second && span.end >= range.first) {
                table = table->withCellText(0, column, typedCellText(typed, range));
                break;
            }
        }
    }
    editor.submit({
        makeRequest(ReplaceBlockRequest(id, table)),
        makeRequest(SetSelectionRequest(DocSelection::collapsed({id, cellNodePosition(1, 0, 0)}),
                                        SelectionChangeKind::caretPlacement, SelectionReasons::userInteraction)),
    });
}

} // namespace nobrel::editor
