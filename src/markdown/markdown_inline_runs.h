// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once
// How the inline writer sees a styled text: runs of equal style sets, and
// the character classes the parser's emphasis rules go by. Shared by the
// writer and its read-back risk check.

#include "framework/model/styled_text.h"

#include <QStringView>
#include <QVarLengthArray>
#include <QVector>

namespace nobrel::editor::inline_runs {

// Ranks order the markers: links outermost, code innermost.
enum Rank {
    LinkRank = 0,
    BoldRank = 1,
    ItalicRank = 2,
    StrikeRank = 3,
    UnderlineRank = 4,
    CodeRank = 5
};

struct StyleKey
{
    int rank = 0;
    QString target; // links only
    QString title; // links only

    bool operator==(const StyleKey &other) const
    {
        return rank == other.rank && target == other.target && title == other.title;
    }
    bool operator<(const StyleKey &other) const
    {
        if (rank != other.rank)
            return rank < other.rank;
        return target != other.target ? target < other.target : title < other.title;
    }
};

// Sorted by rank, then target. A run rarely carries more than two styles:
// they stay out of the heap.
using KeySet = QVarLengthArray<StyleKey, 2>;

struct Run
{
    int start = 0;
    int end = 0; // exclusive
    KeySet keys;
    bool raw = false;
};

int rankOf(const framework::Attribution &attribution);
bool isSoftBreakMark(const framework::Attribution &attribution);
bool isRaw(const framework::Attribution &attribution);
bool hasRank(const KeySet &keys, int rank);
/// Splits the text into maximal runs of equal style sets. A raw span is one
/// run whatever the styles do inside it: markers are never written into
/// Markdown source that is kept verbatim.
QVector<Run> splitRuns(const framework::StyledText &text);
/// A character that the emphasis rules of the parser take for punctuation.
bool readsAsPunctuation(QChar c);
/// Neither white space nor punctuation: the kind around which emphasis
/// markers read the same on both sides.
bool isWordChar(QChar c);
/// What the emphasis rules of the parser take for a letter.
bool readsAsLetter(QChar c);
/// Where a "digits" + "." or ")" ordered list marker starting at `at` ends,
/// or -1.
int orderedMarkerEnd(QStringView text, int at);

} // namespace nobrel::editor::inline_runs
