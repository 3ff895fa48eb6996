// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "editor/find_matcher.h"

#include "editor/md_table_node.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <limits>

namespace nobrel::editor {

using namespace nobrel::framework;

namespace {

// PCRE2 counts backtracking steps per start position. Legitimate patterns
// stay far below this even on long lines; nested quantifiers on a long run
// of letters reach it within a few milliseconds and fail instead of running
// for minutes. The pattern may lower it, never raise it.
constexpr int matchStepLimit = 100000;
// The limit above bounds one start position; a line of thousands of
// positions that each stay just under it can still add up. The whole
// search stops once it has run this long.
constexpr qint64 searchBudgetMs = 2000;

/// One scanned text: a text block's, or one cell's of a table.
struct Segment
{
    QString blockId;
    std::optional<int> row;
    std::optional<int> column;
    QString text;
};

/// Visits the scanned texts of `blocks` in order until `visit` answers false.
/// Walks a list taken once: positional access into the document's block
/// tree costs a logarithm per block.
template<typename Visit>
void forEachSegment(const BlockList &blocks, Visit &&visit)
{
    for (const BlockPtr &block : blocks) {
        if (const StyledText *text = textOf(*block)) {
            if (!visit(block->id(), std::optional<int>(), std::optional<int>(), text->text()))
                return;
            continue;
        }
        if (block->kind() != BlockKind::Custom)
            continue;
        const auto *table = block->as<MdTableNode>();
        if (!table)
            continue;
        const QVector<MdTableRow> &rows = table->rows();
        for (int row = 0; row < rows.size(); ++row) {
            for (int column = 0; column < rows[row].size(); ++column) {
                const MdTableCell &cell = rows[row][column];
                if (!cell)
                    continue;
                if (!visit(block->id(), std::optional<int>(row), std::optional<int>(column), cell->text().text()))
                    return;
            }
        }
    }
}

QVector<std::optional<QString>> groupsOf(const QRegularExpressionMatch &match, int captureCount)
{
    QVector<std::optional<QString>> groups;
    groups.reserve(captureCount + 1);
    for (int i = 0; i <= captureCount; ++i) {
        if (match.capturedStart(i) < 0)
            groups.append(std::nullopt);
        else
            groups.append(match.captured(i));
    }
    return groups;
}

/// Collects matches and tells when to stop.
class Collector
{
public:
    Collector(FindResult &result, int maxMatches) : m_result(result), m_maxMatches(std::max(maxMatches, 0)) {}

    /// Records one match; false once the limit has been passed (the search stops).
    bool add(FindMatch match)
    {
        if (m_result.matches.size() >= m_maxMatches) {
            m_result.tooMany = true;
            return false;
        }
        m_result.matches.append(std::move(match));
        return true;
    }

private:
    FindResult &m_result;
    int m_maxMatches;
};

void failTooComplex(FindResult &result)
{
    result.matches.clear();
    result.tooMany = false;
    result.error = findPatternTooComplexMessage();
}

/// A literal query without a line break can never match across a line
/// break, and a line break is no word character, exactly like the start or
/// end of a text. So the texts can be searched joined by line breaks in one
/// pass, which spares a call into the engine per block: most blocks hold no
/// match at all.
void searchEach(const BlockList &document, const QRegularExpression &re, int maxMatches, FindResult &result)
{
    Collector collector(result, maxMatches);
    const int captureCount = std::max(re.captureCount(), 0);
    QElapsedTimer clock;
    clock.start();
    bool failed = false;
    forEachSegment(document, [&](const QString &id, std::optional<int> row, std::optional<int> column,
                                 const QString &text) {
        if (clock.elapsed() > searchBudgetMs) {
            failed = true;
            return false;
        }
        // Every match in an empty text has length zero.
        if (text.isEmpty())
            return true;
        // Step by hand rather than with a global match: an engine error (a
        // step limit reached) must be told apart from the end of the text.
        // After an empty match the scan goes on one character further, never
        // into the middle of a surrogate pair.
        const int length = int(text.size());
        int offset = 0;
        while (offset <= length) {
            const QRegularExpressionMatch match = re.match(text, offset);
            if (!match.isValid()) {
                failed = true;
                return false;
            }
            if (!match.hasMatch())
                break;
            const int start = match.capturedStart(0);
            const int end = match.capturedEnd(0);
            if (clock.elapsed() > searchBudgetMs) {
                failed = true;
                return false;
            }
            if (end > start) {
                if (!collector.add({id, row, column, start, end, groupsOf(match, captureCount)}))
                    return false;
                offset = end;
                continue;
            }
            offset = end + 1;
            if (offset < length && text.at(offset - 1).isHighSurrogate() && text.at(offset).isLowSurrogate())
                ++offset;
        }
        return true;
    });
    if (failed)
        failTooComplex(result);
}

void searchJoined(const BlockList &blocks, const QRegularExpression &re, int maxMatches, FindResult &result)
{
    // Where each text starts in the joined string; the block is kept as
    // its index into `blocks`, and row -1 stands for a text block.
    struct Place
    {
        int offset;
        int block;
        int row;
        int column;
    };
    qsizetype total = 0;
    int segments = 0;
    for (const BlockPtr &block : blocks) {
        if (const StyledText *text = textOf(*block)) {
            total += text->length() + 1;
            ++segments;
        } else if (const auto *table = block->kind() == BlockKind::Custom ? block->as<MdTableNode>() : nullptr) {
            for (const MdTableRow &row : table->rows()) {
                for (const MdTableCell &cell : row) {
                    total += (cell ? cell->text().length() : 0) + 1;
                    ++segments;
                }
            }
        }
    }
    if (total >= std::numeric_limits<int>::max()) {
        // Beyond what one string holds: search text by text instead.
        searchEach(blocks, re, maxMatches, result);
        return;
    }
    QVector<Place> places;
    places.reserve(segments);
    // The joined text is rebuilt on every search while the find bar is open;
    // reusing the thread's buffer spares a fresh allocation of a book-sized
    // string (and its page faults) after each edit. A buffer far larger than
    // this search needs is given back.
    thread_local QString buffer;
    if (buffer.capacity() > 4 * total + 4096)
        buffer = QString();
    QString &joined = buffer;
    joined.resize(0);
    joined.reserve(int(total));
    for (int i = 0; i < blocks.size(); ++i) {
        const Block &block = *blocks[i];
        if (const StyledText *text = textOf(block)) {
            places.append({int(joined.size()), i, -1, -1});
            joined += text->text();
            joined += QLatin1Char('\n');
        } else if (const auto *table = block.kind() == BlockKind::Custom ? block.as<MdTableNode>() : nullptr) {
            const QVector<MdTableRow> &rows = table->rows();
            for (int row = 0; row < rows.size(); ++row) {
                for (int column = 0; column < rows[row].size(); ++column) {
                    places.append({int(joined.size()), i, row, column});
                    if (const MdTableCell &cell = rows[row][column])
                        joined += cell->text().text();
                    joined += QLatin1Char('\n');
                }
            }
        }
    }

    Collector collector(result, maxMatches);
    int place = 0;
    QRegularExpressionMatchIterator it = re.globalMatch(joined);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const int start = match.capturedStart(0);
        const int end = match.capturedEnd(0);
        if (end <= start)
            continue;
        while (place + 1 < places.size() && places[place + 1].offset <= start)
            ++place;
        const Place &at = places[place];
        const std::optional<int> row = at.row < 0 ? std::nullopt : std::optional<int>(at.row);
        const std::optional<int> column = at.row < 0 ? std::nullopt : std::optional<int>(at.column);
        if (!collector.add({blocks[at.block]->id(), row, column, start - at.offset, end - at.offset,
                            {match.captured(0)}}))
            return;
    }
    // A literal query never matches empty, so the scan ends on a plain
    // "no further match"; an engine error is all that leaves it invalid.
    if (!it.isValid())
        failTooComplex(result);
}

} // namespace

