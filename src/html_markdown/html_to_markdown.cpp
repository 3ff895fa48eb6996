// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "html_markdown/html_to_markdown.h"
#include "html_markdown/html_tree.h"

#include "markdown/markdown_inline_writer.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <gumbo.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace nobrel::html_markdown {

namespace {

/// Elements nested deeper than this give their text only: the walk below
/// recurses once per level.
constexpr int kMaxElementDepth = 200;
/// Quotes and lists nested deeper than this give paragraphs: a note shows
/// no more, and each level repeats its prefix on every line.
constexpr int kMaxContainerDepth = 8;
/// A cell spanning more than this many columns or rows counts as this many.
constexpr int kMaxSpan = 64;
// A table row stops at this many columns, whether they come from real cells or from spans, so
// colspans cannot widen the grid without limit.
constexpr int kMaxTableColumns = 64;

// --- Markdown text -------------------------------------------------------------------------

bool isHtmlSpace(QChar c)
{
    // The no-break space counts as ordinary space, so runs of it collapse like other white space
    // and do not survive into the Markdown.
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == QChar(0x00A0);
}

/// Text as Markdown that reads back as the same text: the characters that
/// open inline syntax are escaped wherever they stand.
QString escapedText(QStringView text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        // Marks that matter only at the start of a line, such as "#" or "1.", are not handled
        // here, because a run of text does not know where its line starts. Writer::flush() does
        // that through escapeLineStart().
        switch (c.unicode()) {
        case '\\':
        case '`':
        case '*':
        case '_':
        case '[':
        case ']':
        case '<':
        case '>':
        case '|':
        case '~':
        case '&':
        case '!':
        case '$': out += u'\\'; break;
        default: break;
        }
        out += c;
    }
    return out;
}

/// A line that would start a heading, quote, list or rule gets its first
/// mark escaped ("1\." "\#"), so it stays paragraph text.
QString escapeLineStart(const QString &line)
{
    if (line.isEmpty())
        return line;
    const QChar first = line.front();
    // "*" and ">" are missing on purpose of the rule: escapedText() has already escaped them in
    // page text, so a "*" found here opens real emphasis and must stay. "=" is listed because a
    // line of them would turn the line above into a heading.
    if (first == u'#' || first == u'-' || first == u'+' || first == u'=')
        return u'\\' + line;
    int digits = 0;
    while (digits < line.size() && digits < 10 && line[digits].isDigit())
        ++digits;
    // The backslash goes before the mark, not before the number, since a backslash before a digit
    // would show as a backslash. "12. May" has two digits and becomes "12\. May", while "12 May"
    // is left alone.
    if (digits > 0 && digits < line.size() && (line[digits] == u'.' || line[digits] == u')'))
        return line.left(digits) + u'\\' + line.mid(digits);
    return line;
}

/// The hard line break of a paragraph: a backslash before the line end.
const QString kHardBreak = QStringLiteral("\\\n");

/// Addresses of links and images that are safe to keep: web, mail and
/// relative addresses. The rest ("javascript:", "data:", "vbscript:",
/// "file:") is dropped with the link, keeping its text.
std::optional<QString> safeAddress(const QString &raw, bool image)
{
    // Browsers ignore tabs and line breaks inside an address and spaces
    // around it, so "java\tscript:" is still a script: strip them first.
    QString address;
    address.reserve(raw.size());
    for (const QChar c : raw) {
        if (c != u'\t' && c != u'\n' && c != u'\r')
            address += c;
    }
    address = address.trimmed();
    if (address.isEmpty())
        return std::nullopt;
    // An address without a scheme, such as "page.html" or "#top", is relative and is returned as
    // it stands after the stripping above.
    const QRegularExpressionMatch scheme =
        QRegularExpression(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):")).match(address);
    if (!scheme.hasMatch())
        return address;
    // Schemes are case-insensitive, so "HTTPS:" has to compare equal to "https".
    const QString name = scheme.captured(1).toLower();
    if (name == QLatin1String("http") || name == QLatin1String("https"))
        return address;
    // These schemes make sense as something to follow but not as the source of a picture, so
    // images do not get them.
    if (!image && (name == QLatin1String("mailto") || name == QLatin1String("ftp") || name == QLatin1String("tel")))
        return address;
    return std::nullopt;
}

