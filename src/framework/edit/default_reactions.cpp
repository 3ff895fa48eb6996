// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/edit/default_reactions.h"

#include "framework/edit/core_commands.h"
#include "framework/edit/document_positions.h"
#include "framework/edit/typed_text.h"
#include "framework/model/block_id.h"

#include <QSet>
#include <QUrl>

namespace nobrel::framework {

namespace {
// Answers finished edits with follow-up edits: it keeps the preference styles in step with the
// caret, links typed web addresses, turns typed prefixes into headers, lists, quotes and rules,
// replaces pasted image addresses and double hyphens, and limits list indents. A reaction first
// looks in the change list for its trigger, then checks the current document and often the caret,
// and returns without an edit when a condition fails. Changes go through `submit` as requests.
// Within a batch the order counts, because later positions refer to the text that earlier requests
// leave behind.
DocPosition at(const QString &id, int offset)
{
    return {id, NodePosition::text(offset)};
}

// Makes a request for a selection with both ends at `caret`. The batches that use it put it last,
// after the edits that create or shift the text the caret has to stand in.
EditRequestPtr caretRequest(const DocPosition &caret, SelectionChangeKind kind, const QString &reason)
{
    return makeRequest(SetSelectionRequest(DocSelection::collapsed(caret), kind, reason));
}
} // namespace

// ---------------------------------------------------------------------------

void ComposerStyleUpkeepReaction::react(EditPipeline &editor, const ChangeList &changes)
{
    // Without a selection change the caret has not moved and the styles stand. Inserted text moves
    // the caret too, but reading the styles again then would replace the preference styles with
    // those of the character before the caret.
    const SelectionChangeEvent *change = lastSelectionChange(changes);
    if (!change || change->kind() == SelectionChangeKind::contentInsertion)
        return;
    // The list stays empty when there is no caret in a text block or the caret is at offset 0, so
    // moving there clears the preference styles. Otherwise the character before the caret decides:
    // at offset 5 the styles of character 4 are read.
    QVector<Attribution> styles;
    if (const auto caret = caretInTextBlock(editor.document(), editor.composer().selection())) {
        if (caret->offset > 0) {
            for (const Attribution &attribution : caret->block->text().attributionsAt(caret->offset - 1)) {
                if (isInlineStyle(attribution))
                    styles.append(attribution);
            }
        }
    }
    // Vectors compare item by item, so the styles are put in one fixed order first; the same
    // styles in another order would count as a change. The request is sent just when the lists
    // differ.
    std::sort(styles.begin(), styles.end());
    if (styles != editor.composer().preferenceStyles())
        editor.submit(makeRequest(SetPreferenceStylesRequest(styles)));
}

// ---------------------------------------------------------------------------

bool isTypedWebAddress(const QString &word)
{
    // The lower-case copy serves the prefix tests alone. The URL is built from the word as typed,
    // so upper case in a path is kept.
    const QString lower = word.toLower();
    QUrl url;
    if (lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://")))
        url = QUrl(word, QUrl::StrictMode);
    else if (lower.startsWith(QLatin1String("www.")) && word.indexOf(QLatin1Char('.'), 4) > 4)
        url = QUrl(QStringLiteral("https://") + word, QUrl::StrictMode);
    else
        return false;
    // The dot in the host keeps single names such as "localhost" from becoming links, even behind
    // a full scheme.
    return url.isValid() && !url.host().isEmpty() && url.host().contains(QLatin1Char('.'));
}

// Runs when typed text ends in a space, which marks the word before it as finished. Finds that
// word by walking back from the space, cuts closing punctuation and adds a link over the rest.
// Code blocks are left alone.
void LinkDetectionReaction::react(EditPipeline &editor, const ChangeList &changes)
{
    const auto typed = lastTypedText(changes);
    if (!typed || !typed->text.endsWith(QLatin1Char(' ')))
        return;
    const BlockPtr block = editor.document().blockById(typed->blockId);
    if (!block || !textOf(*block) || isCodeBlock(*block))
        return;
    const StyledText &text = *textOf(*block);
    // The typed text may be longer than the space itself: three characters typed at offset 5 put
    // the space at 5 + 3 - 1 = 7.
    const int space = typed->offset + int(typed->text.size()) - 1;
    // The offset comes from the event, the text from the current document, so the space must still
    // be found there before its index is used.
    if (space >= text.length() || text.at(space) != QLatin1Char(' '))
        return;
    // Stops at white space or at the start of the block. A space typed after another leaves
    // `start` equal to `space`, and the empty word ends the reaction below.
    int start = space;
    while (start > 0 && !text.at(start - 1).isSpace())
        --start;
    // `end` is exclusive. With a word from 4 and the space at 12, a comma at 11 moves `end` to 11,
    // so the link covers 4 to 10.
    int end = space;
    // Closing punctuation after an address belongs to the sentence.
    static const QString trailing = QStringLiteral(".,;:!?)\"'");
    while (end > start && trailing.contains(text.at(end - 1)))
        --end;
    const QString word = text.textIn(start, end);
    if (word.isEmpty() || !isTypedWebAddress(word))
        return;
    // A link that already covers any part of the word stays as it is, target included.
    for (const AttributionSpan &span : text.spansWithin(start, end)) {
        if (span.attribution.isLink() && span.start < end && span.end >= start)
            return;
    }
    editor.submit(
        makeRequest(AddStylesRequest({at(block->id(), start), at(block->id(), end)}, {Attribution::link(word)})));
}

// ---------------------------------------------------------------------------

void BlockPrefixConversionReaction::react(EditPipeline &editor, const ChangeList &changes)
{
    // The shared trigger of the prefix conversions: a subclass supplies `pattern()` and
    // `convert()`, and this method decides whether the moment is right. A space has to be typed in
    // a plain paragraph, so blocks already converted to another kind are not converted again.
    const auto typed = lastTypedText(changes);
    if (!typed || !typed->text.endsWith(QLatin1Char(' ')))
        return;
    const BlockPtr block = editor.document().blockById(typed->blockId);
    if (!block || !isPlainParagraph(*block))
        return;
    const auto caret = caretInTextBlock(editor.document(), editor.composer().selection());
    if (!caret || caret->block->id() != block->id())
        return;
    const auto &paragraph = static_cast<const TextBlock &>(*block);
    // A block prefix is a few characters long: a caret far into a long
    // paragraph cannot end one, and matching would read all of the text.
    if (paragraph.text().chunkCount() > 0 && caret->offset > 256)
        return;
    // The caret must stand right behind the match. For "## " both are at 3 and the conversion
    // runs; a space typed at the end of "## abc" leaves the caret at 7 and the match end at 3, so
    // nothing happens. Without this test, every later space in such a paragraph would convert it.
    const QRegularExpressionMatch match = pattern().match(paragraph.text().text());
    if (!match.hasMatch() || match.capturedStart() != 0 || caret->offset != match.capturedEnd())
        return;
    // Some conversions take a paragraph that holds nothing else; for the others, text behind the
    // prefix is kept.
    if (needsOnlyPrefix() && match.capturedEnd() != paragraph.text().length())
        return;
    convert(editor, paragraph, match);
}

void BlockPrefixConversionReaction::convertToBlockType(EditPipeline &editor, const TextBlock &block, int prefixLength,
                                                       const QString &type)
{
    const QString id = block.id();
    // The type change leaves the text alone, so the prefix is still at 0 to `prefixLength` when it
    // is selected and deleted. "## Title" with length 3 becomes "Title", and the last request
    // collapses the selection to a caret at its start.
    editor.submit({
        makeRequest(SetBlockTypeRequest(id, type)),
        makeRequest(SetSelectionRequest({at(id, 0), at(id, prefixLength)}, SelectionChangeKind::selectionExpansion,
                                        SelectionReasons::contentChange)),
        makeRequest(DeleteRangeRequest({at(id, 0), at(id, prefixLength)})),
        caretRequest(at(id, 0), SelectionChangeKind::contentDeletion, SelectionReasons::userInteraction),
    });
}

const QRegularExpression &HeaderConversionReaction::pattern() const
{
    // Seven hashes do not match, since the space must follow the sixth at the latest. The static
    // is built on the first call and shared by all instances, so the returned reference stays
    // valid.
    static const QRegularExpression re(QStringLiteral("^(#{1,6}) "));
    return re;
}

void HeaderConversionReaction::convert(EditPipeline &editor, const TextBlock &block,
                                       const QRegularExpressionMatch &match)
{
    // The whole match is deleted, but the captured group gives the level: "### " has length 4 and
    // a group of 3, so it makes a level 3 header.
    convertToBlockType(editor, block, match.capturedLength(), BlockTypes::header(match.capturedLength(1)));
}

namespace {
// A list item is a block class of its own, so the paragraph is replaced, not retyped. The item
// takes over the id, which lets the caret request find it, and the text from `prefixLength` on: "-
// milk" with 2 leaves "milk". No separate deletion is needed.
void convertToListItem(EditPipeline &editor, const TextBlock &block, int prefixLength, ListItemType type)
{
    const auto item = std::make_shared<ListItemBlock>(block.id(), type, 0, block.text().copyText(prefixLength));
    editor.submit({
        makeRequest(ReplaceBlockRequest(block.id(), item)),
        caretRequest(at(block.id(), 0), SelectionChangeKind::contentDeletion, SelectionReasons::contentChange),
    });
}
} // namespace

const QRegularExpression &BulletListConversionReaction::pattern() const
{
    // The hyphen comes first in the brackets and so stands for itself, not for a range.
    static const QRegularExpression re(QStringLiteral("^[-*+] "));
    return re;
}

void BulletListConversionReaction::convert(EditPipeline &editor, const TextBlock &block,
                                           const QRegularExpressionMatch &match)
{
    convertToListItem(editor, block, match.capturedLength(), ListItemType::Unordered);
}

const QRegularExpression &NumberedListConversionReaction::pattern() const
{
    // Just the number 1 starts a list, as "1. " or "1) "; a paragraph that begins with "2. " stays
    // text.
    static const QRegularExpression re(QStringLiteral("^1[.)] "));
    return re;
}

void NumberedListConversionReaction::convert(EditPipeline &editor, const TextBlock &block,
                                             const QRegularExpressionMatch &match)
{
    convertToListItem(editor, block, match.capturedLength(), ListItemType::Ordered);
}

const QRegularExpression &BlockquoteConversionReaction::pattern() const
{
    static const QRegularExpression re(QStringLiteral("^> "));
    return re;
}

void BlockquoteConversionReaction::convert(EditPipeline &editor, const TextBlock &block,
                                           const QRegularExpressionMatch &match)
{
    convertToBlockType(editor, block, match.capturedLength(), BlockTypes::blockquote);
}

const QRegularExpression &HorizontalRuleConversionReaction::pattern() const
{
    // The form with a long dash is needed because `DashConversionReaction` turns the first two
    // hyphens into one as they are typed, so a third hyphen leaves a long dash and a hyphen.
    static const QRegularExpression re(QStringLiteral("^(---|\u2014-|\\*\\*\\*|___) "));
    return re;
}

void HorizontalRuleConversionReaction::react(EditPipeline &editor, const ChangeList &changes)
{
    // Enter types no space, so the shared trigger would not see it; everything else goes through
    // that trigger.
    if (!endsWithParagraphSubmit(changes)) {
        BlockPrefixConversionReaction::react(editor, changes);
        return;
    }
    // Enter after a paragraph holding only the rule's three characters makes
    // the rule too: users type "---" and Enter far more often than "--- ".
    // Enter at the start of the text leaves the caret in the paragraph; that
    // only pushes it down and is no submit.
    const SelectionChangeEvent *change = lastSelectionChange(changes);
    if (!change || !change->oldSelection() || !change->newSelection()
        || change->newSelection()->extent.blockId == change->oldSelection()->extent.blockId)
        return;
    // The caret has moved on to another block, so the paragraph that was submitted is found
    // through the old selection.
    const BlockPtr block = editor.document().blockById(change->oldSelection()->extent.blockId);
    if (!block || !isPlainParagraph(*block))
        return;
    static const QRegularExpression whole(QStringLiteral("^(---|\u2014-|\\*\\*\\*|___)$"));
    if (!whole.match(textOf(*block)->text()).hasMatch())
        return;
    // One request is enough here: Enter has already moved the caret to another block, while
    // `convert` has to make a paragraph for it.
    editor.submit(makeRequest(ReplaceBlockRequest(block->id(), std::make_shared<HorizontalRuleBlock>(block->id()))));
}

void HorizontalRuleConversionReaction::convert(EditPipeline &editor, const TextBlock &block,
                                               const QRegularExpressionMatch &)
{
    // The id is made up front so that the insertion and the caret request name the same paragraph.
    const QString paragraphId = newBlockId();
    editor.submit({
        makeRequest(ReplaceBlockRequest(block.id(), std::make_shared<HorizontalRuleBlock>(block.id()))),
        makeRequest(InsertBlockAfterRequest(block.id(), ParagraphBlock::make(paragraphId, {}))),
        caretRequest(at(paragraphId, 0), SelectionChangeKind::contentInsertion, SelectionReasons::contentChange),
    });
}

// ---------------------------------------------------------------------------

void PastedImageUrlConversionReaction::react(EditPipeline &editor, const ChangeList &changes)
{
    const auto pasted = lastPastedText(changes);
    if (!pasted)
        return;
    const BlockPtr block = editor.document().blockById(pasted->blockId);
    if (!block || !isPlainParagraph(*block))
        return;
    // The paragraph must hold nothing but the pasted text, apart from outer white space. The image
    // replaces the whole block, so any other words in it would be lost.
    const QString address = textOf(*block)->text().trimmed();
    if (address.isEmpty() || address != pasted->text.trimmed() || address.contains(QLatin1Char(' ')))
        return;
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return;
    // The ending is tested on the path, which excludes a query: "photo.PNG?w=200" passes, as case
    // is ignored too.
    static const QRegularExpression imagePath(QStringLiteral("\\.(png|jpe?g|gif|webp|svg|bmp|avif)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    if (!imagePath.match(url.path()).hasMatch())
        return;
    // The image keeps the paragraph's id. It has no text offsets, so the caret is given as a
    // downstream node position.
    editor.submit({
        makeRequest(ReplaceBlockRequest(block->id(), std::make_shared<ImageBlock>(block->id(), address))),
        makeRequest(SetSelectionRequest(DocSelection::collapsed({block->id(), NodePosition::downstream()}),
                                        SelectionChangeKind::contentAlteration, SelectionReasons::contentChange)),
    });
}

// ---------------------------------------------------------------------------

bool isInsideCodeSpan(const StyledText &text, int offset)
{
    // Styles belong to characters, so the one before the offset is asked: for offset 8, character
    // 7.
    if (offset > 0 && text.hasAttributionAt(Attribution::code(), offset - 1))
        return true;
    // A span still being typed has no style yet: its opening backticks stand
    // unclosed before the offset. A run closes only a run of its own length,
    // and a backslash keeps a backtick literal outside a span.
    const QString &s = text.text();
    // Length of the backtick run that is still unclosed, or 0 outside a span. The scan starts at
    // the beginning of the text because whether a run opens or closes depends on those before it.
    int open = 0;
    for (int i = 0; i < offset && i < s.size(); ++i) {
        const QChar c = s.at(i);
        // Steps over the escaped character as well. Inside an open span the backslash is ordinary
        // text, so a backtick after it can still close the span.
        if (c == QLatin1Char('\\') && open == 0) {
            ++i;
            continue;
        }
        if (c != QLatin1Char('`') || text.hasAttributionAt(Attribution::code(), i))
            continue;
        int run = 1;
        while (i + run < offset && s.at(i + run) == QLatin1Char('`'))
            ++run;
        // With two backticks, an "a" and one backtick, `open` becomes 2 and the single one does
        // not close it, so the offset behind it counts as code.
        if (open == 0)
            open = run;
        else if (run == open)
            open = 0;
        // The loop adds the last step itself: a run of 3 at index 4 sets `i` to 6, and the scan
        // goes on at 7.
        i += run - 1;
    }
    return open > 0;
}

void DashConversionReaction::react(EditPipeline &editor, const ChangeList &changes)
{
    // Reacts to a single typed hyphen, not to longer text that contains one. An offset of at least
    // 1 is needed because the character before it is read below.
    const auto typed = lastTypedText(changes);
    if (!typed || typed->text != QLatin1String("-") || typed->offset < 1)
        return;
    const BlockPtr block = editor.document().blockById(typed->blockId);
    if (!block || !textOf(*block) || isCodeBlock(*block))
        return;
    const StyledText &text = *textOf(*block);
    const int second = typed->offset;
    if (second >= text.length() || text.at(second) != QLatin1Char('-') || text.at(second - 1) != QLatin1Char('-'))
        return;
    // The caret must be right behind the second hyphen, as the batch ends by placing it there
    // anew.
    const auto caret = caretInTextBlock(editor.document(), editor.composer().selection());
    if (!caret || caret->block->id() != block->id() || caret->offset != second + 1)
        return;
    // "--" in code is an option or a decrement, never a dash.
    if (isInsideCodeSpan(text, second))
        return;
    const QString id = block->id();
    // In "a--" `second` is 2: characters 1 and 2 are deleted, the dash goes in at 1 and the caret
    // lands at 2. The styles of the first hyphen are read while the list is built, before the
    // deletion is submitted.
    editor.submit({
        makeRequest(DeleteRangeRequest({at(id, second - 1), at(id, second + 1)})),
        makeRequest(InsertTextAtRequest(at(id, second - 1), QStringLiteral("\u2014"), text.attributionsAt(second - 1))),
        caretRequest(at(id, second), SelectionChangeKind::contentAlteration, SelectionReasons::contentChange),
    });
}

// ---------------------------------------------------------------------------

void SubTaskIndentUpkeepReaction::react(EditPipeline &editor, const ChangeList &changes)
{
    const EditorDocument &document = editor.document();
    // The set drops repeated ids, while the list keeps the order in which blocks were first
    // changed.
    QSet<QString> seen;
    QStringList starts;
    for (const EditEventPtr &event : changes) {
        if (const auto *edit = event->as<DocumentEditEvent>()) {
            if (!seen.contains(edit->blockId())) {
                seen.insert(edit->blockId());
                starts.append(edit->blockId());
            }
        }
    }
    if (starts.isEmpty())
        return;
    // A removed block leaves no id behind; the caret sits where it was.
    if (const OptionalSelection &selection = editor.composer().selection())
        starts.append(selection->extent.blockId);
    for (const QString &id : std::as_const(starts)) {
        // Ids of removed blocks are still among the starts and give a negative index here.
        int index = document.indexOf(id);
        if (index < 0)
            continue;
        // Check the changed block and the one after it, and walk on while blocks need fixing.
        for (int i = index; i < document.blockCount(); ++i) {
            const BlockPtr block = document.blockAt(i);
            const int indent = listIndentOf(*block);
            const BlockPtr previous = i > 0 ? document.blockAt(i - 1) : nullptr;
            // A block that is no list item counts as -1, so an item after it, or at the top of the
            // document, may have indent 0 at most; after an item at 2 the limit is 3.
            const int allowed = (previous ? listIndentOf(*previous) : -1) + 1;
            // Lowering one block can leave the next too deep, so the walk goes on and reads the
            // replaced block as `previous`. Indents 0, 2, 3 become 0, 1, 2.
            if (indent > allowed) {
                editor.submit(makeRequest(ReplaceBlockRequest(block->id(), withListIndent(*block, allowed))));
                continue;
            }
            // The changed block may be fine itself while the one after it is not, so the walk ends
            // at the first correct block after the start.
            if (i > index)
                break;
        }
    }
}

// ---------------------------------------------------------------------------

QVector<EditReactionPtr> defaultReactions()
{
    // At most one prefix conversion can match a given text: a bullet needs a space right after its
    // first mark, a rule needs two more marks, and the other prefixes begin with different
    // characters.
    return {
        std::make_shared<ComposerStyleUpkeepReaction>(),      std::make_shared<LinkDetectionReaction>(),
        std::make_shared<HeaderConversionReaction>(),         std::make_shared<BulletListConversionReaction>(),
        std::make_shared<NumberedListConversionReaction>(),   std::make_shared<BlockquoteConversionReaction>(),
        std::make_shared<HorizontalRuleConversionReaction>(), std::make_shared<PastedImageUrlConversionReaction>(),
        std::make_shared<DashConversionReaction>(),           std::make_shared<SubTaskIndentUpkeepReaction>(),
    };
}

} // namespace nobrel::framework
