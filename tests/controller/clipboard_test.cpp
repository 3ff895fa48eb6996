// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
//
// Copy, cut and paste through the system clipboard with the formats other
// programs put there: an IDE's code, a browser's HTML, plain text.
#include "../support/controller_test_support.h"
#include "setup/editor_setup.h"

#include "markdown/markdown_reader.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nobrel::editor;
using namespace nobrel::editor::testing;
using namespace nobrel::framework;

namespace {

NodePosition at(int offset)
{
    return NodePosition::text(offset);
}

// Every test gets its own controller and directory, but the system clipboard is one for the whole
// process and keeps its content between tests. A test therefore offers or copies what it needs
// before it pastes.
class ClipboardTest : public ::testing::Test
{
protected:
    // Disposing and waiting happen here rather than in a destructor because the fixture's members,
    // the controller and the directory with its open note, still exist at this point.
    void TearDown() override
    {
        controller->dispose();
        waitIdle(*controller);
    }

    // Each call writes a new file, note1.md and then note2.md, so a second load in one test opens
    // another path in the same controller. Block ids taken before it belong to the former
    // document.
    void load(const QByteArray &markdown, bool readOnly = false)
    {
        const QString file = m_dir.filePath(QStringLiteral("note%1.md").arg(++m_files));
        writeFile(file, markdown);
        run(controller->openFile(file, readOnly));
    }

    QString idAt(int index) const { return controller->document().blockAt(index)->id(); }
    // Both ends lie in one block, and the end offset is exclusive: in "let a" the range 4 to 5
    // covers the a. Equal offsets give a bare caret.
    void select(int block, int from, int to)
    {
        controller->editor().submit(makeRequest(
            SetSelectionRequest(DocSelection{{idAt(block), at(from)}, {idAt(block), at(to)}},
                                SelectionChangeKind::selectionExpansion, SelectionReasons::userInteraction)));
    }
    void caretAt(int block, int offset) { select(block, offset, offset); }

    /// Puts an entry with the given formats on the clipboard, as another
    /// program would; empty texts are left out.
    static void offer(const QString &plain, const QString &html = {}, const QString &markdown = {})
    {
        // The clipboard takes ownership in setMimeData, so nothing deletes this object here.
        auto *data = new QMimeData;
        if (!plain.isEmpty())
            data->setText(plain);
        if (!html.isEmpty())
            data->setHtml(html);
        if (!markdown.isEmpty())
            data->setData(QStringLiteral("text/markdown"), markdown.toUtf8());
        // Replaces the whole entry: formats of an earlier offer that this one leaves out are gone.
        QGuiApplication::clipboard()->setMimeData(data);
    }
    // The data belongs to the clipboard and may vanish when its content changes, so callers ask
    // again after each copy or cut.
    static const QMimeData *clipboard() { return QGuiApplication::clipboard()->mimeData(); }

    QString codeText(int index) const { return textOf(*controller->document().blockAt(index))->text(); }

