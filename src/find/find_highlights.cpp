// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "find/find_highlights.h"

#include <algorithm>

namespace nobrel::editor {

using framework::Attribution;
using framework::AttributionSpan;
using framework::StyledText;

// Paints matches in two stages that meet only through two named marks. withFindHighlights puts a
// mark and a text colour on a copy of the text; the styler from withFindHighlightStyles later
// turns the mark into a background. A view needs both, since a mark by itself carries no
// background.
Attribution findMatchMark()
{
    static const Attribution mark = Attribution::named(QStringLiteral("find-match"));
    return mark;
}

Attribution findCurrentMatchMark()
{
    static const Attribution mark = Attribution::named(QStringLiteral("find-current-match"));
    return mark;
}

StyledText withFindHighlights(const StyledText &text, const QVector<FindSpan> &spans, const EditorPalette &palette)
{
    if (spans.isEmpty() || text.isEmpty())
        return text;
    StyledText copy = text;
    const Attribution textColour = Attribution::color(palette.findMatchText.rgba());
    for (const FindSpan &span : spans) {
        // In a text of length 5, a span 3-9 becomes 3-5 and marks characters 3 and 4, while 7-9
        // becomes 5-5 and is skipped.
        const int start = std::clamp(span.start, 0, text.length());
        const int end = std::clamp(span.end, 0, text.length());
        if (start >= end)
            continue;
        const int last = end - 1; // span ranges of styled text are inclusive
        // Colours already there go first: two colours over one character
        // would leave the drawn one to chance.
        const QVector<AttributionSpan> existing = copy.spans();
        // Runs over `existing`, a separate list, because each removal changes the spans of `copy`.
        for (const AttributionSpan &other : existing) {
            if (other.attribution.isColor() && other.start <= last && other.end >= start)
                copy.removeAttribution(other.attribution, start, last);
        }
        copy.addAttribution(textColour, start, last);
        copy.addAttribution(span.isCurrent ? findCurrentMatchMark() : findMatchMark(), start, last);
    }
    return copy;
}

framework::InlineTextStyler withFindHighlightStyles(framework::InlineTextStyler base, const EditorPalette &palette)
{
    const QColor match = palette.findMatchBackground;
    const QColor current = palette.findCurrentMatchBackground;
    // Both colours are captured by value, so the styler may outlive `palette`, but a palette
    // change needs a new styler.
    return [base = std::move(base), match, current](const QVector<Attribution> &attributions,
                                                    const framework::TextStyle &style) {
        framework::TextStyle result = base ? base(attributions, style) : style;
        // Tested first, so the current match wins where both marks are present.
        if (attributions.contains(findCurrentMatchMark()))
            result.backgroundColor = current;
        else if (attributions.contains(findMatchMark()))
            result.backgroundColor = match;
        return result;
    };
}

} // namespace nobrel::editor
