// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "blocks/markdown_keys.h"
#include "blocks/md_table_node.h"
#include "markdown/document_content_equality.h"
#include "markdown/markdown_reader.h"
#include "markdown/markdown_writer.h"

#include "../support/test_data.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <random>

using namespace nobrel::editor;
using namespace nobrel::framework;

namespace {

QString read(const QString &markdown)
{
    return documentToMarkdown(markdownToDocument(markdown));
}

// Generates documents of every block kind whose texts mix words with the
// characters that mean something in Markdown, under overlapping styles.
class DocumentGenerator
{
public:
    explicit DocumentGenerator(unsigned seed) : m_random(seed) {}

    BlockList document()
    {
        BlockList blocks;
        const int count = pick(1, 7);
        for (int i = 0; i < count; ++i)
            blocks.append(inContainers(block(i == 0)));
        return blocks;
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    bool chance(int percent) { return pick(1, 100) <= percent; }

    QString id() { return QStringLiteral("g%1").arg(++m_id); }

    QString piece()
    {
        static const QStringList pieces{
            "word",
            "note",
            "x",
            "ünï",
            "42",
            "1.",
            "a_b",
            " ",
            " ",
            " ",
            " ",
            "*",
            "**",
            "_",
            "__",
            "`",
            "``",
            "[",
            "]",
            "(",
            ")",
            "[x]",
            "#",
            "##",
            "\\",
            "<",
            ">",
            "<b>",
            "&",
            "&amp;",
            "~",
            "~~",
            QString(QChar(0x00AC)),
            "|",
            "-",
            "+",
            "=",
            "---",
            ":",
            "\"",
            "'",
            ".",
            "http://a.b/c",
            "[[wiki]]",
            "[^1]",
            "\n",
            "\t",
            "!",
            "![",
            "<br>",
            "&#42;",
            "1)",
        };
        return pieces[pick(0, int(pieces.size()) - 1)];
    }

    QString plain(int minPieces, int maxPieces, bool lineBreaks = true)
    {
        QString text;
        const int count = pick(minPieces, maxPieces);
        for (int i = 0; i < count; ++i) {
            QString p = piece();
            if (!lineBreaks && (p == u'\n'))
                p = QStringLiteral("y");
            text += p;
        }
        return text;
    }

    StyledText styledText(bool lineBreaks = true)
    {
        const QString text = plain(1, 9, lineBreaks);
        QVector<AttributionSpan> spans;
        const int styles = chance(30) ? 0 : pick(1, 4);
        for (int i = 0; i < styles && !text.isEmpty(); ++i) {
            const int start = pick(0, int(text.size()) - 1);
            const int end = pick(start, int(text.size()) - 1);
            static const QStringList names{"bold", "italics", "strikethrough", "underline", "code"};
            const int which = pick(0, int(names.size()));
            const Attribution attribution =
                which == int(names.size())
                    ? Attribution::link(chance(70) ? QStringLiteral("https://ex.org/p") : QStringLiteral("a b(c).md"))
                    : Attribution::named(names[which]);
            spans.append({attribution, start, end});
        }
        // Half the line breaks are soft, as a wrapped line read from a file.
        for (int i = 0; i < text.size(); ++i) {
            if (text[i] == u'\n' && chance(50))
                spans.append({Attribution::named(MarkdownKeys::softBreak), i, i});
        }
        return StyledText(text, spans);
    }

    MdTableCell cell()
    {
        if (chance(10)) {
            return std::make_shared<TextBlock>(id(), StyledText(QStringLiteral("![i](p\\|q.png) t")),
                                               Metadata{{MdTableKeys::rawMarkdown, true}});
        }
        return std::make_shared<TextBlock>(id(), styledText());
    }

    // A quarter of the blocks stand in quotes and list items, one or two
    // deep, as any mix that a document could hold after edits: an item
    // continued with no item before it, a quote that starts anew.
    BlockPtr inContainers(BlockPtr block)
    {
        if (!block || !chance(25) || block->metadataValue(MarkdownKeys::frontMatter).toBool())
            return block;
        static const QStringList tokens{">", ">", "a", "A", "b"};
        QString context;
        const int depth = pick(1, 2);
        for (int i = 0; i < depth; ++i)
            context += tokens[pick(0, int(tokens.size()) - 1)];
        Metadata metadata = block->metadata();
        metadata.insert(MarkdownKeys::container, context);
        if (chance(15))
            metadata.insert(MarkdownKeys::containerStart, pick(0, depth - 1));
        if (chance(15))
            metadata.insert(MarkdownKeys::quoteContinues, true);
        return block->withMetadata(metadata);
    }

    BlockPtr block(bool first)
    {
        switch (pick(0, 11)) {
        case 0: return ParagraphBlock::make(id(), styledText(), BlockTypes::header(pick(1, 6)));
        case 1: return ParagraphBlock::make(id(), styledText(), BlockTypes::blockquote);
        case 2: {
            Metadata metadata{{MetadataKeys::blockType, BlockTypes::code}};
            if (chance(50))
                metadata.insert(MarkdownKeys::codeLanguage, chance(80) ? QStringLiteral("js") : QStringLiteral("a`b"));
            if (first && chance(30)) {
                metadata.insert(MarkdownKeys::codeLanguage, QStringLiteral("yaml"));
                metadata.insert(MarkdownKeys::frontMatter, true);
                return std::make_shared<ParagraphBlock>(id(), StyledText(QStringLiteral("title: x\nlist:\n  - a")),
                                                        metadata);
            }
            return std::make_shared<ParagraphBlock>(id(), StyledText(plain(0, 8) + QStringLiteral("\n")), metadata);
        }
        case 3:
            return std::make_shared<ListItemBlock>(id(), chance(50) ? ListItemType::Ordered : ListItemType::Unordered,
                                                   pick(0, 2), styledText());
        case 4: return std::make_shared<TaskBlock>(id(), chance(50), pick(0, 1), styledText());
        case 5:
            return std::make_shared<ImageBlock>(id(), chance(70) ? QStringLiteral("img/a.png") : plain(1, 3, false),
                                                plain(0, 3, false));
        case 6: return std::make_shared<HorizontalRuleBlock>(id());
        case 7: {
            const int columns = pick(1, 3);
            QVector<MdTableRow> rows;
            const int rowCount = pick(1, 3);
            for (int r = 0; r < rowCount; ++r) {
                MdTableRow row;
                for (int c = 0; c < columns; ++c)
                    row.append(cell());
                rows.append(row);
            }
            Metadata metadata;
            if (chance(50)) {
                QStringList alignments;
                for (int c = 0; c < columns; ++c)
                    alignments.append(QStringList{"left", "center", "right", "none"}[pick(0, 3)]);
                metadata.insert(MdTableKeys::tableAlignments, alignments);
            }
            return std::make_shared<MdTableNode>(id(), rows, metadata);
        }
        case 8:
            return std::make_shared<ParagraphBlock>(
                id(), StyledText(QStringLiteral("<div>\n") + plain(1, 4, false) + QStringLiteral("\n</div>")),
                Metadata{{MetadataKeys::blockType, BlockTypes::paragraph}, {MarkdownKeys::rawMarkdown, true}});
        default: return ParagraphBlock::make(id(), styledText());
        }
    }

    std::mt19937 m_random;
    int m_id = 0;
};

QString describe(const QString &markdown)
{
    QString shown = markdown;
    shown.replace(u'\n', QLatin1String("⏎\n"));
    return shown;
}

// For a document the reader produced, writing and reading again gives the
// same blocks, and the normal form is a fixed point.
// Writes, reads, writes and reads again `count` documents from one seed;
// reports up to `budget` failures and returns how many it found.
int checkGeneratedDocuments(unsigned seed, int count, int budget)
{
    DocumentGenerator generator(seed);
    int failures = 0;
    for (int i = 0; i < count && failures < budget; ++i) {
        const BlockList generated = generator.document();
        const QString first = documentToMarkdown(generated);
        const EditorDocument document = markdownToDocument(first);
        const QString normal = documentToMarkdown(document);
        const EditorDocument again = markdownToDocument(normal);
        const QString difference = firstContentDifference(document, again);
        const QString second = documentToMarkdown(again);
        if (!difference.isEmpty() || second != normal) {
            ++failures;
            ADD_FAILURE() << "seed " << seed << " document " << i << ": "
                          << (difference.isEmpty() ? "not idempotent" : qPrintable(difference))
                          << "\n--- written from the generated blocks:\n"
                          << qPrintable(describe(first)) << "\n--- normal form:\n"
                          << qPrintable(describe(normal)) << "\n--- written again:\n"
                          << qPrintable(describe(second));
        }
    }
    return failures;
}

// For a document the reader produced, writing and reading again gives the
// same blocks, and the normal form is a fixed point. CI runs one fixed seed;
// NOBREL_ROUNDTRIP_SEEDS=N adds seeds 1 to N for a longer search by hand.
TEST(MarkdownRoundTrip, GeneratedDocumentsReadBackAndAreIdempotent)
{
    const int extraSeeds = qEnvironmentVariableIntValue("NOBREL_ROUNDTRIP_SEEDS");
    int budget = extraSeeds > 0 ? 100 : 5;
    budget -= checkGeneratedDocuments(20240603u, 3000, budget);
    for (int seed = 1; seed <= extraSeeds && budget > 0; ++seed)
        budget -= checkGeneratedDocuments(unsigned(seed), 3000, budget);
}

// Texts whose normal form once read back as something else: each stands for
// a fault the generated documents found.
TEST(MarkdownRoundTrip, ReadBackHoldsWhereItOnceFailed)
{
    const QString cases[] = {
        "see ![\\&amp; \\*x\\*](p.png) here", // description with an entity and stars
        "| a | b |\n|---|---|\n| <br>* | x |", // a cell of a break and punctuation
        "a[^1] and [^x]\n\n[^1]: note\n[^x]: other", // footnotes beside their definitions
        "[doc](<my file.md>) and [b](<a b(c).md>)", // link targets with spaces
        "| h |\n|---|\n| a~~_~~b x~/c~ |", // strikethrough around punctuation
        "- [x] a\n  - [ ] b\n  1. c\n     1. d", // lists nested under tasks
        "* a\n  *\n  * b", // an empty nested item
        "1.\n   - \n\n`x`", // an item nested in an empty item
        "| h |\n|---|\n| ~~x [^1]~~ y |", // strikethrough next to a footnote
        "```\n```\n\ntext", // an empty code block
        "a <span\nclass=\"x\">b</span> c", // inline HTML over a line break
        "| h |\n|---|\n| &#98;~~/c~~ |", // a character reference in a cell
        "para\n![a](b.png)\nmore", // an inline image on its own line
        "x |\n|:--|:-:|\n|\n|:--|:-:|", // paragraph lines that look like a table
        "* a\n  - * b", // an empty item right under an item's text
        "*\n  - [ ] b", // a task nested in an empty item
        "| h |\n|---|\n| v |\n\n|x\n\n| a |\n|---|\n\n| b\n| c\nd", // paragraphs of pipes after tables
        "* a\n\vb\n  * c\n\f\fd\n  * e", // vertical tab and form feeds continuing items
        "\\\n-x\n\na\\\n\\\nb\n\n* a\n  * \\\n    \\\n    c\n    * d\n\n- [ ] \\\nx\\\n\\\ny", // breaks on empty lines
        "| h | i |\n|---|---|\n| &#11;b&#12; | &#12; |", // form feeds and vertical tabs at cell edges
        "```x\\\\\\y\\\\*z\\&amp;\ncode\n```\n\n~~~a`\\\\\\\nb\n~~~", // info strings with escapes
        "| A | B |\n|:--|:-:|\nx ow\n| ![i](a.png) (| a<b |", // an image cell after a row without pipes
        "x ![a\n\\# b](p.png) ![c \\\nd](p.png \"t\n\\- u\")", // wrapped image texts that would start blocks
        "x ![a\n1\\. b\n\\+ c\n\\==\n](p.png) ![a&#10;&#10;b&#13;](<p&#10;q.png>)", // ... or end the paragraph
        "[^a\n& b]\n\n[^n]: x\n\n[^\nc] \\[^d\ne]", // a footnote-like bracket over a break
        "- [x] a\nb\n  - c\n  - d", // sub-items after a task's second line
        "1. x\n   - [ ] a\n--:|\n|&|", // a nested task's line that would be a delimiter row
        "*![a](p.png) t\n--:|\n| x |", // an image in a header row without pipes
        "[^*1*] x\n\n- [x] *[^**1***¬__]__<¬\n\n[r]: /u", // undefined footnote references with styles
        "a &#13;b *c&#13;* [&#13;d] \\[&#13;\n\n- [ ] e&#13;", // carriage returns in text
        "See \\[docs] and [bad](http://a b).\n\n| \\[docs] |\n|---|\n\n[docs]: /d\n[bad]: /b", // text brackets that name definitions
        "an ![[&#94;](q.png) image", // a bracket before a disguised caret in a description
        "- [ ] \n  -\n- [x] \n  - [ ] b", // items nested under empty tasks
        "[l](o \"\n\")\n=", // a heading whose link title holds a line break
        "***a*****©*a***", // emphasis that ends beside a symbol
        "    [foo]: /url \"title\"\n\n[foo]", // indented code that looks like a definition
        "Foo\n    [bar]: /baz\n\n[bar]", // ... or a paragraph's lazy line that does
        "<i>*<d>*", // emphasis around a tag right after a tag
        "x <b>**<i>y</i>**</b> z", // ... strong around tags between tags
        "-\n\n- >", // a list loose around an empty quote only
        "4.\n2. -\n   a", // a list that must come out loose, items apart
        "-\n- >e\n  ```", // an item's quote, then a fence in the item
    };
    for (const QString &source : cases) {
        const EditorDocument document = markdownToDocument(source);
        const QString normal = documentToMarkdown(document);
        EXPECT_EQ(firstContentDifference(document, markdownToDocument(normal)).toStdString(), "")
            << qPrintable(source) << "\n"
            << qPrintable(normal);
        EXPECT_EQ(read(normal).toStdString(), normal.toStdString()) << qPrintable(source);
    }
}

// Cell texts that the table editor can make and that once came back
// otherwise: each is written in a table and must read back as itself.
TEST(MarkdownRoundTrip, TableCellsReadBackAsTyped)
{
    const Attribution bold = Attribution::bold();
    const Attribution italics = Attribution::italics();
    const Attribution underline = Attribution::underline();
    const struct
    {
        QString text;
        QVector<AttributionSpan> spans;
    } cells[] = {
        {"a<br>b", {}}, // a tag typed as text
        {"<BR/> x", {{bold, 0, 4}}}, // the same, styled
        {"\\", {{bold, 0, 0}}}, // bold over a lone backslash
        {"a\\", {{bold, 1, 1}}}, // ... after a letter
        {"``", {{bold, 1, 1}}}, // a backtick pair, bold over one
        {"x` `y", {{bold, 1, 1}}}, // ... apart
        {" ", {{bold, 0, 0}}}, // a style over a lone space
        {"a b", {{italics, 1, 1}}}, // ... between words
        {"\n", {{bold, 0, 0}}}, // ... over a lone line break
        {"a\nb", {{underline, 1, 1}}}, // ... between lines
        {QString(QChar(0x00AC)) + "a", {{bold, 0, 1}}}, // the underline mark under bold
        {"a" + QString(QChar(0x00AC)), {{italics, 0, 0}, {underline, 1, 1}}},
        // bold closing between punctuation and the underline mark
        {"##\"x~<b~__r", {{underline, 0, 9}, {bold, 3, 9}}},
        // strikethrough closing between punctuation and the underline's closing mark
        {"&#42~;&#4~2;\t", {{bold, 3, 9}, {underline, 10, 11}, {Attribution::strikethrough(), 10, 12}}},
        // italics closing right before an underline, escaped brackets between
        {"#" + QString(QChar(0x00AC)) + "[[w" + QString(QChar(0x00AC)) + "i" + QString(QChar(0x00AC)) + "__ki]]]!",
         {{italics, 0, 7}, {bold, 6, 6}, {underline, 8, 15}}},
    };
    for (const auto &c : cells) {
        const StyledText text(c.text, c.spans);
        auto cell = [](const StyledText &t) { return std::make_shared<TextBlock>(QStringLiteral("c"), t); };
        const BlockList blocks{std::make_shared<MdTableNode>(
            QStringLiteral("t"),
            QVector<MdTableRow>{{cell(StyledText("h")), cell(text)}, {cell(text), cell(StyledText("x"))}})};
        const EditorDocument document(blocks);
        const QString markdown = documentToMarkdown(document);
        EXPECT_EQ(firstContentDifference(document, markdownToDocument(markdown)).toStdString(), "")
            << qPrintable(text.toDebugString()) << "\n"
            << qPrintable(markdown);
    }
}

namespace {

// A source and the normal form a save writes for it.
struct NormalFormCase
{
    QString source;
    QString normal;
};

// The source is written in that normal form, which reads back as the source.
void expectNormalFormThatReadsBack(const NormalFormCase &c)
{
    const EditorDocument document = markdownToDocument(c.source);
    const QString normal = documentToMarkdown(document);
    EXPECT_EQ(normal.toStdString(), c.normal.toStdString());
    EXPECT_EQ(firstContentDifference(document, markdownToDocument(normal)).toStdString(), "");
}

} // namespace

// Lists side by side that the file keeps apart by changing the bullet or
// the delimiter stay lists of their own: each takes the marker after the one
// of the list before, and nothing else of the normal form changes.
TEST(MarkdownRoundTrip, AdjacentListsOfOneKindStayApart)
{
    const NormalFormCase cases[] = {
        {"- a\n- b\n\n+ c\n+ d", "  * a\n  * b\n  - c\n  - d"},
        {"- a\n* b\n+ c\n- d", "  * a\n  - b\n  + c\n  * d"},
        {"1. a\n2. b\n1) c\n1. d", "  1. a\n  1. b\n  1) c\n  1. d"},
        {"- a\n  - b\n  + c\n- d", "  * a\n    * b\n    - c\n  * d"},
        {"- [ ] a\n* [x] b\n+ c", "- [ ] a\n+ [x] b\n* c"},
        {"* a\n- [ ] b", "  * a\n- [ ] b"},
        {"- a\n\n1. b\n\n- c", "  * a\n\n  1. b\n\n  * c"},
        {"> - a\n> + b", ">   * a\n>   - b"},
        // A diff in a template: its lines stay apart, one list each.
        {"{% highlight diff %}\n- old\n+ new\n- gone\n{% endhighlight %}",
         "{% highlight diff %}\n\n  * old\n  - new\n  + gone\n    {% endhighlight %}"},
    };
    const auto listCount = [](const QString &markdown) {
        const QString html = markdownToHtml(markdown);
        return html.count(QLatin1String("<ul>")) + html.count(QLatin1String("<ol>"));
    };
    for (const NormalFormCase &c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        expectNormalFormThatReadsBack(c);
        EXPECT_EQ(listCount(c.normal), listCount(c.source));
    }
}

// Lists keep how they were spaced where their items hold nested lists or
// blocks: a loose list stays loose, a tight one tight, so that the items'
// texts render wrapped in paragraphs, or not, as before.
TEST(MarkdownRoundTrip, TightnessAroundNestedItemsIsKept)
{
    const QString cases[] = {
        "* git:\n  * fetch\n  * rebase\n\n* notes:\n  * read", // loose around tight nested lists
        "1. Fetch\n   * upstream\n   * fork\n2. Merge\n   - fast-forward", // tight with nested lists of the other kind
        "- a\n  1. b\n- c",
        "* Publish:\n\n  ```sh\n  run\n  ```\n\n  Then announce.\n\n* Done", // loose around code
        "- a\n\n  - b\n  - c\n\n- d",
    };
    for (const QString &source : cases) {
        SCOPED_TRACE(source.toStdString());
        const EditorDocument document = markdownToDocument(source);
        const QString normal = documentToMarkdown(document);
        EXPECT_EQ(markdownToHtml(normal).toStdString(), markdownToHtml(source).toStdString()) << qPrintable(normal);
        EXPECT_EQ(firstContentDifference(document, markdownToDocument(normal)).toStdString(), "");
        EXPECT_EQ(documentToMarkdown(markdownToDocument(normal)).toStdString(), normal.toStdString());
    }
}

// Wiki links are no Markdown links: written as typed, whether or not the
// note defines link labels, unless one of its definitions matches the label
// inside (then "[[Docs]]" would render as a link, and is escaped).
TEST(MarkdownRoundTrip, WikiLinksAreWrittenAsTyped)
{
    const NormalFormCase cases[] = {
        {"See [[Page]], [[Page#Heading|label]] and ![[diagram.png]].\n\n[docs]: https://example.com/docs",
         "See [[Page]], [[Page#Heading|label]] and ![[diagram.png]].\n\n[docs]: https://example.com/docs"},
        {"- [[Page]] and [docs]\n- [ ] [[Task page]]\n\n[docs]: /d",
         "  * [[Page]] and [docs](/d)\n* [ ] [[Task page]]\n\n[docs]: /d"},
        {"| a |\n|---|\n| [[Page]] |\n\n[docs]: /d", "| a |\n| --- |\n| [[Page]] |\n\n[docs]: /d"},
        {"[[Docs]] here\n\n[docs]: /d", "\\[[Docs](/d)] here\n\n[docs]: /d"},
    };
    for (const NormalFormCase &c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        expectNormalFormThatReadsBack(c);
    }
    // Typed in the editor beside a definition, as text.
    const BlockList typed{
        ParagraphBlock::make("a", StyledText("[[Page]] and [[Page#Heading|label]]")),
        std::make_shared<ParagraphBlock>("b", StyledText("[docs]: /d"), Metadata{{MarkdownKeys::rawMarkdown, true}}),
        ParagraphBlock::make("c", StyledText("[docs] typed")),
    };
    EXPECT_EQ(documentToMarkdown(typed).toStdString(),
              "[[Page]] and [[Page#Heading|label]]\n\n[docs]: /d\n\n\\[docs] typed");
}

// Items whose plain form does not read back: a nested item is tried as the
// file will hold it (not as indented code), and a line that continues an
// item is tried at the item's content column.
TEST(MarkdownRoundTrip, NestedItemsReadBackAsWritten)
{
    const QString mark(QChar(0x00AC));
    const BlockList blocks{
        std::make_shared<ListItemBlock>("a", ListItemType::Unordered, 0, StyledText("top")),
        std::make_shared<ListItemBlock>("b", ListItemType::Unordered, 1,
                                        StyledText("<b" + mark + ">:x" + mark + "< ",
                                                   {{Attribution::bold(), 1, 6}, {Attribution::underline(), 7, 7}})),
        std::make_shared<ListItemBlock>("c", ListItemType::Ordered, 2, StyledText("x\n===")),
        std::make_shared<TaskBlock>("d", false, 1, StyledText("*a* [x]", {{Attribution::italics(), 4, 6}})),
    };
    const EditorDocument document(blocks);
    const QString markdown = documentToMarkdown(document);
    EXPECT_EQ(firstContentDifference(document, markdownToDocument(markdown)).toStdString(), "") << qPrintable(markdown);
}

// Texts where markers, punctuation and the underline mark all meet, which
// only a less usual arrangement of markers and escapes brings back.
TEST(MarkdownRoundTrip, CrowdedMarkersReadBack)
{
    const QString mark(QChar(0x00AC));
    const QString symbol(QChar(0xFFFD)); // no punctuation to the emphasis rules
    const BlockList blocks{
        ParagraphBlock::make("a", StyledText("x~\" &#42;&#42;[^~1]", {{Attribution::underline(), 5, 14},
                                                                      {Attribution::strikethrough(), 6, 14}})),
        std::make_shared<TaskBlock>("b", true, 0,
                                    StyledText("[x*][~^~1]" + mark + "]`*" + mark + "`",
                                               {{Attribution::underline(), 4, 9}, {Attribution::italics(), 10, 11}})),
        // a style over punctuation right before or after an underline
        ParagraphBlock::make(
            "c", StyledText("----", {{Attribution::strikethrough(), 0, 2}, {Attribution::underline(), 3, 3}})),
        ParagraphBlock::make("d",
                             StyledText("a-x-", {{Attribution::underline(), 0, 0}, {Attribution::italics(), 1, 3}})),
        // a "~" is invisible to the emphasis rules: the italics must close
        // right before the underline mark, outside the strikethrough
        ParagraphBlock::make("e",
                             StyledText(" *_note42~>ün~ïa_b", {{Attribution::italics(), 8, 13},
                                                               {Attribution::underline(), 14, 15},
                                                               {Attribution::strikethrough(), 14, 17},
                                                               {Attribution::italics(), 16, 17}}),
                             BlockTypes::blockquote),
        // bold over a literal mark between punctuation and a symbol, or
        // between control characters and a symbol: the mark is written
        // as it is where an entity would stop the marker beside it
        ParagraphBlock::make("f", StyledText(symbol + symbol + "x-" + mark + symbol + "ld @oth" + mark + symbol + "z",
                                             {{Attribution::italics(), 2, 15}, {Attribution::bold(), 4, 13}})),
        ParagraphBlock::make(
            "g", StyledText(symbol + "x-" + mark + QString(8, QChar(7)) + mark + symbol + "z*** ;" + symbol + "w-",
                            {{Attribution::italics(), 1, 12},
                             {Attribution::bold(), 12, 12},
                             {Attribution::strikethrough(), 19, 19},
                             {Attribution::underline(), 20, 21},
                             {Attribution::strikethrough(), 22, 22}})),
        // italics closing after a literal "~", beside the underline mark
        ParagraphBlock::make("h", StyledText(" \"__[^1~]a~_b\t", {{Attribution::code(), 3, 5},
                                                                  {Attribution::italics(), 6, 10},
                                                                  {Attribution::underline(), 9, 9},
                                                                  {Attribution::strikethrough(), 11, 11},
                                                                  {Attribution::underline(), 11, 11}})),
        // italics ending on a line break
        ParagraphBlock::make("i", StyledText("ab\nc d", {{Attribution::italics(), 0, 2}, {Attribution::bold(), 5, 5}})),
        // bold and italics crowded among symbols, which the emphasis rules
        // take for letters, and literal asterisks
        ParagraphBlock::make(
            "j", StyledText(symbol.repeated(4) + "Cs" + symbol.repeated(2) + "s**_", {{Attribution::bold(), 1, 3},
                                                                                      {Attribution::italics(), 4, 5},
                                                                                      {Attribution::bold(), 6, 8},
                                                                                      {Attribution::italics(), 8, 8}})),
        // a link whose text starts with a caret and runs onto another line,
        // crowded enough inside to need every escape
        ParagraphBlock::make("l", StyledText("^\n" + symbol.repeated(4) + "Cs" + symbol.repeated(2) + "s**_",
                                             {{Attribution::link("uz"), 0, 13},
                                              {Attribution::bold(), 3, 5},
                                              {Attribution::italics(), 6, 7},
                                              {Attribution::bold(), 8, 10},
                                              {Attribution::italics(), 10, 10}})),
        // NUL characters right beside markers
        ParagraphBlock::make(
            "k",
            StyledText(QStringLiteral("a") + QChar(0) + "te" + QChar(0) + "x" + QChar(0) + "*",
                       {{Attribution::italics(), 2, 3}, {Attribution::bold(), 4, 5}, {Attribution::italics(), 5, 5}})),
    };
    for (const BlockPtr &block : blocks) {
        const EditorDocument document(BlockList{block});
        const QString markdown = documentToMarkdown(document);
        EXPECT_EQ(firstContentDifference(document, markdownToDocument(markdown)).toStdString(), "")
            << qPrintable(markdown);
    }
}

// A "<br>" typed inside inline code in a cell would read back as a line
// break; its four characters are written outside the code span instead.
TEST(MarkdownRoundTrip, BreakTagTypedInCodeInACellKeepsItsText)
{
    auto cell = [](const StyledText &t) { return std::make_shared<TextBlock>(QStringLiteral("c"), t); };
    const StyledText typed("a<br>b\nc", {{Attribution::code(), 0, 7}});
    const BlockList blocks{std::make_shared<MdTableNode>(QStringLiteral("t"),
                                                         QVector<MdTableRow>{{cell(StyledText("h"))}, {cell(typed)}})};
    const QString markdown = documentToMarkdown(blocks);
    const EditorDocument document = markdownToDocument(markdown);
    const auto *table = document.blockAt(0)->as<MdTableNode>();
    ASSERT_TRUE(table) << qPrintable(markdown);
    EXPECT_EQ(table->cellAt(1, 0)->text(),
              StyledText("a<br>b\nc", {{Attribution::code(), 0, 0}, {Attribution::code(), 5, 7}}))
        << qPrintable(markdown);
    EXPECT_EQ(read(markdown).toStdString(), markdown.toStdString());
}

QString corpusDirectory()
{
    return nobrel::test::testDataDirectory() + QStringLiteral("/corpus");
}

// A wrapped line renders as a space: saving must not turn it into a forced
// break, and a forced break stays one. The lines after a soft break keep the
// prefix their block needs.
TEST(MarkdownRoundTrip, SoftBreaksStaySoft)
{
    const struct
    {
        const char *markdown;
        const char *normal;
    } cases[] = {
        {"a\nb *c\nd* e", "a\nb *c\nd* e"},
        {"a  \nb\nc\\\nd", "a  \nb\nc  \nd"},
        {"> a\nb\n> c", "> a\n> b\n> c"},
        {"- a\nb\n  - c\n    d\n- e", "  * a\n    b\n    * c\n      d\n  * e"},
        {"1. a\n   b  \n   c", "  1. a\n     b  \n     c"},
        {"- [ ] a\n  b", "- [ ] a\nb"},
        {"a\nb\n===", "a\nb\n==="},
        // The second line would start a list: escaped, it stays text.
        {"a\n\\- b", "a\n\\- b"},
        // At an end of the text but inside a link's brackets.
        {"[\nnote](a.md)", "[\nnote](a.md)"},
        {"[note\n](a.md)", "[note\n](a.md)"},
        {"[\n&#9;](a.md)", "[\n&#9;](a.md)"},
        // Inline HTML that starts a line stays there, unless it would start
        // a block: its line is then indented, which starts none.
        {"a\n<b>x</b>", "a\n<b>x</b>"},
        {"a\n\t<div> b\n\n*c\n    <div>*\n\n<s\n\t>", "a\n    <div> b\n\n*c\n    <div>*\n\n<s\n    >"},
    };
    for (const auto &c : cases) {
        const QString normal = read(QString::fromUtf8(c.markdown));
        EXPECT_EQ(normal.toStdString(), std::string(c.normal)) << c.markdown;
        EXPECT_EQ(read(normal).toStdString(), normal.toStdString()) << c.markdown;
    }
    // A soft break that cannot be a plain line end (at the start of the text,
    // or right after another break) is written as a hard break.
    const Attribution soft = Attribution::named(MarkdownKeys::softBreak);
    const BlockList blocks{ParagraphBlock::make(QStringLiteral("p"),
                                                StyledText(QStringLiteral("\na\n\nb"), {{soft, 0, 0}, {soft, 2, 3}}),
                                                BlockTypes::paragraph)};
    EXPECT_EQ(documentToMarkdown(blocks).toStdString(), "\\\na\n\\\nb");
}

// A link keeps its title and a target the address parser refuses, and a
// style around a whole link stays around it, as the file wrote them.
TEST(MarkdownRoundTrip, LinksAreKeptWhole)
{
    const struct
    {
        const char *markdown;
        const char *normal;
    } cases[] = {
        {"[a](u \"T \\\"q\\\" \\\\\")", "[a](u \"T \\\"q\\\" \\\\\")"},
        {"[a](u 'W') [b](v (P))", "[a](u \"W\") [b](v \"P\")"},
        {"[link](foo\\)\\:)", "[link](foo\\):)"},
        {"[a]() [b](<> \"t\")", "[a]() [b](<> \"t\")"},
        {"[a](a`b) [c](<x y>)", "[a](a`b) [c](<x y>)"},
        {"**[a](u)** and *[b](v) c*", "**[a](u)** and *[b](v) c*"},
        {"x[**a**](u)y", "x[**a**](u)y"},
        // A "[^" in a title or target is no footnote, and keeps its caret.
        {"[n](i \"[^\") [m](a[^b \"t\")", "[n](i \"[^\") [m](a[^b \"t\")"},
        {"| h |\n| - |\n| [a](u \"T\") |", "| h |\n| --- |\n| [a](u \"T\") |"},
    };
    for (const auto &c : cases) {
        const QString normal = read(QString::fromUtf8(c.markdown));
        EXPECT_EQ(normal.toStdString(), std::string(c.normal)) << c.markdown;
        EXPECT_EQ(read(normal).toStdString(), normal.toStdString()) << c.markdown;
    }
}

// Paragraphs of one quote stay one quote; two quotes stay two.
TEST(MarkdownRoundTrip, QuoteParagraphsStayInTheirQuote)
{
    EXPECT_EQ(read("> a\n>\n> b\n\n> c").toStdString(), "> a\n>\n> b\n\n> c");
    EXPECT_EQ(read("> a\n\n> b").toStdString(), "> a\n\n> b");
}

// Blocks inside quotes and list items are written back inside them: at the
// item's content column, behind as many quote markers as they had, with an
// empty line only where the file's list was loose or one is needed.
TEST(MarkdownRoundTrip, BlocksStayInTheirContainers)
{
    const struct
    {
        const char *markdown;
        const char *normal;
    } cases[] = {
        {"> ### Note\n> text\n>\n> - a\n> - b\n>\n> ```sh\n> x\n> ```",
         "> ### Note\n>\n> text\n>\n>   * a\n>   * b\n>\n> ```sh\n> x\n> ```"},
        {"> a\n>\n> > b\n> > c\n>\n> d", "> a\n>\n> > b\n> > c\n>\n> d"},
        {"1. a\n\n   more\n\n   ```\n   x\n   ```\n2. b",
         "  1. a\n\n     more\n\n     ```\n     x\n     ```\n\n  1. b"},
        {"1. a\n   ```\n   x\n   ```\n   after\n2. b", "  1. a\n     ```\n     x\n     ```\n     after\n  1. b"},
        {"- a\n  - b\n\n    > q\n\n  c", "  * a\n    * b\n\n      > q\n\n    c"},
        {"- a\n\n  | h |\n  | - |\n  | c |", "  * a\n\n    | h |\n    | --- |\n    | c |"},
        {"> # a\n\n> # b", "> # a\n\n> # b"},
        {"-\n  ```\n  x\n  ```", "  * \n    ```\n    x\n    ```"},
        // An empty item right after the content of the item before keeps the list tight.
        {"1. > a\n1. > b\n1. c", "  1. \n     > a\n  1. \n     > b\n  1. c"},
        {"- ```\n  m\n  ```\n  t\n-", "  * \n    ```\n    m\n    ```\n    t\n  * "},
        // A heading ends at its line: the text after it in a tight item follows on the next.
        {"- a\n  # h\n  b", "  * a\n    # h\n    b"},
        // An empty item's paragraph, which would read as the item's text
        // on the next line, stands after an empty quote.
        {"1. >\n   x", "  1. >\n     x"},
        // An empty line the list needs between two of its items makes it
        // loose: the content of its items is spaced so from the start.
        {"- ```\n  m\n  ```\n  t\n  - ```\n    c\n    ```",
         "  * \n    ```\n    m\n    ```\n\n    t\n\n    * \n      ```\n      c\n      ```"},
        // An item after a nested list of the other kind goes on with its own
        // list on the next line, and the list stays tight.
        {"1. > a\n1. -\n1.", "  1. \n     > a\n  1. \n     * \n  1. "},
        {"- a\n  > ```\n  > c\n  > ```\n  b", "  * a\n\n    > ```\n    > c\n    > ```\n\n    b"},
        // ... and a loose list whose items hold more than text stays loose.
        {"- a\n\n- > q\n\n1. b", "  * a\n\n  * \n    > q\n\n  1. b"},
        // Only an item's own content must follow its empty line at once.
        {"1. -\n\n   x\n-", "  1. \n     * \n\n     x\n\n  * "},
    };
    for (const auto &c : cases) {
        const EditorDocument source = markdownToDocument(QString::fromUtf8(c.markdown));
        const QString normal = documentToMarkdown(source);
        EXPECT_EQ(normal.toStdString(), std::string(c.normal)) << c.markdown;
        EXPECT_EQ(firstContentDifference(source, markdownToDocument(normal)).toStdString(), "") << c.markdown;
        EXPECT_EQ(read(normal).toStdString(), normal.toStdString()) << c.markdown;
    }
}

// Real notes and documentation: the normal form keeps what the file says and
// is its own normal form.
TEST(MarkdownRoundTrip, CorpusFilesKeepTheirContent)
{
    const QDir directory(corpusDirectory());
    const QStringList files = directory.entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty()) << "no corpus in " << qPrintable(directory.path());
    for (const QString &name : files) {
        QFile file(directory.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(name);
        const QString original = QString::fromUtf8(file.readAll());
        const EditorDocument source = markdownToDocument(original);
        const QString normal = documentToMarkdown(source);
        EXPECT_EQ(firstContentDifference(source, markdownToDocument(normal)).toStdString(), "")
            << qPrintable(name) << "\n"
            << qPrintable(normal);
        EXPECT_EQ(read(normal).toStdString(), normal.toStdString()) << qPrintable(name);
    }
}

// The changes a save may make to a file are the normal form's, and nothing
// more: what the model has no block for survives.
TEST(MarkdownRoundTrip, WhatTheModelDoesNotKnowSurvives)
{
    const struct
    {
        QString source;
        QString normal;
    } cases[] = {
        {"---\ntitle: x\n---\n\n# Hi", "---\ntitle: x\n---\n\n# Hi"},
        {"<details>\n<summary>More</summary>\n\n* a\n\n</details>",
         "<details>\n<summary>More</summary>\n\n  * a\n\n</details>"},
        {"a <kbd>Ctrl</kbd> b", "a <kbd>Ctrl</kbd> b"},
        {"See [[Home]] and note[^1].", "See [[Home]] and note[^1]."},
        {"[ref][r]\n\n[r]: https://x.org/a", "[ref](https://x.org/a)\n\n[r]: https://x.org/a"},
        {"a[^1]\n\n[^1]: note", "a[^1]\n\n[^1]: note"},
        {"\\*not emphasis\\* and \\# hash", "\\*not emphasis\\* and # hash"},
        {"~~~\ncode\n~~~", "```\ncode\n```"},
        // Definitions inside quotes and items apply to the whole file; they
        // move out after the container rather than vanish, and the container
        // stays one.
        {"> see [ref][r]\n>\n> [r]: https://x.org/a", "> see [ref](https://x.org/a)\n\n[r]: https://x.org/a"},
        {"* a[^1]\n\n  [^1]: note\n* b", "  * a[^1]\n  * b\n\n[^1]: note"},
        {"- [r]: /u\n- b [r]", "  * \n  * b [r](/u)\n\n[r]: /u"},
        {"> p\n>\n> [b]: y\n>\n> z", "> p\n>\n> z\n\n[b]: y"},
        {"> p\n>\n> [b]: y\n> z", "> p\n>\n> z\n\n[b]: y"},
        {"- a\n\n  [b]: y\n  c\n- d", "  * a\n\n    c\n\n  * d\n\n[b]: y"},
        // Only the box after the marker checks a task, not "[x]" later on.
        {"- [ ] see [x] later\n- [X] done [ ]", "- [ ] see [x] later\n- [x] done [ ]"},
        // A "<br>" typed as text in a cell stays text.
        {"| a |\n|---|\n| x\\<br>y |", "| a |\n| --- |\n| x\\<br>y |"},
        // A line of a vertical tab is no blank line: a footnote goes on over it.
        {"[^1]: note\n\v\nmore \\\nlines\n\nx [^1]", "[^1]: note\n\v\nmore \\\nlines\n\nx [^1]"},
        // A description wrapped onto a second line keeps its line break.
        {"Some ![a long\ndescription](x.png) more.", "Some ![a long\ndescription](x.png) more."},
        // An HTML block left open runs to the end of the file: the empty
        // lines there are none of its text.
        {"<?php x\n\n  \n", "<?php x"},
        // A definition right under a setext heading is none of the heading's lines.
        {"N\n-\n[a]: x\n\nM\n===\n[b\nc]: y", "## N\n\n[a]: x\n\n# M\n\n[b\nc]: y"},
        {"a\rz\r-\r[a]: x", "a\nz\n---\n\n[a]: x"},
        // Definitions that open a paragraph or a setext heading are none of
        // its text, though the parser counts their lines as its own.
        {"p\n\n[b]: y\nz", "p\n\n[b]: y\n\nz"},
        {"[a]: x \"t\nu\"\n[b]:\n  y\nz", "[a]: x \"t\nu\"\n[b]:\n  y\n\nz"},
        {"[b]: y\nTitle\n===", "[b]: y\n\n# Title"},
        {"[b]: y\r\nz\r\n", "[b]: y\n\nz"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(read(c.source).toStdString(), c.normal.toStdString()) << qPrintable(c.source);
}

} // namespace