/// The language a code listing names in its classes ("language-python",
/// "lang-js", GitHub's "highlight-source-rust") or its "data-lang".
QString codeLanguageOf(const GumboNode *pre)
{
    // The class may hold several names: "highlight highlight-source-rust" gives "rust", because
    // the first word lacks the "-source" part and the search goes on to the next one.
    static const QRegularExpression named(
        QStringLiteral("(?:^|\\s)(?:language|lang|highlight-source|brush:)-?([A-Za-z0-9_+#.-]+)"));
    const auto fromNode = [](const GumboNode *node) -> QString {
        const QString dataLang = attribute(node, "data-lang");
        if (!dataLang.isEmpty())
            return dataLang;
        const QRegularExpressionMatch match = named.match(attribute(node, "class"));
        return match.hasMatch() ? match.captured(1) : QString();
    };
    // The listing itself is asked first, then its direct <code> children until one names a
    // language, then the element around it. The nearest name therefore wins over that of a
    // wrapper.
    QString language = fromNode(pre);
    if (language.isEmpty()) {
        const GumboVector &children = childrenOf(pre);
        for (unsigned i = 0; i < children.length && language.isEmpty(); ++i) {
            const auto *child = static_cast<const GumboNode *>(children.data[i]);
            if (tagOf(child) == GUMBO_TAG_CODE)
                language = fromNode(child);
        }
    }
    if (language.isEmpty() && pre->parent && isElement(pre->parent))
        language = fromNode(pre->parent);
    // The fence's info string is one word; anything else is no language.
    static const QRegularExpression word(QStringLiteral("^[A-Za-z0-9_+#.-]{1,40}$"));
    // A name that fails the check gives an empty string, which fencedCode() writes as a fence with
    // no language. "C++" passes and becomes "c++".
    return word.match(language).hasMatch() ? language.toLower() : QString();
}

QString fencedCode(QString code, const QString &language)
{
    // The pair has to be replaced before the lone carriage return; the other way round "\r\n"
    // would become two line breaks.
    code.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    code.replace(u'\r', u'\n');
    code.replace(QChar(0x00A0), u' ');
    // The closing fence brings its own line break, so those at the end of the code would show as
    // blank lines. At the start just one is removed, which keeps further blank lines there.
    while (code.endsWith(u'\n'))
        code.chop(1);
    if (code.startsWith(u'\n'))
        code.remove(0, 1);
    // A fence is closed by a run of backticks at least as long as itself, so it must be longer
    // than the longest run in the code. Code holding "```" has a longest run of 3 and gets a fence
    // of 4; code without backticks gets the minimum of 3.
    int longest = 0;
    int run = 0;
    for (const QChar c : std::as_const(code)) {
        run = c == u'`' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    const QString fence(std::max(3, longest + 1), u'`');
    return fence + language + u'\n' + code + u'\n' + fence;
}

/// Escapes each "|" that is not escaped yet: inside a table cell a code
/// span's or an address's pipe would end the cell.
QString withEscapedPipes(const QString &cell)
{
    QString out;
    out.reserve(cell.size() + 4);
    bool escaped = false;
    for (const QChar c : cell) {
        if (c == u'|' && !escaped)
            out += u'\\';
        // A backslash escapes the next character unless it is itself escaped. In "\|" the pipe is
        // left alone, but in "\\|" the second backslash ends the pair, so the pipe still needs one
        // of its own.
        escaped = c == u'\\' && !escaped;
        out += c;
    }
    return out;
}

// --- the converter -------------------------------------------------------------------------

struct Style
{
    // These flags say which marks are already open around a node. styledInline() consults them so
    // that <b><strong>x</strong></b> becomes "**x**" and not "****x****".
    bool bold = false;
    bool italic = false;
    bool strike = false;
    // Set below a link that is being written, because Markdown does not allow a link inside
    // another; an inner <a> then gives its content alone.
    bool link = false;
};

// Where the walk stands in the tree. Each level changes its own copy, so what one element sets
// reaches its descendants but not its siblings.
struct Context
{
    int depth = 0;
    // Counts the lists and quotes being written around the node, not the elements; it is compared
    // with kMaxContainerDepth.
    int containers = 0;
    // Set for everything below a table. A cell has to fit on one line, so node() then writes
    // lists, quotes, code and headings as inline text.
    bool inTable = false;
};

// One finished block of Markdown, possibly of several lines, without the blank line that separates
// it from the next.
struct Block
{
    QString markdown;
    // Read by joined(), which may set a list directly under the paragraph before it.
    bool list = false;
};

/// The blocks of one container, and the paragraph being gathered.
struct Writer
{
    std::vector<Block> blocks;
    // Inline Markdown that is not a block yet. joined() does not look at it, so flush() has to
    // come first or this text is lost.
    QString paragraph;

    void appendSpace()
    {
        // A space is added unless the paragraph already ends in one or in a line break. In the
        // Writer of an inline element the leading space matters: wrapInto() moves it outside the
        // marks, so "a<b> b</b>" keeps its words apart.
        if (!paragraph.isEmpty() && !paragraph.endsWith(u' ') && !paragraph.endsWith(u'\n'))
            paragraph += u' ';
        else if (paragraph.isEmpty())
            paragraph += u' '; // kept until the paragraph ends, for the text before it
    }

    /// Appends `text` (already Markdown), joining runs of spaces.
    void appendMarkdown(const QString &text)
    {
        if (text.isEmpty())
            return;
        if (text.startsWith(u' ') && (paragraph.endsWith(u' ') || paragraph.endsWith(u'\n')))
            paragraph += QStringView(text).mid(1);
        else
            paragraph += text;
    }

    void flush()
    {
        // Line breaks at either end of a paragraph break nothing.
        QString text = paragraph;
        // The text is taken out first, so the next inline content starts a new paragraph even when
        // this one turns out to be empty.
        paragraph.clear();
        // Removing a line break can uncover spaces and removing spaces can uncover another break,
        // so the loop repeats until a pass finds no break. "a", break, space, break takes two
        // trimming passes and a third that finds nothing, and leaves "a".
        for (bool trimmed = false; !trimmed;) {
            trimmed = true;
            while (text.endsWith(u' '))
                text.chop(1);
            while (text.startsWith(u' '))
                text.remove(0, 1);
            if (text.endsWith(kHardBreak)) {
                text.chop(kHardBreak.size());
                trimmed = false;
            }
            if (text.startsWith(kHardBreak)) {
                text.remove(0, kHardBreak.size());
                trimmed = false;
            }
        }
        if (text.isEmpty())
            return;
        // Every line after a hard break is a line start too, so each one is trimmed and escaped on
        // its own, not just the first.
        QStringList lines = text.split(u'\n');
        for (QString &line : lines)
            line = escapeLineStart(line.trimmed());
        blocks.push_back({lines.join(u'\n'), false});
    }

    /// Takes the blocks `inner` gathered (blocks inside an inline element,
    /// a <b> around paragraphs, stand as they are).
    void takeBlocks(Writer &inner)
    {
        if (inner.blocks.empty())
            return;
        // The text gathered before the inline element has to become a block first, or it would end
        // up after the blocks taken from inside. `inner.paragraph` is not touched: the callers
        // append it themselves.
        flush();
        for (Block &block : inner.blocks)
            blocks.push_back(std::move(block));
        inner.blocks.clear();
    }

    void addBlock(QString markdown, bool list = false)
    {
        // The pending paragraph ends even if `markdown` is blank and nothing is added, so text
        // before and after such an element does not run together.
        flush();
        if (!markdown.trimmed().isEmpty())
            blocks.push_back({std::move(markdown), list});
    }

    /// The blocks joined as a container's content: a list right after a
    /// paragraph (an item's text and its sub-list) stays tight, unless it
    /// is numbered from other than 1, which CommonMark reads as more of the
    /// paragraph there.
    QString joined(bool tightLists) const
    {
        QString out;
        for (size_t i = 0; i < blocks.size(); ++i) {
            if (i > 0) {
                const bool tight = tightLists && blocks[i].list && !blocks[i - 1].list
                                   && (blocks[i].markdown.startsWith(QLatin1String("- "))
                                       || blocks[i].markdown.startsWith(QLatin1String("1. ")));
                out += tight ? QStringLiteral("\n") : QStringLiteral("\n\n");
            }
            out += blocks[i].markdown;
        }
        return out;
    }

    /// Everything as one line of inline Markdown (headings, table cells).
    QString flattened()
    {
        // flush() also escapes line starts, so a cell with the text "-5" comes out as "\-5", which
        // reads back as "-5".
        flush();
        QStringList parts;
        for (const Block &block : blocks)
            parts << block.markdown;
        QString out = parts.join(u' ');
        // Hard breaks go before the plain line breaks; otherwise their backslashes would be left
        // behind in the line.
        out.replace(kHardBreak, QStringLiteral(" "));
        out.replace(u'\n', u' ');
        return out.simplified();
    }
};

// `first` starts the first line, `rest` the later ones, and `empty` stands alone for blank lines,
// which avoids trailing spaces. With "1. ", three spaces and an empty string, the lines "a", ""
// and "b" become "1. a", "" and "   b".
QString prefixed(const QString &content, const QString &first, const QString &rest, const QString &empty)
{
    QStringList lines = content.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        if (i == 0)
            lines[i] = first + lines[i];
        else if (lines[i].isEmpty())
            lines[i] = empty;
        else
            lines[i] = rest + lines[i];
    }
    return lines.join(u'\n');
}

