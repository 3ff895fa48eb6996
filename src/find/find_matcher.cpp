// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "find/find_matcher.h"

#include "find/find_text_index.h"

#include <QElapsedTimer>
#include <QRegularExpression>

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

/// Visits the scanned texts of `blocks` in order; false once `visit` has
/// answered false (the search stops).
template<typename Visit>
bool forEachSegment(const BlockList &blocks, Visit &&visit)
{
    for (const BlockPtr &block : blocks) {
        const bool goOn = forEachSearchedText(*block, [&](int row, int column, const QString &text) {
            if (row < 0)
                return visit(block->id(), std::optional<int>(), std::optional<int>(), text);
            return visit(block->id(), std::optional<int>(row), std::optional<int>(column), text);
        });
        if (!goOn)
            return false;
    }
    return true;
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

/// Steps through the matches of `re` in `text` from `offset` on, the way a
/// single text is scanned: matches of length zero are passed over (the scan
/// goes on one character further, never into the middle of a surrogate
/// pair). `found(start, end, match)` answers false to stop. Stepping by hand
/// rather than with a global match tells an engine error (a step limit
/// reached) apart from the end of the text. Answers false when the search
/// must fail as too complex.
template<typename Found>
bool scanText(const QString &text, int stopAt, const QRegularExpression &re, const QElapsedTimer &clock, bool &stopped,
              Found &&found)
{
    const int length = int(text.size());
    int offset = 0;
    while (offset <= stopAt) {
        if (clock.elapsed() > searchBudgetMs)
            return false;
        // The texts are well-formed (see `FindTextIndex::wellFormed`), so
        // the engine need not check the whole text again on every call.
        const QRegularExpressionMatch match = re.match(text, offset, QRegularExpression::NormalMatch,
                                                       QRegularExpression::DontCheckSubjectStringMatchOption);
        if (!match.isValid())
            return false;
        if (!match.hasMatch())
            break;
        const int start = match.capturedStart(0);
        const int end = match.capturedEnd(0);
        if (end > start) {
            if (!found(start, end, match)) {
                stopped = true;
                return true;
            }
            offset = end;
            continue;
        }
        offset = end + 1;
        if (offset < length && text.at(offset - 1).isHighSurrogate() && text.at(offset).isLowSurrogate())
            ++offset;
    }
    return true;
}

/// Searches every text on its own: for patterns that might match a line
/// break or look past the edge of a text.
void searchEach(const FindTextIndex::Chunks &chunks, const QRegularExpression &re, int maxMatches, FindResult &result)
{
    Collector collector(result, maxMatches);
    const int captureCount = std::max(re.captureCount(), 0);
    QElapsedTimer clock;
    clock.start();
    bool failed = false;
    bool stopped = false;
    auto visit = [&](const QString &id, std::optional<int> row, std::optional<int> column, const QString &text) {
        // Every match in an empty text has length zero.
        if (text.isEmpty())
            return true;
        failed = !scanText(FindTextIndex::wellFormed(text), int(text.size()), re, clock, stopped,
                           [&](int start, int end, const QRegularExpressionMatch &match) {
                               return collector.add({id, row, column, start, end, groupsOf(match, captureCount)});
                           });
        return !failed && !stopped;
    };
    for (const std::unique_ptr<FindTextIndex::Chunk> &chunk : chunks) {
        if (!forEachSegment(chunk->blocks, visit))
            break;
    }
    if (failed)
        failTooComplex(result);
}

/// Searches each chunk's joined texts in one scan, which spares a call into
/// the engine per block (most blocks hold no match). Only for patterns that
/// find exactly what a search text by text finds: see `searchesJoined`.
void searchJoined(const FindTextIndex::Chunks &chunks, const QRegularExpression &re, int maxMatches, FindResult &result)
{
    Collector collector(result, maxMatches);
    const int captureCount = std::max(re.captureCount(), 0);
    QElapsedTimer clock;
    clock.start();
    bool stopped = false;
    for (const std::unique_ptr<FindTextIndex::Chunk> &chunk : chunks) {
        const QVector<FindTextIndex::Place> &places = chunk->places;
        if (places.isEmpty())
            continue;
        int place = 0;
        // Past the last line break only an empty match could start.
        const bool scanned =
            scanText(chunk->text, int(chunk->text.size()) - 1, re, clock, stopped,
                     [&](int start, int end, const QRegularExpressionMatch &match) {
                         while (place + 1 < places.size() && places[place + 1].offset <= start)
                             ++place;
                         const FindTextIndex::Place &at = places[place];
                         const std::optional<int> row = at.row < 0 ? std::nullopt : std::optional<int>(at.row);
                         const std::optional<int> column = at.row < 0 ? std::nullopt : std::optional<int>(at.column);
                         return collector.add({chunk->blocks[at.block]->id(), row, column, start - at.offset,
                                               end - at.offset, groupsOf(match, captureCount)});
                     });
        if (!scanned) {
            failTooComplex(result);
            return;
        }
        if (stopped)
            return;
    }
}

bool isAsciiPunctuation(QChar c)
{
    const char16_t u = c.unicode();
    return u > 0x20 && u < 0x7f && !c.isLetterOrNumber();
}

/// Whether a user's regular expression is built only of constructs that
/// can never match a line break and that behave at the start and end of a
/// text exactly as they do next to a line break. Such a pattern finds the
/// same matches in texts joined by line breaks as in each text alone: no
/// match can cross a joint, `^` and `$` match at every joint (multi-line),
/// `\b`, `\w` and `.` see a line break as they see the edge of a text. Any
/// construct not known to be safe (look-arounds, `\A`, `\z`, `\s`, negated
/// classes, inline options, verbs, code-point escapes...) answers false,
/// and the texts are searched one by one.
bool staysWithinOneText(const QString &pattern)
{
    const int n = int(pattern.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = pattern.at(i);
        // Line breaks, other control characters and non-ASCII escapes are
        // left to the careful path.
        if (c.unicode() < 0x20 && c != QLatin1Char('\t'))
            return false;
        if (c == QLatin1Char('\\')) {
            if (++i >= n)
                return false;
            const QChar e = pattern.at(i);
            if (isAsciiPunctuation(e))
                continue;
            switch (e.unicode()) {
            case 'd':
            case 'w':
            case 'S':
            case 'b':
            case 'B':
            case 't': continue;
            default: break;
            }
            // A back-reference of one digit repeats what a group matched;
            // more digits may be an octal escape (\012 is a line break).
            if (e >= QLatin1Char('1') && e <= QLatin1Char('9') && (i + 1 >= n || !pattern.at(i + 1).isDigit()))
                continue;
            return false;
        }
        if (c == QLatin1Char('[')) {
            // A class of plain characters (none of them below a space, so no
            // range reaches the line break), escaped punctuation, \d and \w.
            ++i;
            if (i < n && pattern.at(i) == QLatin1Char('^'))
                return false;
            bool first = true;
            for (; i < n; ++i) {
                const QChar d = pattern.at(i);
                if (d == QLatin1Char(']') && !first)
                    break;
                first = false;
                if (d == QLatin1Char('[') || d.unicode() < 0x20)
                    return false;
                if (d == QLatin1Char('\\')) {
                    if (++i >= n)
                        return false;
                    const QChar e = pattern.at(i);
                    if (!isAsciiPunctuation(e) && e != QLatin1Char('d') && e != QLatin1Char('w'))
                        return false;
                }
            }
            if (i >= n)
                return false;
            continue;
        }
        if (c == QLatin1Char('(') && i + 1 < n) {
            const QChar next = pattern.at(i + 1);
            if (next == QLatin1Char('*'))
                return false; // a verb such as (*CR) changes what a line break is
            if (next != QLatin1Char('?'))
                continue;
            // Only non-capturing and named groups.
            if (i + 2 < n && pattern.at(i + 2) == QLatin1Char(':')) {
                i += 2;
                continue;
            }
            if (i + 3 < n && pattern.at(i + 2) == QLatin1Char('<')) {
                const QChar name = pattern.at(i + 3);
                if ((name >= QLatin1Char('a') && name <= QLatin1Char('z'))
                    || (name >= QLatin1Char('A') && name <= QLatin1Char('Z')) || name == QLatin1Char('_')) {
                    i += 2;
                    continue;
                }
            }
            return false;
        }
    }
    return true;
}

/// Whether the query may be searched in joined texts. The whole-word
/// wrapper only looks for word characters, and a line break is none, just
/// as the edge of a text is none.
bool searchesJoined(const QString &query, const FindOptions &options)
{
    if (query.contains(QLatin1Char('\n')))
        return false;
    return !options.regex || staysWithinOneText(query);
}

/// The compiled pattern of a query, or the engine's error in `result`.
std::optional<QRegularExpression> compile(const QString &query, const FindOptions &options, FindResult &result)
{
    QString pattern = options.regex ? query : QRegularExpression::escape(query);
    if (options.wholeWord)
        pattern = QStringLiteral("(?<!\\w)(?:") + pattern + QStringLiteral(")(?!\\w)");
    // Without Unicode properties \w stays ASCII, as the whole-word rule wants.
    QRegularExpression::PatternOptions flags = QRegularExpression::MultilineOption;
    if (!options.matchCase)
        flags |= QRegularExpression::CaseInsensitiveOption;
    QRegularExpression re(QStringLiteral("(*LIMIT_MATCH=%1)").arg(matchStepLimit) + pattern, flags);
    if (!re.isValid()) {
        result.error = re.errorString();
        return std::nullopt;
    }
    re.optimize();
    return re;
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

FindResult findMatches(FindTextIndex &index, const QString &query, const FindOptions &options, int maxMatches)
{
    FindResult result;
    if (query.isEmpty())
        return result;
    const std::optional<QRegularExpression> re = compile(query, options, result);
    if (!re)
        return result;
    if (searchesJoined(query, options))
        searchJoined(index.chunks(), *re, maxMatches, result);
    else
        searchEach(index.chunks(), *re, maxMatches, result);
    return result;
}

FindResult findMatches(const EditorDocument &document, const QString &query, const FindOptions &options, int maxMatches)
{
    FindResult result;
    if (query.isEmpty() || !compile(query, options, result))
        return result;
    FindTextIndex index(document);
    return findMatches(index, query, options, maxMatches);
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