    QTemporaryDir m_dir;
    int m_files = 0;
    // Declared after the directory and so destroyed before it, which keeps the note's folder there
    // for as long as the controller lives.
    std::shared_ptr<EditorController> controller = createEditorController();
};

// Mixes space and tab indentation, an empty line and a run of three backticks, and ends without a
// line break, so that trimming, reindenting or reading it as Markdown would show in a comparison.
const QString kPython = QStringLiteral("def greet(name):\n"
                                       "    if name:\n"
                                       "\t\treturn f\"hi {name}\"\n"
                                       "\n"
                                       "    # ``` is no fence here\n"
                                       "    return None");

TEST_F(ClipboardTest, CodePastedIntoACodeBlockArrivesAsItIsInOneBlockAndOneUndoStep)
{
    load("```python\n```\n\nafter");
    caretAt(0, 0);
    // IDEs offer coloured HTML beside the text; the text is what code takes.
    QString windows = kPython;
    // Five line breaks become ten characters here, yet the block must hold kPython with its bare
    // \n, and the caret must stand at kPython.size(), not five further on.
    windows.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    offer(windows, QStringLiteral("<pre><b>def</b> greet</pre>"));
    controller->paste();
    ASSERT_EQ(controller->document().blockCount(), 2);
    EXPECT_TRUE(isCodeBlock(*controller->document().blockAt(0)));
    EXPECT_EQ(codeText(0), kPython);
    EXPECT_EQ(controller->selection()->extent, (DocPosition{idAt(0), at(kPython.size())}));

    // The file holds the code between fences it cannot close, and reads
    // back as the same one block.
    EXPECT_EQ(markdownOf(*controller), QStringLiteral("````python\n") + kPython + QStringLiteral("\n````\n\nafter"));
    const EditorDocument reread = markdownToDocument(markdownOf(*controller));
    ASSERT_EQ(reread.blockCount(), 2);
    EXPECT_TRUE(textOf(*reread.blockAt(0))->text().startsWith(kPython));

    controller->undo();
    EXPECT_EQ(markdownOf(*controller), QStringLiteral("```python\n```\n\nafter"));
}

TEST_F(ClipboardTest, APasteIntoCodeNeverAddsALineAndReplacesTheSelectedCode)
{
    load("```rust\nlet a = 1;\nlet b = 2;\n```");
    // What a copy out of a code block puts there: the code, and its
    // Markdown beside it, which must not bring its fences along.
    select(0, 4, 5);
    controller->copy();
    // Offset 10 is the end of "let a = 1;", so the copied a must land in front of the line break.
    caretAt(0, 10);
    controller->paste();
    EXPECT_EQ(codeText(0), QStringLiteral("let a = 1;a\nlet b = 2;"));

    select(0, 0, 3);
    offer(QStringLiteral("const"), {}, QStringLiteral("```\nconst\n```"));
    controller->paste();
    EXPECT_EQ(codeText(0), QStringLiteral("const a = 1;a\nlet b = 2;"));
    EXPECT_EQ(controller->document().blockCount(), 1);

    // Only HTML on offer: its text is what the code gets.
    caretAt(0, 0);
    offer({}, QStringLiteral("<span>x</span>"));
    controller->paste();
    EXPECT_EQ(codeText(0), QStringLiteral("xconst a = 1;a\nlet b = 2;"));
}

TEST_F(ClipboardTest, ReadOnlyNotesTakeNoPasteOfAnyKind)
{
    load("```\ncode\n```\n\ntext", true);
    for (const int block : {0, 1}) {
        caretAt(block, 1);
        // The empty line in the text and the heading in the HTML would each change the note if a
        // paste got through, so the comparison of the whole note catches both.
        offer(QStringLiteral("x\n\ny"), QStringLiteral("<h1>x</h1>"));
        controller->paste();
        controller->pastePlainText();
    }
    EXPECT_EQ(markdownOf(*controller), QStringLiteral("```\ncode\n```\n\ntext"));
}

TEST_F(ClipboardTest, CopyAndCutInsideACodeBlockGiveTheCodeAlone)
{
    // The first line is 13 characters long, its line break is character 13 and the second line
    // starts at 14. So 3 to 8 is greet, 3 to 19 runs through the x of the second line, and 14 to
    // 24 is that whole line without an end.
    load("```rust\nfn greet() {}\nlet x = 1;\n```\n\nafter");
    // A word, as a double click selects it.
    select(0, 3, 8);
    controller->copy();
    EXPECT_EQ(clipboard()->text(), QStringLiteral("greet"));
    // Pasted into prose it is code there too.
    EXPECT_EQ(QString::fromUtf8(clipboard()->data(QStringLiteral("text/markdown"))), QStringLiteral("`greet`"));

    // Several lines keep their line breaks and stay a code block as Markdown.
    select(0, 3, 19);
    controller->copy();
    EXPECT_EQ(clipboard()->text(), QStringLiteral("greet() {}\nlet x"));
    // The language of the block goes along with a part of it, and the fence is put around the
    // selected text although the selection began in mid-line.
    EXPECT_EQ(QString::fromUtf8(clipboard()->data(QStringLiteral("text/markdown"))),
              QStringLiteral("```rust\ngreet() {}\nlet x\n```"));

    select(0, 14, 24);
    controller->cut();
    EXPECT_EQ(clipboard()->text(), QStringLiteral("let x = 1;"));
    // The cut started behind the line break, so the break stays and the block ends in an empty
    // line.
    EXPECT_EQ(codeText(0), QStringLiteral("fn greet() {}\n"));

    // Across blocks the Markdown stays the plain text.
    controller->editor().submit(
        makeRequest(SetSelectionRequest(DocSelection{{idAt(0), at(0)}, {idAt(1), at(5)}},
                                        SelectionChangeKind::selectionExpansion, SelectionReasons::userInteraction)));
    controller->copy();
    EXPECT_TRUE(clipboard()->text().startsWith(QStringLiteral("```rust\n"))) << clipboard()->text().toStdString();
}

} // namespace