// The converter has no fields. node() chooses how an element is written and calls children(),
// list(), item() or table(), which come back to node() for what lies inside; output travels in the
// Writer, and the open marks and position in Style and Context.
class Converter
{
public:
    QString convert(const GumboNode *root)
    {
        Writer writer;
        children(root, writer, Style(), Context());
        // Inline content at the end of the page has no block after it to end its paragraph, so it
        // is flushed here before the blocks are joined.
        writer.flush();
        return writer.joined(false);
    }

private:
    // Children receive the context as given; node() is what counts a level deeper. Callers that
    // need a separate result, such as a cell or a quote, pass a Writer of their own.
    void children(const GumboNode *element, Writer &writer, const Style &style, const Context &context)
    {
        const GumboVector &list = childrenOf(element);
        for (unsigned i = 0; i < list.length; ++i)
            node(static_cast<const GumboNode *>(list.data[i]), writer, style, context);
    }

    void text(const GumboNode *node, Writer &writer)
    {
        const QString raw = QString::fromUtf8(node->v.text.text);
        QString run;
        const auto emit = [&] {
            if (!run.isEmpty())
                writer.appendMarkdown(escapedText(run));
            run.clear();
        };
        // White space splits the text into runs that are escaped one by one. For "a", space, line
        // break, "b" the second white space adds nothing, which gives "a b".
        for (const QChar c : raw) {
            if (isHtmlSpace(c)) {
                emit();
                writer.appendSpace();
            } else {
                run += c;
            }
        }
        emit();
    }

