// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// The input method inside table cells, with the events Qt's input methods
// send: preedit while composing, commit strings with replacement ranges.
#include "blocks/md_table_cell_position.h"
#include "tables/table_aware_ime_overrides.h"

#include "screen_fixture.h"

#include <gtest/gtest.h>

using namespace nobrel::app::screentest;

namespace {

// Rows count from 0 with the header, and the line of dashes is not a row: "a" is cell (0, 0) and
// "d" is cell (1, 1). The table is a single block, so tests that open only this text address it as
// block 0.
const QByteArray kTable = "| a | b |\n| --- | --- |\n| c | d |";

QString firstLines(const QString &markdown, int count)
{
    // mid() stops at the end of the list, so a count above the number of lines gives the whole
    // text.
    return markdown.split(QLatin1Char('\n')).mid(0, count).join(QLatin1Char('\n'));
}

} // namespace

TEST(TableImeTest, ChinesePreeditShowsInTheCellAndCommitsIntoIt)
{
    Fixture f(kTable);
    // Row 1, column 0, offset 1: right after the "c".
    f.placeCaret(0, cellNodePosition(1, 0, 1));
    QTest::qWait(10);
    const QRectF before = f.view()->inputMethodQuery(Qt::ImCursorRectangle).toRectF();
    f.ime(QStringLiteral("ni"));
    f.ime(QStringLiteral("nihao"));
    EXPECT_EQ(f.view()->preeditText(), QStringLiteral("nihao"));
    EXPECT_EQ(f.markdown(), QString::fromUtf8(kTable)) << "composing text is not in the document";
    const QRectF composing = f.view()->inputMethodQuery(Qt::ImCursorRectangle).toRectF();
    // The rectangle is compared with the one taken before composing. Five letters of preedit must
    // move it clearly to the right, while the next check allows only two pixels of vertical drift.
    EXPECT_GT(composing.x(), before.x() + 10) << "the input method's cursor follows the preedit in the cell";
    EXPECT_NEAR(composing.center().y(), before.center().y(), 2) << "the preedit stays on the cell's line";

    // A commit with an empty preedit ends the composition: "nihao" disappears and the two
    // characters enter the cell in its place.
    f.ime(QString(), QStringLiteral("\u4F60\u597D"));
    EXPECT_TRUE(f.view()->preeditText().isEmpty());
    EXPECT_EQ(f.markdown(), QStringLiteral("| a | b |\n| --- | --- |\n| c\u4F60\u597D | d |"));
    // The caret was at offset 1 and each of the two characters is one UTF-16 unit, so it ends at
    // 3.
    EXPECT_EQ(f.controller->selection()->extent.position, cellNodePosition(1, 0, 3));
}

TEST(TableImeTest, KoreanCommitsASyllableAndKeepsComposingTheNextInTheCell)
{
    Fixture f(kTable);
    f.placeCaret(0, cellNodePosition(0, 1, 1));
    f.ime(QStringLiteral("\u3147"));
    f.ime(QStringLiteral("\uC548"));
    // One event does two things: it commits the finished syllable and starts the preedit of the
    // next. The committed text has to land first, with the new preedit following it in the same
    // cell.
    f.ime(QStringLiteral("\u3134"), QStringLiteral("\uC548"));
    EXPECT_EQ(f.view()->preeditText(), QStringLiteral("\u3134"));
    f.ime(QStringLiteral("\uB155"));
    f.ime(QString(), QStringLiteral("\uB155"));
    EXPECT_EQ(firstLines(f.markdown(), 1), QStringLiteral("| a | b\uC548\uB155 |"));
    EXPECT_EQ(f.controller->selection()->extent.position, cellNodePosition(0, 1, 3));
}

