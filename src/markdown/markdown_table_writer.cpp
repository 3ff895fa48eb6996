// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "markdown/markdown_table_writer.h"

#include "markdown/markdown_characters.h"
#include "markdown/markdown_image_form.h"

#include "blocks/markdown_keys.h"
#include "markdown/markdown_inline_writer.h"
#include "markdown/markdown_source_scans.h"
#include "markdown/markdown_writer.h"

#include <QRegularExpression>

#include <algorithm>

namespace nobrel::editor {

using framework::Attribution;
using framework::AttributionSpan;
using framework::StyledText;
using framework::TextBlock;

namespace {

bool isRawCell(const TextBlock &cell)
{
    return cell.metadataValue(MdTableKeys::rawMarkdown).toBool();
}

// Replaces each line ending of a cell ("\r\n", "\r" or "\n") by "<br>",
// which keeps the styles the line ending had. The "<br>" is Markdown source,
// so the escaping writers leave it alone.
StyledText lineEndingsToBreaks(const StyledText &text)
{
    const QString &s = text.text();
    if (!s.contains(u'\n') && !s.contains(u'\r'))
        return text;
    const Attribution raw = Attribution::named(MarkdownKeys::rawMarkdown);
    StyledText out;
    int pieceStart = 0;
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] != u'\n' && s[i] != u'\r')
            continue;
        const int breakLength = (s[i] == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') ? 2 : 1;
        out += text.copyText(pieceStart, i);
        QVector<AttributionSpan> spans;
        bool code = false;
        for (const Attribution &attribution : text.attributionsAt(i)) {
            spans.append({attribution, 0, 3});
            code = code || attribution == Attribution::code();
        }
        // Inside a code span the tag is code text, read back as a line
        // break in code; elsewhere it is written as it stands.
        if (!code)
            spans.append({raw, 0, 3});
        out += StyledText(QStringLiteral("<br>"), spans);
        i += breakLength - 1;
        pieceStart = i + 1;
    }
    out += text.copyText(pieceStart);
    return out;
}

QString delimiterCell(const QString &alignment)
{
    if (alignment == QLatin1String("left"))
        return QStringLiteral(":---");
    if (alignment == QLatin1String("center"))
        return QStringLiteral(":---:");
    if (alignment == QLatin1String("right"))
        return QStringLiteral("---:");
    return QStringLiteral("---");
}

int styleOrder(const Attribution &attribution)
{
    // The order in which opening markers are written; closers go in reverse.
    const QString name = attribution.name();
    if (name == QLatin1String("code"))
        return 0;
    if (name == QLatin1String("bold"))
        return 1;
    if (name == QLatin1String("italics"))
        return 2;
    if (name == QLatin1String("strikethrough"))
        return 3;
    if (name == QLatin1String("underline"))
        return 4;
    return -1;
}

QString styleMarker(int order)
{
    static const QString markers[] = {QStringLiteral("`"), QStringLiteral("**"), QStringLiteral("*"),
                                      QStringLiteral("~"), QString(QChar(0x00AC))};
    return markers[order];
}

} // namespace

StyledText cellTextAsWritten(const StyledText &text)
{
    const QString &s = text.text();
    if (!text.hasSpans() || !s.contains(QLatin1String("<br"), Qt::CaseInsensitive))
        return text;
    const Attribution code = Attribution::code();
    StyledText out = text;
    QRegularExpressionMatchIterator it = cellBreakTag().globalMatch(s);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // The reader goes by the tag's first character.
        const int start = int(match.capturedStart());
        if (text.hasAttributionAt(code, start))
            out.removeAttribution(code, start, int(match.capturedEnd()) - 1);
    }
    return out;
}

QString escapeUnescapedPipes(const QString &text)
{
    QString out;
    out.reserve(text.size() + 4);
    int backslashes = 0;
    for (QChar c : text) {
        if (c == u'|' && backslashes % 2 == 0)
            out += u'\\';
        out += c;
        backslashes = c == u'\\' ? backslashes + 1 : 0;
    }
    return out;
}

QString cellInlineMarkdown(const StyledText &text)
{
    const QString &s = text.text();
    if (!text.hasSpans())
        return s;
    // Per offset: the spans that start there and the spans that end there.
    struct Edge
    {
        int offset;
        const AttributionSpan *span;
    };
    QVector<Edge> starts;
    QVector<Edge> ends;
    for (const AttributionSpan &span : text.spans()) {
        if (!span.attribution.isLink() && styleOrder(span.attribution) < 0)
            continue;
        starts.append({span.start, &span});
        ends.append({span.end, &span});
    }
    const auto byOffset = [](const Edge &a, const Edge &b) { return a.offset < b.offset; };
    std::stable_sort(starts.begin(), starts.end(), byOffset);
    std::stable_sort(ends.begin(), ends.end(), byOffset);

    QString out;
    out.reserve(s.size() + 4 * starts.size());
    int nextStart = 0;
    int nextEnd = 0;
    for (int i = 0; i < s.size(); ++i) {
        bool linkOpens = false;
        bool opens[5] = {};
        for (; nextStart < starts.size() && starts[nextStart].offset == i; ++nextStart) {
            const Attribution &a = starts[nextStart].span->attribution;
            if (a.isLink())
                linkOpens = true;
            else
                opens[styleOrder(a)] = true;
        }
        if (linkOpens)
            out += u'[';
        for (int order = 0; order < 5; ++order) {
            if (opens[order])
                out += styleMarker(order);
        }
        out += s[i];
        bool closes[5] = {};
        QVector<Attribution> links;
        for (; nextEnd < ends.size() && ends[nextEnd].offset == i; ++nextEnd) {
            const Attribution &a = ends[nextEnd].span->attribution;
            if (a.isLink())
                links.append(a);
            else
                closes[styleOrder(a)] = true;
        }
        for (int order = 4; order >= 0; --order) {
            if (closes[order])
                out += styleMarker(order);
        }
        for (const Attribution &link : std::as_const(links))
            out += linkCloserMarkdown(link.linkTarget(), link.linkTitle());
    }
    return out;
}