    void node(const GumboNode *node, Writer &writer, const Style &style, const Context &context)
    {
        switch (node->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_CDATA:
        case GUMBO_NODE_WHITESPACE: text(node, writer); return;
        case GUMBO_NODE_ELEMENT: break;
        default: return; // comments, templates
        }
        const GumboTag tag = tagOf(node);
        // A dropped element goes with everything in it, its text included.
        if (isDropped(tag))
            return;
        if (context.depth >= kMaxElementDepth) {
            writer.appendMarkdown(escapedText(textOf(node, false).simplified()));
            return;
        }
        // A copy, because `context` still describes the surroundings of this element while `inner`
        // is for its children. The checks below therefore read `context`.
        Context inner = context;
        ++inner.depth;
        if (tag == GUMBO_TAG_BR) {
            // A row of a pipe table is a single line, so a break inside a cell can be no more than
            // a space.
            if (context.inTable)
                writer.appendSpace();
            else
                writer.paragraph += kHardBreak;
            return;
        }
        // Comes before the other cases because the children are not walked: the text is taken
        // whole, so its white space is not collapsed and nothing is escaped. A cell cannot hold a
        // fence, and gets a code span on one line instead.
        if (isPreformatted(node)) {
            if (context.inTable)
                writer.appendMarkdown(editor::codeSpanMarkdown(textOf(node, false).simplified()));
            else
                writer.addBlock(fencedCode(textOf(node, true), codeLanguageOf(node)));
            return;
        }
        if (isHeading(tag)) {
            Writer heading;
            children(node, heading, style, inner);
            // A "#" heading is a single line, so line breaks and blocks inside it are flattened
            // into one. The number of marks follows from the order of Gumbo's tags: for H3 the
            // difference to H1 is 2, plus 1 gives "###". An empty heading writes nothing outside a
            // table.
            const QString content = heading.flattened();
            if (context.inTable)
                writer.appendMarkdown(u' ' + content + u' ');
            else if (!content.isEmpty())
                writer.addBlock(QString(int(tag - GUMBO_TAG_H1) + 1, u'#') + u' ' + content);
            return;
        }
        const bool listLike = tag == GUMBO_TAG_UL || tag == GUMBO_TAG_OL || tag == GUMBO_TAG_MENU
                              || tag == GUMBO_TAG_DIR || tag == GUMBO_TAG_LI || tag == GUMBO_TAG_BLOCKQUOTE;
        // A list met with eight containers already around it is not opened: its items arrive here
        // as well, and their text becomes paragraphs of the container around them. Inside a table
        // the limit does not apply, since lists and quotes are flattened there anyway.
        if (listLike && context.containers >= kMaxContainerDepth && !context.inTable) {
            // As deep as a note goes: the rest is written as paragraphs.
            writer.flush();
            children(node, writer, style, inner);
            writer.flush();
            return;
        }
        switch (tag) {
        case GUMBO_TAG_HR:
            // A rule cannot stand in a cell, so there it is left out.
            if (!context.inTable)
                writer.addBlock(QStringLiteral("---"));
            return;
        case GUMBO_TAG_UL:
        case GUMBO_TAG_OL:
        case GUMBO_TAG_MENU:
        case GUMBO_TAG_DIR:
            if (context.inTable) {
                // The spaces on both sides keep the flattened text from touching its neighbours;
                // doubled ones collapse when the cell itself is flattened.
                writer.appendMarkdown(u' ' + flattenedChildren(node, style, inner) + u' ');
            } else {
                // The flag marks the block as a list for joined(). An empty list gives an empty
                // string, which addBlock() does not add.
                writer.addBlock(list(node, style, inner), true);
            }
            return;
        case GUMBO_TAG_LI:
            // An item outside a list: a one-item list of its own.
            if (context.inTable)
                writer.appendMarkdown(u' ' + flattenedChildren(node, style, inner) + u' ');
            else
                writer.addBlock(item(node, QStringLiteral("- "), style, inner), true);
            return;
        case GUMBO_TAG_BLOCKQUOTE:
            if (context.inTable) {
                writer.appendMarkdown(u' ' + flattenedChildren(node, style, inner) + u' ');
            } else {
                Writer quote;
                // Raised before the children are walked, so that lists and quotes inside this one
                // see it when they check the limit.
                ++inner.containers;
                children(node, quote, style, inner);
                // Without this, a quote ending in plain text would lose that text, as joined()
                // reads finished blocks only. Blank lines between its blocks get a bare ">", since
                // an unmarked blank line would end the quote.
                quote.flush();
                writer.addBlock(
                    prefixed(quote.joined(false), QStringLiteral("> "), QStringLiteral("> "), QStringLiteral(">")));
            }
            return;
        case GUMBO_TAG_TABLE:
            if (context.inTable) {
                writer.appendMarkdown(u' ' + flattenedChildren(node, style, inner) + u' ');
            } else {
                // A pipe table has no caption: it stands above as a paragraph.
                const GumboVector &parts = childrenOf(node);
                // Captions are looked up among the direct children and written before the table.
                // rowsOf() passes over them, so they do not appear twice.
                for (unsigned i = 0; i < parts.length; ++i) {
                    const auto *part = static_cast<const GumboNode *>(parts.data[i]);
                    if (tagOf(part) == GUMBO_TAG_CAPTION)
                        writer.addBlock(flattenedChildren(part, style, inner));
                }
                writer.addBlock(table(node, style, inner));
            }
            return;
        case GUMBO_TAG_IMG: image(node, writer); return;
        case GUMBO_TAG_CODE:
        case GUMBO_TAG_KBD:
        case GUMBO_TAG_SAMP:
        case GUMBO_TAG_TT: {
            // The text goes to the code span without escaping, because backslashes are literal
            // there. A pipe in a cell is dealt with later by withEscapedPipes().
            const QString code = textOf(node, false);
            QString content;
            for (const QChar c : code)
                content += isHtmlSpace(c) ? u' ' : c;
            // Code that is blank or empty leaves one space instead of an empty pair of backticks,
            // which Markdown would show as backticks.
            if (content.trimmed().isEmpty()) {
                writer.appendSpace();
                return;
            }
            // Spaces around the code go outside it, as in the page.
            if (content.startsWith(u' '))
                writer.appendSpace();
            writer.appendMarkdown(editor::codeSpanMarkdown(content.trimmed()));
            if (content.endsWith(u' '))
                writer.appendSpace();
            return;
        }
        case GUMBO_TAG_A: link(node, writer, style, inner); return;
        default: break;
        }
        if (isBlock(tag)) {
            // A container: its children are blocks of the container around it.
            writer.flush();
            // The flushes on both sides keep the text of a container such as a <div> from joining
            // the text next to it, yet its blocks go straight to the outer Writer, because the
            // element has no Markdown of its own.
            children(node, writer, style, inner);
            writer.flush();
            return;
        }
        styledInline(node, writer, style, inner);
    }

