// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "code_blocks/code_block_editing.h"

#include "blocks/markdown_keys.h"
#include "framework/edit/core_commands.h"
#include "framework/edit/default_handlers.h"
#include "framework/edit/document_layout.h"
#include "framework/edit/edit_operations.h"
#include "framework/edit/typed_text.h"
#include "framework/model/block_id.h"

#include <QRegularExpression>

#include <algorithm>

namespace nobrel::editor {

using namespace framework;

namespace {

// Turns key presses and typed fences into edits that create, indent, split, relabel and leave code
// blocks. Keyboard actions and reactions only read the document and selection, then submit
// requests; handlers wrap a request in a command, and the command changes blocks through the edit
// context. Between submitting and executing, the document is looked up again by block id, so a
// command whose block is gone or of the wrong kind does nothing. Blocks are replaced whole under
// the same id, and the caret is set once the text or block it points into exists.
DocPosition at(const QString &id, int offset)
{
    return {id, NodePosition::text(offset)};
}

void placeCaret(EditContext &context, const DocPosition &caret)
{
    context.setSelection(DocSelection::collapsed(caret), SelectionChangeKind::contentInsertion,
                         SelectionReasons::userInteraction);
}

/// The caret when it is collapsed at a text offset of a code block.
std::optional<CaretInText> caretInCodeBlock(const EditorDocument &document, const OptionalSelection &selection)
{
    std::optional<CaretInText> caret = caretInTextBlock(document, selection);
    if (!caret || !isCodeBlock(*caret->block))
        return std::nullopt;
    return caret;
}

/// Where the line holding `offset` starts: after the previous "\n", or 0.
int lineStart(const QString &text, int offset)
{
    // The search starts one before the offset, so a caret just after a line break counts as being
    // on the new line. In "ab\ncd" offsets 3 and 4 both find the break at 2 and give 3. No break
    // gives -1 + 1 = 0. Offset 0 is handled apart because a start of -1 makes lastIndexOf search
    // from the last character.
    return offset > 0 ? int(text.lastIndexOf(QLatin1Char('\n'), offset - 1)) + 1 : 0;
}

/// A whole text made of exactly three backticks and an optional language word.
const QRegularExpression &fenceOpenerPattern()
{
    // Compiled once and shared by later calls. Group 1 is the language word: "```py" captures
    // "py", a bare fence captures an empty string, and "```c++" does not match because "+" is
    // outside the class.
    static const QRegularExpression pattern(QStringLiteral("^```([A-Za-z0-9_]*)$"));
    return pattern;
}

/// A block id for a new block: the one asked for unless it is empty or taken.
QString freshId(const EditContext &context, const QString &wanted)
{
    return wanted.isEmpty() || context.document().contains(wanted) ? newBlockId() : wanted;
}

QChar closerFor(QChar opener)
{
    // A null character means that the opener has no partner; the newline command tests for it with
    // isNull().
    switch (opener.unicode()) {
    case '{': return QLatin1Char('}');
    case '[': return QLatin1Char(']');
    case '(': return QLatin1Char(')');
    default: return QChar();
    }
}

} // namespace

void SmartCodeBlockNewlineCommand::execute(EditContext &context, CommandExecutor &executor)
{
    const std::optional<CaretInText> caret = caretInCodeBlock(context.document(), context.composer().selection());
    // The handler chose the block earlier, so the caret is read again here and must still be in
    // that block; otherwise the offsets below would belong to another text.
    if (!caret || caret->block->id() != m_blockId)
        return;
    const StyledText &styled = caret->block->text();
    const QString &text = styled.text();
    const int offset = caret->offset;

    // An empty block does not end in a line break, so its first Enter adds one and the second
    // leaves. With "a\n" and the caret at 2, the block keeps "a" and the caret moves to a new
    // paragraph.
    if (offset == text.size() && text.endsWith(QLatin1Char('\n'))) {
        // A second Enter on an empty last line leaves the block.
        const int last = int(text.size()) - 1;
        context.updateBlock(m_blockId, caret->block->withText(styled.copyText(0, last)),
                            std::make_shared<const TextDeletedEvent>(m_blockId, last, QStringLiteral("\n")));
        const QString id = freshId(context, m_newBlockId);
        context.insertBlockAfter(m_blockId, ParagraphBlock::make(id, {}));
        placeCaret(context, at(id, 0));
        return;
    }

    const int start = lineStart(text, offset);
    // Only the part of the line before the caret is looked at. With four leading spaces and the
    // caret after the second, the new line is indented by two.
    const QString line = text.mid(start, offset - start);
    int indentLength = 0;
    while (indentLength < line.size()
           && (line.at(indentLength) == QLatin1Char(' ') || line.at(indentLength) == QLatin1Char('\t')))
        ++indentLength;
    const QString indent = line.left(indentLength);
    int end = int(line.size());
    // Trailing blanks are skipped so that "if (x) { " still counts as ending in a bracket. A line
    // of blanks alone brings end to 0, which means no closer.
    while (end > 0 && line.at(end - 1).isSpace())
        --end;
    const QChar closer = end > 0 ? closerFor(line.at(end - 1)) : QChar();

    QString inserted = QLatin1Char('\n') + indent;
    int caretAfter = offset + int(inserted.size());
    if (!closer.isNull()) {
        inserted += QStringLiteral("  \n") + indent + closer;
        // The 3 is the line break plus the two extra spaces of the middle line. For "  f() {" with
        // the caret at 7 and an indent of 2, the insertion is "\n", four spaces, "\n", two spaces
        // and "}", and the caret lands at 7 + 2 + 3 = 12, the end of the middle line.
        caretAfter = offset + indentLength + 3;
    }
    executor.execute(InsertTextAtCommand(at(m_blockId, offset), inserted));
    // Has to follow the insertion, since the offset may lie beyond the end of the old text.
    placeCaret(context, at(m_blockId, caretAfter));
}

void ConvertToCodeBlockCommand::execute(EditContext &context, CommandExecutor &)
{
    const BlockPtr block = context.document().blockById(m_request.blockId);
    if (!block || block->kind() != BlockKind::Paragraph)
        return;
    // Works on a copy, so unrelated metadata entries survive the conversion.
    Metadata metadata = block->metadata();
    metadata.insert(MetadataKeys::blockType, BlockTypes::code);
    if (m_request.codeLanguage.isEmpty())
        metadata.remove(MarkdownKeys::codeLanguage);
    else
        metadata.insert(MarkdownKeys::codeLanguage, m_request.codeLanguage);
    // The paragraph's text is dropped, because the fence that asked for the conversion must not
    // become code. The id stays the same.
    context.updateBlock(block->id(), std::make_shared<ParagraphBlock>(block->id(), StyledText(), metadata));
    placeCaret(context, at(block->id(), 0));

    // The converted block is itself an empty paragraph by now, so without the id comparison a
    // request naming it twice would delete the new code block.
    if (!m_request.emptyParagraphToRemove || *m_request.emptyParagraphToRemove == block->id())
        return;
    const BlockPtr empty = context.document().blockById(*m_request.emptyParagraphToRemove);
    // Emptiness is checked at this point so that text is never lost. If Enter split "```py" after
    // the backticks, the paragraph holding "py" stays and the code block gets no language.
    if (empty && empty->kind() == BlockKind::Paragraph && textOf(*empty)->isEmpty())
        context.removeBlock(empty->id());
}

void ExitCodeBlockCommand::execute(EditContext &context, CommandExecutor &)
{
    const BlockPtr block = context.document().blockById(m_request.blockId);
    if (!block || block->kind() != BlockKind::Paragraph)
        return;
    // The kind check above is what permits this cast. The kept text is passed as a plain string,
    // so it carries over no styling from the old text.
    context.updateBlock(block->id(), static_cast<const TextBlock &>(*block).withText(StyledText(m_request.textToKeep)));
    const QString id = newBlockId();
    context.insertBlockAfter(block->id(), ParagraphBlock::make(id, StyledText(m_request.textToMove)));
    placeCaret(context, at(id, int(m_request.textToMove.size())));
}

void ChangeCodeBlockLanguageCommand::execute(EditContext &context, CommandExecutor &)
{
    const BlockPtr block = context.document().blockById(m_request.blockId);
    if (!block || !isCodeBlock(*block))
        return;
    Metadata metadata = block->metadata();
    if (m_request.codeLanguage.isEmpty())
        metadata.remove(MarkdownKeys::codeLanguage);
    else
        metadata.insert(MarkdownKeys::codeLanguage, m_request.codeLanguage);
    // Covers choosing the current language again as well as clearing a language that was not set.
    if (metadata == block->metadata())
        return; // nothing changes, so nothing is recorded and the document stays clean
    context.updateBlock(block->id(), block->withMetadata(metadata));
}

RequestHandler codeBlockNewlineHandler()
{
    return {QStringLiteral("codeBlockNewlineHandler"),
            [](EditPipeline &editor, const EditRequest &request) -> EditCommandPtr {
                const auto *newline = request.as<NewlineAtCaretRequest>();
                // Null means that this handler does not take the request, which is the answer for
                // other request types and for a selection that is not a caret in a code block.
                if (!newline)
                    return nullptr;
                const auto caret = caretInCodeBlock(editor.document(), editor.composer().selection());
                if (!caret)
                    return nullptr;
                return std::make_unique<SmartCodeBlockNewlineCommand>(caret->block->id(), newline->newBlockId);
            }};
}

RequestHandler convertToCodeBlockHandler()
{
    // No check of the block is made here; the command does it when it runs. The same goes for the
    // two handlers below.
    return handlerFor<ConvertToCodeBlockRequest>(QStringLiteral("convertToCodeBlockHandler"),
                                                 [](const ConvertToCodeBlockRequest &r) -> EditCommandPtr {
                                                     return std::make_unique<ConvertToCodeBlockCommand>(r);
                                                 });
}

RequestHandler exitCodeBlockHandler()
{
    return handlerFor<ExitCodeBlockRequest>(
        QStringLiteral("exitCodeBlockHandler"),
        [](const ExitCodeBlockRequest &r) -> EditCommandPtr { return std::make_unique<ExitCodeBlockCommand>(r); });
}

RequestHandler changeCodeBlockLanguageHandler()
{
    return handlerFor<ChangeCodeBlockLanguageRequest>(QStringLiteral("changeCodeBlockLanguageHandler"),
                                                      [](const ChangeCodeBlockLanguageRequest &r) -> EditCommandPtr {
                                                          return std::make_unique<ChangeCodeBlockLanguageCommand>(r);
                                                      });
}

void CodeBlockConversionReaction::react(EditPipeline &editor, const ChangeList &changes)
{
    if (!endsWithParagraphSubmit(changes))
        return;
    const SelectionChangeEvent *change = lastSelectionChange(changes);
    if (!change || !change->oldSelection())
        return;
    // Enter has already moved the caret on, so the fence is found through the selection from
    // before the key. The block itself is read in its present state, after the split.
    const BlockPtr block = editor.document().blockById(change->oldSelection()->extent.blockId);
    if (!block || block->kind() != BlockKind::Paragraph)
        return;
    // Trimming allows blanks around the fence, while any other text in the paragraph prevents the
    // match.
    const QRegularExpressionMatch match = fenceOpenerPattern().match(textOf(*block)->text().trimmed());
    if (!match.hasMatch())
        return;
    std::optional<QString> created;
    // The caret's new block is taken to be the paragraph Enter made; the command verifies that it
    // is empty and distinct before removing it.
    if (change->newSelection())
        created = change->newSelection()->extent.blockId;
    editor.submit(makeRequest(ConvertToCodeBlockRequest(block->id(), match.captured(1), created)));
}

void CodeBlockCloseFenceReaction::react(EditPipeline &editor, const ChangeList &changes)
{
    if (!insertedAnyText(changes))
        return;
    const auto caret = caretInCodeBlock(editor.document(), editor.composer().selection());
    if (!caret)
        return;
    // Only the four characters before the caret are read: a long code block
    // is kept in chunks, and its whole text would be joined for every key.
    const StyledText &text = caret->block->text();
    const int offset = caret->offset;
    const int start = offset - 3;
    // The fence must start the text or follow a line break, so "a```" stays code. The start < 0
    // test comes first and keeps the reads within the text.
    if (start < 0 || text.textIn(start, offset) != QLatin1String("```")
        || (start > 0 && text.at(start - 1) != QLatin1Char('\n')))
        return;
    // The "\n" that ended the line before the fence goes with the fence.
    const QString keep = start > 0 ? text.textIn(0, start - 1) : QString();
    editor.submit(makeRequest(ExitCodeBlockRequest(caret->block->id(), keep, text.textIn(offset, text.length()))));
}

KeyboardAction tabToIndentCodeBlock()
{
    return {QStringLiteral("tabToIndentCodeBlock"), [](KeyboardContext &context, const KeyInput &key) {
                if (!key.isPressOrRepeat() || key.key != Qt::Key_Tab || key.has(Qt::ShiftModifier))
                    return KeyResult::notHandled;
                EditPipeline &editor = context.editor;
                const auto caret = caretInCodeBlock(editor.document(), editor.composer().selection());
                if (!caret)
                    return KeyResult::notHandled;
                // Both requests are built from the caret as it was before the edit, so the second
                // adds the two spaces itself: from offset 4 the caret goes to 6.
                const QString id = caret->block->id();
                // The caret follows the spaces, as it does after typing them.
                editor.submit({
                    makeRequest(InsertTextAtRequest(at(id, caret->offset), QStringLiteral("  "))),
                    makeRequest(SetSelectionRequest(DocSelection::collapsed(at(id, caret->offset + 2)),
                                                    SelectionChangeKind::contentInsertion,
                                                    SelectionReasons::userInteraction)),
                });
                return KeyResult::handled;
            }};
}

namespace {

/// Moves the caret to the empty paragraph after code block `code`, inserting
/// one when the next block is anything else.
void leaveCodeBlock(EditPipeline &editor, const TextBlock &code)
{
    const EditorDocument &document = editor.document();
    const int index = document.indexOf(code.id());
    // The bounds test gives null for the last block, which then takes the inserting path below.
    const BlockPtr next = index + 1 < document.blockCount() ? document.blockAt(index + 1) : nullptr;
    const auto selectStart = [](const QString &id) {
        return makeRequest(SetSelectionRequest(DocSelection::collapsed(at(id, 0)), SelectionChangeKind::caretPlacement,
                                               SelectionReasons::userInteraction));
    };
    // Reusing an empty paragraph keeps repeated leaving from piling up blank ones.
    if (next && isPlainParagraph(*next) && textOf(*next)->isEmpty()) {
        editor.submit(selectStart(next->id()));
        return;
    }
    const QString id = newBlockId();
    // The order matters: the selection names a block that exists only after the insertion before
    // it.
    editor.submit({makeRequest(InsertBlockAfterRequest(code.id(), ParagraphBlock::make(id, {}))), selectStart(id)});
}

/// Whether the last undo step is the closing fence's, which made the empty
/// paragraph `paragraphId`.
bool paragraphJustMadeByFence(const EditPipeline &editor, const QString &paragraphId)
{
    const HistoryEntry *last = editor.history().lastEntry();
    // An entry without reaction edits cannot come from the closing fence, so an empty paragraph
    // made in another way keeps its normal Enter.
    if (!last || !last->fromReactions)
        return false;
    return std::any_of(last->steps.begin(), last->steps.end(), [&](const HistoryStep &step) {
        return step.type == HistoryStep::Type::InsertBlock && step.after && step.after->id() == paragraphId;
    });
}

} // namespace

KeyboardAction leaveCodeBlockByKeys()
{
    return {QStringLiteral("leaveCodeBlockByKeys"), [](KeyboardContext &context, const KeyInput &key) {
                if (!key.isPressOrRepeat())
                    return KeyResult::notHandled;
                EditPipeline &editor = context.editor;
                const EditorDocument &document = editor.document();
                const bool enter = key.key == Qt::Key_Return || key.key == Qt::Key_Enter;
                // Qt marks keypad keys with KeypadModifier, so without masking it the exact
                // comparisons below would reject the keypad's Enter.
                const Qt::KeyboardModifiers modifiers = key.modifiers & ~Qt::KeypadModifier;
                // Every path in this branch returns, so a plain Enter never reaches the leaving
                // code further down.
                if (enter && modifiers == Qt::NoModifier) {
                    const auto caret = caretInTextBlock(document, editor.composer().selection());
                    if (!caret || caret->offset != 0 || !isPlainParagraph(*caret->block)
                        || !caret->block->text().isEmpty())
                        return KeyResult::notHandled;
                    const int index = document.indexOf(caret->block->id());
                    // The index test comes first because the first block has no predecessor to
                    // look at.
                    if (index < 1 || !isCodeBlock(*document.blockAt(index - 1))
                        || !paragraphJustMadeByFence(editor, caret->block->id()))
                        return KeyResult::notHandled;
                    // Reporting the key as handled without submitting anything is what swallows
                    // the Enter.
                    return KeyResult::handled;
                }
                const auto caret = caretInCodeBlock(document, editor.composer().selection());
                if (!caret)
                    return KeyResult::notHandled;
                // Modifiers are compared exactly, so Ctrl+Shift+Enter or Shift+Escape does not
                // leave the block.
                const bool leave = (enter && modifiers == Qt::ControlModifier)
                                   || (key.key == Qt::Key_Escape && modifiers == Qt::NoModifier);
                if (!leave) {
                    if (key.key != Qt::Key_Down || modifiers != Qt::NoModifier
                        || document.lastBlock()->id() != caret->block->id())
                        return KeyResult::notHandled;
                    // The last line: no line break after the caret and, when
                    // the line wraps, its last row.
                    const QString &text = caret->block->text().text();
                    // A break at the caret itself counts as well: in "a\nb" offset 1 is still on
                    // the first line, while offsets 2 and 3 are on the last.
                    if (text.indexOf(QLatin1Char('\n'), caret->offset) >= 0)
                        return KeyResult::notHandled;
                    // With no layout there are no rows to ask about, and the line break test alone
                    // decides.
                    if (const DocumentLayout *layout = context.operations.layout()) {
                        const auto end = layout->lineEnd(at(caret->block->id(), caret->offset));
                        // A row that ends before the text does has more rows below it. If an 80
                        // character line wraps at 50, a caret at 10 gets row end 50 and Down
                        // passes on, while a caret at 60 gets 80 and leaves.
                        if (end && end->position.isText() && end->position.asText().offset < text.size())
                            return KeyResult::notHandled;
                    }
                }
                leaveCodeBlock(editor, *caret->block);
                return KeyResult::handled;
            }};
}

} // namespace nobrel::editor
