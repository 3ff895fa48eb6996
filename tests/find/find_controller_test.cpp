// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "../support/controller_test_support.h"
#include "setup/editor_setup.h"

#include "blocks/md_table_node.h"
#include "find/find_controller.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <random>

#include <gtest/gtest.h>

using namespace nobrel::editor;
using namespace nobrel::editor::testing;
using namespace nobrel::framework;

namespace {

// Searches and replaces in notes loaded from temporary files, with a real editor controller
// underneath. A test opens the search with a query, steps, edits or replaces, and then reads the
// matches, the current index and the editor's selection, which follows the current match. Opening,
// changing the query or options and replacing give their results at once. Edits typed into the
// document are picked up later, so tests let the event loop run before they read the matches. The
// last two tests cover the texts kept between searches and the index built on a worker.
class FindControllerTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The find controller was built on the editor controller, so it goes first, while the
        // editor is still whole.
        find.reset();
        controller->dispose();
        waitIdle(*controller);
    }

    void load(const QByteArray &markdown, bool readOnly = false)
    {
        // Each load gets a new file name, so a second load in one test opens another note and not
        // the one already open.
        const QString file = m_dir.filePath(QStringLiteral("note%1.md").arg(++m_files));
        writeFile(file, markdown);
        run(controller->openFile(file, readOnly));
    }

    QString idAt(int index) const { return controller->document().blockAt(index)->id(); }
    // Only for blocks with a text of their own: textOf() gives null for others, and the result is
    // used unchecked.
    QString textAt(int index) const { return textOf(*controller->document().blockAt(index))->text(); }

    void caretAt(int index, int offset)
    {
        controller->editor().submit(
            makeRequest(SetSelectionRequest(DocSelection::collapsed({idAt(index), NodePosition::text(offset)}),
                                            SelectionChangeKind::caretPlacement, SelectionReasons::userInteraction)));
    }

    /// The selected range as "index:start-end" for a text block selection.
    QString selected() const
    {
        const OptionalSelection &s = controller->selection();
        if (!s)
            return QStringLiteral("none");
        // Base comes before extent, unsorted, so a backward selection shows its larger offset
        // first. A position that is not plain text, such as one in a table cell, shows as -1.
        return QStringLiteral("%1:%2-%3")
            .arg(controller->document().indexOf(s->base.blockId))
            .arg(s->base.position.isText() ? s->base.position.asText().offset : -1)
            .arg(s->extent.position.isText() ? s->extent.position.asText().offset : -1);
    }

    /// History entries that change the document.
    int documentEdits() const
    {
        int count = 0;
        // The history also holds entries without a document edit, such as selection changes, so
        // its plain size would not count the edits.
        for (const HistoryEntry &entry : controller->editor().history().undoEntries())
            count += entry.containsDocumentEdit() ? 1 : 0;
        return count;
    }

    /// Undoes up to the last entry that changed the document.
    void undoEdit()
    {
        while (const HistoryEntry *last = controller->editor().history().lastEntry()) {
            // Read before the undo, because undo() takes the entry off the history and `last` may
            // then no longer be valid.
            const bool edit = last->containsDocumentEdit();
            controller->undo();
            if (edit)
                return;
        }
    }

    QTemporaryDir m_dir;
    int m_files = 0;
    std::shared_ptr<EditorController> controller = createEditorController();
    std::unique_ptr<FindController> find = std::make_unique<FindController>(*controller);
};

} // namespace

TEST_F(FindControllerTest, OpeningWithASeedSelectsTheFirstMatchAtOrAfterTheCaret)
{
    load("one cat\n\ntwo cat\n\nthree cat");
    // The caret is at offset 2 of "two cat", before the match at 4 to 7. The match in the first
    // block lies behind it, so the current index starts at 1 and not 0.
    caretAt(1, 2);
    find->open(QStringLiteral("cat"));
    EXPECT_TRUE(find->isOpen());
    EXPECT_EQ(find->matches().size(), 3);
    EXPECT_EQ(find->currentIndex(), 1);
    EXPECT_EQ(selected(), QStringLiteral("1:4-7"));
    EXPECT_EQ(find->focusRequests(), 1);

    // The view scrolls to the match once the selection is laid out.
    QSignalSpy reveal(find.get(), &FindController::revealRequested);
    EXPECT_EQ(reveal.count(), 0);
    // Stands in for a drawn frame. The request waits for it, because a new selection has no place
    // on the screen before layout.
    controller->frameScheduler().frameDrawn();
    EXPECT_EQ(reveal.count(), 1);
    EXPECT_EQ(find->revealPosition(), (DocPosition{idAt(1), NodePosition::text(4)}));
}

