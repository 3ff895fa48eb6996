// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "find/text_match_replacement.h"

#include "blocks/md_table_node.h"

#include <QMap>

#include <algorithm>

namespace nobrel::editor {

using namespace nobrel::framework;

namespace {

// Rewrites parts of styled texts and puts the changed blocks back into the document. The command
// groups its replacements by block, and for tables by cell, and hands each group to
// `applyTextReplacements`. That function clamps and sorts the ranges, then builds the new text in
// one pass when they are disjoint, or edits a copy range by range when they collide. Offsets refer
// to the text before the replacements, which is why the sequential path goes from the last range
// to the first and the one-pass path reads from the original.
struct Range
{
    int start;
    int end;
    QString text;
};

/// The styles a replacement at `start` takes: those of the character it
/// replaces (of the last one when it is appended), without colours.
QVector<Attribution> stylesAt(const StyledText &text, int start)
{
    // An empty text has no character to take styles from, and the index below would be -1.
    if (text.isEmpty())
        return {};
    // Appending to a text of length 5 arrives with `start` 5, which is read as index 4.
    QVector<Attribution> styles = text.attributionsAt(std::min(start, text.length() - 1));
    styles.erase(std::remove_if(styles.begin(), styles.end(), [](const Attribution &a) { return a.isColor(); }),
                 styles.end());
    return styles;
}

/// Replacements one after another from the end, for ranges that overlap.
StyledText applySequentially(const StyledText &original, QVector<Range> ranges)
{
    // Working from the highest start down keeps the offsets of earlier ranges valid where they
    // don't overlap. Equal starts keep their given order, so inserting "A" and then "B" at 3
    // leaves "BA".
    std::stable_sort(ranges.begin(), ranges.end(), [](const Range &a, const Range &b) { return a.start > b.start; });
    StyledText text = original;
    for (const Range &range : std::as_const(ranges)) {
        // An overlapping range meets the result of the ranges already applied, so it is clamped to
        // the current length. In "abcdef", [3, 5) to "Y" gives "abcYf", then [1, 4) to "X" gives
        // "aXf".
        const int start = std::clamp(range.start, 0, text.length());
        const int end = std::clamp(range.end, start, text.length());
        // Read before the removal, while the replaced character is still there.
        const QVector<Attribution> styles = stylesAt(text, start);
        text.removeRange(start, end);
        if (!range.text.isEmpty())
            text.insertText(start, range.text, styles);
    }
    return text;
}

} // namespace

StyledText applyTextReplacements(const StyledText &text, const QVector<TextReplacement> &replacements)
{
    QVector<Range> ranges;
    ranges.reserve(replacements.size());
    for (const TextReplacement &r : replacements) {
        const int start = std::clamp(r.start, 0, text.length());
        // Clamping the end against the clamped start turns a reversed range into an insertion at
        // its start.
        ranges.append({start, std::clamp(r.end, start, text.length()), r.text});
    }
    std::stable_sort(ranges.begin(), ranges.end(), [](const Range &a, const Range &b) { return a.start < b.start; });
    for (int i = 1; i < ranges.size(); ++i) {
        // Once sorted, comparing neighbours finds any overlap. Equal starts need their own test:
        // an insertion at 3 followed by [3, 5) does not overlap by its end.
        if (ranges[i].start < ranges[i - 1].end || ranges[i].start == ranges[i - 1].start)
            return applySequentially(text, ranges);
    }

    // Disjoint ranges: build the new text in one pass, so that Replace All
    // of thousands of matches in one long block stays linear.
    QString out;
    QVector<AttributionSpan> spans;
    int kept = 0;
    auto copyKept = [&](int from, int to) {
        if (to <= from)
            return;
        // Distance from an offset in the old text to the same character in `out`. In "one two"
        // with [0, 3) replaced by "three", the tail from 3 has shift 5 - 3 = 2, so a span 4 to 6
        // on "two" becomes 6 to 8.
        const int shift = int(out.size()) - from;
        out += QStringView(text.text()).mid(from, to - from);
        for (const AttributionSpan &span : text.spans()) {
            if (span.end < from || span.start >= to)
                continue;
            // Spans end inclusively, hence `to - 1`. A span that crosses a replaced range comes
            // out in pieces, one per kept stretch.
            spans.append({span.attribution, std::max(span.start, from) + shift, std::min(span.end, to - 1) + shift});
        }
    };
    for (const Range &range : std::as_const(ranges)) {
        copyKept(kept, range.start);
        if (!range.text.isEmpty()) {
            const int at = int(out.size());
            out += range.text;
            for (const Attribution &style : stylesAt(text, range.start))
                spans.append({style, at, at + int(range.text.size()) - 1});
        }
        kept = range.end;
    }
    copyKept(kept, text.length());
    return StyledText(out, spans);
}

void ReplaceTextMatchesCommand::execute(EditContext &context, CommandExecutor &)
{
    // Group by block, keeping the order in which blocks first appear.
    QVector<QString> order;
    // The hash has no dependable iteration order, so `order` carries the sequence of the updates.
    QHash<QString, QVector<TextReplacement>> byBlock;
    for (const TextReplacement &r : std::as_const(m_replacements)) {
        auto found = byBlock.find(r.blockId);
        if (found == byBlock.end()) {
            order.append(r.blockId);
            found = byBlock.insert(r.blockId, {});
        }
        found->append(r);
    }

    for (const QString &id : std::as_const(order)) {
        const BlockPtr block = context.document().blockById(id);
        if (!block)
            continue;
        const QVector<TextReplacement> &group = byBlock[id];
        if (const auto *textBlock = block->as<TextBlock>()) {
            const StyledText replaced = applyTextReplacements(textBlock->text(), group);
            // A replacement that leaves text and styles equal causes no block update.
            if (replaced != textBlock->text())
                context.updateBlock(id, textBlock->withText(replaced));
            continue;
        }
        const auto *table = block->as<MdTableNode>();
        if (!table)
            continue;
        QMap<QPair<int, int>, QVector<TextReplacement>> byCell;
        for (const TextReplacement &r : group) {
            // Inside a table, a replacement lacking either cell coordinate has no target and is
            // dropped.
            if (r.row && r.column)
                byCell[{*r.row, *r.column}].append(r);
        }
        std::shared_ptr<const MdTableNode> updated;
        for (auto cell = byCell.cbegin(); cell != byCell.cend(); ++cell) {
            // Each changed cell builds on the table left by the previous one, so one update at the
            // end carries them all. `current` may refer to the node that `updated` owns, so it
            // must not be used after the assignment below.
            const MdTableNode &current = updated ? *updated : *table;
            const MdTableCell existing = current.cellAt(cell.key().first, cell.key().second);
            if (!existing)
                continue;
            const StyledText replaced = applyTextReplacements(existing->text(), cell.value());
            if (replaced != existing->text())
                updated = current.withCellText(cell.key().first, cell.key().second, replaced);
        }
        if (updated)
            context.updateBlock(id, updated);
    }
}

RequestHandler replaceTextMatchesHandler()
{
    return {QStringLiteral("replaceTextMatchesHandler"),
            [](EditPipeline &, const EditRequest &request) -> EditCommandPtr {
                if (const auto *replace = request.as<ReplaceTextMatchesRequest>())
                    return std::make_unique<ReplaceTextMatchesCommand>(replace->replacements);
                return nullptr;
            }};
}

} // namespace nobrel::editor
