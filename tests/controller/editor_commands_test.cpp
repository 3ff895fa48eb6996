// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "../support/controller_test_support.h"
#include "setup/editor_setup.h"

#include "blocks/md_table_node.h"
#include "code_blocks/code_highlighter.h"
#include "framework/model/block_id.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <random>

using namespace nobrel::editor;
using namespace nobrel::editor::testing;
using namespace nobrel::framework;

namespace {

std::shared_ptr<EditorController> newController()
{
    return createEditorController();
}

// Holds two controllers on one system clipboard: the tests work on controller, and the round trip
// test pastes its copy into other. As the clipboard keeps its content, a step may rely on what an
// earlier step in the same test put there.
class EditorCommandsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (const auto &c : {controller, other}) {
            c->dispose();
            waitIdle(*c);
        }
    }

    // Opens the note in target, or in controller when target is null. The file counter is shared,
    // so the two controllers never open the same path within a test.
    void load(const QByteArray &markdown, bool readOnly = false, EditorController *target = nullptr)
    {
        const QString file = m_dir.filePath(QStringLiteral("note%1.md").arg(++m_files));
        writeFile(file, markdown);
        run((target ? target : controller.get())->openFile(file, readOnly));
    }

    QString idAt(int index) const { return controller->document().blockAt(index)->id(); }

    // Takes node positions, not plain offsets, so that a table cell or the edge of a rule can be
    // an end of the selection. The block indexes are turned into ids when the request is made.
    void select(int baseBlock, NodePosition base, int extentBlock, NodePosition extent)
    {
        controller->editor().submit(makeRequest(
            SetSelectionRequest(DocSelection{{idAt(baseBlock), base}, {idAt(extentBlock), extent}},
                                SelectionChangeKind::selectionExpansion, SelectionReasons::userInteraction)));
    }
    void caretAt(int block, NodePosition position) { select(block, position, block, position); }

    void selectAllAndCopy()
    {
        controller->selectAll();
        controller->copy();
    }
    static QString clipboardText() { return QGuiApplication::clipboard()->text(); }
    static void setClipboard(const QString &text) { QGuiApplication::clipboard()->setText(text); }

    QTemporaryDir m_dir;
    int m_files = 0;
    std::shared_ptr<EditorController> controller = newController();
    std::shared_ptr<EditorController> other = newController();
};

NodePosition at(int offset)
{
    return NodePosition::text(offset);
}

/// The blocks as a user sees them: kind, type, indent, check mark, text and
/// styles (without the highlighter's colours); ids left out.
QStringList contentOf(const EditorDocument &document)
{
    // Writes each span behind the text as {style start-end}, with the numbers as the span stores
    // them, so a style that moved by one character makes a different line. Colours are skipped.
    auto styledText = [](const StyledText &text) {
        QString out = text.text();
        for (const AttributionSpan &span : text.spans()) {
            if (!span.attribution.isColor())
                out += QStringLiteral(" {%1 %2-%3}").arg(span.attribution.toString()).arg(span.start).arg(span.end);
        }
        return out;
    };
    QStringList lines;
    for (const BlockPtr &block : document.blocks()) {
        QString line = QString::number(int(block->kind())) + QLatin1Char(' ');
        // Asked first because a table's text lies in its cells. A row prints as [a][b]/ and the
        // column alignments follow the last row.
        if (const auto *table = block->as<MdTableNode>()) {
            for (const MdTableRow &row : table->rows()) {
                for (const MdTableCell &cell : row)
                    line += QLatin1Char('[') + styledText(cell->text()) + QLatin1Char(']');
                line += QLatin1Char('/');
            }
            line += table->metadataValue(MdTableKeys::tableAlignments).toStringList().join(QLatin1Char(','));
        } else if (const StyledText *text = textOf(*block)) {
            // Needed beside the kind, since a quote and a level-four heading are both of kind
            // Paragraph.
            line += block->metadataValue(MetadataKeys::blockType).toString();
            if (const auto *item = block->as<ListItemBlock>())
                line += QStringLiteral(" item%1/%2").arg(item->indent()).arg(item->isOrdered());
            if (const auto *task = block->as<TaskBlock>())
                line += QStringLiteral(" task%1/%2").arg(task->indent()).arg(task->checked());
            line += QStringLiteral(": ") + styledText(*text);
        } else {
            line += block->toDebugString();
        }
        lines << line;
    }
    return lines;
}

} // namespace