    QString flattenedChildren(const GumboNode *node, const Style &style, const Context &context)
    {
        // A Writer of its own keeps blocks found in the children from ending the paragraph the
        // caller is still gathering.
        Writer inner;
        children(node, inner, style, context);
        return inner.flattened();
    }

    /// Emphasis, strong and strikethrough from the element or its inline
    /// style (office programs and Google Docs say bold with
    /// "font-weight: 700" on a span, and wrap whole pages in a <b> whose
    /// style says "font-weight: normal").
    void styledInline(const GumboNode *node, Writer &writer, const Style &style, const Context &context)
    {
        const GumboTag tag = tagOf(node);
        Style inner = style;
        QString marker;
        const QString weight = styleValue(node, u"font-weight");
        const bool weightNormal = weight == QLatin1String("normal") || weight == QLatin1String("400")
                                  || weight == QLatin1String("300") || weight == QLatin1String("lighter");
        const bool weightBold = weight == QLatin1String("bold") || weight == QLatin1String("bolder")
                                || weight == QLatin1String("600") || weight == QLatin1String("700")
                                || weight == QLatin1String("800") || weight == QLatin1String("900");
        // The inline style can turn the tag's meaning off as well as add to it: <b> with weight
        // "normal" is not bold, and a <span> with "700" is. A weight in neither list, such as
        // "500", leaves the decision to the tag.
        const bool bold = ((tag == GUMBO_TAG_B || tag == GUMBO_TAG_STRONG) && !weightNormal) || weightBold;
        const QString fontStyle = styleValue(node, u"font-style");
        const bool italic = ((tag == GUMBO_TAG_I || tag == GUMBO_TAG_EM || tag == GUMBO_TAG_CITE || tag == GUMBO_TAG_VAR
                              || tag == GUMBO_TAG_DFN)
                             && fontStyle != QLatin1String("normal"))
                            || fontStyle == QLatin1String("italic") || fontStyle == QLatin1String("oblique");
        const bool strike = tag == GUMBO_TAG_S || tag == GUMBO_TAG_STRIKE || tag == GUMBO_TAG_DEL
                            || styleValue(node, u"text-decoration").contains(QLatin1String("line-through"))
                            || styleValue(node, u"text-decoration-line").contains(QLatin1String("line-through"));
        // A mark is written only where it is not open yet, and the flag is set for the children so
        // that they do not open it again.
        if (bold && !style.bold) {
            marker += QStringLiteral("**");
            inner.bold = true;
        }
        if (italic && !style.italic) {
            marker += u'*';
            inner.italic = true;
        }
        if (strike && !style.strike) {
            marker += QStringLiteral("~~");
            inner.strike = true;
        }
        // Nothing to wrap, so the children write directly into the paragraph around them.
        if (marker.isEmpty()) {
            children(node, writer, inner, context);
            return;
        }
        // The content is gathered apart because only afterwards is it known whether it holds
        // blocks.
        Writer content;
        children(node, content, inner, context);
        // Emphasis cannot reach across paragraphs, so the marks are left off when blocks were
        // found. The blocks go first and the text after the last of them continues the outer
        // paragraph.
        if (!content.blocks.empty()) {
            writer.takeBlocks(content);
            writer.appendMarkdown(content.paragraph);
            return;
        }
        QString closing = marker;
        // Marks have to close in the opposite order. Bold with strikethrough opens with "**~~" and
        // closes with "~~**"; reversing the characters is enough because each mark reads the same
        // both ways.
        std::reverse(closing.begin(), closing.end());
        wrapInto(writer, content.paragraph, marker, closing);
    }

