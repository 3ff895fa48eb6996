// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/edit/inline_markdown.h"

#include "framework/edit/typed_text.h"

#include <algorithm>

namespace nobrel::framework {

// Turns a Markdown span into styled text at the moment its closing marker is typed. `react` hands
// the changes to `convertTypedInlineMarkdown`, which checks that the caret stands right behind the
// typed text, cuts out the text before it and asks the parsers in turn. `parse` only computes
// offsets within the text it is given; the conversion shifts them to block offsets, checks their
// order and submits the edit. The default parser works backwards: the marker must end the text,
// and the nearest earlier one opens the span.
std::optional<InlineSyntaxMatch> DefaultUpstreamSyntaxParser::parse(const QString &s) const
{
    const int linkStart = s.lastIndexOf(QLatin1String("]("));
    if (linkStart >= 0 && s.indexOf(QLatin1Char(')'), linkStart) < 0)
        return std::nullopt; // a link target is still being typed

    struct Marker
    {
        QString text;
        Attribution attribution;
    };
    static const QVector<Marker> markers{
        {QStringLiteral("**"), Attribution::bold()},   {QStringLiteral("__"), Attribution::bold()},
        {QStringLiteral("*"), Attribution::italics()}, {QStringLiteral("_"), Attribution::italics()},
        {QStringLiteral("`"), Attribution::code()},
    };
    const int length = int(s.size());
    for (const Marker &marker : markers) {
        const int a = int(marker.text.size());
        if (!s.endsWith(marker.text) || a >= length)
            continue;
        const int closeStart = length - a;
        // Keeps `lastIndexOf` from getting a negative start, which Qt counts from the end of the
        // string: for "***" and the marker "**", `closeStart` is 1 and the start would be -1.
        if (closeStart - a < 0)
            continue;
        // The search starts one marker length before the closer, so the two cannot overlap.
        // "**bold**" has `closeStart` 6, is searched from 4, and yields the opener at 0 and the
        // content [2, 6).
        const int openStart = s.lastIndexOf(marker.text, closeStart - a);
        if (openStart < 0)
            continue;
        const QString content = s.mid(openStart + a, closeStart - openStart - a);
        // Only the nearest opener is tried: in "*a * b*" that is the star at 3, its content " b"
        // starts with a space, and the star at 0 is not considered. The empty test comes first
        // because `front` and `back` need a character.
        if (content.isEmpty() || content.front().isSpace() || content.back().isSpace())
            continue;
        const QChar c = marker.text.front();
        if (a == 1) {
            // Typing "**bold**" passes through "**bold*". The star found at 1 has another at 0
            // before it, so the half-closed span does not turn italic.
            if ((openStart > 0 && s.at(openStart - 1) == c) || content.endsWith(c))
                continue;
        }
        // In "snake_case_" the opener would be the underscore at 5, right after a letter, so the
        // name stays plain.
        if (c == QLatin1Char('_') && openStart > 0 && s.at(openStart - 1).isLetterOrNumber())
            continue;
        return InlineSyntaxMatch{openStart, openStart + a, closeStart, length, {marker.attribution}};
    }
    return std::nullopt;
}

bool convertTypedInlineMarkdown(EditPipeline &editor, const ChangeList &changes,
                                const QVector<UpstreamSyntaxParserPtr> &parsers)
{
    const auto typed = lastTypedText(changes);
    if (!typed)
        return false;
    const auto caret = caretInTextBlock(editor.document(), editor.composer().selection());
    // Text "ab" typed at offset 5 needs the caret at 7; with the caret elsewhere, the text before
    // it would not end in what was typed.
    if (!caret || caret->block->id() != typed->blockId || isCodeBlock(*caret->block)
        || caret->offset != typed->offset + typed->text.size())
        return false;
    // In a long text only the stretch before the caret is searched: typed
    // Markdown closes what was opened on the screen, not megabytes back, and
    // reading a 2 MB line whole on every keystroke would cost the line.
    const StyledText &text = caret->block->text();
    constexpr int reach = 16384;
    // With the caret at 20000 in chunked text, `base` is 3616 and the parsers see the last 16384
    // characters.
    const int base = text.chunkCount() > 0 ? std::max(0, caret->offset - reach) : 0;
    const QString before = base > 0 ? text.textIn(base, caret->offset) : text.text().left(caret->offset);
    for (const UpstreamSyntaxParserPtr &parser : parsers) {
        std::optional<InlineSyntaxMatch> match = parser->parse(before);
        if (match && base > 0) {
            match->openStart += base;
            match->contentStart += base;
            match->contentEnd += base;
            match->closeEnd += base;
        }
        // The parser list is replaceable, so the offsets are checked before anything is deleted. A
        // match out of order, with empty content or reaching past the caret is dropped and the
        // next parser is asked.
        if (!match || match->openStart < 0 || match->openStart > match->contentStart
            || match->contentStart >= match->contentEnd || match->contentEnd > match->closeEnd
            || match->closeEnd > caret->offset)
            continue;
        const QString id = caret->block->id();
        auto at = [&](int offset) { return DocPosition{id, NodePosition::text(offset)}; };
        const int contentLength = match->contentEnd - match->contentStart;
        // Where the content ends once the opening marker is gone. For "**bold**" with the caret at
        // 8, the content moves from [2, 6) to [0, 4), and the caret goes to 8 - 2 - 2 = 4.
        const int styledEnd = match->openStart + contentLength;
        // The closing marker goes first, so the opening marker's offsets still hold.
        editor.submit({
            makeRequest(DeleteRangeRequest({at(match->contentEnd), at(match->closeEnd)})),
            makeRequest(DeleteRangeRequest({at(match->openStart), at(match->contentStart)})),
            makeRequest(AddStylesRequest({at(match->openStart), at(styledEnd)}, match->attributions)),
            makeRequest(
                SetSelectionRequest(DocSelection::collapsed(at(caret->offset - (match->closeEnd - match->contentEnd)
                                                               - (match->contentStart - match->openStart))),
                                    SelectionChangeKind::contentAlteration, SelectionReasons::contentChange)),
        });
        return true;
    }
    return false;
}

InlineMarkdownConversionReaction::InlineMarkdownConversionReaction()
    : m_parsers{std::make_shared<DefaultUpstreamSyntaxParser>()}
{}

// An empty parser list switches the conversion off, as there is nobody to report a match.
void InlineMarkdownConversionReaction::react(EditPipeline &editor, const ChangeList &changes)
{
    convertTypedInlineMarkdown(editor, changes, m_parsers);
}

} // namespace nobrel::framework