TEST_F(EditorCommandsTest, CopyWritesTheSelectedPartAsMarkdown)
{
    load("a**b**c");
    // Offsets count the text without its markup: "abc" from 1 to 2 is the b, and the copy puts the
    // stars back around it.
    select(0, at(1), 0, at(2));
    controller->copy();
    EXPECT_EQ(clipboardText(), QStringLiteral("**b**"));

    load("first one\n\n![pic](p.png)\n\nsecond two");
    // Runs from the o of "one" to the end of "second". The picture between them is inside the
    // selection and still drops out of the copy.
    select(0, at(6), 2, at(6));
    controller->copy();
    EXPECT_EQ(clipboardText(), QStringLiteral("one\n\nsecond"));

    // A bare caret copies nothing and leaves the clipboard alone.
    caretAt(0, at(2));
    controller->copy();
    EXPECT_EQ(clipboardText(), QStringLiteral("one\n\nsecond"));
}

TEST_F(EditorCommandsTest, CopyOffersMarkdownPlainTextAndHtmlAndPasteTakesTheMarkdownFirst)
{
    load("a **bold** and ~~gone~~ word\n\n| x | y |\n| --- | --- |\n| 1 | 2 |\n\nend");
    select(0, at(0), 2, at(3));
    controller->copy();
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    const QString markdown = QString::fromUtf8(data->data(QStringLiteral("text/markdown")));
    // The note was loaded with two tildes and is written with one, so the copy follows the writer
    // and not the loaded file.
    EXPECT_TRUE(markdown.startsWith(QStringLiteral("a **bold** and ~gone~ word\n\n| x | y |")))
        << markdown.toStdString();
    EXPECT_EQ(data->text(), markdown);
    EXPECT_TRUE(data->html().contains(QStringLiteral("<strong>bold</strong>"))) << data->html().toStdString();
    EXPECT_TRUE(data->html().contains(QStringLiteral("<del>gone</del>")));
    EXPECT_TRUE(data->html().contains(QStringLiteral("<table>")));

    // Another program's Markdown beside its own plain rendering: the
    // Markdown is what arrives, as one undo step.
    load("start");
    caretAt(0, at(5));
    auto *both = new QMimeData;
    both->setText(QStringLiteral("plain rendering"));
    both->setData(QStringLiteral("text/markdown"), "**rich**\n\n- item");
    QGuiApplication::clipboard()->setMimeData(both);
    controller->paste();
    // Two blocks arrive but one is added: **rich** joins "start", and with the caret at the
    // paragraph's end there is no rest to split off.
    ASSERT_EQ(controller->document().blockCount(), 2);
    EXPECT_TRUE(markdownOf(*controller).startsWith(QStringLiteral("start**rich**\n\n")));
    EXPECT_EQ(controller->document().blockAt(1)->kind(), BlockKind::ListItem);
    controller->undo();
    EXPECT_EQ(markdownOf(*controller), QStringLiteral("start"));
}

TEST_F(EditorCommandsTest, ALargePasteIsReadAsideAndArrivesAsOneUndoStep)
{
    load("before\n\nafter");
    caretAt(0, at(6));
    QString large;
    // Adds lines until the text reaches the length at which paste() hands the reading to the
    // background and returns at once, as the next check shows.
    for (int i = 0; large.size() < EditorController::kBackgroundPasteLength; ++i)
        large += QStringLiteral("Line %1 with **bold**\n\n- item %1\n\n").arg(i);
    setClipboard(large);
    controller->paste();
    EXPECT_EQ(controller->document().blockCount(), 2) << "the text is still being read";
    nobrel::testing::detail::spinUntil([&] { return controller->document().blockCount() > 2; }, 10000);
    EXPECT_TRUE(markdownOf(*controller).startsWith(QStringLiteral("beforeLine 0 with **bold**")));
    EXPECT_TRUE(markdownOf(*controller).endsWith(QStringLiteral("\n\nafter")));
    controller->undo();
    EXPECT_EQ(markdownOf(*controller), QStringLiteral("before\n\nafter"));

    // A document loaded meanwhile gets nothing.
    caretAt(0, at(6));
    // The clipboard still holds the long text, so this starts the same paste again, and the load
    // replaces the document while it is being read.
    controller->paste();
    load("other");
    // A fixed wait, because a paste that must not arrive gives no event to wait for.
    QTest::qWait(300);
    EXPECT_EQ(markdownOf(*controller), QStringLiteral("other"));
}