    /// `content` between `opening` and `closing`, with the spaces around it
    /// outside the marks (CommonMark reads no emphasis that starts with one).
    static void wrapInto(Writer &writer, const QString &content, const QString &opening, const QString &closing)
    {
        const QString core = content.trimmed();
        // Marks around nothing would show up as plain characters, so blank content leaves at most
        // one space.
        if (core.isEmpty()) {
            if (!content.isEmpty())
                writer.appendSpace();
            return;
        }
        // The content " word " between "**" marks gives a space, "**word**" and a space, so the
        // neighbouring words stay separate.
        if (content.front().isSpace())
            writer.appendSpace();
        writer.appendMarkdown(opening + core + closing);
        if (content.back().isSpace())
            writer.appendSpace();
    }

    void link(const GumboNode *node, Writer &writer, const Style &style, const Context &context)
    {
        // Inside another link the address is ignored, which makes this element write its content
        // alone, as it does when safeAddress() refuses the address.
        const std::optional<QString> address = style.link ? std::nullopt : safeAddress(attribute(node, "href"), false);
        Style inner = style;
        inner.link = inner.link || address.has_value();
        Writer content;
        children(node, content, inner, context);
        // Has to be read before takeBlocks(), which empties `content.blocks`.
        const bool hasBlocks = !content.blocks.empty();
        writer.takeBlocks(content);
        // The content stays without a link when there is no usable address, when it contains
        // blocks, which link text cannot hold, or when there is no text to click on.
        if (!address || hasBlocks || content.paragraph.trimmed().isEmpty()) {
            writer.appendMarkdown(content.paragraph);
            return;
        }
        const QString title = attribute(node, "title").simplified();
        wrapInto(writer, content.paragraph, QStringLiteral("["), editor::linkCloserMarkdown(*address, title));
    }

    void image(const GumboNode *node, Writer &writer)
    {
        const QString alt = attribute(node, "alt").simplified();
        const std::optional<QString> source = safeAddress(attribute(node, "src"), true);
        if (!source) {
            // An inline picture ("data:") or a script address: its
            // description stands in for it.
            if (!alt.isEmpty())
                writer.appendMarkdown(escapedText(alt));
            return;
        }
        const QString title = attribute(node, "title").simplified();
        // The alternative text stands between brackets, so it is escaped like page text; a "]" in
        // it would otherwise end it early.
        writer.appendMarkdown(QStringLiteral("![") + escapedText(alt) + editor::linkCloserMarkdown(*source, title));
    }

    QString list(const GumboNode *element, const Style &style, Context context)
    {
        const bool ordered = tagOf(element) == GUMBO_TAG_OL;
        bool okay = false;
        // A missing or unreadable "start" makes the conversion fail and the list begin at 1. So
        // does a negative number or one of more than nine digits, which CommonMark does not accept
        // as a list number.
        int number = attribute(element, "start").toInt(&okay);
        if (!okay || number < 0 || number > 999999999)
            number = 1;
        // `context` is a copy, so the count goes up for what is inside this list and not for the
        // elements after it.
        ++context.containers;
        QStringList items;
        const GumboVector &entries = childrenOf(element);
        for (unsigned i = 0; i < entries.length; ++i) {
            const auto *child = static_cast<const GumboNode *>(entries.data[i]);
            const GumboTag tag = tagOf(child);
            // Built anew for each entry because its width changes with the number: "9. " has three
            // characters and "10. " has four, and the item's later lines are indented by that
            // width.
            const QString marker = ordered ? QString::number(number) + QStringLiteral(". ") : QStringLiteral("- ");
            if (tag == GUMBO_TAG_LI) {
                items << item(child, marker, style, context);
                ++number;
            } else if ((tag == GUMBO_TAG_UL || tag == GUMBO_TAG_OL) && !items.isEmpty()) {
                // A list straight inside a list (as some editors write it)
                // belongs to the item before it.
                const QString sub = list(child, style, context);
                const QString indent(ordered ? marker.size() : 2, u' ');
                if (!sub.isEmpty())
                    items.last() += u'\n' + prefixed(sub, indent, indent, QString());
            } else if (child->type == GUMBO_NODE_ELEMENT && !isDropped(tag)) {
                // Some other element straight inside the list, a <div> for example, is written as
                // an item of its own. It takes a number only if it produces something, so empty
                // elements leave no gap in the numbering.
                Writer stray;
                node(child, stray, style, context);
                stray.flush();
                if (!stray.blocks.empty()) {
                    items << prefixed(stray.joined(true), marker, QString(marker.size(), u' '), QString());
                    ++number;
                }
            }
        }
        // Single line breaks keep the list tight; blank lines between the items would make it a
        // loose one.
        return items.join(u'\n');
    }