TEST_F(FindControllerTest, NextAndPreviousWrapAtBothEnds)
{
    // The matches start at 0, 4 and 8, so going back from the first lands on 8 to 9.
    load("a x a x a");
    find->open(QStringLiteral("a"));
    ASSERT_EQ(find->currentIndex(), 0);
    find->previous();
    EXPECT_EQ(find->currentIndex(), 2);
    EXPECT_EQ(selected(), QStringLiteral("0:8-9"));
    find->next();
    EXPECT_EQ(find->currentIndex(), 0);
    find->next();
    EXPECT_EQ(find->currentIndex(), 1);
}

TEST_F(FindControllerTest, EditsCauseOneSearchPerBurstAndKeepTheCurrentMatchsPlace)
{
    load("cat cat cat");
    find->open(QStringLiteral("cat"));
    find->next();
    ASSERT_EQ(find->currentIndex(), 1);
    QSignalSpy searches(find.get(), &FindController::highlightsChanged);
    // Three edits in one turn of the event loop: delete the first "cat ".
    for (int i = 0; i < 4; ++i) {
        // Each pass deletes the character before offset 1, the first of the block, so four passes
        // remove "cat ". The caret is set again each time because deleting moves it to 0.
        caretAt(0, 1);
        controller->editor().submit(makeRequest(DeleteBackwardRequest()));
    }
    ASSERT_EQ(textAt(0), QStringLiteral("cat cat"));
    // Nothing is searched while the edits are being made; the single search runs when the event
    // loop gets its turn.
    EXPECT_EQ(searches.count(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(searches.count(), 1);
    EXPECT_EQ(find->matches().size(), 2);
    // The old current match started at 4; the first match at or after that
    // place is now the second one.
    EXPECT_EQ(find->currentIndex(), 1);
}

TEST_F(FindControllerTest, ReplaceSelectsTheNextMatchAfterTheInsertedText)
{
    load("cat cat");
    find->open(QStringLiteral("cat"), true);
    // The replacement contains the query itself. After one replacement the matches start at 0, 5
    // and 9, and the inserted text ends at 8, so the current match has to be the one at 9. Picking
    // 5 would make repeated replacing work on its own output.
    find->setReplacement(QStringLiteral("cats cat"));
    ASSERT_TRUE(find->canReplace());
    // Edits are counted as a difference, so whatever the history held before does not matter.
    const int edits = documentEdits();
    EXPECT_TRUE(find->replaceCurrent());
    EXPECT_EQ(documentEdits(), edits + 1);
    EXPECT_EQ(textAt(0), QStringLiteral("cats cat cat"));
    EXPECT_EQ(find->matches().size(), 3);
    EXPECT_EQ(find->currentIndex(), 2);
    EXPECT_EQ(selected(), QStringLiteral("0:9-12"));
    undoEdit();
    EXPECT_EQ(textAt(0), QStringLiteral("cat cat"));
}

TEST_F(FindControllerTest, ReplaceAllGoesPastTheDisplayLimitInOneUndoableStep)
{
    // 7000 matches in two paragraphs, more than the match list holds. The closing "end" protects
    // the second paragraph's last space, which Markdown would drop at the end of a paragraph, so
    // that text can be compared exactly.
    load(QByteArray("ab ").repeated(3500) + "\n\n" + QByteArray("ab ").repeated(3500) + "end");
    find->open(QStringLiteral("ab"));
    ASSERT_TRUE(find->tooMany());
    find->setReplacement(QStringLiteral("xyz"));
    const int edits = documentEdits();
    // The count covers every match in the document, not just those in the shortened list.
    EXPECT_EQ(find->replaceAll(), 7000);
    EXPECT_EQ(documentEdits(), edits + 1);
    EXPECT_FALSE(textAt(0).contains(QStringLiteral("ab")));
    EXPECT_EQ(textAt(1), QString(QStringLiteral("xyz ")).repeated(3500) + QStringLiteral("end"));
    EXPECT_TRUE(find->matches().isEmpty());
    // The caret stands after the last replacement.
    EXPECT_EQ(selected(), QStringLiteral("1:%1-%1").arg(3499 * 4 + 3));
    undoEdit();
    EXPECT_EQ(textAt(1), QString(QStringLiteral("ab ")).repeated(3500) + QStringLiteral("end"));
}

TEST_F(FindControllerTest, RegexReplacementExpandsGroupsOnlyInRegexMode)
{
    load("k=v, a=b");
    find->open(QStringLiteral("(\\w)=(\\w)"));
    find->setReplacement(QStringLiteral("$2:$1"));
    EXPECT_EQ(find->replaceAll(), 0); // literal mode: the pattern text is not in the note
    // The third argument switches regular expressions on. The same query now matches "k=v" and
    // "a=b", and "$2:$1" swaps the two groups of each.
    find->setOptions(find->options().copyWith({}, {}, true));
    EXPECT_EQ(find->replaceAll(), 2);
    EXPECT_EQ(textAt(0), QStringLiteral("v:k, b:a"));

    load("k=v");
    find->setQuery(QStringLiteral("="));
    // The default options go back to literal mode while the replacement text stays, so "$2:$1" is
    // inserted as it stands.
    find->setOptions(FindOptions());
    find->replaceAll();
    EXPECT_EQ(textAt(0), QStringLiteral("k$2:$1v"));
}

TEST_F(FindControllerTest, ReplacementTakesTheStylesOfTheFirstReplacedCharacter)
{
    load("a **bold** word");
    find->open(QStringLiteral("bold"));
    find->setReplacement(QStringLiteral("strong"));
    find->replaceAll();
    const StyledText text = *textOf(*controller->document().blockAt(0));
    EXPECT_EQ(text.text(), QStringLiteral("a strong word"));
    // "strong" takes characters 2 to 7, two more than "bold" did. The bold has to cover the longer
    // word and still stop before the space at 8.
    EXPECT_TRUE(text.hasAttributionThroughout(Attribution::bold(), 2, 7));
    EXPECT_FALSE(text.hasAttributionWithin(Attribution::bold(), 8, 12));
}

TEST_F(FindControllerTest, TableCellMatchesAreHighlightedInTheirCellsAndReplaced)
{
    load("x cat\n\n| cat | b |\n| --- | --- |\n| c | cat cat |\n");
    find->open(QStringLiteral("cat"));
    const QString table = idAt(1);
    // The third value of a span marks the current match. It is set here and in none of the cells,
    // since opening the search selected the match in the paragraph.
    EXPECT_EQ(find->spansForNode(idAt(0)), (QVector<FindSpan>{{2, 5, true}}));
    const FindCellSpans cells = find->spansForTable(table);
    // Cells are keyed by row and column. The divider line is no row, so "cat cat" is in row 1.
    EXPECT_EQ(cells.value({0, 0}), (QVector<FindSpan>{{0, 3, false}}));
    EXPECT_EQ(cells.value({1, 1}), (QVector<FindSpan>{{0, 3, false}, {4, 7, false}}));

    find->next();
    const OptionalSelection &s = controller->selection();
    ASSERT_TRUE(s);
    // Both ends must be cell positions before the next line reads an offset from one of them.
    ASSERT_TRUE(cellPositionOf(s->base.position) && cellPositionOf(s->extent.position));
    EXPECT_EQ(cellPositionOf(s->extent.position)->offset(), 3);
    EXPECT_EQ(find->selectedPlainText(), QStringLiteral("cat"));

    find->setReplacement(QStringLiteral("dog"));
    // One match in the paragraph, one in the header cell and two in the last cell. Cells without a
    // match keep their text.
    EXPECT_EQ(find->replaceAll(), 4);
    const auto *after = controller->document().blockAt(1)->as<MdTableNode>();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->cellAt(0, 0)->text().text(), QStringLiteral("dog"));
    EXPECT_EQ(after->cellAt(1, 1)->text().text(), QStringLiteral("dog dog"));
    EXPECT_EQ(after->cellAt(0, 1)->text().text(), QStringLiteral("b"));
}

TEST_F(FindControllerTest, ClosingDropsHighlightsAndReopeningSearchesTheSameQuery)
{
    load("cat");
    find->open(QStringLiteral("cat"), true);
    find->setFieldFocused(true);
    find->close();
    EXPECT_FALSE(find->isOpen());
    EXPECT_FALSE(find->showReplace());
    EXPECT_FALSE(find->isFieldFocused());
    EXPECT_TRUE(find->spansForNode(idAt(0)).isEmpty());
    EXPECT_TRUE(find->matches().isEmpty());
    // Opened without a seed: close() dropped the matches but kept the query, and it is searched
    // again.
    find->open();
    EXPECT_EQ(find->query(), QStringLiteral("cat"));
    EXPECT_EQ(find->matches().size(), 1);
}

TEST_F(FindControllerTest, InvalidPatternShowsAnErrorAndDropsTheOldMatches)
{
    load("f(x)");
    find->open(QStringLiteral("x"));
    find->setOptions(FindOptions().copyWith({}, {}, true));
    ASSERT_EQ(find->matches().size(), 1);
    // The note does contain "(x" as plain text, so an empty match list shows that the broken
    // pattern is not searched literally instead.
    find->setQuery(QStringLiteral("(x"));
    EXPECT_TRUE(find->error().has_value());
    EXPECT_TRUE(find->matches().isEmpty());
    EXPECT_EQ(find->currentIndex(), -1);
}

TEST_F(FindControllerTest, ReadOnlyDocumentsCanBeSearchedButNotReplaced)
{
    load("cat cat", true);
    find->open(QStringLiteral("cat"), true);
    find->setReplacement(QStringLiteral("dog"));
    EXPECT_EQ(find->matches().size(), 2);
    EXPECT_FALSE(find->canReplace());
    EXPECT_FALSE(find->replaceCurrent());
    EXPECT_EQ(find->replaceAll(), 0);
    EXPECT_EQ(textAt(0), QStringLiteral("cat cat"));
}

TEST_F(FindControllerTest, FollowsTheDocumentAcrossAReload)
{
    load("cat");
    find->open(QStringLiteral("cat"));
    // Nothing is called on `find` after the load; it runs its query on the new document by itself.
    load("cat and cat");
    EXPECT_EQ(find->matches().size(), 2);
    // Edits of the new document are watched too.
    typeAtEnd(*controller, QStringLiteral(" cat"));
    QCoreApplication::processEvents();
    EXPECT_EQ(find->matches().size(), 3);
}

TEST_F(FindControllerTest, SelectedTextServesAsSeedOnlyWithinOneBlock)
{
    load("alpha beta\n\ngamma");
    // The selection runs backwards, from 10 to 6, and still gives the text in reading order.
    controller->editor().submit(makeRequest(
        SetSelectionRequest(DocSelection{{idAt(0), NodePosition::text(10)}, {idAt(0), NodePosition::text(6)}},
                            SelectionChangeKind::selectionExpansion, SelectionReasons::userInteraction)));
    EXPECT_EQ(find->selectedPlainText(), QStringLiteral("beta"));
    controller->editor().submit(makeRequest(
        SetSelectionRequest(DocSelection{{idAt(0), NodePosition::text(6)}, {idAt(1), NodePosition::text(2)}},
                            SelectionChangeKind::selectionExpansion, SelectionReasons::userInteraction)));
    EXPECT_EQ(find->selectedPlainText(), std::nullopt);
    caretAt(1, 1);
    // A caret gives no value rather than an empty string, so it can't serve as an empty seed.
    EXPECT_EQ(find->selectedPlainText(), std::nullopt);
}

TEST_F(FindControllerTest, DisposedControllerIgnoresLaterEdits)
{
    load("cat");
    find->open(QStringLiteral("cat"));
    find->dispose();
    typeAtEnd(*controller, QStringLiteral(" cat"));
    QCoreApplication::processEvents();
    // The note now holds two matches, but the list stays as it was at dispose(): it is neither
    // updated nor cleared.
    EXPECT_EQ(find->matches().size(), 1);
    find->setFieldFocused(true);
    EXPECT_FALSE(find->isFieldFocused());
}

// The controller keeps the document's texts between searches and patches
// them after each edit; what it finds must stay what a fresh search finds.
TEST_F(FindControllerTest, MatchesAfterRandomEditsAreThoseOfAFreshSearch)
{
    load("cat and a cat\n\n| cat | x |\n| --- | --- |\n| concat | cat |\n\ncatalogue\n\n- a cat\n- [ ] cat\n");
    // The queries take turns by round, so the kept texts are searched with other options and as a
    // regular expression between edits. The anchored pattern also depends on where each text
    // begins, which splitting and joining blocks change.
    const QVector<QPair<QString, FindOptions>> queries = {{"cat", FindOptions()},
                                                          {"cat", FindOptions().copyWith({}, true)},
                                                          {"^c\\w+", FindOptions().copyWith({}, {}, true)}};
    // The seed is fixed, so a failing round can be repeated.
    std::mt19937 rng(7);
    // The pieces can form or break a match across an edit: "c" typed before "at" makes a new
    // "cat", and "Cat " differs from the query in case.
    const QStringList typed = {"cat", " ", "c", "at", "Cat "};
    int newIds = 0;
    for (int round = 0; round < 60; ++round) {
        const auto &[query, options] = queries[round % queries.size()];
        find->setOptions(options);
        find->open(query);
        const int edits = 1 + int(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            // 0 and 1 insert text, 2 splits a block, 3 deletes backwards, 4 undoes and 5 redoes.
            // Undo and redo matter because they can change blocks away from the caret.
            const int op = int(rng() % 6);
            if (op == 4) {
                controller->undo();
                continue;
            }
            if (op == 5) {
                controller->redo();
                continue;
            }
            // Gathered anew for each edit, since the one before may have split, joined or restored
            // blocks. The table has no text of its own and is left out, so its cells are not typed
            // into.
            QVector<int> textBlocks;
            for (int i = 0; i < controller->document().blockCount(); ++i) {
                if (textOf(*controller->document().blockAt(i)))
                    textBlocks.append(i);
            }
            ASSERT_FALSE(textBlocks.isEmpty());
            const int index = textBlocks[int(rng() % textBlocks.size())];
            // The added 1 lets the caret stand after the last character and keeps the divisor
            // above zero for an empty block.
            caretAt(index, int(rng() % (textAt(index).size() + 1)));
            if (op <= 1)
                controller->editor().submit(makeRequest(InsertTextAtCaretRequest(typed[int(rng() % typed.size())])));
            else if (op == 2)
                controller->editor().submit(makeRequest(NewlineAtCaretRequest(QStringLiteral("new%1").arg(newIds++))));
            else
                controller->editor().submit(makeRequest(DeleteBackwardRequest()));
        }
        // Lets the search for this round's edits run, so up to four edits are patched into the
        // kept texts in one go.
        QCoreApplication::processEvents();
        const FindResult fresh = findMatches(controller->document(), query, options);
        // Stops at the first difference, since later rounds build on the same document and would
        // only repeat it.
        ASSERT_EQ(find->matches(), fresh.matches) << "round " << round;
        EXPECT_EQ(find->tooMany(), fresh.tooMany);
        // Closing drops the kept texts; the next open builds them again.
        if (round % 10 == 9)
            find->close();
    }
}

TEST_F(FindControllerTest, TheIndexCutOnAWorkerIsTakenOnlyByAnUnchangedDocument)
{
    load("alpha beta\n\nbeta gamma\n");
    // Left alone, the bar's index arrives from the worker and is used.
    find->open();
    // The wait keeps the event loop running, which the worker's result needs in order to arrive; a
    // plain sleep would not do that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return find->isIndexReady(); }, 5000));
    find->setQuery(QStringLiteral("beta"));
    EXPECT_EQ(find->matches().size(), 2);
    find->close();
    EXPECT_FALSE(find->isIndexReady());

    // An edit while the worker runs: its chunks miss the edit and are
    // dropped, and the search still sees the edit.
    find->open();
    typeAtEnd(*controller, QStringLiteral(" beta"));
    // Gives the worker time to deliver its outdated result, so the search below would miss the
    // typed "beta" if that result were taken.
    QTest::qWait(200);
    find->setQuery(QStringLiteral("beta"));
    EXPECT_EQ(find->matches().size(), 3);
    // Now the index comes from the search itself, and a further edit has to be patched into it:
    // three matches become four.
    typeAtEnd(*controller, QStringLiteral(" beta"));
    QCoreApplication::processEvents();
    EXPECT_EQ(find->matches().size(), 4);
}
