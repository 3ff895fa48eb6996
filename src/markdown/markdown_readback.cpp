// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "markdown/markdown_readback.h"

#include "blocks/markdown_keys.h"
#include "markdown/markdown_logging.h"
#include "markdown/markdown_reader.h"
#include "markdown/markdown_table_writer.h"

#include <numeric>

namespace nobrel::editor {

using namespace framework;

namespace {

bool isWritable(const Attribution &attribution)
{
    // The link test comes first because a link passes whatever it points to, while a named
    // attribution passes only when it is on the list below. Anything that is neither is refused.
    if (attribution.isLink())
        return true;
    if (!attribution.isNamed())
        return false;
    static const QStringList names{
        QStringLiteral("bold"), QStringLiteral("italics"), QStringLiteral("strikethrough"), QStringLiteral("underline"),
        QStringLiteral("code"), MarkdownKeys::rawMarkdown, MarkdownKeys::softBreak};
    return names.contains(attribution.name());
}

// Reading never throws at the writer: a text the reader cannot take simply
// does not read back.
bool readQuietly(const QString &markdown, BlockList &document)
{
    // A trial read is the writer's own business: the warnings the reader
    // logs for the user's file were logged when it was opened.
    struct QuietLog
    {
        // `markdownLog()` hands out a const reference, but `setEnabled` needs a mutable category.
        QLoggingCategory &category = const_cast<QLoggingCategory &>(markdownLog());
        // Taken before the constructor's body switches warnings off, so it holds the state from
        // before this read.
        const bool wasEnabled = category.isWarningEnabled();
        QuietLog() { category.setEnabled(QtWarningMsg, false); }
        // Runs on both ways out of the function, the caught exception included. If warnings were
        // already off on entry, they stay off.
        ~QuietLog() { category.setEnabled(QtWarningMsg, wasEnabled); }
    } quiet;
    try {
        // When this throws, nothing has been assigned and `document` is as the caller passed it,
        // so callers test the result before they look at it.
        document = markdownToBlocks(markdown);
        return true;
    } catch (...) {
        return false;
    }
}

// Both sides are filtered, so a colour in `expected`, which Markdown cannot spell, does not count
// as a difference.
bool sameText(const StyledText &actual, const StyledText &expected)
{
    return writableStyles(actual) == writableStyles(expected);
}

} // namespace

StyledText writableStyles(const StyledText &text)
{
    const QVector<AttributionSpan> &spans = text.spans();
    // The usual text has nothing to drop, or no spans at all, and is returned without building a
    // second span list.
    if (std::all_of(spans.begin(), spans.end(), [](const AttributionSpan &s) { return isWritable(s.attribution); }))
        return text;
    QVector<AttributionSpan> kept;
    for (const AttributionSpan &span : spans) {
        if (isWritable(span.attribution))
            kept.append(span);
    }
    return StyledText(text.text(), kept);
}

StyledText stylesThatReadBack(const StyledText &text, const std::function<bool(const StyledText &)> &readsBack)
{
    const StyledText writable = writableStyles(text);
    QVector<AttributionSpan> styles;
    QVector<AttributionSpan> kept; // Markdown source: never dropped
    for (const AttributionSpan &span : writable.spans()) {
        if (span.attribution.isNamed() && span.attribution.name() == MarkdownKeys::rawMarkdown)
            kept.append(span);
        else
            styles.append(span);
    }
    // `drop` gets an index into `styles`, not into the text's own spans. The source spans are put
    // in first and never offered to it, so no candidate can lose them.
    const auto without = [&](auto &&drop) {
        QVector<AttributionSpan> spans = kept;
        for (int i = 0; i < styles.size(); ++i) {
            if (!drop(i))
                spans.append(styles[i]);
        }
        return StyledText(text.text(), spans);
    };
    // One span, the shortest first: the least styling lost.
    QVector<int> order(styles.size());
    // Indexes are sorted rather than the spans, so that `dropped` and `styles` can go on sharing
    // one numbering. Spans of lengths 5, 2 and 2 give the order 1, 2, 0: equal lengths keep their
    // order in the text.
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return styles[a].end - styles[a].start < styles[b].end - styles[b].start; });
    for (int dropped : std::as_const(order)) {
        const StyledText candidate = without([&](int i) { return i == dropped; });
        // Returning straight after the accepting call keeps the promise that the last call was on
        // the text returned.
        if (readsBack(candidate))
            return candidate;
    }
    // Every span of one style.
    QVector<Attribution> kinds;
    for (const AttributionSpan &span : std::as_const(styles)) {
        if (!kinds.contains(span.attribution))
            kinds.append(span.attribution);
    }
    // With a single style, dropping all of it gives the unstyled text, which is tried further down
    // anyway.
    if (kinds.size() > 1) {
        for (const Attribution &kind : std::as_const(kinds)) {
            const StyledText candidate = without([&](int i) { return styles[i].attribution == kind; });
            if (readsBack(candidate))
                return candidate;
        }
    }
    // Spans one after the other, the shortest first, until the rest reads
    // back; then each of them back again where the text still reads back.
    QVector<bool> dropped(styles.size(), false);
    const auto remaining = [&] { return without([&](int i) { return dropped[i]; }); };
    int until = -1;
    // Stops one short of the end, since dropping the last span too is the unstyled case below.
    // With four spans, `k` runs from 0 to 2, and at 2 only the longest is left.
    for (int k = 0; k + 1 < order.size(); ++k) {
        dropped[order[k]] = true;
        if (readsBack(remaining())) {
            until = k;
            break;
        }
    }
    if (until < 0) {
        const StyledText plain = without([](int) { return true; });
        // `plain` still carries the Markdown source spans. If it is refused as well, the text
        // comes back as it was passed in, with the attributions filtered out above.
        return readsBack(plain) ? plain : text;
    }
    // True at first because the call that ended the loop above was on exactly the spans that
    // remain now.
    bool lastAccepted = true;
    // Goes from the longest dropped span to the shortest, so the larger stretches of styling get
    // the first chance to return. It starts below `until`: with only the spans before that one
    // dropped, the text was refused. When `until` is 0 there is nothing to put back.
    for (int k = until - 1; k >= 0; --k) {
        dropped[order[k]] = false;
        lastAccepted = readsBack(remaining());
        if (!lastAccepted)
            dropped[order[k]] = true;
    }
    const StyledText result = remaining();
    // The caller keeps what its last accepted call wrote.
    if (!lastAccepted)
        readsBack(result);
    return result;
}