namespace {

/// What browsers, IDEs and office programs put on the clipboard as
/// "text/html", written from the structure of real pages, with the note
/// each gives when pasted into an empty one.
struct HtmlCase
{
    const char *name;
    const char *html;
    const char *markdown;
};

// A merged cell leaves an empty one where it extends: "Total | net" with colspan 2 has a blank to
// its right, 2020 with rowspan 2 a blank below. Inline styles count as well as tags, so an outer b
// with normal weight gives no bold, while a span of weight 700 does. Characters the reader would
// take for markup get a backslash, as in "2\." at a line's start. A javascript or data link keeps
// its words without a target, and an image with a data address leaves its alt text.
const HtmlCase kHtmlCases[] = {
    {"a table from a rendered README (Chrome)",
     "<html><body>\n<!--StartFragment--><table><thead><tr><th align=\"left\">Name</th>"
     "<th align=\"center\">Qty</th><th style=\"text-align: right;\">Price</th></tr></thead>"
     "<tbody><tr><td><strong>Apple</strong></td><td>3</td><td>1.20</td></tr>"
     "<tr><td colspan=\"2\">Total | net</td><td><code>3.60</code></td></tr></tbody></table>"
     "<!--EndFragment-->\n</body>\n</html>",
     "| Name | Qty | Price |\n| :--- | :---: | ---: |\n| **Apple** | 3 | 1.20 |\n| Total \\| net |  | `3.60` |"},
    {"a table with a merged row (Wikipedia)",
     "<table class=\"wikitable\"><caption>Hosts</caption><tbody><tr><th>Year</th><th>City</th></tr>"
     "<tr><th rowspan=\"2\">2020</th><td>Oslo</td></tr><tr><td>Bergen<sup><a href=\"#cite-1\">[1]</a></sup></td></tr>"
     "</tbody></table>",
     "Hosts\n\n| Year | City |\n| --- | --- |\n| 2020 | Oslo |\n|  | Bergen[[1]](#cite-1) |"},
    {"a nested list with tasks (GitHub)",
     "<meta charset='utf-8'><ul class=\"contains-task-list\">\n"
     "<li class=\"task-list-item\"><input type=\"checkbox\" class=\"task-list-item-checkbox\" disabled> Buy milk</li>\n"
     "<li class=\"task-list-item\"><input type=\"checkbox\" checked disabled> Call <em>Bob</em>\n"
     "<ol start=\"3\"><li>first</li><li><p>second</p></li></ol></li>\n</ul>",
     // A list numbered from 3 cannot follow an item's text without an empty
     // line between them, and that empty line makes the outer list loose,
     // which the note keeps.
     "- [ ] Buy milk\n\n- [x] Call *Bob*\n  1. first\n  1. second"},
    {"a code listing (GitHub)",
     "<div class=\"highlight highlight-source-python notranslate position-relative overflow-auto\" dir=\"auto\">"
     "<pre><span class=\"pl-k\">def</span> <span class=\"pl-en\">greet</span>(<span class=\"pl-s1\">name</span>):\n"
     "    <span class=\"pl-k\">return</span> <span class=\"pl-s\">f\"hi <span class=\"pl-s1\">{</span>name}\"</span>\n"
     "\n"
     "<span class=\"pl-c\"># ``` in a comment</span></pre></div>",
     "````python\ndef greet(name):\n    return f\"hi {name}\"\n\n# ``` in a comment\n````"},
    {"coloured code from an IDE (VS Code)",
     "<meta charset='utf-8'><div style=\"color: #d4d4d4;background-color: #1e1e1e;font-family: 'Droid Sans Mono', "
     "monospace;font-size: 14px;line-height: 19px;white-space: pre;\"><div><span style=\"color: #569cd6;\">if</span>"
     "<span style=\"color: #d4d4d4;\"> (x) {</span></div><div><span style=\"color: #d4d4d4;\">    </span>"
     "<span style=\"color: #dcdcaa;\">run</span>();</div><div><br></div><div>}</div></div>",
     "```\nif (x) {\n    run();\n\n}\n```"},
    {"an article (Firefox)",
     "<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"><article><h1 id=\"t\">A "
     "<em>title</em></h1>"
     "<p class=\"lead\">Some <strong>bold</strong>, <i>italic</i> and <del>gone</del> text with\n"
     "  <a href=\"https://example.com/docs\" title=\"The docs\">a link</a> and <code>code()</code>.</p>"
     "<blockquote><p>Quoted <b>words</b></p><p>2. paragraph</p></blockquote><hr>"
     "<figure><img src=\"https://example.com/a.png\" alt=\"A [picture]\"><figcaption>* a caption</figcaption></figure>"
     "<h3>Next</h3><p>line one<br>line two</p></article>",
     "# A *title*\n\nSome **bold**, *italic* and ~gone~ text with [a link](https://example.com/docs \"The docs\") and "
     "`code()`.\n\n> Quoted **words**\n>\n> 2\\. paragraph\n\n---\n![A \\[picture\\]](https://example.com/a.png)\n\n"
     "\\* a caption\n\n### Next\n\nline one  \nline two"},
    {"a document from Google Docs",
     "<meta charset=\"utf-8\"><b style=\"font-weight:normal;\" id=\"docs-internal-guid-1a2b\">"
     "<p dir=\"ltr\" style=\"line-height:1.38;margin-top:0pt;margin-bottom:0pt;\">"
     "<span style=\"font-size:11pt;font-family:Arial;font-weight:700;font-style:normal;\">Bold</span>"
     "<span style=\"font-size:11pt;font-family:Arial;font-weight:400;font-style:italic;\"> then italic</span></p>"
     "<br><p dir=\"ltr\"><span style=\"font-weight:400;text-decoration:line-through;\">struck</span></p></b>",
     "**Bold** *then italic*\n\n~struck~"},
    {"scripts, styles, comments and handlers",
     "<style>p{color:red}</style><script>alert(1)</script><!-- secret --><p onclick=\"alert(2)\">"
     "<a href=\"javascript:alert(3)\">click</a> <a href=\" JaVa&#x09;Script:alert(4)\">tab</a> "
     "<a href=\"data:text/html,x\">data</a> <img src=\"x\" onerror=\"alert(5)\" alt=\"pic\"> "
     "<img src=\"data:image/png;base64,iVBOR\" alt=\"inline\"><noscript>no</noscript><iframe "
     "src=\"https://x\">f</iframe>"
     "<span onmouseover=\"alert(6)\">safe</span></p>",
     "click tab data ![pic](x) inlinesafe"},
};

// The fixture supplies the controller and clipboard helpers, the interface supplies GetParam();
// each entry of the table becomes a test with a fresh controller.
class HtmlPasteTest : public ClipboardTest, public ::testing::WithParamInterface<HtmlCase>
{};

TEST_P(HtmlPasteTest, GivesTheNoteThePageMeant)
{
    load("");
    caretAt(0, 0);
    offer({}, QString::fromUtf8(GetParam().html));
    controller->paste();
    // Converted to std::string, the note compares with the const char * by content and prints
    // legibly on failure.
    EXPECT_EQ(markdownOf(*controller).toStdString(), GetParam().markdown) << GetParam().name;
    // One undo step takes it all back.
    controller->undo();
    EXPECT_EQ(markdownOf(*controller), QString());
}

// Makes eight tests, ending in /0 to /7 in the order of the table, so one page can be run or fail
// alone.
INSTANTIATE_TEST_SUITE_P(Pages, HtmlPasteTest, ::testing::ValuesIn(kHtmlCases));

} // namespace

