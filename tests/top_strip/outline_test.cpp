// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// The outline: which blocks are headings, the panel and its jump, and the
// index that follows edits without reading the whole note again.
#include "strip_fixture.h"

#include "framework/edit/edit_requests.h"

#include <QLabel>
#include <QListView>

using namespace nobrel::top_strip;
using namespace nobrel::top_strip::testing;
using namespace nobrel::framework;
using nobrel::editor::testing::run;
using nobrel::editor::testing::writeFile;

namespace {

// These tests drive a real editor through edit requests, naming each target block by its visible
// text. Outlines are compared as flat string lists, so one failed check shows the whole
// difference.
class OutlineTest : public StripFixture
{
protected:
    // With the default name this overwrites the note that the fixture's constructor already
    // opened. Another name makes a second file, which is how a test switches notes.
    void open(const QByteArray &markdown, const QString &name = QStringLiteral("note.md"))
    {
        const QString path = host.path(QStringLiteral("notes/") + name);
        writeFile(path, markdown);
        run(editor->openFile(path));
    }

    // The text must match the block's current text exactly, so a heading is found without its
    // markers, and after typing only under its new wording. The first match in document order
    // wins. A miss records a failure without stopping the test and returns an empty id.
    QString idOfBlockWithText(const QString &text) const
    {
        const BlockList blocks = editor->document().blocks();
        for (const BlockPtr &block : blocks) {
            if (const auto *t = block->as<TextBlock>(); t && t->text().text() == text)
                return block->id();
        }
        ADD_FAILURE() << "no block " << text.toStdString();
        return {};
    }

    // The offset counts within the block's text, not the Markdown source: offset 5 in "## Alpha"
    // is the end of the title.
    void caretAt(const QString &blockId, int offset = 0)
    {
        editor->editor().submit(
            makeRequest(SetSelectionRequest(DocSelection::collapsed({blockId, NodePosition::text(offset)}),
                                            SelectionChangeKind::caretPlacement, SelectionReasons::userInteraction)));
    }

    void type(const QString &text) { editor->editor().submit(makeRequest(InsertTextAtCaretRequest(text))); }

    // A level 2 entry titled Two becomes "2 Two", so a wrong level and a wrong title both show up
    // in a plain list comparison.
    static QStringList describe(const QVector<OutlineEntry> &entries)
    {
        QStringList result;
        for (const OutlineEntry &entry : entries)
            result.append(QString::number(entry.level) + QLatin1Char(' ') + entry.title);
        return result;
    }
};

TEST_F(OutlineTest, ListsHeadingBlocksOnly)
{
    open("## Two\n\n### Three  \n\nprose\n\n#\n\n```\n# in code\n```\n\n| # in cell |\n| --- |\n| x |\n\n"
         "> quoted\n\n- item\n- [ ] task\n\n---\n\n###### Six");
    // Trailing spaces after "Three" are dropped and a bare "#" gets a placeholder title. The "#"
    // lines inside the code fence and the table cell are no headings, and neither are the quote,
    // the list items or the rule.
    EXPECT_EQ(describe(outlineOf(editor->document())),
              (QStringList{QStringLiteral("2 Two"), QStringLiteral("3 Three"), QStringLiteral("1 Untitled heading"),
                           QStringLiteral("6 Six")}));
}

TEST_F(OutlineTest, PanelIndentsFromTheShallowestLevelAndJumpsToTheChosenHeading)
{
    open("intro\n\n## Alpha\n\nfirst\n\n### Beta\n\nsecond\n\n## Gamma");
    showStrip();
    // The caret goes in before the panel opens, so that the row selected on opening can be checked
    // against it.
    caretAt(idOfBlockWithText(QStringLiteral("second")), 3);

    click(strip->outlineButton());
    AnchoredPopover *popover = openPopover();
    ASSERT_NE(popover, nullptr);
    auto *panel = qobject_cast<OutlinePanel *>(popover->content());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->width(), OutlinePanel::panelWidth);
    EXPECT_LE(panel->height(), OutlinePanel::maxHeight);
    // Right edge under the button's right edge.
    const QRect button(strip->outlineButton()->mapTo(window.get(), QPoint(0, 0)), strip->outlineButton()->size());
    EXPECT_EQ(popover->panel()->geometry().right(), button.right());
    // The levels are 2, 3 and 2. The shallowest one present gets the base indent of 16 even though
    // it is not level 1, and Beta, one level deeper, gets 16 more.
    EXPECT_EQ(panel->indentOf(0), 16);
    EXPECT_EQ(panel->indentOf(1), 32);
    EXPECT_EQ(panel->indentOf(2), 16);
    QListView *list = panel->list();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->currentIndex().row(), 1) << "the caret is in Beta's section";

    // Down and Return choose Gamma; the caret goes to its start.
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == list; }));
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    // openPopover() skips closed layers, so null here means closed, even if the object has yet to
    // be deleted.
    EXPECT_EQ(openPopover(), nullptr);
    ASSERT_TRUE(editor->selection().has_value());
    EXPECT_EQ(*editor->selection(),
              DocSelection::collapsed({idOfBlockWithText(QStringLiteral("Gamma")), NodePosition::text(0)}));

    // A click on an entry does the same.
    click(strip->outlineButton());
    // The panel and list are fetched again because the earlier pointers belong to the popover that
    // has closed.
    panel = qobject_cast<OutlinePanel *>(openPopover()->content());
    list = panel->list();
    // An item view takes its mouse events on the viewport, and visualRect() is in viewport
    // coordinates.
    click(list->viewport(), list->visualRect(list->model()->index(0, 0)).center());
    EXPECT_EQ(editor->selection()->extent.blockId, idOfBlockWithText(QStringLiteral("Alpha")));
}

