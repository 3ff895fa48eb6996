// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/edit/text_boundaries.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace nobrel::framework {

namespace {

/// Whether a grapheme cluster always breaks between `text[position - 1]` and
/// `text[position]`, whatever the text around them: after a line feed, after
/// a carriage return not followed by a line feed, and between two other ASCII
/// characters. ASCII characters are never extending marks, joiners, prepended
/// marks, regional indicators or pictographs, so no rule joins them to a
/// neighbour or carries state across them.
bool isCertainGraphemeBoundary(const QString &text, int position)
{
    if (position <= 0 || position >= text.size())
        return true;
    const char16_t before = text.at(position - 1).unicode();
    const char16_t after = text.at(position).unicode();
    if (before == u'\n')
        return true;
    if (before == u'\r')
        return after != u'\n';
    return before < 0x80 && after < 0x80;
}

/// The grapheme boundary before (or after) `offset`, found by a boundary
/// finder over a window of the text rather than all of it: a big code block
/// must not cost a scan of its whole text per Backspace. The window reaches
/// outwards from the offset to boundaries that hold whatever surrounds them,
/// so the finder sees the same context it would in the whole text.
int graphemeBoundaryNear(const QString &text, int offset, bool forward)
{
    const int size = int(text.size());
    int start = forward ? offset : offset - 1;
    while (!isCertainGraphemeBoundary(text, start))
        --start;
    int end = forward ? offset + 1 : offset;
    while (!isCertainGraphemeBoundary(text, end))
        ++end;
    start = std::max(start, 0);
    end = std::min(end, size);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData() + start, end - start);
    finder.setPosition(offset - start);
    const int boundary = forward ? finder.toNextBoundary() : finder.toPreviousBoundary();
    if (boundary < 0)
        return forward ? end : start;
    return start + boundary;
}

} // namespace

int previousGraphemeBoundary(const QString &text, int offset)
{
    offset = std::clamp(offset, 0, int(text.size()));
    if (offset == 0)
        return 0;
    return graphemeBoundaryNear(text, offset, false);
}

int nextGraphemeBoundary(const QString &text, int offset)
{
    offset = std::clamp(offset, 0, int(text.size()));
    if (offset == text.size())
        return offset;
    return graphemeBoundaryNear(text, offset, true);
}

int previousWordBoundary(const QString &text, int offset)
{
    offset = std::clamp(offset, 0, int(text.size()));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    finder.setPosition(offset);
    int boundary;
    while ((boundary = finder.toPreviousBoundary()) > 0) {
        if (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)
            return boundary;
    }
    return 0;
}

int nextWordBoundary(const QString &text, int offset)
{
    offset = std::clamp(offset, 0, int(text.size()));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    finder.setPosition(offset);
    int boundary;
    while ((boundary = finder.toNextBoundary()) >= 0 && boundary < text.size()) {
        if (finder.boundaryReasons() & QTextBoundaryFinder::EndOfItem)
            return boundary;
    }
    return int(text.size());
}

namespace {

/// `find` over the characters around `offset` when the text is long: its
/// answer holds when it lies inside that window, which starts and ends
/// where a grapheme always breaks; otherwise `find` reads the whole text.
int nearOffset(const StyledText &text, int offset, int (*find)(const QString &, int))
{
    constexpr int reach = 4096;
    const int length = text.length();
    offset = std::clamp(offset, 0, length);
    if (text.chunkCount() == 0 || length <= 2 * reach)
        return find(text.text(), offset);
    const int start = std::max(0, offset - reach);
    const int end = std::min(length, offset + reach);
    const auto certain = [&](int at) {
        if (at <= 0 || at >= length)
            return true;
        return isCertainGraphemeBoundary(text.textIn(at - 1, at + 1), 1);
    };
    if (certain(start) && certain(end)) {
        const int found = start + find(text.textIn(start, end), offset - start);
        if ((found > start || start == 0) && (found < end || end == length))
            return found;
    }
    return find(text.text(), offset);
}

} // namespace

int previousGraphemeBoundary(const StyledText &text, int offset)
{
    return nearOffset(text, offset, [](const QString &t, int o) { return previousGraphemeBoundary(t, o); });
}

int nextGraphemeBoundary(const StyledText &text, int offset)
{
    return nearOffset(text, offset, [](const QString &t, int o) { return nextGraphemeBoundary(t, o); });
}

int previousWordBoundary(const StyledText &text, int offset)
{
    return nearOffset(text, offset, [](const QString &t, int o) { return previousWordBoundary(t, o); });
}

int nextWordBoundary(const StyledText &text, int offset)
{
    return nearOffset(text, offset, [](const QString &t, int o) { return nextWordBoundary(t, o); });
}

} // namespace nobrel::framework
