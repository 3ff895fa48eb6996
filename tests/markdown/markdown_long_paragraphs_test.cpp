// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "markdown/markdown_long_paragraphs.h"
#include "markdown/markdown_reader.h"

#include <gtest/gtest.h>

using namespace nobrel::editor;
using namespace nobrel::framework;

namespace {

/// `unit` repeated (with its "%1" numbered) into one line long enough to be
/// read in pieces.
QString longLine(const QString &unit, const QString &start = {}, const QString &end = {})
{
    QString line = start;
    for (int n = 0; line.size() < longParagraphLength + 4000; ++n)
        line += unit.contains(QStringLiteral("%1")) ? unit.arg(n) : unit;
    return line + end;
}

/// The text of the paragraph the line makes, read at the top level (where
/// it may be read in pieces) and with every line inside a block quote
/// (where nothing is, and the blocks read the same).
std::pair<StyledText, StyledText> readBothWays(const QString &before, const QString &line, const QString &after)
{
    const QString markdown = before + line + after;
    const EditorDocument top = markdownToDocument(markdown);
    QStringList quotedLines = markdown.split(QLatin1Char('\n'));
    for (QString &quotedLine : quotedLines)
        quotedLine.prepend(QStringLiteral("> "));
    const EditorDocument quoted = markdownToDocument(quotedLines.join(QLatin1Char('\n')));
    const auto paragraphText = [](const EditorDocument &document) {
        for (int i = 0; i < document.blockCount(); ++i) {
            const auto *text = textOf(*document.blockAt(i));
            if (text && text->length() > longParagraphLength / 2)
                return *text;
        }
        return StyledText();
    };
    return {paragraphText(top), paragraphText(quoted)};
}

} // namespace

// Whatever a long line holds, reading it in pieces gives what the whole
// parse gives: pieces are cut only where nothing opened is still waiting
// for its end, and the line is read whole when no such cut is found.
TEST(MarkdownLongParagraphsTest, PiecesReadAsTheWholeLineDoes)
{
    struct Case
    {
        const char *name;
        QString before;
        QString line;
        QString after;
    };
    const QString dense = QStringLiteral(
        "word %1 **bold %1** and *italic* then [a link %1](https://example.com/p/%1) with `code %1` and more; ");
    const QVector<Case> cases = {
        {"dense styles", {}, longLine(dense), QStringLiteral("\n")},
        {"a star opened at the start and closed at the end",
         {},
         longLine(dense, QStringLiteral("Lead **star "), QStringLiteral(" end**")),
         {}},
        {"a code span over the whole line",
         {},
         longLine(QStringLiteral("plain words %1 "), QStringLiteral("Code `"), QStringLiteral("`")),
         {}},
        {"an unmatched star early on", {}, longLine(dense, QStringLiteral("Five * three ")), {}},
        {"a reference defined after the line",
         {},
         longLine(dense, {}, QStringLiteral(" see [the note]")),
         QStringLiteral("\n\n[the note]: https://example.com/note\n")},
        {"long link texts",
         {},
         longLine(QStringLiteral("[a long link text with many words %1](http://x.org/%1) then ")),
         {}},
        {"intraword underscores", {}, longLine(QStringLiteral("snake_case_word%1 and __strong%1__ x ")), {}},
        {"autolinks, entities and escapes",
         {},
         longLine(QStringLiteral(
             "see www.example.com/p%1 or mail a%1@example.org &amp; \\*not\\* &#42; <https://x.org/%1> ")),
         {}},
        {"letters beyond ASCII and surrogates", {}, longLine(QStringLiteral("naïve café %1 😀 **fête** ")), {}},
        {"nested emphasis and strikethrough",
         {},
         longLine(QStringLiteral("***both %1*** and **bold *inner %1* bold** and ~~gone %1~~ ")),
         {}},
        {"a paragraph line before it", QStringLiteral("First line\n"), longLine(dense), {}},
        {"a setext underline after it", {}, longLine(dense), QStringLiteral("\n===\n")},
        {"carriage returns", {}, longLine(dense), QStringLiteral("\r\n\r\nNext\r\n")},
        // Literal stars, underscores and tildes that open and close nothing
        // do not make the line read whole; those beside styles, entities or
        // inside a style might, and still do.
        {"stars between spaces and underscores inside words",
         {},
         longLine(QStringLiteral("so 2 * 3 is %1 and snake_case%1 or a ~ b then **bold %1** [link](u/%1) ")),
         {}},
        {"an emphasis across the line over literal stars",
         {},
         longLine(QStringLiteral("x %1 * y **b** [l](u) "), QStringLiteral("Lead *star "), QStringLiteral(" end*")),
         {}},
        {"literal stars beside links, styles and entities",
         {},
         longLine(QStringLiteral("[t ](u/%1)* a **b * c** d &#32;*&#32; e __x__ _y_ f %1 ")),
         {}},
    };
    for (const Case &c : cases) {
        const auto [pieces, whole] = readBothWays(c.before, c.line, c.after);
        EXPECT_GT(whole.length(), longParagraphLength / 2) << c.name;
        EXPECT_EQ(pieces.text(), whole.text()) << c.name;
        EXPECT_TRUE(pieces.spans() == whole.spans()) << c.name;
    }
}

// The stand-in word must never reach the document, whatever took its line.
TEST(MarkdownLongParagraphsTest, ALineInsideAnOpenFenceOrHtmlStaysAsWritten)
{
    const QString line = longLine(QStringLiteral("word %1 **bold** "));
    for (const QString &open : {QStringLiteral("```\n\n"), QStringLiteral("<!--\n\n")}) {
        const EditorDocument document = markdownToDocument(open + line + QStringLiteral("\n"));
        bool found = false;
        for (int i = 0; i < document.blockCount(); ++i) {
            const auto *text = textOf(*document.blockAt(i));
            EXPECT_FALSE(text && text->text().contains(QStringLiteral("Longparagraph")));
            found = found || (text && text->text().contains(line));
        }
        EXPECT_TRUE(found) << open.toStdString();
    }
}