TEST_F(OutlineTest, ChoosingAHeadingDeletedMeanwhileOnlyClosesThePanel)
{
    open("## Alpha\n\ntext\n\n## Gone");
    showStrip();
    caretAt(idOfBlockWithText(QStringLiteral("text")), 2);
    click(strip->outlineButton());
    auto *panel = qobject_cast<OutlinePanel *>(openPopover()->content());
    editor->editor().submit(makeRequest(DeleteBlockRequest(idOfBlockWithText(QStringLiteral("Gone")))));
    // Taken after the deletion, so a selection change made by the deletion itself would not be
    // blamed on the click.
    const OptionalSelection before = editor->selection();
    QListView *list = panel->list();
    // Row 1 was Gone when the panel opened; its block id no longer names a block in the document.
    click(list->viewport(), list->visualRect(list->model()->index(1, 0)).center());
    EXPECT_EQ(openPopover(), nullptr);
    EXPECT_EQ(editor->selection(), before);
}

TEST_F(OutlineTest, ANoteWithoutHeadingsSaysSo)
{
    open("just prose\n\n- a list");
    showStrip();
    click(strip->outlineButton());
    ASSERT_NE(openPopover(), nullptr);
    auto *empty = openPopover()->content()->findChild<QLabel *>(QStringLiteral("outline-empty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), QStringLiteral("No headings"));
}

TEST_F(OutlineTest, TheIndexFollowsEditsWithoutReadingTheWholeNoteAgain)
{
    open("## Alpha\n\nbody\n\n## Beta\n\nmore");
    OutlineIndex index(editor);
    // The baseline is taken after construction, so the index's first reading does not count.
    const int rebuilds = index.rebuildCount();
    // A fresh outline of the document is the reference. Matching it is only half the proof, since
    // an index that reread everything would match too; the rebuild count compared at the end
    // supplies the other half.
    auto expectInStep = [&](const char *after) {
        EXPECT_EQ(describe(index.entries()), describe(outlineOf(editor->document()))) << after;
    };

    caretAt(idOfBlockWithText(QStringLiteral("Alpha")), 5);
    type(QStringLiteral(" one"));
    expectInStep("typing in a heading");
    caretAt(idOfBlockWithText(QStringLiteral("body")), 0);
    // Typed at offset 0, the marker turns the paragraph into a level 1 heading, which makes three
    // entries: Alpha one, body and Beta.
    type(QStringLiteral("# "));
    expectInStep("a paragraph turned into a heading");
    EXPECT_EQ(index.entries().size(), 3);
    editor->editor().submit(makeRequest(NewlineAtCaretRequest(QStringLiteral("new-block"))));
    expectInStep("a block inserted before headings");
    editor->editor().submit(makeRequest(DeleteBlockRequest(idOfBlockWithText(QStringLiteral("Beta")))));
    expectInStep("a heading deleted");
    editor->undo();
    expectInStep("undo");
    editor->replaceDocumentFromRawText(QStringLiteral("# Fresh\n\n#### Deep"), 0);
    expectInStep("the whole text replaced");
    // Even replacing the whole text must not count as a rebuild, as long as the same note stays
    // open.
    EXPECT_EQ(index.rebuildCount(), rebuilds);

    caretAt(idOfBlockWithText(QStringLiteral("Deep")), 1);
    // Fresh is entry 0 and Deep is entry 1.
    EXPECT_EQ(index.currentEntry(), 1);

    // Another note: read whole, once.
    open("### Other", QStringLiteral("other.md"));
    EXPECT_EQ(describe(index.entries()), QStringList{QStringLiteral("3 Other")});
    // -1 stands for no current entry: the caret placed in Deep does not carry over to the heading
    // of the new note.
    EXPECT_EQ(index.currentEntry(), -1);
}

} // namespace