TEST_F(EditorCommandsTest, CodeInALargePasteArrivesColouredAndKeepsItsColoursInStepWhenEdited)
{
    load("before");
    caretAt(0, at(6));
    // Each round adds a paragraph and a C++ block that opens a comment on its last line and leaves
    // it open, so text typed at the block's end counts as comment until it is closed.
    QString large;
    for (int i = 0; large.size() < EditorController::kBackgroundPasteLength; ++i)
        large += QStringLiteral("Text %1\n\n```cpp\nint x%1 = %1; // note\n/* open\n```\n\n").arg(i);
    setClipboard(large);
    controller->paste();
    nobrel::testing::detail::spinUntil([&] { return controller->document().blockCount() > 1; }, 10000);
    // Casts unchecked, so the index must belong to a code block. The shared pointer keeps that
    // block alive after an edit has put another in its place.
    const auto codeBlockAt = [&](int index) {
        return std::static_pointer_cast<const ParagraphBlock>(controller->document().blockAt(index));
    };
    QList<int> codeBlocks;
    for (int i = 0; i < controller->document().blockCount(); ++i) {
        if (isCodeBlock(*controller->document().blockAt(i)))
            codeBlocks << i;
    }
    ASSERT_GT(codeBlocks.size(), 100);
    for (const int index : {codeBlocks.first(), codeBlocks.last()}) {
        const auto code = codeBlockAt(index);
        // Without this check two texts that both lack colours would pass the comparison below.
        EXPECT_TRUE(code->text().hasSpans());
        EXPECT_EQ(code->text(), highlightCode(code->text().text(), QStringLiteral("cpp"))) << index;
    }

    // Closing the comment recolours the block from the colours it came with.
    const int first = codeBlocks.first();
    // Holds the block as it was before the edit; codeBlockAt has to be called again for the edited
    // one, because an edit does not change the block in hand.
    const auto code = codeBlockAt(first);
    select(first, at(code->text().length()), first, at(code->text().length()));
    controller->editor().submit(makeRequest(InsertTextAtCaretRequest(QStringLiteral(" */ int y;"))));
    const auto edited = codeBlockAt(first);
    // The yardstick is a fresh run over the whole edited text, so recolouring from the old spans
    // may not end differently from colouring anew.
    EXPECT_EQ(edited->text(), highlightCode(edited->text().text(), QStringLiteral("cpp")));
    EXPECT_NE(edited->text().spans(), code->text().spans());
}