QString fullCellEscape(const QString &markdown)
{
    QString out;
    out.reserve(markdown.size() + 8);
    const int size = int(markdown.size());
    for (int i = 0; i < size;) {
        const QChar c = markdown[i];
        if (c != u'`') {
            if (c == u'\\')
                out += u'\\';
            out += c;
            ++i;
            continue;
        }
        const int closing = int(markdown.indexOf(u'`', i + 1));
        if (closing < 0) {
            out += c;
            ++i;
            continue;
        }
        const QStringView inner = QStringView(markdown).mid(i + 1, closing - i - 1);
        if (inner.contains(QLatin1String("\\|"))) {
            for (QChar ic : inner) {
                if (ic == u'\\')
                    out += u'\\';
                out += ic;
            }
        } else {
            out += u'`';
            out += inner;
            out += u'`';
        }
        i = closing + 1;
    }
    out.replace(u'|', QLatin1String("\\|"));
    return out;
}

// A cell is trimmed of ASCII whitespace on reading; the escaped forms write
// spaces and tabs at its edges as character references, and a vertical tab
// or form feed right at an edge gets one too.
QString withEdgeWhitespaceReferences(QString markdown)
{
    const auto isTrimmed = [](QChar c) { return c == u'\v' || c == u'\f'; };
    if (!markdown.isEmpty() && isTrimmed(markdown.back()))
        markdown.replace(markdown.size() - 1, 1, QStringLiteral("&#%1;").arg(markdown.back().unicode()));
    if (!markdown.isEmpty() && isTrimmed(markdown.front()))
        markdown.replace(0, 1, QStringLiteral("&#%1;").arg(markdown.front().unicode()));
    return markdown;
}

const QVector<InlineForm> &cellFallbackForms()
{
    // "&not;" is punctuation to the emphasis rules and "¬" is not: a
    // marker that meets a literal "¬" may flank only with the character.
    // Nesting by extent closes fewer markers; by rank, styles that start
    // together open in the fixed order, which reads back where a marker
    // would otherwise follow the underline mark. The last forms try every
    // other arrangement of markers and escapes, for the rare cell where
    // punctuation, the underline mark and several markers all meet.
    static const QVector<InlineForm> forms =
        QVector<InlineForm>{InlineForms::carefulUnderscoresNested, InlineForms::full,
                            InlineForms::fullEdgeEntities,         InlineForms::fullByRank,
                            InlineForms::fullLiteralUnderline,     InlineForms::fullUnderlineInnermost}
        + inlineFormArrangements();
    return forms;
}

QString tableCellMarkdown(const TextBlock &cell, const CellForm &form)
{
    if (isRawCell(cell))
        return escapeUnescapedPipes(cellInlineMarkdown(lineEndingsToBreaks(cell.text())));
    const StyledText text = lineEndingsToBreaks(cellTextAsWritten(cell.text()));
    if (!form)
        return fullCellEscape(cellInlineMarkdown(text));
    InlineWriteOptions options(*form);
    options.place = InlinePlace::Cell;
    return withEdgeWhitespaceReferences(escapeUnescapedPipes(inlineStylesToMarkdown(text, options)));
}

bool tableCellMayNotReadBack(const TextBlock &cell)
{
    if (isRawCell(cell))
        return false;
    const StyledText &text = cell.text();
    const QString &s = text.text();
    for (int i = 0; i < s.size(); ++i) {
        switch (s[i].unicode()) {
        case u'*':
        case u'_':
        case u'`':
        case u'[':
        case u']':
        case u'<':
        case u'~':
        case u'!':
        case 0x00AC: return true;
        case u'&':
            // Only "&" that starts a character reference changes on reading.
            if (startsEntity(s, i))
                return true;
            break;
        default: break;
        }
    }
    if (!s.isEmpty() && (s.front().isSpace() || s.back().isSpace()))
        return true;
    // Markers that hug the text read back when the styles nest; anything
    // more than one style is worth a look.
    return text.spans().size() > 1 || inlineTextMayNotReadBack(text);
}

QString tableToMarkdown(const MdTableNode &table, const CellForms &forms)
{
    const QVector<MdTableRow> &rows = table.rows();
    if (rows.isEmpty())
        return QString();
    const int columns = table.columnCount();
    std::optional<QStringList> explicitAlignments;
    const QVariant stored = table.metadataValue(MdTableKeys::tableAlignments);
    if (stored.isValid())
        explicitAlignments = stored.toStringList();
    const QStringList alignments = tableColumnAlignmentNames(columns, explicitAlignments, rows);

    const auto rowLine = [&](int r) {
        QString line = QStringLiteral("| ");
        const MdTableRow &row = rows[r];
        for (int c = 0; c < row.size(); ++c) {
            if (c > 0)
                line += QLatin1String(" | ");
            const CellForm form = r < forms.size() && c < forms[r].size() ? forms[r][c] : CellForm();
            if (row[c])
                line += tableCellMarkdown(*row[c], form);
        }
        line += QLatin1String(" |");
        return line;
    };

    QString out = rowLine(0);
    out += QLatin1String("\n| ");
    for (int c = 0; c < columns; ++c) {
        if (c > 0)
            out += QLatin1String(" | ");
        out += delimiterCell(alignments[c]);
    }
    out += QLatin1String(" |");
    for (int r = 1; r < rows.size(); ++r) {
        out += u'\n';
        out += rowLine(r);
    }
    return out;
}

} // namespace nobrel::editor
