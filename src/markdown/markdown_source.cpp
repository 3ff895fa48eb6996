// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "markdown/markdown_source.h"

#include "markdown/document_content_equality.h"
#include "markdown/markdown_reader.h"
#include "markdown/markdown_writer.h"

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
    {
    }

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

// `noteDefinesLabels`: some block of the note may define link labels, which
// the blocks written in the normal form must not resolve to by accident.
QString join(const QVector<Segment> &segments, const MarkdownSource &source, const StyleOfFile &style,
             bool noteDefinesLabels)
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
            out += style.lines(documentToMarkdown(segment.blocks, noteDefinesLabels));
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

} // namespace

QString documentToMarkdownKeepingSource(const BlockList &blocks, const MarkdownSource &source)
{
    if (blocks == source.blocks)
        return source.text;
    const StyleOfFile style(source.text);
    QHash<const Block *, int> unitAt;
    unitAt.reserve(source.units.size());
    for (int u = 0; u < source.units.size(); ++u)
        unitAt.insert(source.blocks.value(source.units[u].firstBlock).get(), u);
    QVector<bool> keepable(source.units.size(), true);
    const QString normal = documentToMarkdown(blocks);
    const bool noteDefinesLabels = mayDefineLinkLabels(blocks);
    std::optional<EditorDocument> meaning;
    // Each round writes the units next to the edits in the normal form too:
    // an edit that ends a list or a quote in the source can change how the
    // kept text around it reads.
    for (int round = 0; round < 3; ++round) {
        const QVector<Segment> segments = plan(blocks, source, unitAt, keepable);
        const QString mixed = join(segments, source, style, noteDefinesLabels);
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
            const bool besideEdit = (s > 0 && segments[s - 1].unit < 0) || (s + 1 < segments.size() && segments[s + 1].unit < 0)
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