namespace {

TEST_F(ClipboardTest, HtmlGoesBeforeThePlainTextBesideItAndPlainTextPasteNeverConverts)
{
    load("");
    caretAt(0, 0);
    const QString html = QStringLiteral("<ul><li><b>one</b></li><li>two</li></ul>");
    // The plain text would arrive as two lines with stars; a list in the note proves that the HTML
    // was taken.
    offer(QStringLiteral("**one**\ntwo"), html);
    controller->paste();
    EXPECT_EQ(markdownOf(*controller), QStringLiteral("  * **one**\n  * two"));

    // Ctrl+Shift+V: the plain text, line by line, nothing read as markup.
    load("start");
    // The clipboard still holds the first offer, HTML included. Its first line joins "start" with
    // the stars escaped, its second becomes a paragraph.
    caretAt(0, 5);
    controller->pastePlainText();
    EXPECT_EQ(markdownOf(*controller), QStringLiteral("start\\*\\*one\\*\\*\n\ntwo"));

    // Into a table cell the HTML's text goes into the cell.
    load("| a | b |\n| --- | --- |\n| c | d |");
    caretAt(0, 0);
    // Built by hand because the fixture's select takes text offsets, while a cell needs row,
    // column and offset: here behind the c in row 1, column 0.
    controller->editor().submit(
        makeRequest(SetSelectionRequest(DocSelection::collapsed({idAt(0), cellNodePosition(1, 0, 1)}),
                                        SelectionChangeKind::caretPlacement, SelectionReasons::userInteraction)));
    offer({}, QStringLiteral("<p><i>x</i></p>"));
    controller->paste();
    EXPECT_EQ(markdownOf(*controller), QStringLiteral("| a | b |\n| --- | --- |\n| c*x* | d |"));
}

TEST_F(ClipboardTest, HtmlThatHoldsNothingForANoteLeavesThePlainTextToPaste)
{
    load("a");
    caretAt(0, 1);
    offer(QStringLiteral("b"), QStringLiteral("<script>document.write('x')</script><style>p{}</style>"));
    controller->paste();
    EXPECT_EQ(markdownOf(*controller), QStringLiteral("ab"));

    // Nothing at all to paste leaves the note alone.
    offer({}, QStringLiteral("<!-- only a comment -->"));
    controller->paste();
    EXPECT_EQ(markdownOf(*controller), QStringLiteral("ab"));
}

TEST_F(ClipboardTest, DeeplyNestedAndHugeHtmlGivesABoundedNoteAndKeepsWhatWasTyped)
{
    struct Nesting
    {
        const char *open;
        const char *close;
    };
    for (const Nesting &nesting :
         {Nesting{"<div>", "</div>"}, Nesting{"<b><i>", "</i></b>"}, Nesting{"<blockquote>", "</blockquote>"},
          Nesting{"<ul><li>", "</li></ul>"}, Nesting{"<table><tr><td>", "</td></tr></table>"}}) {
        load("typed");
        caretAt(0, 5);
        QString html;
        for (int i = 0; i < 10000; ++i)
            html += QString::fromLatin1(nesting.open);
        html += QStringLiteral("deep");
        for (int i = 0; i < 10000; ++i)
            html += QString::fromLatin1(nesting.close);
        offer({}, html);
        controller->paste();
        // The conversion may still be running when paste() returns. The wait ends as soon as the
        // word is there, and its result is left to the checks below, which fail after a timeout.
        nobrel::testing::detail::spinUntil([&] { return markdownOf(*controller).contains(QLatin1String("deep")); },
                                           20000);
        const QString markdown = markdownOf(*controller);
        EXPECT_TRUE(markdown.startsWith(QLatin1String("typed"))) << nesting.open;
        EXPECT_TRUE(markdown.contains(QLatin1String("deep"))) << nesting.open;
        // Shows that the depth is capped: ten thousand quote levels written out would take at
        // least one character each, five times this limit.
        EXPECT_LT(markdown.size(), 2000) << nesting.open << markdown.left(300).toStdString();
    }

    // Five megabytes of article: converted aside, pasted whole.
    load("typed");
    caretAt(0, 5);
    QString article;
    // size() counts characters, so the loop runs until there are at least 5,242,880 of them. The
    // one arg(i) fills both places marked %1 in a part.
    for (int i = 0; article.size() < 5 * 1024 * 1024; ++i)
        article +=
            QStringLiteral("<h2>Part %1</h2><p>Some <b>bold</b> words and <a href=\"https://e.com/%1\">a link</a>.</p>"
                           "<ul><li>item</li></ul>")
                .arg(i);
    // The short plain text would be pasted in place of the article if the HTML were passed over,
    // and the note would then read "typedplain".
    offer(QStringLiteral("plain"), article);
    controller->paste();
    // Has to follow paste() directly: it shows that the call returns before the article is in the
    // note.
    EXPECT_EQ(markdownOf(*controller), QStringLiteral("typed")) << "the page is still being converted";
    nobrel::testing::detail::spinUntil([&] { return controller->document().blockCount() > 1; }, 60000);
    // The first block's text joins the paragraph at the caret.
    EXPECT_TRUE(markdownOf(*controller).startsWith(QStringLiteral("typedPart 0\n\nSome **bold** words")))
        << markdownOf(*controller).left(200).toStdString();
    controller->undo();
    EXPECT_EQ(markdownOf(*controller), QStringLiteral("typed"));
}

} // namespace