uint qHash(const FindOptions &options, uint seed)
{
    return ::qHash((options.matchCase ? 1 : 0) | (options.wholeWord ? 2 : 0) | (options.regex ? 4 : 0), seed);
}

QString FindMatch::toString() const
{
    QString text = QStringLiteral("FindMatch(") + blockId;
    if (isInCell())
        text += QStringLiteral(" [%1,%2]").arg(*row).arg(*column);
    text += QStringLiteral(" %1-%2)").arg(start).arg(end);
    return text;
}

uint qHash(const FindMatch &match, uint seed)
{
    seed = ::qHash(match.blockId, seed);
    seed = ::qHash(match.row.value_or(-1), seed);
    seed = ::qHash(match.column.value_or(-1), seed);
    seed = ::qHash(match.start, seed);
    return ::qHash(match.end, seed);
}

QString findPatternTooComplexMessage()
{
    return QStringLiteral("The pattern needs too much work to search this document");
}

FindResult findMatches(const EditorDocument &document, const QString &query, const FindOptions &options,
                       int maxMatches)
{
    FindResult result;
    if (query.isEmpty())
        return result;

    QString pattern = options.regex ? query : QRegularExpression::escape(query);
    if (options.wholeWord)
        pattern = QStringLiteral("(?<!\\w)(?:") + pattern + QStringLiteral(")(?!\\w)");
    // Without Unicode properties \w stays ASCII, as the whole-word rule wants.
    QRegularExpression::PatternOptions flags = QRegularExpression::MultilineOption;
    if (!options.matchCase)
        flags |= QRegularExpression::CaseInsensitiveOption;
    const QRegularExpression re(QStringLiteral("(*LIMIT_MATCH=%1)").arg(matchStepLimit) + pattern, flags);
    if (!re.isValid()) {
        result.error = re.errorString();
        return result;
    }
    re.optimize();

    const BlockList blocks = document.blocks();
    if (!options.regex && !query.contains(QLatin1Char('\n')))
        searchJoined(blocks, re, maxMatches, result);
    else
        searchEach(blocks, re, maxMatches, result);
    return result;
}

QString expandReplacement(const QString &replacementTemplate, const QVector<std::optional<QString>> &groups)
{
    QString out;
    out.reserve(replacementTemplate.size());
    const int n = int(replacementTemplate.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = replacementTemplate.at(i);
        if (c != QLatin1Char('$') || i + 1 >= n) {
            out += c;
            continue;
        }
        const QChar next = replacementTemplate.at(i + 1);
        if (next == QLatin1Char('$')) {
            out += QLatin1Char('$');
            ++i;
        } else if (next == QLatin1Char('&')) {
            if (!groups.isEmpty() && groups.first())
                out += *groups.first();
            ++i;
        } else if (next >= QLatin1Char('0') && next <= QLatin1Char('9')) {
            const int d = next.unicode() - '0';
            if (d < groups.size()) {
                if (groups[d])
                    out += *groups[d];
            } else {
                out += c;
                out += next;
            }
            ++i;
        } else {
            // A lone "$" stays; the next character is read normally.
            out += c;
        }
    }
    return out;
}

} // namespace nobrel::editor
