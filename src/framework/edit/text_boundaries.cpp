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

} // namespace nobrel::framework
