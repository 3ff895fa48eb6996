// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "theme/selected_link_color.h"

#include <algorithm>
#include <optional>

namespace nobrel::editor {

using framework::Attribution;
using framework::AttributionSpan;
using framework::StyledText;

StyledText withSelectedLinkColor(const StyledText &text, int start, int end, const QColor &colour)
{
    if (text.isEmpty() || start == end)
        return text;
    start = std::clamp(start, 0, text.length());
    end = std::clamp(end, 0, text.length());
    if (start >= end)
        return text;

    std::optional<StyledText> copy;
    const Attribution recolour = Attribution::color(colour.rgba());
    for (const AttributionSpan &span : text.spans()) {
        if (!span.attribution.isLink())
            continue;
        const int from = std::max(span.start, start);
        const int to = std::min(span.end, end - 1);
        if (from > to)
            continue;
        if (!copy)
            copy = text;
        // Remove the colours already there first: spans of two colours over
        // one character would leave the drawn colour to chance.
        const QVector<AttributionSpan> existing = copy->spans();
        for (const AttributionSpan &other : existing) {
            if (other.attribution.isColor() && other.start <= to && other.end >= from)
                copy->removeAttribution(other.attribution, from, to);
        }
        copy->addAttribution(recolour, from, to);
    }
    return copy ? *copy : text;
}

} // namespace nobrel::editor
