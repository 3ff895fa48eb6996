// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// Which words of a note a spell checker should look at. Prose is checked;
// what is not prose is left alone: code blocks and front matter (a code
// block too), inline code, raw HTML, addresses (links shown as their
// address, and addresses or mail addresses typed as text), and words a
// dictionary cannot know: those with digits ("h2o", "v1") or capitals
// inside ("iPhone", "NASA").

#include "framework/model/block.h"

#include <QString>
#include <QVector>

namespace nobrel::spelling {

/// One word to check: where it stands in a block's text (or in a table
/// cell's text: `row` and `column`, else -1 and -1), and the word.
struct SpellingWord
{
    int start = 0;
    int length = 0;
    QString word;
    int row = -1;
    int column = -1;

    bool operator==(const SpellingWord &o) const
    {
        return start == o.start && length == o.length && word == o.word && row == o.row && column == o.column;
    }
};

/// The words worth checking in `text`, in order.
QVector<SpellingWord> wordsToCheck(const framework::StyledText &text);
/// The words worth checking in `block`: its text, or a table's cells;
/// none for code, HTML and blocks without text.
QVector<SpellingWord> wordsToCheck(const framework::Block &block);

} // namespace nobrel::spelling