TEST_F(EditorCommandsTest, HtmlOnTheClipboardLeavesRawHtmlOut)
{
    load("text <script>alert(1)</script> [x](javascript:alert(1))");
    select(0, at(0), 0, at(20));
    selectAllAndCopy();
    const QString html = QGuiApplication::clipboard()->mimeData()->html();
    EXPECT_FALSE(html.contains(QStringLiteral("<script>"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("javascript:"))) << html.toStdString();
}

TEST_F(EditorCommandsTest, CopyOfTablesGivesTheirMarkdownOrTheirCells)
{
    const QByteArray table = "| a | b |\n| :--- | ---: |\n| c **d** | e |";
    load(table);
    const auto *node = controller->document().blockAt(0)->as<MdTableNode>();
    ASSERT_TRUE(node);
    select(0, node->firstPosition(), 0, node->lastPosition());
    controller->copy();
    EXPECT_EQ(clipboardText(), markdownOf(*controller));
    EXPECT_TRUE(clipboardText().startsWith(QStringLiteral("| a | b |\n| :-")));

    // The text of this cell is "c d", three characters long, so 0 to 3 covers all of it. The copy
    // is the cell's Markdown without any pipes.
    select(0, cellNodePosition(1, 0, 0), 0, cellNodePosition(1, 0, 3));
    controller->copy();
    EXPECT_EQ(clipboardText(), QStringLiteral("c **d**"));

    // Runs in reading order from the header's last cell into the first cell of the next row: the
    // b, then the c, each on a line of its own.
    select(0, cellNodePosition(0, 1, 0), 0, cellNodePosition(1, 0, 1));
    controller->copy();
    EXPECT_EQ(clipboardText(), QStringLiteral("b\nc"));
}

TEST_F(EditorCommandsTest, CutCopiesAndDeletesTheSelection)
{
    load("helloworld");
    select(0, at(5), 0, at(10));
    controller->cut();
    EXPECT_EQ(clipboardText(), QStringLiteral("world"));
    EXPECT_EQ(markdownOf(*controller), QStringLiteral("hello"));
}

TEST_F(EditorCommandsTest, PasteOfSeveralBlocksSplitsTheParagraph)
{
    load("startend");
    caretAt(0, at(5));
    setClipboard(QStringLiteral("- a\n- b"));
    controller->paste();
    const EditorDocument &document = controller->document();
    // Two items make three blocks: the first item's text joins "start" and is no longer an item,
    // the second keeps its kind, and "end" is split off as the last block.
    ASSERT_EQ(document.blockCount(), 3);
    EXPECT_EQ(document.blockAt(1)->kind(), BlockKind::ListItem);
    QStringList texts;
    for (const BlockPtr &block : document.blocks())
        texts << textOf(*block)->text();
    EXPECT_EQ(texts, QStringList({"starta", "b", "end"}));
    const OptionalSelection &s = controller->selection();
    ASSERT_TRUE(s);
    // The caret stands behind the last pasted character, the b, and not in the split-off
    // paragraph.
    EXPECT_EQ(s->extent, (DocPosition{idAt(1), at(1)}));
}

TEST_F(EditorCommandsTest, PasteOfOneLineInsertsItAndPutsTheCaretAtTheParagraphsEnd)
{
    load("ab");
    caretAt(0, at(1));
    setClipboard(QStringLiteral("**x**"));
    controller->paste();
    EXPECT_EQ(markdownOf(*controller), QStringLiteral("a**x**b"));
    // The text is now "axb" and the caret goes to 3, past the old b, where 2 would be just behind
    // the pasted x.
    EXPECT_EQ(controller->selection()->extent, (DocPosition{idAt(0), at(3)}));

    // Over a selection the text takes its place.
    select(0, at(0), 0, at(2));
    setClipboard(QStringLiteral("y"));
    controller->paste();
    EXPECT_EQ(markdownOf(*controller), QStringLiteral("yb"));
}

TEST_F(EditorCommandsTest, PastingAnAddressOverAWordLinksIt)
{
    load("see docs here");
    // Selects "docs". An address on its own becomes the link's target and leaves the word, where
    // other text would replace it.
    select(0, at(4), 0, at(8));
    setClipboard(QStringLiteral("https://example.com/x"));
    controller->paste();
    EXPECT_EQ(markdownOf(*controller), QStringLiteral("see [docs](https://example.com/x) here"));
}

TEST_F(EditorCommandsTest, PasteIntoATableCellKeepsTheTextInTheCell)
{
    load("| a | b |\n| --- | --- |\n| c | d |");
    caretAt(0, cellNodePosition(1, 1, 1));
    setClipboard(QStringLiteral("**x**\n\ny"));
    controller->paste();
    const auto *table = controller->document().blockAt(0)->as<MdTableNode>();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rowCount(), 2);
    // The empty line between the two paragraphs becomes a single line break, as a cell holds one
    // text and no blocks.
    EXPECT_EQ(table->cellAt(1, 1)->text().text(), QStringLiteral("dx\ny"));
    EXPECT_TRUE(table->cellAt(1, 1)->text().hasAttributionAt(Attribution::bold(), 1));
}

