// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/model/editor_document.h"

#include <QHashFunctions>
#include <QString>
#include <QVector>

#include <optional>

namespace nobrel::editor {

class FindTextIndex;

/// How a find query is read. Immutable value.
struct FindOptions
{
    bool matchCase = false;
    /// A match must not touch an ASCII letter, digit or underscore on either side.
    bool wholeWord = false;
    /// The query is a regular expression; otherwise it is literal text.
    bool regex = false;

    /// A copy with each given field replaced.
    FindOptions copyWith(std::optional<bool> matchCase = {}, std::optional<bool> wholeWord = {},
                         std::optional<bool> regex = {}) const
    {
        return {matchCase.value_or(this->matchCase), wholeWord.value_or(this->wholeWord), regex.value_or(this->regex)};
    }
    bool operator==(const FindOptions &o) const
    {
        return matchCase == o.matchCase && wholeWord == o.wholeWord && regex == o.regex;
    }
    bool operator!=(const FindOptions &o) const { return !(*this == o); }
};
uint qHash(const FindOptions &options, uint seed = 0);

/// One match: in a text block (no row or column) or in a table cell.
/// Offsets count UTF-16 code units of the block's or cell's plain text.
struct FindMatch
{
    QString blockId;
    std::optional<int> row;
    std::optional<int> column;
    int start = 0;
    int end = 0; ///< exclusive
    /// Group 0 (the whole match), then groups 1 to n; a group that took no
    /// part in the match is nothing.
    QVector<std::optional<QString>> groups;

    bool isInCell() const { return row.has_value() && column.has_value(); }
    /// Equality leaves the groups out: they follow from the place.
    bool operator==(const FindMatch &o) const
    {
        return blockId == o.blockId && row == o.row && column == o.column && start == o.start && end == o.end;
    }
    bool operator!=(const FindMatch &o) const { return !(*this == o); }
    /// "FindMatch(id [row,column] start-end)".
    QString toString() const;
};
uint qHash(const FindMatch &match, uint seed = 0);

/// Every match of one search, in document order.
struct FindResult
{
    QVector<FindMatch> matches;
    /// Why the query could not be searched (an invalid pattern), or nothing.
    std::optional<QString> error;
    /// The limit was reached and at least one more match exists.
    bool tooMany = false;
};

/// The display limit of a search.
inline constexpr int defaultMaxFindMatches = 5000;
/// In effect no limit: what Replace All searches with.
inline constexpr int unlimitedFindMatches = 1 << 30;

/// Lists the matches of `query` in the text blocks and table cells of
/// `document`, in document order; images and rules are skipped. A match
/// never spans two blocks or two cells, and matches of length zero are
/// left out. An empty query finds nothing; an invalid pattern gives the
/// engine's error message. Patterns whose matching runs away (nested
/// quantifiers on long lines) stop with an error instead of hanging.
FindResult findMatches(const framework::EditorDocument &document, const QString &query, const FindOptions &options,
                       int maxMatches = defaultMaxFindMatches);
/// The same search through an index kept across searches: what the find
/// bar uses, since it searches again after every burst of edits. Brings
/// the index up to date with the edits it was told about first.
FindResult findMatches(FindTextIndex &index, const QString &query, const FindOptions &options,
                       int maxMatches = defaultMaxFindMatches);

/// The replacement text for one match: "$$" is a dollar sign, "$&" the whole
/// match, "$" and one digit d group d when it exists (nothing when it took no
/// part); any other "$" stays as written.
QString expandReplacement(const QString &replacementTemplate, const QVector<std::optional<QString>> &groups);

/// The message of a search stopped because the pattern needs too much work.
QString findPatternTooComplexMessage();

} // namespace nobrel::editor
