// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/edit/typed_text.h"

#include "framework/edit/document_positions.h"

#include <QSet>

namespace nobrel::framework {

namespace {
// Shared search behind lastTypedText and lastPastedText. The result holds its own strings, so it
// stays usable after the events are gone.
std::optional<InsertedText> lastInsertion(const ChangeList &events, TextSource source)
{
    // Walking backwards makes the first hit the latest one. With "a" typed and then "b" pasted,
    // asking for Typed skips "b" and yields "a". An empty list starts at -1 and falls through.
    for (int i = events.size() - 1; i >= 0; --i) {
        const auto *inserted = events[i]->as<TextInsertedEvent>();
        if (inserted && inserted->source() == source)
            return InsertedText{inserted->blockId(), inserted->offset(), inserted->text()};
    }
    return std::nullopt;
}
} // namespace

std::optional<InsertedText> lastTypedText(const ChangeList &events)
{
    return lastInsertion(events, TextSource::Typed);
}

// PasteTextCommand inserts a multi-line paste line by line, so this yields the last inserted
// piece, not the whole paste.
std::optional<InsertedText> lastPastedText(const ChangeList &events)
{
    return lastInsertion(events, TextSource::Pasted);
}

bool insertedAnyText(const ChangeList &events)
{
    for (const EditEventPtr &event : events) {
        if (event->as<TextInsertedEvent>())
            return true;
    }
    return false;
}

QStringList blocksWithInsertedText(const ChangeList &events)
{
    // A set beside the list: a large paste inserts into tens of thousands of
    // blocks in one transaction.
    QStringList ids;
    QSet<QString> seen;
    for (const EditEventPtr &event : events) {
        const auto *inserted = event->as<TextInsertedEvent>();
        if (inserted && !seen.contains(inserted->blockId())) {
            seen.insert(inserted->blockId());
            ids.append(inserted->blockId());
        }
    }
    return ids;
}

// The pointer refers to an event held by the list, so it must not be kept longer than the events.
const SelectionChangeEvent *lastSelectionChange(const ChangeList &events)
{
    for (int i = events.size() - 1; i >= 0; --i) {
        if (const auto *change = events[i]->as<SelectionChangeEvent>())
            return change;
    }
    return nullptr;
}

// Only the final event counts, which is why NewlineAtCaretCommand adds the marker after it has
// placed the caret.
bool endsWithParagraphSubmit(const ChangeList &events)
{
    return !events.isEmpty() && events.last()->as<ParagraphSubmitMarker>();
}

std::optional<CaretInText> caretInTextBlock(const EditorDocument &document, const OptionalSelection &selection)
{
    // The order matters: the selection must exist before it is read, and the position must be a
    // text position before asText() is used below.
    if (!selection || !selection->isCollapsed() || !selection->extent.position.isText())
        return std::nullopt;
    const BlockPtr block = document.blockById(selection->extent.blockId);
    // The selection may name a block that is gone or an offset outside its text; both give
    // nothing. The cast below relies on textOf() being non-null only for text blocks.
    if (!block || !textOf(*block) || !blockContains(*block, selection->extent.position))
        return std::nullopt;
    return CaretInText{std::static_pointer_cast<const TextBlock>(block), selection->extent.position.asText().offset};
}

// Headings and blockquotes are paragraph blocks with another block type, so they answer false. The
// kind is checked first because the static cast is valid only for a ParagraphBlock.
bool isPlainParagraph(const Block &block)
{
    return block.kind() == BlockKind::Paragraph
           && static_cast<const ParagraphBlock &>(block).blockType() == BlockTypes::paragraph;
}

bool isInlineStyle(const Attribution &attribution)
{
    static const QStringList names{QStringLiteral("bold"), QStringLiteral("italics"), QStringLiteral("underline"),
                                   QStringLiteral("strikethrough"), QStringLiteral("code")};
    return attribution.isNamed() && names.contains(attribution.name());
}

} // namespace nobrel::framework