    /// Whether the item starts with a checkbox, and whether it is ticked:
    /// GitHub and most renderers write a task as <li><input type=checkbox>.
    static std::optional<bool> taskCheckOf(const GumboNode *item)
    {
        const GumboNode *current = item;
        // Follows the first real child downwards for at most four levels. For <li><label><input>
        // the first step finds the label and the second the input. Text before the box ends the
        // search, so a checkbox in mid-sentence makes no task.
        for (int level = 0; level < 4; ++level) {
            const GumboVector &children = childrenOf(current);
            const GumboNode *first = nullptr;
            for (unsigned i = 0; i < children.length; ++i) {
                const auto *child = static_cast<const GumboNode *>(children.data[i]);
                if (child->type == GUMBO_NODE_WHITESPACE || child->type == GUMBO_NODE_COMMENT)
                    continue;
                first = child;
                break;
            }
            if (!first || !isElement(first))
                return std::nullopt;
            if (tagOf(first) == GUMBO_TAG_INPUT) {
                if (attribute(first, "type").compare(QLatin1String("checkbox"), Qt::CaseInsensitive) != 0)
                    return std::nullopt;
                // In HTML the mere presence of "checked" ticks the box, whatever its value, so the
                // value is not looked at.
                return gumbo_get_attribute(&first->v.element.attributes, "checked") != nullptr;
            }
            current = first;
        }
        return std::nullopt;
    }

    QString item(const GumboNode *node, const QString &marker, const Style &style, const Context &context)
    {
        Writer content;
        // Walks the children and not the item itself: node() would take the <li> for one outside a
        // list and write a second marker.
        children(node, content, style, context);
        content.flush();
        const QString body = content.joined(true);
        const std::optional<bool> task = taskCheckOf(node);
        const QString first = task ? marker + (*task ? QStringLiteral("[x] ") : QStringLiteral("[ ] ")) : marker;
        // An empty item still keeps its place in the list, as "-" or "- [x]", without the space at
        // the end.
        if (body.isEmpty())
            return first.trimmed();
        // Later lines are indented by the width of the marker alone. In "- [x] text" the checkbox
        // is part of the item's content, so two spaces are enough for a second paragraph.
        return prefixed(body, first, QString(marker.size(), u' '), QString());
    }

    struct Cell
    {
        QString markdown;
        QString alignment;
    };

    static QString alignmentOf(const GumboNode *cell)
    {
        QString align = attribute(cell, "align").toLower();
        // The "align" attribute comes first and the style is asked only when it is empty. An
        // unknown value gives an empty string, which table() writes as a column without alignment.
        if (align.isEmpty())
            align = styleValue(cell, u"text-align");
        if (align == QLatin1String("left") || align == QLatin1String("start"))
            return QStringLiteral("left");
        if (align == QLatin1String("center"))
            return QStringLiteral("center");
        if (align == QLatin1String("right") || align == QLatin1String("end"))
            return QStringLiteral("right");
        return QString();
    }

    static int spanOf(const GumboNode *cell, const char *name)
    {
        bool okay = false;
        const int span = attribute(cell, name).toInt(&okay);
        // A span of 0 or less counts as 1 and one of 1000 as 64; a missing or unreadable value is
        // 1 as well.
        return okay ? std::clamp(span, 1, kMaxSpan) : 1;
    }

    /// The rows of a table: those of its head, bodies and foot, in order.
    static std::vector<const GumboNode *> rowsOf(const GumboNode *table)
    {
        std::vector<const GumboNode *> rows;
        // Only direct children and the direct children of the sections are looked at, so the rows
        // of a table nested in a cell are not mistaken for rows of this one.
        const GumboVector &children = childrenOf(table);
        for (unsigned i = 0; i < children.length; ++i) {
            const auto *child = static_cast<const GumboNode *>(children.data[i]);
            const GumboTag tag = tagOf(child);
            if (tag == GUMBO_TAG_TR) {
                rows.push_back(child);
            } else if (tag == GUMBO_TAG_THEAD || tag == GUMBO_TAG_TBODY || tag == GUMBO_TAG_TFOOT) {
                const GumboVector &section = childrenOf(child);
                for (unsigned j = 0; j < section.length; ++j) {
                    const auto *row = static_cast<const GumboNode *>(section.data[j]);
                    if (tagOf(row) == GUMBO_TAG_TR)
                        rows.push_back(row);
                }
            }
        }
        return rows;
    }