// Replacement ranges are relative to the caret; they stop at the cell's
// edges, because the separators the input method sees between cells are
// not text it may replace.
TEST(TableImeTest, ReplacementRangesReplaceTextOfTheCaretsCellOnly)
{
    struct Case
    {
        const char *name;
        QByteArray markdown;
        int row, column, offset;
        QString commit;
        int replacementStart, replacementLength;
        QString expectedFirstRows;
    };
    // The ranges worked out: in the first case the caret is at 2, so start -1 and length 1 cover
    // offsets 1 to 2, the kana. In the second the caret is at 1, and -3 with length 3 reaches from
    // -2 to 1, which is cut to 0 to 1, just the "b". In the third, 0 to 5 is cut to 0 to 1, the
    // "a".
    const Case cases[] = {
        {"reconversion of the kana before the caret", "| a\u304B | b |\n| --- | --- |\n| c | d |", 0, 0, 2,
         QStringLiteral("\u4F73"), -1, 1, QStringLiteral("| a\u4F73 | b |")},
        {"a range reaching into the previous cell is clipped", kTable, 0, 1, 1, QStringLiteral("X"), -3, 3,
         QStringLiteral("| a | X |")},
        {"a range past the cell's end is clipped", kTable, 0, 0, 0, QStringLiteral("Y"), 0, 5,
         QStringLiteral("| Y | b |")},
        {"an empty commit over a range deletes it", kTable, 0, 1, 1, QString(), -1, 1, QStringLiteral("| a |  |")},
    };
    for (const Case &c : cases) {
        // Each case gets a fresh screen and note, so an edit made by one cannot change the offsets
        // of the next.
        Fixture f(c.markdown);
        f.placeCaret(0, cellNodePosition(c.row, c.column, c.offset));
        f.ime(QString(), c.commit, c.replacementStart, c.replacementLength);
        EXPECT_EQ(firstLines(f.markdown(), 1), c.expectedFirstRows) << c.name;
        EXPECT_TRUE(f.markdown().endsWith(QStringLiteral("| c | d |"))) << c.name << ": other rows untouched";
    }
}

TEST(TableImeTest, TypingOverCellsSelectedAcrossTheTableReplacesThem)
{
    Fixture f(kTable);
    // In reading order this covers "b" and "c". Both cells are emptied and the text goes into the
    // first of them; "a" and "d" lie outside the selection and stay, and so does the shape of the
    // table.
    f.select(0, cellNodePosition(0, 1, 0), cellNodePosition(1, 0, 1));
    f.ime(QString(), QStringLiteral("Z"));
    EXPECT_EQ(f.markdown(), QStringLiteral("| a | Z |\n| --- | --- |\n|  | d |"));

    // A composition over a selection commits into it the same way.
    f.select(0, cellNodePosition(1, 1, 0), cellNodePosition(1, 1, 1));
    // The preedit starts while "d" is still selected, and the commit that follows replaces it.
    f.ime(QStringLiteral("ka"));
    f.ime(QString(), QStringLiteral("\u304B"));
    EXPECT_EQ(f.markdown(), QStringLiteral("| a | Z |\n| --- | --- |\n|  | \u304B |"));
}

TEST(TableImeTest, LineBreaksAndSelectionsOutsideOneTableAreLeftToTheFramework)
{
    // The paragraph is block 0 here, which makes the table block 1.
    Fixture f("before\n\n" + kTable);
    const TableAwareImeOverrides *overrides = f.screen->imeOverrides();
    ASSERT_NE(overrides, nullptr);
    // ImeInput takes the commit text first and the preedit second, the reverse of the fixture's
    // ime().
    const ImeInput lineBreak{QStringLiteral("\n"), QString(), 0, 0};
    const ImeInput letter{QStringLiteral("x"), QString(), 0, 0};

    // This selection lies within one table, so the two refusals below come from the input itself
    // and not from where the selection is.
    f.select(1, cellNodePosition(0, 0, 0), cellNodePosition(1, 1, 1));
    EXPECT_FALSE(overrides->handle(f.controller->editor(), lineBreak));
    EXPECT_FALSE(overrides->handle(f.controller->editor(), ImeInput{QString(), QStringLiteral("x"), 0, 0}))
        << "a preedit alone is the view's to show";

    const QString paragraph = f.controller->document().blockAt(0)->id();
    const QString table = f.controller->document().blockAt(1)->id();
    f.controller->editor().submit(makeRequest(
        SetSelectionRequest(DocSelection{{paragraph, NodePosition::text(2)}, {table, cellNodePosition(0, 0, 1)}},
                            SelectionChangeKind::selectionExpansion, SelectionReasons::userInteraction)));
    // handle() returns false when it leaves the input alone. The same letter is tried again below
    // with the caret in the paragraph, so only the selection differs between the two checks.
    EXPECT_FALSE(overrides->handle(f.controller->editor(), letter)) << "the selection spans two blocks";

    f.placeCaret(0, NodePosition::text(2));
    EXPECT_FALSE(overrides->handle(f.controller->editor(), letter)) << "not in a table";
    // Input that was refused must not have been applied in part: the note still reads as it was
    // opened.
    EXPECT_EQ(f.markdown(), QStringLiteral("before\n\n") + QString::fromUtf8(kTable));
}