TEST_F(EditorCommandsTest, InsertTableReplacesAnEmptyParagraphAndKeepsAParagraphAfterIt)
{
    load("text\n\n");
    ASSERT_EQ(controller->document().blockCount(), 1);
    caretAt(0, at(4));
    controller->insertTable();
    // The caret stood at the end of a filled paragraph, so the table goes in behind it, and a
    // paragraph is added below because nothing else followed.
    ASSERT_EQ(controller->document().blockCount(), 3);
    const BlockPtr table = controller->document().blockAt(1);
    ASSERT_TRUE(table->as<MdTableNode>());
    EXPECT_EQ(table->as<MdTableNode>()->rowCount(), 2);
    EXPECT_EQ(controller->document().lastBlock()->kind(), BlockKind::Paragraph);
    EXPECT_EQ(controller->selection()->extent, (DocPosition{table->id(), cellNodePosition(0, 0, 0)}));
    EXPECT_TRUE(controller->caretInTable());

    // In an empty paragraph between blocks, the table takes its place.
    load("a\n\nb");
    // The loader makes no block out of empty lines, so the empty paragraph is put in through a
    // request.
    controller->editor().submit(
        makeRequest(InsertBlockAfterRequest(idAt(0), ParagraphBlock::make(newBlockId(), StyledText()))));
    caretAt(1, at(0));
    controller->insertTable();
    // Still three: the table took the empty paragraph's place, and with "b" below it no further
    // paragraph was needed.
    EXPECT_EQ(controller->document().blockCount(), 3);
    EXPECT_TRUE(controller->document().blockAt(1)->as<MdTableNode>());
}

TEST_F(EditorCommandsTest, TableStructureCommandsActOnTheCaretCell)
{
    load("| a | b |\n| --- | --- |\n| c | d |\n\nafter");
    const QString table = idAt(0);
    // Looks the table up by id on every call, because a command may replace the node or remove it;
    // a missing block or one of another kind reads as "gone".
    auto shape = [&] {
        const auto block = controller->document().blockById(table);
        const auto *node = block ? block->as<MdTableNode>() : nullptr;
        return node ? QStringLiteral("%1x%2").arg(node->rowCount()).arg(node->columnCount()) : QStringLiteral("gone");
    };
    caretAt(1, at(0));
    controller->insertTableRow(false); // no caret cell: nothing
    EXPECT_EQ(shape(), QStringLiteral("2x2"));
    caretAt(0, cellNodePosition(1, 0, 0));
    controller->insertTableRow(false);
    EXPECT_EQ(shape(), QStringLiteral("3x2"));
    controller->insertTableColumn(true);
    EXPECT_EQ(shape(), QStringLiteral("3x3"));
    controller->frameScheduler().frameDrawn();
    caretAt(0, cellNodePosition(2, 0, 0));
    controller->deleteTableRow();
    EXPECT_EQ(shape(), QStringLiteral("2x3"));
    caretAt(0, cellNodePosition(1, 2, 0));
    controller->deleteTableColumn();
    EXPECT_EQ(shape(), QStringLiteral("2x2"));
    caretAt(0, cellNodePosition(1, 1, 0));
    controller->deleteTable();
    EXPECT_EQ(shape(), QStringLiteral("gone"));
}

TEST_F(EditorCommandsTest, ToggleTaskTurnsParagraphsAndItemsIntoTasksOnly)
{
    load("#### four\n\n- item\n\n# one\n\n- [ ] task\n\n> quote");
    // A heading of level one turns into a task while one of level four stays, a task turns back
    // into a paragraph, and a quote keeps its kind.
    struct Case
    {
        int block;
        BlockKind after;
    } cases[] = {{0, BlockKind::Paragraph},
                 {1, BlockKind::Task},
                 {2, BlockKind::Task},
                 {3, BlockKind::Paragraph},
                 {4, BlockKind::Paragraph}};
    // Works through one document without reloading, which holds as long as a toggle neither adds
    // nor removes a block.
    for (const Case &c : cases) {
        caretAt(c.block, at(1));
        controller->toggleTask();
        EXPECT_EQ(controller->document().blockAt(c.block)->kind(), c.after) << c.block;
    }
    EXPECT_EQ(textOf(*controller->document().blockAt(2))->text(), QStringLiteral("one"));
}