    QString table(const GumboNode *node, const Style &style, Context context)
    {
        // Set on the copy before any cell is read, so the content of the cells is written inline.
        context.inTable = true;
        std::vector<std::vector<QString>> grid;
        std::vector<QString> alignments;
        // Rows a cell above still covers, per column (rowspan).
        std::vector<int> covered;
        for (const GumboNode *row : rowsOf(node)) {
            std::vector<QString> cells;
            size_t column = 0;
            const auto skipCovered = [&] {
                // Fills the columns that a cell above still covers with empty cells, using up one
                // row of each. After a first cell with a rowspan of 2, covered[0] is 1: the next
                // row gets an empty column 0, the count drops to 0, and its first real cell lands
                // in column 1.
                while (column < covered.size() && covered[column] > 0) {
                    --covered[column];
                    cells.emplace_back();
                    ++column;
                }
            };
            const GumboVector &rowCells = childrenOf(row);
            for (unsigned i = 0; i < rowCells.length; ++i) {
                const auto *cell = static_cast<const GumboNode *>(rowCells.data[i]);
                const GumboTag tag = tagOf(cell);
                if (tag != GUMBO_TAG_TD && tag != GUMBO_TAG_TH)
                    continue;
                skipCovered();
                // Checked after the covered columns were skipped, since those can use up the last
                // columns of the row too.
                if (column >= size_t(kMaxTableColumns))
                    break;
                Writer content;
                children(cell, content, style, context);
                // A merged cell keeps its text in its first column; the
                // columns and rows it spans get empty cells.
                const int columns = spanOf(cell, "colspan");
                const int rows = spanOf(cell, "rowspan");
                const QString alignment = alignmentOf(cell);
                // A wide cell is cut at the edge: one spanning three columns from column 62 fills
                // 62 and 63 and stops there.
                for (int k = 0; k < columns && column < size_t(kMaxTableColumns); ++k, ++column) {
                    cells.push_back(k == 0 ? withEscapedPipes(content.flattened()) : QString());
                    if (covered.size() <= column)
                        covered.resize(column + 1, 0);
                    // The count is set for every column the cell spans, so a cell of two by two
                    // leaves two empty cells in the row below. This row is already written, hence
                    // the minus one.
                    covered[column] = rows - 1;
                    if (alignments.size() <= column)
                        alignments.resize(column + 1);
                    // The first cell in a column that names an alignment decides for the whole
                    // column, as a pipe table has one alignment per column.
                    if (alignments[column].isEmpty())
                        alignments[column] = alignment;
                }
            }
            // Covered columns right after the last cell have no further cell to trigger the
            // filling, so it is done once more here.
            skipCovered();
            if (!cells.empty())
                grid.push_back(std::move(cells));
        }
        size_t width = 0;
        for (const auto &cells : grid)
            width = std::max(width, cells.size());
        // A table without cells gives an empty string, which addBlock() leaves out.
        if (width == 0)
            return QString();
        alignments.resize(width);
        const auto line = [](const std::vector<QString> &cells) {
            // The cells "a" and an empty one give "| a |  |".
            QString out = QStringLiteral("|");
            for (const QString &cell : cells)
                out += cell.isEmpty() ? QStringLiteral("  |") : u' ' + cell + QStringLiteral(" |");
            return out;
        };
        QStringList lines;
        for (size_t r = 0; r < grid.size(); ++r) {
            // Short rows are filled with empty cells so that all rows have the same number of
            // columns.
            grid[r].resize(width);
            lines << line(grid[r]);
            // A pipe table needs a header row followed by a rule, so the first row takes that part
            // even if the page had no <th> in it.
            if (r == 0) {
                std::vector<QString> rule;
                for (const QString &alignment : alignments) {
                    if (alignment == QLatin1String("left"))
                        rule.push_back(QStringLiteral(":---"));
                    else if (alignment == QLatin1String("center"))
                        rule.push_back(QStringLiteral(":---:"));
                    else if (alignment == QLatin1String("right"))
                        rule.push_back(QStringLiteral("---:"));
                    else
                        rule.push_back(QStringLiteral("---"));
                }
                lines << line(rule);
            }
        }
        return lines.join(u'\n');
    }
};

} // namespace

std::optional<QString> htmlToMarkdown(const QString &html)
{
    // Input over the limit is turned away before it is parsed. The caller can tell this from a
    // page without content, which gives an empty string and not nullopt.
    if (html.size() > kMaxHtmlLength)
        return std::nullopt;
    const ParsedHtml parsed(html);
    return parsed.root() ? Converter().convert(parsed.root()) : QString();
}

QString htmlToPlainText(const QString &html)
{
    // Here input over the limit gives an empty string, the same result as a page without text.
    if (html.size() > kMaxHtmlLength)
        return QString();
    const ParsedHtml parsed(html);
    return parsed.root() ? textOf(parsed.root(), true).trimmed() : QString();
}

} // namespace nobrel::html_markdown
