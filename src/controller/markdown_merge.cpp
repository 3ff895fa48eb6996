// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "controller/markdown_merge.h"

#include "markdown/markdown_reader.h"
#include "markdown/markdown_source.h"

#include <QVector>

#include <algorithm>

namespace nobrel::editor {

namespace {

/// Beyond this many units between the common start and end, the quadratic
/// comparison would cost more than a question does.
constexpr int maxComparedUnits = 3000;

/// One change of a side: base units [start, end) became `units`.
struct Hunk
{
    // Half-open and counted in whole base units, so start == end is a pure insertion before unit
    // start, and an empty units list is a pure deletion.
    int start = 0;
    int end = 0;
    QStringList units;

    bool operator==(const Hunk &o) const { return start == o.start && end == o.end && units == o.units; }
};

/// The changes that turn `base` into `side`, from their longest common
/// subsequence of units; nothing when too large to compare.
std::optional<QVector<Hunk>> hunksOf(const QStringList &base, const QStringList &side)
{
    // Trimming the shared start and end keeps the table small: one edit in a long note leaves only
    // a few units to compare.
    int prefix = 0;
    while (prefix < base.size() && prefix < side.size() && base[prefix] == side[prefix])
        ++prefix;
    int suffix = 0;
    // The bounds subtract prefix so that no unit counts twice. With base [A] and side [A, A],
    // prefix is 1 and suffix stays 0, which leaves one insertion at 1.
    while (suffix < base.size() - prefix && suffix < side.size() - prefix
           && base[base.size() - 1 - suffix] == side[side.size() - 1 - suffix])
        ++suffix;
    const int n = int(base.size()) - prefix - suffix;
    const int m = int(side.size()) - prefix - suffix;
    // At the limit the table holds 3001 × 3001 ints, about 36 MB.
    if (n > maxComparedUnits || m > maxComparedUnits)
        return std::nullopt;
    // lengths[i][j]: the common subsequence of base[prefix+i..] and side[prefix+j..].
    QVector<int> lengths((n + 1) * (m + 1), 0);
    auto at = [&](int i, int j) -> int & { return lengths[i * (m + 1) + j]; };
    // Filled from the end because each cell reads its right and lower neighbours; the extra row
    // and column of zeros stand for an exhausted side.
    for (int i = n - 1; i >= 0; --i) {
        for (int j = m - 1; j >= 0; --j)
            at(i, j) =
                base[prefix + i] == side[prefix + j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    }
    QVector<Hunk> hunks;
    int i = 0;
    int j = 0;
    // A start of -1 means no change is open.
    Hunk open{-1, -1, {}};
    auto flush = [&] {
        if (open.start >= 0)
            hunks.append(open);
        open = Hunk{-1, -1, {}};
    };
    while (i < n || j < m) {
        // A common unit closes the open change, so two changes of one side always have at least
        // one unchanged base unit between them.
        if (i < n && j < m && base[prefix + i] == side[prefix + j]) {
            flush();
            ++i;
            ++j;
            continue;
        }
        if (open.start < 0)
            open = Hunk{prefix + i, prefix + i, {}};
        // Follows the longer remaining subsequence, and on a tie takes the side's unit first. Only
        // skipping a base unit moves end, so a change made of insertions alone keeps start == end.
        if (j < m && (i == n || at(i, j + 1) >= at(i + 1, j))) {
            open.units.append(side[prefix + j]);
            ++j;
        } else {
            ++i;
            open.end = prefix + i;
        }
    }
    flush();
    return hunks;
}

/// Whether two changes of the base touch the same units or the same place.
bool overlap(const Hunk &a, const Hunk &b)
{
    if (a.start == a.end && b.start == b.end)
        return a.start == b.start;
    // An insertion conflicts only strictly inside the other range; at either edge both changes can
    // stand, before or after the replaced units.
    if (a.start == a.end)
        return b.start < a.start && a.start < b.end;
    if (b.start == b.end)
        return a.start < b.start && b.start < a.end;
    return a.start < b.end && b.start < a.end;
}

} // namespace

std::optional<QStringList> markdownUnits(const QString &markdown)
{
    MarkdownSource source;
    try {
        markdownToBlocksWithSource(markdown, source);
    } catch (...) {
        return std::nullopt;
    }
    QStringList units;
    // Offsets refer to source.text, so the units are cut from there and not from the argument.
    for (const MarkdownSource::Unit &unit : std::as_const(source.units))
        units.append(source.text.mid(unit.start, unit.end - unit.start));
    return units;
}

std::optional<QString> mergeMarkdownUnits(const QString &base, const QString &mine, const QString &theirs)
{
    // These shortcuts return a whole text as it stands, without splitting and rejoining it.
    if (mine == base || mine == theirs)
        return theirs;
    if (theirs == base)
        return mine;
    const std::optional<QStringList> baseUnits = markdownUnits(base);
    const std::optional<QStringList> mineUnits = markdownUnits(mine);
    const std::optional<QStringList> theirUnits = markdownUnits(theirs);
    if (!baseUnits || !mineUnits || !theirUnits)
        return std::nullopt;
    const std::optional<QVector<Hunk>> mineHunks = hunksOf(*baseUnits, *mineUnits);
    const std::optional<QVector<Hunk>> theirHunks = hunksOf(*baseUnits, *theirUnits);
    if (!mineHunks || !theirHunks)
        return std::nullopt;
    QVector<Hunk> all;
    for (const Hunk &hunk : *mineHunks)
        all.append(hunk);
    for (const Hunk &hunk : *theirHunks) {
        bool same = false;
        // Identical changes are kept once, while any other contact between the sides gives up the
        // whole merge.
        for (const Hunk &other : *mineHunks) {
            if (other == hunk) {
                same = true;
            } else if (overlap(other, hunk)) {
                return std::nullopt;
            }
        }
        if (!same)
            all.append(hunk);
    }
    // At an equal start the insertion has the smaller end and goes first, so its units land before
    // the replaced ones.
    std::sort(all.begin(), all.end(),
              [](const Hunk &a, const Hunk &b) { return a.start != b.start ? a.start < b.start : a.end < b.end; });
    QStringList merged;
    // next is the first base unit not yet dealt with. Base A B C, mine A X C and theirs A B C D
    // give [1,2)→X and [3,3)→D: A is copied, X added, next becomes 2, C is copied, D added.
    int next = 0;
    for (const Hunk &hunk : all) {
        for (; next < hunk.start; ++next)
            merged.append((*baseUnits)[next]);
        merged.append(hunk.units);
        next = std::max(next, hunk.end);
    }
    for (; next < baseUnits->size(); ++next)
        merged.append((*baseUnits)[next]);
    // One blank line goes between units, whatever separated them in the inputs.
    return merged.join(QStringLiteral("\n\n"));
}

} // namespace nobrel::editor