TEST_F(EditorCommandsTest, StyleTogglesAndLinksChangeTheSelectedText)
{
    load("plain words");
    select(0, at(0), 0, at(5));
    controller->toggleBold();
    controller->toggleItalics();
    controller->toggleStrikethrough();
    const StyledText styled = *textOf(*controller->document().blockAt(0));
    for (const Attribution &style : {Attribution::bold(), Attribution::italics(), Attribution::strikethrough()}) {
        // Selections end before their last offset, style ranges include it: the selection 0 to 5
        // and the range 0 to 4 both mean "plain".
        EXPECT_TRUE(styled.hasAttributionThroughout(style, 0, 4));
        EXPECT_FALSE(styled.hasAttributionWithin(style, 5, 10));
    }
    // The selection is still there, and since all of it is bold, the same command takes the bold
    // off.
    controller->toggleBold();
    EXPECT_FALSE(textOf(*controller->document().blockAt(0))->hasAttributionWithin(Attribution::bold(), 0, 10));

    // Takes its range as an argument and not from the selection. "words" from 6 to 11 gives way to
    // "site", four characters at 6 to 9, and the link lies on the new text.
    controller->applyLink(QStringLiteral("site"), DocRange{{idAt(0), at(6)}, {idAt(0), at(11)}},
                          QStringLiteral("https://example.com"));
    const StyledText linked = *textOf(*controller->document().blockAt(0));
    EXPECT_EQ(linked.text(), QStringLiteral("plain site"));
    EXPECT_TRUE(linked.hasAttributionThroughout(Attribution::link(QStringLiteral("https://example.com")), 6, 9));
}

TEST_F(EditorCommandsTest, ReadOnlyDocumentsCanBeCopiedButNotChanged)
{
    load("keep this", true);
    select(0, at(0), 0, at(4));
    controller->copy();
    EXPECT_EQ(clipboardText(), QStringLiteral("keep"));
    controller->cut();
    setClipboard(QStringLiteral("- x\n- y"));
    controller->paste();
    controller->toggleBold();
    controller->toggleTask();
    controller->insertTable();
    EXPECT_EQ(markdownOf(*controller), QStringLiteral("keep this"));
}

TEST_F(EditorCommandsTest, PasteIntoABlockWithoutTextIsAnError)
{
    load("a\n\n---\n\nb");
    caretAt(1, NodePosition::upstream());
    setClipboard(QStringLiteral("x\n\ny"));
    EXPECT_THROW(controller->paste(), std::invalid_argument);
    // The transaction was closed: editing goes on.
    typeAtEnd(*controller, QStringLiteral("c"));
    // Neither x nor y stayed behind: the three blocks are those loaded, the last one with the
    // typed c.
    EXPECT_EQ(controller->document().blockCount(), 3);
    EXPECT_EQ(textOf(*controller->document().lastBlock())->text(), QStringLiteral("bc"));
}

