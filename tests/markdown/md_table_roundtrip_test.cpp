// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "../support/md_table_test_support.h"
#include "framework/edit/document_positions.h"
#include "framework/edit/text_boundaries.h"
#include "framework/model/block_id.h"
#include "markdown/document_content_equality.h"
#include "markdown/markdown_reader.h"
#include "markdown/markdown_writer.h"

#include <gtest/gtest.h>

#include <random>

using namespace nobrel::editor;
using namespace nobrel::editor::tabletest;
using namespace nobrel::framework;
using namespace nobrel::framework::testkit;

namespace {

/// Where the document differs from what its own Markdown reads back as.
QString readBackDifference(const EditorDocument &document)
{
    // Compares documents and not texts, so a table may be spelled otherwise than it was loaded as
    // long as it reads the same.
    const QString markdown = documentToMarkdown(document);
    const EditorDocument reread = markdownToDocument(markdown);
    const QString difference = firstContentDifference(document, reread);
    // The Markdown is added only to a real difference. An empty result must keep meaning "no
    // difference", as the tests compare with an empty string.
    return difference.isEmpty() ? QString() : difference + QStringLiteral("\n--- markdown:\n") + markdown;
}

} // namespace

TEST(MdTableRoundTripTest, EditedTablesReadBackWithTheirCellsAndAlignments)
{
    const EditorDocument loaded =
        markdownToDocument(QStringLiteral("intro\n\n| a | b |\n| :--- | ---: |\n| 1 | 2 |\n\nend"));
    // The table is the second block, after "intro". Its id is the handle for the whole test, as
    // the edits change the table but keep the id.
    const QString tableId = loaded.blockAt(1)->id();
    TableEditor ed(TestDoc{loaded.blocks(), std::nullopt}, caretIn(tableId, 1, 0, 1));
    // The caret stands after the "1" of the first body cell, so the text becomes "1|x\y"; the
    // doubled backslash is C++ spelling for one.
    ed.type("|x\\y"); // a pipe and a backslash
    ed.press(Qt::Key_Return, Qt::ShiftModifier); // a line break inside the cell
    ed.type("`p|q`"); // a code span holding a pipe
    // The new column lands between "a" and "b", so the cell selected next, row 1 column 1, is
    // empty and "b" moves to column 2.
    ed.submit(InsertTableColumnRequest(tableId, 1));
    ed.select(caretIn(tableId, 1, 1, 0));
    ed.type("`q`");
    ed.type(" **bold**");
    ed.press(Qt::Key_Tab);
    // Tab has moved to the cell holding "2" with the caret behind it, which gives "2end".
    ed.type("end");
    ed.press(Qt::Key_Tab); // appends a row
    ed.frames.frameDrawn();
    ed.type("new");
    ed.submit(InsertTableRowRequest(tableId, 1));
    // Takes away the old first column with the "1|x\y" cell and the "new" just typed, then the
    // next request puts an empty column in its place. That is why "new" is missing from the grid
    // below and its last row is empty.
    ed.submit(RemoveTableColumnRequest(tableId, 0));
    ed.submit(InsertTableColumnRequest(tableId, 0));
    ed.select(caretIn(tableId, 0, 0, 0));
    ed.type("h[l](https://x.org)");

    const MdTableNode &table = *ed.table(tableId);
    EXPECT_EQ(gridOf(table),
              (QVector<QStringList>{{"hl", "", "b"}, {"", "", ""}, {"", "q bold", "2end"}, {"", "", ""}}));
    // Alignments move with their columns: "left" went with the removed one, "right" stayed with
    // "b", and the two inserted columns have none.
    EXPECT_EQ(table.metadataValue(MdTableKeys::tableAlignments).toStringList(), (QStringList{"none", "none", "right"}));
    EXPECT_EQ(readBackDifference(ed.document), QString());

    // The first column went with its pipes and backslashes; check them separately.
    TableEditor cells(TestDoc{loaded.blocks(), std::nullopt}, caretIn(tableId, 1, 0, 1));
    cells.type("|x\\y");
    cells.press(Qt::Key_Return, Qt::ShiftModifier);
    cells.type("`p|q`");
    // The cell holds plain characters: the backticks became a code style when typed, and pipes get
    // their escapes only when the table is written.
    EXPECT_EQ(cells.table(tableId)->cellAt(1, 0)->text().text(), "1|x\\y\np|q");
    EXPECT_EQ(readBackDifference(cells.document), QString());
}

