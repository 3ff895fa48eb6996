// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/edit/text_boundaries.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace nobrel::framework {

int previousGraphemeBoundary(const QString &text, int offset)
{
    offset = std::clamp(offset, 0, int(text.size()));
    if (offset == 0)
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(offset);
    const int boundary = finder.toPreviousBoundary();
    return boundary < 0 ? 0 : boundary;
}

int nextGraphemeBoundary(const QString &text, int offset)
{
    offset = std::clamp(offset, 0, int(text.size()));
    if (offset == text.size())
        return offset;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(offset);
    const int boundary = finder.toNextBoundary();
    return boundary < 0 ? int(text.size()) : boundary;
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