// Select All, Copy, then Paste into an empty document gives the same blocks,
// texts and styles, for documents made of every block kind but images and
// rules (which copying leaves out by design).
TEST_F(EditorCommandsTest, CopyAndPasteOfAWholeDocumentKeepsItsContent)
{
    // The seed is fixed and pick() uses the raw generator, whose sequence the C++ standard lays
    // down, so a failing round can be run again with the same documents. The argument of pick()
    // must be above zero.
    std::mt19937 random(20261216);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    // Holds words a careless writer could spoil: a_b has an underscore, 3.5 begins like a numbered
    // item, and two have letters outside ASCII.
    const QStringList words = {"alpha", "beta", "gamma", "delta", "x1", "über", "naïve", "a_b", "3.5"};
    auto inlineText = [&] {
        QStringList parts;
        const int n = 1 + pick(5);
        for (int i = 0; i < n; ++i) {
            const QString w = words[pick(words.size())];
            switch (pick(7)) {
            case 0: parts << "**" + w + "**"; break;
            case 1: parts << "*" + w + "*"; break;
            case 2: parts << "~~" + w + "~~"; break;
            case 3: parts << "`" + w + "`"; break;
            case 4: parts << "[" + w + "](https://e.com/" + w + ")"; break;
            default: parts << w;
            }
        }
        return parts.join(QLatin1Char(' '));
    };
    auto block = [&]() -> QString {
        switch (pick(9)) {
        case 0: return QStringLiteral("#").repeated(1 + pick(6)) + " " + inlineText();
        case 1: return "- " + inlineText() + "\n- " + inlineText();
        case 2: return "1. " + inlineText() + "\n2. " + inlineText();
        case 3: return QStringLiteral("- [%1] ").arg(pick(2) ? "x" : " ") + inlineText();
        case 4: return "> " + inlineText();
        case 5: return "```python\nx = 1\nprint(x)\n```";
        case 6: return "| " + inlineText() + " | b |\n| --- | :---: |\n| c | " + inlineText() + " |";
        default: return inlineText();
        }
    };

    for (int round = 0; round < 30; ++round) {
        QStringList blocks;
        const int n = 1 + pick(6);
        for (int i = 0; i < n; ++i)
            blocks << block();
        const QString markdown = blocks.join(QStringLiteral("\n\n"));
        load(markdown.toUtf8());
        controller->selectAll();
        controller->copy();

        load("", false, other.get());
        other->goToNode(other->document().firstBlock()->id());
        other->paste();
        // Measured against the document as loaded, not against the generated Markdown, so
        // spellings the writer changes, such as two tildes to one, do not matter.
        EXPECT_EQ(contentOf(other->document()), contentOf(controller->document()))
            << markdown.toStdString() << "\n--- clipboard:\n"
            << clipboardText().toStdString();
    }
}

TEST_F(EditorCommandsTest, HeadingLevelsChangeParagraphsAndHeadingsOnly)
{
    const QByteArray note =
        "para\n\n## two\n\n> quote\n\n- item\n\n```\ncode\n```\n\n| a |\n| --- |\n| b |\n\n> # inner";
    // The line that changes in the written note; none when nothing may.
    struct Case
    {
        int block;
        NodePosition caret;
        // 0 makes a plain paragraph, 1 to 6 a heading of that level.
        int level;
        QString from;
        QString to;
    } cases[] = {
        {0, at(2), 3, "para", "### para"},
        {1, at(0), 0, "## two", "two"},
        // A heading would take the quote, the item or the code away.
        {2, at(1), 1, {}, {}},
        {3, at(1), 1, {}, {}},
        {4, at(1), 1, {}, {}},
        {5, cellNodePosition(1, 0, 0), 1, {}, {}},
        // A heading inside a quote stays in it.
        {6, at(1), 0, "> # inner", "> inner"},
        {6, at(1), 6, "> # inner", "> ###### inner"},
    };
    for (const Case &c : cases) {
        load(note);
        // Starts from the note as the editor writes it, then swaps the one line. replace() changes
        // every match, so from has to occur once in the note.
        QString expected = markdownOf(*controller);
        if (!c.from.isEmpty())
            expected.replace(c.from, c.to);
        caretAt(c.block, c.caret);
        controller->setHeadingLevel(c.level);
        EXPECT_EQ(markdownOf(*controller).toStdString(), expected.toStdString()) << c.block << " " << c.level;
    }

    // Over several blocks, each paragraph and heading, as one undo step.
    load("one\n\n## two\n\n> three");
    // The ends lie in mid-paragraph, and still the whole of each block counts. The quote is passed
    // over, and the second block has the level already.
    select(0, at(1), 2, at(2));
    controller->setHeadingLevel(2);
    EXPECT_EQ(markdownOf(*controller), QStringLiteral("## one\n\n## two\n\n> three"));
    controller->undo();
    EXPECT_EQ(markdownOf(*controller), QStringLiteral("one\n\n## two\n\n> three"));

    load("keep", true);
    caretAt(0, at(0));
    controller->setHeadingLevel(1);
    EXPECT_EQ(markdownOf(*controller), QStringLiteral("keep"));
}

