// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "markdown/markdown_source_scans.h"

#include "markdown/markdown_characters.h"
#include "markdown/markdown_fence_tracker.h"

#include <QRegularExpression>

namespace nobrel::editor {

using framework::Attribution;
using framework::AttributionSpan;
using framework::StyledText;

namespace {

// Uses the full Unicode notion of space, so a line holding just a non-breaking space or a form
// feed counts as blank here, while `isBlankLine` accepts nothing but spaces and tabs. An empty
// line is blank in both.
bool isBlank(QStringView line)
{
    for (QChar c : line) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

// The lower-cased letters and digits of a text, as code points. In source
// text, numeric character references count as the character they stand
// for: the writer
// spells letters that touch a marker so, and the parser reads them as the
// letter.
std::u32string letterDigitReduction(const QString &text, bool source)
{
    std::u32string out;
    out.reserve(size_t(text.size()));
    const int size = int(text.size());
    int backslashes = 0; // just before `i`
    for (int i = 0; i < size; ++i) {
        uint c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < size && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        const bool escaped = backslashes % 2 == 1;
        backslashes = c == u'\\' ? backslashes + 1 : 0;
        if (source && c == u'&' && !escaped) {
            if (const std::optional<NumericReference> reference = numericReferenceAt(text, i)) {
                c = reference->codePoint;
                i += reference->length - 1;
            }
        }
        if (QChar::isLetterOrNumber(c))
            out.push_back(char32_t(QChar::toLower(c)));
    }
    return out;
}

// Greedy match in one pass: taking the earliest occurrence of each needle character leaves the
// most haystack for the rest. An empty needle matches everything, which `sourceTableMatches` has
// to guard against.
bool isSubsequence(const std::u32string &needle, const std::u32string &haystack)
{
    size_t j = 0;
    for (size_t i = 0; i < haystack.size() && j < needle.size(); ++i) {
        if (haystack[i] == needle[j])
            ++j;
    }
    return j == needle.size();
}

} // namespace

// "^ {0,3}\|?\s*:?-+:?\s*(\|\s*:?-+:?\s*)*\|?\s*$", written out by hand
// because it is tried on every line that follows a line with a pipe.
bool isDelimiterRow(QStringView line)
{
    int i = 0;
    const int n = int(line.size());
    auto skipSpace = [&] {
        while (i < n && line[i].isSpace())
            ++i;
    };
    // Consumes one `:?-+:?` with the space around it and needs at least one dash. On failure `i`
    // may already stand past spaces and a colon, so the caller has to reset it.
    auto cell = [&] {
        skipSpace();
        if (i < n && line[i] == u':')
            ++i;
        const int dashes = i;
        while (i < n && line[i] == u'-')
            ++i;
        if (i == dashes)
            return false;
        if (i < n && line[i] == u':')
            ++i;
        skipSpace();
        return true;
    };
    while (i < n && i < 3 && line[i] == u' ')
        ++i;
    if (i < n && line[i] == u'|')
        ++i;
    if (!cell())
        return false;
    while (i < n && line[i] == u'|') {
        // The position is kept for the reset after a failed cell. In `|---|:-:|` the last pipe is
        // at 8, no cell follows, and `i` returns to 9, the row's length, so the row is accepted.
        // In `|---|:` the reset puts the colon back in view and the row is refused.
        const int pipe = i++;
        if (!cell()) {
            // A trailing pipe followed only by whitespace ends the row.
            i = pipe + 1;
            skipSpace();
            return i == n;
        }
    }
    return i == n;
}

QStringList splitSourceRow(QStringView line)
{
    QStringList cells;
    QStringView rest = line.trimmed();
    if (rest.startsWith(u'|'))
        rest = rest.mid(1);
    // A cell is the source between two unescaped pipes as it stands
    // (escapes included), trimmed.
    const int n = int(rest.size());
    // A pipe with nothing but white space after it ends the row.
    int lastContent = n - 1;
    while (lastContent >= 0 && rest[lastContent].isSpace())
        --lastContent;
    int cellStart = 0;
    for (int i = 0; i < n; ++i) {
        const QChar c = rest[i];
        if (c == u'\\' && i + 1 < n) {
            ++i;
        } else if (c == u'|') {
            cells.append(rest.mid(cellStart, i - cellStart).trimmed().toString());
            cellStart = i + 1;
            if (i >= lastContent)
                return cells;
        }
    }
    cells.append(rest.mid(cellStart).trimmed().toString());
    return cells;
}

QStringList parseDelimiterRow(QStringView line)
{
    QStringView row = line.trimmed();
    if (row.startsWith(u'|'))
        row = row.mid(1);
    // Without this, splitting would give an empty last piece and so an extra "none" column.
    // `|:--|--:|---|` gives left, right, none.
    if (row.endsWith(u'|'))
        row.chop(1);
    QStringList alignments;
    for (QStringView piece : row.split(u'|')) {
        piece = piece.trimmed();
        const bool starts = piece.startsWith(u':');
        const bool ends = piece.endsWith(u':');
        alignments.append(starts && ends ? QStringLiteral("center")
                          : ends         ? QStringLiteral("right")
                          : starts       ? QStringLiteral("left")
                                         : QStringLiteral("none"));
    }
    return alignments;
}

bool isBlankLine(QStringView line)
{
    for (QChar c : line) {
        if (c != u' ' && c != u'\t')
            return false;
    }
    return true;
}

bool containsInlineImageStart(QStringView text)
{
    // "!\[[^\]]*\]\(": the first "]" after a "![" must be followed by "(".
    if (!text.contains(u'!'))
        return false;
    for (int i = text.indexOf(QLatin1String("![")); i >= 0; i = text.indexOf(QLatin1String("!["), i + 1)) {
        const int close = text.indexOf(u']', i + 2);
        if (close < 0)
            return false;
        if (close + 1 < text.size() && text[close + 1] == u'(')
            return true;
    }
    return false;
}

// A single pass that remembers the previous line as a possible header, since a table is recognised
// only at its delimiter row.
QVector<SourceTable> scanSourceTables(const QVector<QStringView> &lines)
{
    QVector<SourceTable> tables;
    FenceTracker tracker;
    QStringView pending;
    bool hasPending = false;
    bool tableOpen = false;
    for (int index = 0; index < lines.size(); ++index) {
        const QStringView line = lines[index];
        // The tracker has to see every line in order, so it is stepped before any branch can skip
        // ahead. Fenced lines end an open table and cannot serve as its header.
        if (tracker.step(line) || tracker.isOpen()) {
            tableOpen = false;
            hasPending = false;
            continue;
        }
        const bool blank = isBlank(line);
        // Tested before the delimiter check, so a second row of dashes inside an open table is a
        // body row and does not start another table.
        if (tableOpen && !blank && line.contains(u'|')) {
            tables.last().rows.append(splitSourceRow(line));
            continue;
        }
        // `isDelimiterRow` alone accepts a plain `---`; requiring a pipe in both lines keeps a
        // rule or heading underline from starting a table.
        if (hasPending && pending.contains(u'|') && line.contains(u'|') && isDelimiterRow(line)) {
            SourceTable table;
            table.alignments = parseDelimiterRow(line);
            table.rows.append(splitSourceRow(pending));
            table.headerLine = index - 1;
            tables.append(std::move(table));
            tableOpen = true;
            hasPending = false;
            continue;
        }
        hasPending = !blank;
        pending = line;
        tableOpen = false;
    }
    return tables;
}

bool sourceTableMatches(const SourceTable &source, const QVector<QStringList> &parsedCells)
{
    if (source.rows.size() < parsedCells.size())
        return false;
    // The parser drops the cells of a body row beyond the header's and fills
    // a short row with empty cells; such a row is still this table's.
    if (!parsedCells.isEmpty() && parsedCells[0].size() != source.rows[0].size())
        return false;
    static const QString noCell;
    for (int row = 0; row < parsedCells.size(); ++row) {
        for (int column = 0; column < parsedCells[row].size(); ++column) {
            const QString &sourceCell = column < source.rows[row].size() ? source.rows[row][column] : noCell;
            const std::u32string parsed = letterDigitReduction(parsedCells[row][column], false);
            const std::u32string raw = letterDigitReduction(sourceCell, true);
            if (parsed.empty() && !raw.empty() && !containsInlineImageStart(sourceCell))
                return false;
            if (!isSubsequence(parsed, raw))
                return false;
        }
    }
    return true;
}

const QRegularExpression &cellBreakTag()
{
    static const QRegularExpression breakTag(QStringLiteral("<br\\s*/?>"), QRegularExpression::CaseInsensitiveOption);
    return breakTag;
}

StyledText replaceBreakTags(const StyledText &text, const Attribution &droppedAttribution, bool onlyMarked)
{
    // The cheap look first: a search that ignores case costs far more, and
    // most cells hold no tag at all.
    if (!text.text().contains(u'<') || !text.text().contains(QLatin1String("<br"), Qt::CaseInsensitive))
        return text;
    StyledText out;
    int copied = 0;
    QRegularExpressionMatchIterator it = cellBreakTag().globalMatch(text.text());
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const int start = int(match.capturedStart());
        if (onlyMarked && !text.hasAttributionAt(droppedAttribution, start)
            && !text.hasAttributionAt(Attribution::code(), start))
            continue;
        out += text.copyText(copied, start);
        // The line break takes the styles of the tag's first character.
        QVector<AttributionSpan> spans = text.copyText(start, start + 1).spans();
        spans.erase(std::remove_if(spans.begin(), spans.end(),
                                   [&](const AttributionSpan &span) { return span.attribution == droppedAttribution; }),
                    spans.end());
        out += StyledText(QStringLiteral("\n"), spans);
        copied = int(match.capturedEnd());
    }
    out += text.copyText(copied);
    return out;
}

// A line of a block quote or list item without the container's own marks:
// quote markers, list markers and the indentation before the content.
QStringView withoutContainerMarks(QStringView line)
{
    int i = 0;
    const int size = int(line.size());
    for (;;) {
        while (i < size && (line[i] == u' ' || line[i] == u'\t'))
            ++i;
        if (i < size && line[i] == u'>') {
            ++i;
            continue;
        }
        int marker = i;
        if (marker < size && (line[marker] == u'-' || line[marker] == u'*' || line[marker] == u'+')) {
            ++marker;
        } else {
            while (marker < size && marker - i < 9 && line[marker].unicode() < 128 && line[marker].isDigit())
                ++marker;
            if (marker == i || marker == size || (line[marker] != u'.' && line[marker] != u')'))
                break;
            ++marker;
        }
        if (marker < size && line[marker] != u' ' && line[marker] != u'\t')
            break;
        i = marker;
    }
    return line.mid(i);
}

// "[label]:" at the start: how every link reference and footnote definition begins.
bool startsDefinition(QStringView text)
{
    if (text.isEmpty() || text.front() != u'[')
        return false;
    for (int i = 1; i + 1 < text.size(); ++i) {
        if (text[i] == u']')
            return i > 1 && text[i + 1] == u':';
        if (text[i] == u'[')
            return false;
        if (text[i] == u'\\')
            ++i;
    }
    return false;
}

} // namespace nobrel::editor
