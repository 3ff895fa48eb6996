// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "markdown/markdown_source.h"

#include "markdown/document_content_equality.h"
#include "markdown/markdown_reader.h"
#include "markdown/markdown_writer.h"

#include "markdown/markdown_logging.h"
#include "markdown/markdown_readback.h"

#include <QHash>

#include <algorithm>

namespace nobrel::editor {

using namespace framework;

namespace {

// A piece of the output: a unit copied from the source, or blocks written
// in the normal form.
struct Segment
{
    int unit = -1; ///< the unit kept, or -1
    BlockList blocks;
};

bool sameBlocks(const BlockList &blocks, int at, const BlockList &read, int first, int count)
{
    if (at + count > blocks.size())
        return false;
    for (int k = 0; k < count; ++k) {
        if (blocks[at + k] != read[first + k])
            return false;
    }
    return true;
}

QVector<Segment> plan(const BlockList &blocks, const MarkdownSource &source, const QHash<const Block *, int> &unitAt,
                      const QVector<bool> &keepable)
{
    QVector<Segment> segments;
    for (int i = 0; i < blocks.size();) {
        const int unit = unitAt.value(blocks[i].get(), -1);
        if (unit >= 0 && keepable[unit]) {
            const MarkdownSource::Unit &u = source.units[unit];
            if (sameBlocks(blocks, i, source.blocks, u.firstBlock, u.blockCount)) {
                segments.append(Segment{unit, {}});
                i += u.blockCount;
                continue;
            }
        }
        if (segments.isEmpty() || segments.last().unit >= 0)
            segments.append(Segment{-1, {}});
        segments.last().blocks.append(blocks[i]);
        ++i;
    }
    return segments;
}

class StyleOfFile
{
public:
    explicit StyleOfFile(const QString &text)
        : m_lineEnding(text.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n")),
          m_finalLineEnding(text.endsWith(u'\n') || text.endsWith(u'\r'))
    {}

    /// Normal-form text with the file's line endings.
    QString lines(QString normal) const
    {
        if (m_lineEnding.size() == 1)
            return normal;
        QString out;
        out.reserve(normal.size() + normal.size() / 16);
        for (int i = 0; i < normal.size(); ++i) {
            if (normal[i] == u'\n' && (i == 0 || normal[i - 1] != u'\r'))
                out += u'\r';
            out += normal[i];
        }
        return out;
    }
    const QString &lineEnding() const { return m_lineEnding; }
    bool finalLineEnding() const { return m_finalLineEnding; }

private:
    QString m_lineEnding;
    bool m_finalLineEnding;
};

// The text between unit `before` and the unit after it in the source.
QStringView gapAfter(const MarkdownSource &source, int before)
{
    const int end = source.units[before].end;
    return QStringView(source.text).mid(end, source.units[before + 1].start - end);
}

// What ends the file after its last unit when that unit is written anew: the
// file's own line endings and empty lines after its last block, which an
// editor or a person put there and a save should not take away, or the one
// final line ending the file had.
QString endOfFile(const MarkdownSource &source, const StyleOfFile &style)
{
    if (!source.units.isEmpty()) {
        const QStringView tail = QStringView(source.text).mid(source.units.last().end);
        if (!tail.isEmpty() && std::all_of(tail.begin(), tail.end(), [](QChar c) { return c.isSpace(); }))
            return tail.toString();
    }
    return style.finalLineEnding() ? style.lineEnding() : QString();
}

// `noteLabels`: the link labels the note defines, which
// the blocks written in the normal form must not resolve to by accident.
QString join(const QVector<Segment> &segments, const MarkdownSource &source, const StyleOfFile &style,
             const LinkLabels &noteLabels)
{
    QString out;
    out.reserve(source.text.size() + 64);
    const QString emptyLine = style.lineEnding() + style.lineEnding();
    int previousUnit = -2; // -2: nothing written yet; -1: normal-form blocks
    for (const Segment &segment : segments) {
        if (segment.unit >= 0) {
            const MarkdownSource::Unit &unit = source.units[segment.unit];
            if (previousUnit == -2 && segment.unit == 0)
                out += QStringView(source.text).left(unit.start);
            else if (previousUnit >= 0 && previousUnit + 1 == segment.unit)
                out += gapAfter(source, previousUnit);
            else if (previousUnit == -1 && segment.unit > 0)
                out += gapAfter(source, segment.unit - 1); // what stood before it in the file
            else if (previousUnit != -2)
                out += emptyLine;
            out += QStringView(source.text).mid(unit.start, unit.end - unit.start);
        } else {
            if (previousUnit >= 0 && previousUnit + 1 < source.units.size())
                out += gapAfter(source, previousUnit); // what stood after it in the file
            else if (previousUnit != -2)
                out += emptyLine;
            out += style.lines(documentToMarkdown(segment.blocks, noteLabels));
        }
        previousUnit = segment.unit;
    }
    if (previousUnit >= 0 && previousUnit + 1 == source.units.size())
        out += QStringView(source.text).mid(source.units[previousUnit].end);
    else
        out += endOfFile(source, style);
    return out;
}

bool readsBackAs(const QString &markdown, const EditorDocument &expected)
{
    try {
        return firstContentDifference(expected, markdownToDocument(markdown)).isEmpty();
    } catch (...) {
        return false;
    }
}

QHash<const Block *, int> unitsByFirstBlock(const MarkdownSource &source)
{
    QHash<const Block *, int> unitAt;
    unitAt.reserve(source.units.size());
    for (int u = 0; u < source.units.size(); ++u)
        unitAt.insert(source.blocks.value(source.units[u].firstBlock).get(), u);
    return unitAt;
}

// The block as its Markdown holds it: the colours of highlighted code, and
// any other attribution the writer does not spell, are no part of the file.
BlockPtr asWritten(const BlockPtr &block)
{
    const StyledText *text = textOf(*block);
    if (!text || block->kind() == BlockKind::Text)
        return block;
    const StyledText written = writableStyles(*text);
    if (written == *text)
        return block;
    return static_cast<const TextBlock &>(*block).withText(written);
}

// Where `markdown` reads back otherwise than `blocks`, looking only at the
// blocks still as read from the source (`readAt`: their index in it); empty
// when it reads back. Edited blocks may read as more or fewer blocks (an
// empty paragraph typed between two reads as none), so each untouched block
// is looked for among the blocks read, in order. One whose block before is
// no longer the one before it in the source stands beside an edit: the
// containers, list depth and list it is read in may follow the edit, and
// only its text must stay.
QString untouchedDifference(const QString &markdown, const BlockList &blocks, const MarkdownSource &source,
                            const QHash<const Block *, int> &readAt)
{
    BlockList read;
    try {
        read = markdownToBlocks(markdown);
    } catch (const std::exception &error) {
        return QStringLiteral("the text could not be read (%1)").arg(QString::fromUtf8(error.what()));
    }
    const auto sameText = [](const BlockPtr &a, const BlockPtr &b) {
        const StyledText *x = textOf(*a);
        const StyledText *y = textOf(*b);
        if (x && y)
            return writableStyles(*x) == writableStyles(*y);
        return !x && !y && firstContentDifference(EditorDocument({a}), EditorDocument({b})).isEmpty();
    };
    int next = 0;
    for (int i = 0; i < blocks.size(); ++i) {
        const int at = blocks[i] ? readAt.value(blocks[i].get(), -1) : -1;
        if (at < 0)
            continue;
        const bool sameContext = i == 0 ? at == 0 : at > 0 && blocks[i - 1] == source.blocks[at - 1];
        const BlockPtr expected = asWritten(blocks[i]);
        const EditorDocument wanted({expected});
        int found = next;
        for (; found < read.size(); ++found) {
            if (!read[found])
                continue;
            if (sameContext ? firstContentDifference(wanted, EditorDocument({read[found]})).isEmpty()
                            : sameText(expected, read[found]))
                break;
        }
        if (found == read.size()) {
            const BlockPtr &there = next < read.size() ? read[next] : BlockPtr();
            return QStringLiteral("block %1: %2 is read as %3")
                .arg(i)
                .arg(expected->toDebugString(), there ? there->toDebugString() : QStringLiteral("nothing"));
        }
        next = found + 1;
    }
    return {};
}

} // namespace

namespace {

// Whether the normal form of unit `u`, written alone, reads back as its
// blocks. Remembered in the source: a unit read once stays the same.
bool unitReadsBack(const MarkdownSource &source, int u, const LinkLabels &noteLabels)
{
    if (source.normalFormReadsBack.size() != source.units.size())
        source.normalFormReadsBack.fill(0, source.units.size());
    qint8 &known = source.normalFormReadsBack[u];
    if (known == 0) {
        const MarkdownSource::Unit &unit = source.units[u];
        BlockList blocks = source.blocks.mid(unit.firstBlock, unit.blockCount);
        for (BlockPtr &block : blocks)
            block = asWritten(block);
        bool same = false;
        try {
            const BlockList read = markdownToBlocks(documentToMarkdown(blocks, noteLabels));
            same = firstContentDifference(EditorDocument(blocks), EditorDocument(read)).isEmpty();
        } catch (...) {
        }
        known = same ? 1 : -1;
    }
    return known > 0;
}

} // namespace

MarkdownToSave markdownToSave(const BlockList &blocks, const MarkdownSource &source, bool keepUntouched)
{
    const QString first = keepUntouched ? documentToMarkdownKeepingSource(blocks, source) : documentToMarkdown(blocks);
    if (first == source.text)
        return {first, {}};
    // What is known of each untouched unit is kept with the source: a whole
    // read of the text at every save more than quadrupled the time a save
    // of a 10 MB note takes, and a unit read once stays the same.
    const QHash<const Block *, int> unitAt = unitsByFirstBlock(source);
    const LinkLabels noteLabels = LinkLabels::of(blocks);
    // The untouched units still in the note, by their first block's index.
    QVector<QPair<int, int>> present;
    bool allKnown = source.normalFormReadsBack.size() == source.units.size();
    for (int i = 0; i < blocks.size();) {
        const int u = blocks[i] ? unitAt.value(blocks[i].get(), -1) : -1;
        const MarkdownSource::Unit *unit = u >= 0 ? &source.units[u] : nullptr;
        if (!unit || !sameBlocks(blocks, i, source.blocks, unit->firstBlock, unit->blockCount)) {
            ++i;
            continue;
        }
        present.append({i, u});
        allKnown = allKnown && source.normalFormReadsBack[u] != 0;
        i += unit->blockCount;
    }
    QHash<const Block *, int> untouched;
    const auto untouchedBlocks = [&]() -> const QHash<const Block *, int> & {
        if (untouched.isEmpty()) {
            untouched.reserve(source.blocks.size());
            for (int i = 0; i < source.blocks.size(); ++i)
                untouched.insert(source.blocks[i].get(), i);
        }
        return untouched;
    };
    if (!allKnown) {
        // The first check of a note reads its whole normal form once, which
        // is quicker than reading each unit on its own; only when that
        // finds a difference are the units read one by one.
        const QString normal = keepUntouched ? documentToMarkdown(blocks) : first;
        if (untouchedDifference(normal, blocks, source, untouchedBlocks()).isEmpty()) {
            if (source.normalFormReadsBack.size() != source.units.size())
                source.normalFormReadsBack.fill(0, source.units.size());
            for (const auto &[at, u] : std::as_const(present))
                source.normalFormReadsBack[u] = 1;
        }
    }
    QVector<bool> keepAsWritten(source.units.size(), false);
    int firstUnfaithful = -1;
    for (const auto &[at, u] : std::as_const(present)) {
        if (!unitReadsBack(source, u, noteLabels)) {
            keepAsWritten[u] = true;
            if (firstUnfaithful < 0)
                firstUnfaithful = u;
        }
    }
    if (firstUnfaithful < 0)
        return {first, {}};
    const MarkdownSource::Unit &unit = source.units[firstUnfaithful];
    const QString difference = QStringLiteral("the normal form of lines %1 to %2 reads back otherwise")
                                   .arg(source.text.left(unit.start).count(u'\n') + 1)
                                   .arg(source.text.left(unit.end).count(u'\n') + 1);
    qCWarning(markdownLog).noquote()
        << QStringLiteral("Markdown write check: %1; keeping their text as written.").arg(difference);
    const StyleOfFile style(source.text);
    // Those units as the file wrote them, the rest as the save would write
    // it; then every untouched unit as written. The reader gives back what
    // it gave for them, but where an edit beside them changes how they read.
    const QString mixed =
        keepUntouched ? first : join(plan(blocks, source, unitAt, keepAsWritten), source, style, noteLabels);
    if (untouchedDifference(mixed, blocks, source, untouchedBlocks()).isEmpty())
        return {mixed, difference};
    const QVector<bool> everyUnit(source.units.size(), true);
    const QString kept = join(plan(blocks, source, unitAt, everyUnit), source, style, noteLabels);
    if (kept != mixed && untouchedDifference(kept, blocks, source, untouchedBlocks()).isEmpty())
        return {kept, difference};
    qCWarning(markdownLog) << "Markdown write check: no text reads back as the note; the file is left as it was.";
    return {std::nullopt, difference};
}

QString documentToMarkdownKeepingSource(const BlockList &blocks, const MarkdownSource &source)
{
    if (blocks == source.blocks)
        return source.text;
    const StyleOfFile style(source.text);
    const QHash<const Block *, int> unitAt = unitsByFirstBlock(source);
    QVector<bool> keepable(source.units.size(), true);
    const QString normal = documentToMarkdown(blocks);
    const LinkLabels noteLabels = LinkLabels::of(blocks);
    std::optional<EditorDocument> meaning;
    // Each round writes the units next to the edits in the normal form too:
    // an edit that ends a list or a quote in the source can change how the
    // kept text around it reads.
    for (int round = 0; round < 3; ++round) {
        const QVector<Segment> segments = plan(blocks, source, unitAt, keepable);
        const QString mixed = join(segments, source, style, noteLabels);
        if (!meaning) {
            try {
                meaning = markdownToDocument(normal);
            } catch (...) {
                break;
            }
        }
        if (readsBackAs(mixed, *meaning))
            return mixed;
        bool widened = false;
        for (int s = 0; s < segments.size(); ++s) {
            if (segments[s].unit < 0)
                continue;
            const bool besideEdit = (s > 0 && segments[s - 1].unit < 0)
                                    || (s + 1 < segments.size() && segments[s + 1].unit < 0)
                                    || (s > 0 && segments[s - 1].unit + 1 != segments[s].unit);
            if (besideEdit && keepable[segments[s].unit]) {
                keepable[segments[s].unit] = false;
                widened = true;
            }
        }
        if (!widened)
            break;
    }
    return style.lines(normal) + endOfFile(source, style);
}

} // namespace nobrel::editor