bool blockReadsBack(const QString &markdown, const Block &expected)
{
    BlockList document;
    // A text that splits into several blocks fails here, even if its first block matches.
    if (!readQuietly(markdown, document) || document.size() != 1)
        return false;
    const Block &actual = *document.first();
    if (actual.kind() != expected.kind()) {
        // A plain text block is written as a paragraph.
        if (!(expected.kind() == BlockKind::Text && actual.kind() == BlockKind::Paragraph))
            return false;
    }
    // The kinds agree by now, except for a text block read as a paragraph, so the casts of
    // `expected` below hold; the paragraph case allows for that exception.
    switch (actual.kind()) {
    case BlockKind::Paragraph: {
        const auto &paragraph = static_cast<const ParagraphBlock &>(actual);
        // A text block has no block type of its own and has to come back as an ordinary paragraph;
        // one that reads as a code block is refused.
        const QString expectedType = expected.kind() == BlockKind::Paragraph
                                         ? static_cast<const ParagraphBlock &>(expected).blockType()
                                         : BlockTypes::paragraph;
        // The raw flag can be the only difference: text that reads as a link definition comes back
        // as a raw paragraph with the same characters.
        if (paragraph.blockType() != expectedType
            || paragraph.metadataValue(MarkdownKeys::rawMarkdown).toBool()
                   != expected.metadataValue(MarkdownKeys::rawMarkdown).toBool())
            return false;
        return sameText(paragraph.text(), static_cast<const TextBlock &>(expected).text());
    }
    case BlockKind::ListItem: {
        const auto &item = static_cast<const ListItemBlock &>(actual);
        const auto &want = static_cast<const ListItemBlock &>(expected);
        return item.type() == want.type() && sameText(item.text(), want.text());
    }
    case BlockKind::Task: {
        const auto &task = static_cast<const TaskBlock &>(actual);
        const auto &want = static_cast<const TaskBlock &>(expected);
        return task.checked() == want.checked() && sameText(task.text(), want.text());
    }
    case BlockKind::Image: {
        const auto &image = static_cast<const ImageBlock &>(actual);
        const auto &want = static_cast<const ImageBlock &>(expected);
        return image.url() == want.url() && image.altText() == want.altText();
    }
    // Kinds not compared above never count as reading back, even when both sides agree on the
    // kind.
    default: return false;
    }
}

QVector<QVector<bool>> tableCellsReadBack(const QString &markdown, const MdTableNode &expected)
{
    QVector<QVector<bool>> mismatches(expected.rowCount());
    // Every flag starts as a mismatch, so the early returns below report the whole table as
    // differing.
    for (int r = 0; r < expected.rowCount(); ++r)
        mismatches[r].fill(true, expected.rows()[r].size());
    BlockList document;
    if (!readQuietly(markdown, document) || document.size() != 1)
        return mismatches;
    const auto *table = document.first()->as<MdTableNode>();
    // With another number of rows, the row index would pair cells that do not belong together.
    if (!table || table->rowCount() != expected.rowCount())
        return mismatches;
    bool any = false;
    for (int r = 0; r < expected.rowCount(); ++r) {
        const MdTableRow &want = expected.rows()[r];
        const MdTableRow &got = table->rows()[r];
        // A missing or null cell on either side counts as a mismatch, and is tested before any
        // cell is dereferenced. Raw cells are compared with their text as it stands, the others
        // with the form `cellTextAsWritten` gives.
        for (int c = 0; c < want.size(); ++c) {
            // A literal "<br>" in code is written outside the code span.
            const bool same = c < got.size() && want[c] && got[c]
                              && sameText(got[c]->text(), want[c]->metadataValue(MdTableKeys::rawMarkdown).toBool()
                                                              ? want[c]->text()
                                                              : cellTextAsWritten(want[c]->text()))
                              && got[c]->metadataValue(MdTableKeys::rawMarkdown).toBool()
                                     == want[c]->metadataValue(MdTableKeys::rawMarkdown).toBool();
            mismatches[r][c] = !same;
            any = any || !same;
        }
    }
    // Success is an empty result, not a grid of false flags, so callers can test for emptiness
    // alone.
    if (!any)
        return {};
    return mismatches;
}

} // namespace nobrel::editor