TEST_F(EditorCommandsTest, InlineCodeTogglesOverTheSelectionOutsideCode)
{
    load("say hello\n\n```\nsome code\n```");
    select(0, at(4), 0, at(9));
    controller->toggleInlineCode();
    EXPECT_EQ(markdownOf(*controller), QStringLiteral("say `hello`\n\n```\nsome code\n```"));
    // The selection outlasts the first toggle, so the second takes the code style off again.
    controller->toggleInlineCode();
    EXPECT_EQ(markdownOf(*controller), QStringLiteral("say hello\n\n```\nsome code\n```"));
    select(1, at(0), 1, at(4));
    controller->toggleInlineCode();
    EXPECT_EQ(markdownOf(*controller), QStringLiteral("say hello\n\n```\nsome code\n```"));
}

TEST_F(EditorCommandsTest, InsertTableTakesItsRowsAndColumns)
{
    struct Case
    {
        // Counts the header, so 4 rows are the header and three below it.
        int rows;
        int columns;
        QString markdown;
    } cases[] = {
        {4, 3, "|  |  |  |\n| --- | --- | --- |\n|  |  |  |\n|  |  |  |\n|  |  |  |\n"},
        // The header alone, and sizes below one taken as one.
        {1, 1, "|  |\n| --- |\n"},
        {0, -2, "|  |\n| --- |\n"},
    };
    for (const Case &c : cases) {
        load("");
        caretAt(0, at(0));
        ASSERT_TRUE(controller->canInsertTable());
        controller->insertTable(c.rows, c.columns);
        const auto *table = controller->document().blockAt(0)->as<MdTableNode>();
        ASSERT_TRUE(table) << c.rows;
        EXPECT_EQ(table->rowCount(), std::max(1, c.rows));
        EXPECT_EQ(table->columnCount(), std::max(1, c.columns));
        // Trimmed on both sides because the table may have an empty paragraph below it, whose line
        // breaks are not the point here.
        EXPECT_EQ(markdownOf(*controller).trimmed().toStdString(), c.markdown.trimmed().toStdString()) << c.rows;
        // In the new table another cannot go.
        EXPECT_FALSE(controller->canInsertTable());
    }
}

TEST_F(EditorCommandsTest, AlignColumnSetsTheCaretColumnsAlignmentOnly)
{
    load("| a | b |\n| --- | :---: |\n| c | d |");
    caretAt(0, cellNodePosition(1, 0, 1));
    controller->alignTableColumn(QStringLiteral("right"));
    EXPECT_EQ(markdownOf(*controller), QStringLiteral("| a | b |\n| ---: | :---: |\n| c | d |"));
    // A caret in the header serves as well as one in the body; the alignment belongs to the
    // column.
    caretAt(0, cellNodePosition(0, 1, 0));
    controller->alignTableColumn(QStringLiteral("left"));
    EXPECT_EQ(markdownOf(*controller), QStringLiteral("| a | b |\n| ---: | :--- |\n| c | d |"));
    EXPECT_TRUE(controller->isDirty());
    controller->undo();
    EXPECT_EQ(markdownOf(*controller), QStringLiteral("| a | b |\n| ---: | :---: |\n| c | d |"));

    // Outside a table, and in a read-only note, nothing changes.
    load("text\n\n| a |\n| --- |\n| b |", true);
    // Both carets are tried in the read-only note: in the table, where the lock has to hold, and
    // in the paragraph, where there is no column either.
    caretAt(1, cellNodePosition(1, 0, 0));
    controller->alignTableColumn(QStringLiteral("center"));
    caretAt(0, at(1));
    controller->alignTableColumn(QStringLiteral("center"));
    EXPECT_EQ(markdownOf(*controller), QStringLiteral("text\n\n| a |\n| --- |\n| b |"));
}