TEST(MdTablePropertyTest, RandomEditingKeepsTablesSoundAndReadable)
{
    // Characters that mean something to a table cell's Markdown: pipes,
    // backslashes, line breaks and grapheme clusters.
    const QStringList typing = {"a", "Z", "|", "\\", "\n", "é", QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD")};
    // Fixed seeds make a failure repeatable. The generator's sequence is set by the C++ standard,
    // and the remainder in pick avoids the library distributions, whose results may differ between
    // implementations.
    for (const unsigned seed : {1u, 2u, 3u, 4u}) {
        std::mt19937 random(seed);
        // Gives 0 to n - 1. For n of 0 or less it returns 0 without drawing a number, which also
        // avoids a division by zero.
        auto pick = [&](int n) { return n <= 0 ? 0 : int(random() % unsigned(n)); };
        TableEditor ed(doc({para("top"), table({{"h1", "h2", "h3"}, {"a", "b|c", "x\\|"}}), para("bottom")}));
        QStringList trail;
        for (int step = 0; step < 400; ++step) {
            const EditorDocument &document = ed.document;
            QString tableId;
            const MdTableNode *table = nullptr;
            for (const BlockPtr &block : document.blocks()) {
                // The assignment is intended: table stays null when no block matches, and the
                // branches below test for that. It points into the document as the step found it,
                // so each branch reads it before its request is carried out.
                if ((table = block->as<MdTableNode>())) {
                    tableId = block->id();
                    break;
                }
            }
            // Carets land between grapheme clusters, as the view places them.
            auto randomCell = [&]() {
                const int row = pick(table->rowCount()), column = pick(table->columnCount());
                const QString text = table->cellAt(row, column)->text().text();
                // Starts with 0, so an empty cell still offers one place. The thumbs-up with its
                // skin tone takes four UTF-16 units but adds a single boundary, and no caret lands
                // inside it.
                QVector<int> boundaries{0};
                while (boundaries.last() < text.size())
                    boundaries << nextGraphemeBoundary(text, boundaries.last());
                return DocPosition{tableId, cell(row, column, boundaries[pick(boundaries.size())])};
            };
            // The order of the branches sets the odds, because an action whose condition fails
            // falls to a later one. With a table, 4 to 6 type; without one, 0 to 3 type as well.
            // Some draws, such as 14, match nothing and leave an idle step.
            const int action = pick(16);
            trail << QString::number(action);
            if (table && action <= 2) {
                // For action 2 both ends are drawn separately, so a selection may run backwards or
                // span several cells.
                const DocPosition p = randomCell();
                ed.select(action == 2 ? DocSelection{randomCell(), p} : DocSelection::collapsed(p));
            } else if (table && action == 3) {
                ed.select({{tableId, NodePosition::upstream()}, {tableId, NodePosition::downstream()}});
            } else if (action == 4 && !table) {
                ed.select(DocSelection::collapsed(endOfBlock(*document.blockAt(pick(document.blockCount())))));
            } else if (action <= 6) {
                ed.type(typing[pick(typing.size())]);
            } else if (action == 7) {
                ed.submit(DeleteBackwardRequest());
            } else if (action == 8) {
                ed.submit(DeleteForwardRequest());
            } else if (action == 9 && ed.composer.selection() && isValidSelection(document, *ed.composer.selection())) {
                ed.submit(PasteRequest(ed.caret(), "p\r\nq|r\\"));
            } else if (table && action == 10) {
                // The indices deliberately reach past the table. With 2 rows, inserting draws from
                // -1 to 2 and removing from 0 to 2, so requests outside the table must leave it
                // sound too.
                const int n = pick(4);
                if (n == 0)
                    ed.submit(InsertTableRowRequest(tableId, pick(table->rowCount() + 2) - 1));
                else if (n == 1)
                    ed.submit(RemoveTableRowRequest(tableId, pick(table->rowCount() + 1)));
                else if (n == 2)
                    ed.submit(InsertTableColumnRequest(tableId, pick(table->columnCount() + 2) - 1));
                else
                    ed.submit(RemoveTableColumnRequest(tableId, pick(table->columnCount() + 1)));
            } else if (action == 11) {
                const int keys[] = {Qt::Key_Tab,       Qt::Key_Backtab, Qt::Key_Return,
                                    Qt::Key_Backspace, Qt::Key_Delete,  Qt::Key_Down};
                const int key = keys[pick(6)];
                // Backtab gets Shift every time; the other keys get it in about one of four
                // presses.
                ed.press(key, key == Qt::Key_Backtab || pick(4) == 0 ? Qt::ShiftModifier : Qt::NoModifier);
            } else if (action == 12) {
                ed.pipeline.undo();
            } else if (action == 13) {
                ed.pipeline.redo();
            } else if (!table && action == 15) {
                // Bring a table back when the random walk removed it.
                ed.submit(InsertBlockAfterRequest(document.lastBlock()->id(),
                                                  makeTable({{"n1", "n2"}, {"", ""}}, newBlockId())));
            }
            ed.frames.frameDrawn(); // a frame passes between user actions
            ed.now += 37;

            const QString where =
                QStringLiteral("seed %1 step %2, actions %3").arg(seed).arg(step).arg(trail.join(','));
            for (const BlockPtr &block : ed.document.blocks()) {
                if (const auto *t = block->as<MdTableNode>()) {
                    // A failed assertion ends the whole test, so later steps do not run on a
                    // broken table.
                    ASSERT_GE(t->rowCount(), 1) << where.toStdString();
                    for (const MdTableRow &row : t->rows())
                        ASSERT_EQ(row.size(), t->columnCount()) << where.toStdString();
                }
            }
            if (const OptionalSelection &selection = ed.composer.selection()) {
                // Inside a table both ends are; outside, neither end claims a cell.
                ASSERT_TRUE(isValidSelection(ed.document, *selection))
                    << where.toStdString() << " " << selection->toString().toStdString();
            }
            // The tables read back from their own Markdown (paragraph edge cases,
            // like a trailing empty paragraph, are the paragraph writer's matter).
            BlockList tables;
            for (const BlockPtr &block : ed.document.blocks()) {
                // The paragraph after each table keeps neighbouring tables apart and has text, so
                // it cannot cause a difference of its own.
                if (block->as<MdTableNode>())
                    tables << block << ParagraphBlock::make(newBlockId(), StyledText(QStringLiteral("between")));
            }
            if (!tables.isEmpty()) {
                ASSERT_EQ(readBackDifference(EditorDocument(tables)), QString()) << where.toStdString();
            }
        }
    }
}
