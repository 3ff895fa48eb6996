// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "typing/paste_rules.h"

#include "framework/edit/document_positions.h"
#include "typing/inline_typing_rules.h"

#include <QClipboard>
#include <QGuiApplication>

namespace nobrel::editor {

using namespace framework;

namespace {

/// The selected range when it is expanded and both ends are text offsets of
/// the same text block; `document` order, start first. Not in code: an
/// address pasted there is code like any other text (and a code block's
/// text holds no links).
std::optional<DocRange> rangeInOneTextBlock(const EditorDocument &document, const DocSelection &selection)
{
    if (selection.isCollapsed() || selection.base.blockId != selection.extent.blockId
        || !isValidSelection(document, selection))
        return std::nullopt;
    const BlockPtr block = document.blockById(selection.base.blockId);
    if (!textOf(*block) || isCodeBlock(*block) || !selection.base.position.isText()
        || !selection.extent.position.isText())
        return std::nullopt;
    const DocRange range = orderedRange(document, selection);
    if (range.start.position.asText().offset == range.end.position.asText().offset)
        return std::nullopt;
    return range;
}

QString clipboardText()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
}

} // namespace

bool linkSelectionInEditor(EditPipeline &editor, const DocSelection &selection, const QString &url)
{
    const std::optional<DocRange> range = rangeInOneTextBlock(editor.document(), selection);
    if (!range || url.isEmpty())
        return false;
    // `text` refers into a block this function does not hold on to, so it is read before the
    // submit, which may replace that block.
    const StyledText &text = *textOf(*editor.document().blockById(range->start.blockId));
    const int start = range->start.position.asText().offset;
    const int end = range->end.position.asText().offset; // exclusive
    QVector<Attribution> links;
    for (const AttributionSpan &span : text.spans()) {
        // `end` is exclusive while a span's `end` is its last character, hence `<` on one side and
        // `>=` on the other: for a selection from 3 to 6, a link over 0 to 3 still touches
        // character 3 and is gathered, one starting at 6 is not.
        if (span.attribution.isLink() && span.start < end && span.end >= start && !links.contains(span.attribution))
            links.append(span.attribution);
    }
    RequestList requests;
    // The removal must stand before the addition. When an old link has the same url as the new
    // one, the other order would take the new link out again.
    if (!links.isEmpty())
        requests.append(makeRequest(RemoveStylesRequest(*range, links)));
    requests.append(makeRequest(AddStylesRequest(*range, {Attribution::link(url)})));
    editor.submit(requests);
    return true;
}

bool linkPastedUrlOverSelection(EditPipeline &editor, const DocSelection &selection, const QString &pastedText)
{
    if (!rangeInOneTextBlock(editor.document(), selection))
        return false;
    const std::optional<QString> url = pastedLinkUrl(pastedText);
    // The caller may have taken `selection` some time ago, so it is compared with the composer's
    // current one before anything changes.
    if (!url || editor.composer().selection() != selection)
        return false;
    return linkSelectionInEditor(editor, selection, *url);
}

EditOperations::PasteHook pasteLinkHook()
{
    return [](EditPipeline &editor, const DocSelection &selection, const QString &text) {
        return linkPastedUrlOverSelection(editor, selection, text);
    };
}

KeyboardAction pasteUrlOverSelectionAsLink()
{
    return {QStringLiteral("pasteUrlOverSelectionAsLink"), [](KeyboardContext &context, const KeyInput &key) {
                // Only these four modifiers count. Ctrl+Shift+V is therefore no match, while
                // another flag, such as Qt's keypad modifier, does not get in the way.
                const Qt::KeyboardModifiers mods =
                    key.modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
                if (!key.isPressOrRepeat() || key.key != Qt::Key_V || mods != Qt::ControlModifier)
                    return KeyResult::notHandled;
                const OptionalSelection selection = context.editor.composer().selection();
                // With no range to link, the key passes on and an ordinary paste is left to
                // whatever handles keys after this action.
                if (!selection || !rangeInOneTextBlock(context.editor.document(), *selection))
                    return KeyResult::notHandled;
                // The clipboard is read synchronously on this platform, so the
                // selection cannot have changed in between; the check stays for
                // the hook's sake.
                const QString text = clipboardText();
                // From here on the action claims the key, so text that made no link has to be
                // pasted here, or Ctrl+V would do nothing.
                if (!linkPastedUrlOverSelection(context.editor, *selection, text))
                    context.operations.paste(text);
                return KeyResult::handled;
            }};
}

} // namespace nobrel::editor
