// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "markdown/markdown_long_paragraphs.h"

#include <QStringView>

#include <optional>

namespace nobrel::editor {

using namespace framework;

namespace {

/// About how long a piece is: short enough for the parser's emphasis
/// handling to stay fast, long enough that the pieces' overhead is small.
constexpr int pieceLength = 16384;
/// How far a cut moves on when the piece before it was not closed.
constexpr int retryStep = 97;
/// How often a cut may move on before the line is parsed whole.
constexpr int maxRetries = 8;

/// One line of the source that may be read in pieces.
struct LongLine
{
    int start = 0; ///< offset of its first character
    int length = 0; ///< without a carriage return before the line feed
    int number = 0; ///< counted from 1, as the parser's source positions are
};

bool isBlank(QStringView line)
{
    for (const QChar c : line) {
        if (c != u' ' && c != u'\t' && c != u'\r')
            return false;
    }
    return true;
}

/// The long lines that start with a letter and stand between blank lines
/// (or the text's ends), holding no carriage return but a final one.
QVector<LongLine> findLongLines(const QString &markdown)
{
    // Line by line without keeping the lines: most texts have no long one,
    // and this runs on every read.
    QVector<LongLine> found;
    const QStringView text(markdown);
    const auto lineAt = [&](int start) {
        const int end = int(text.indexOf(u'\n', start));
        return text.mid(start, (end < 0 ? int(text.size()) : end) - start);
    };
    QStringView previous;
    bool hasPrevious = false;
    int number = 1;
    for (int start = 0;; ++number) {
        const QStringView whole = lineAt(start);
        const int next = start + int(whole.size()) + 1;
        const bool last = next > text.size();
        QStringView line = whole;
        if (line.size() >= longParagraphLength && line.front().isLetter()) {
            if (line.back() == u'\r')
                line.chop(1);
            const bool blankBefore = !hasPrevious || isBlank(previous);
            const bool blankAfter = last || isBlank(lineAt(next));
            if (!line.contains(u'\r') && blankBefore && blankAfter)
                found.append({start, int(line.size()), number});
        }
        if (last)
            break;
        previous = whole;
        hasPrevious = true;
        start = next;
    }
    return found;
}

bool isWordCharacter(QChar c)
{
    return c.unicode() < 128 && c.isLetterOrNumber();
}

/// Whether a cut before `at` falls between two characters of a word made
/// only of ASCII letters and digits (bounded by spaces or the line's ends).
bool isCutPoint(QStringView line, int at)
{
    if (at <= 0 || at >= line.size() || !isWordCharacter(line[at - 1]) || !isWordCharacter(line[at]))
        return false;
    int from = at - 1;
    while (from > 0 && line[from - 1] != u' ' && line[from - 1] != u'\t')
        --from;
    int to = at;
    while (to < line.size() && line[to] != u' ' && line[to] != u'\t')
        ++to;
    for (int i = from; i < to; ++i) {
        if (!isWordCharacter(line[i]))
            return false;
    }
    return true;
}

/// The first cut point at or after `from` where the piece from `start` looks
/// closed, or the line's end. Looks only: brackets balanced and backticks,
/// stars and tildes even in number is a cheap guess at a cut outside any
/// link, code span or emphasis, which the piece's parse then confirms. A cut
/// inside link text, a frequent guess otherwise, would cost a parse more.
int nextCutPoint(QStringView line, int start, int from)
{
    int brackets = 0;
    int backticks = 0;
    int stars = 0;
    int tildes = 0;
    const auto count = [&](QChar c) {
        switch (c.unicode()) {
        case u'[': ++brackets; break;
        case u']': --brackets; break;
        case u'`': ++backticks; break;
        case u'*': ++stars; break;
        case u'~': ++tildes; break;
        default: break;
        }
    };
    from = std::max(from, 1);
    for (int i = start; i < std::min<qsizetype>(from, line.size()); ++i)
        count(line[i]);
    for (int at = from; at < line.size(); ++at) {
        if (brackets == 0 && backticks % 2 == 0 && stars % 2 == 0 && tildes % 2 == 0 && isCutPoint(line, at))
            return at;
        count(line[at]);
    }
    return int(line.size());
}

/// Whether the literal "*", "_" or "~" run at [from, to) of a piece's text
/// could never have opened or closed emphasis, in this piece or across a
/// cut: a run with white space on both sides is neither left- nor
/// right-flanking, and an underscore run between two letters or digits opens
/// and closes nothing. Ordinary text is full of both ("2 * 3", snake_case),
/// and parsing a 2 MB line whole because of one costs cmark-gfm seconds
/// (its emphasis and link handling is quadratic on such a line). Their
/// neighbours in the text are those of the source only where no style
/// begins or ends beside them and the source holds no entity (which reads
/// as a space, or as nothing like one), so elsewhere they count as unmatched.
bool isInertRun(const QString &plain, const QVector<AttributionSpan> &spans, int from, int to, bool entities)
{
    if (entities || from == 0 || to >= plain.size())
        return false;
    for (const AttributionSpan &span : spans) {
        if (span.end == from - 1 || span.start == to || (span.start <= from && span.end >= to - 1))
            return false;
    }
    const QChar before = plain.at(from - 1);
    const QChar after = plain.at(to);
    if (plain.at(from) == u'_' && isWordCharacter(before) && isWordCharacter(after))
        return true;
    return (before == u' ' || before == u'\t') && (after == u' ' || after == u'\t');
}

/// The text of a piece's single plain paragraph, or nothing when the piece
/// read as anything else or shows a delimiter or bracket left unmatched.
/// `source` is the piece's Markdown.
std::optional<StyledText> closedParagraphText(const ParsedDocument &parsed, QStringView source)
{
    if (parsed.blocks.size() != 1 || !parsed.tables.isEmpty() || !parsed.blocks.first())
        return std::nullopt;
    const auto *paragraph = dynamic_cast<const ParagraphBlock *>(parsed.blocks.first().get());
    if (!paragraph || paragraph->blockType() != BlockTypes::paragraph)
        return std::nullopt;
    const StyledText &text = paragraph->text();
    const QString &plain = text.text();
    static const QString unmatched = QStringLiteral("*_~[]`<\u00AC");
    // Inside a code span these characters are the code's own.
    QVector<std::pair<int, int>> code;
    for (const AttributionSpan &span : text.spans()) {
        if (span.attribution == Attribution::code())
            code.append({span.start, span.end});
    }
    const bool entities = source.contains(u'&');
    const QVector<AttributionSpan> spans = text.spans();
    int next = 0;
    for (int i = 0; i < plain.size(); ++i) {
        while (next < code.size() && code[next].second < i)
            ++next;
        if (next < code.size() && code[next].first <= i)
            continue;
        const QChar c = plain.at(i);
        if (!unmatched.contains(c))
            continue;
        if (c != u'*' && c != u'_' && c != u'~')
            return std::nullopt;
        int end = i + 1;
        while (end < plain.size() && plain.at(end) == c)
            ++end;
        if (!isInertRun(plain, spans, i, end, entities))
            return std::nullopt;
        i = end - 1;
    }
    return text;
}

/// Reads `line` piece by piece into one paragraph's text, or nothing when
/// some piece does not close.
std::optional<StyledText> readInPieces(QStringView line, const std::function<ParsedDocument(const QString &)> &parse)
{
    StyledText joined;
    int start = 0;
    while (start < line.size()) {
        int end = nextCutPoint(line, start, start + pieceLength);
        std::optional<StyledText> text;
        for (int retry = 0;; ++retry) {
            // With no cut in sight the rest would be parsed twice: once as a
            // piece and once more with the whole line.
            if (end >= line.size() && end - start > 4 * pieceLength)
                return std::nullopt;
            const QStringView piece = line.mid(start, end - start);
            text = closedParagraphText(parse(piece.toString()), piece);
            if (text || end >= line.size() || retry == maxRetries)
                break;
            // Something opened in the piece may close after the cut: cut later.
            end = nextCutPoint(line, start, end + retryStep);
        }
        if (!text)
            return std::nullopt;
        joined += *text;
        start = end;
    }
    return joined;
}

/// A word that `markdown` does not contain, to stand in for a long line.
QString standInWord(const QString &markdown, int index)
{
    QString word = QStringLiteral("Longparagraph%1x").arg(index);
    while (markdown.contains(word))
        word.insert(0, u'Q');
    return word;
}

} // namespace

ParsedDocument parseLongParagraphsInPieces(const QString &markdown,
                                           const std::function<ParsedDocument(const QString &)> &parse)
{
    const QVector<LongLine> lines = findLongLines(markdown);
    if (lines.isEmpty())
        return parse(markdown);
    QString shortened;
    QStringList words;
    int copied = 0;
    for (int i = 0; i < lines.size(); ++i) {
        words.append(standInWord(markdown, i));
        shortened += QStringView(markdown).mid(copied, lines[i].start - copied);
        shortened += words.last();
        copied = lines[i].start + lines[i].length;
    }
    shortened += QStringView(markdown).mid(copied);
    ParsedDocument parsed = parse(shortened);
    for (int i = 0; i < lines.size(); ++i) {
        // The stand-in must have come back as a paragraph of its line alone.
        const ParsedDocument::TopLevelNode *node = nullptr;
        for (const ParsedDocument::TopLevelNode &candidate : std::as_const(parsed.topLevelNodes)) {
            if (candidate.startLine == lines[i].number && candidate.endLine == lines[i].number && !candidate.container)
                node = &candidate;
        }
        const BlockPtr block =
            node && node->firstBlock < parsed.blocks.size() ? parsed.blocks[node->firstBlock] : nullptr;
        const auto *paragraph = dynamic_cast<const ParagraphBlock *>(block.get());
        if (!paragraph || paragraph->blockType() != BlockTypes::paragraph || paragraph->text() != StyledText(words[i]))
            return parse(markdown);
        const std::optional<StyledText> text =
            readInPieces(QStringView(markdown).mid(lines[i].start, lines[i].length), parse);
        if (!text)
            return parse(markdown);
        parsed.blocks[node->firstBlock] = paragraph->withText(*text);
    }
    return parsed;
}

} // namespace nobrel::editor
