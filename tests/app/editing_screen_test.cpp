// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "screen_fixture.h"

#include "app/raw_source_screen.h"
#include "controller/raw_source_controller.h"

#include <gtest/gtest.h>

#include <QImage>

namespace nobrel::app::screentest {
namespace {

QByteArray longCodeBlock(int lines)
{
    QByteArray markdown = "# Long code\n\nIntro paragraph.\n\n```python\n";
    for (int i = 1; i <= lines; ++i)
        markdown += "line " + QByteArray::number(i) + " = " + QByteArray::number(i) + "\n";
    markdown += "```\n\nAfter.";
    return markdown;
}

/// The note as written to its file after the pending changes are saved.
QString savedFile(Fixture &f)
{
    awaitTask(f.controller->saveNow());
    QFile file(f.path);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

/// The longest run of rows in `rect` of the view's picture with no text in it.
int longestBlankRun(DocumentView *view, const QRect &rect)
{
    const QImage image = view->viewport()->grab().toImage();
    int run = 0;
    int longest = 0;
    for (int y = std::max(0, rect.top()); y <= std::min(image.height() - 1, rect.bottom()); ++y) {
        bool ink = false;
        for (int x = rect.left(); x <= rect.right() && !ink; ++x)
            ink = qGray(image.pixel(x, y)) < 128;
        run = ink ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

TEST(EditingScreenTest, PagingThroughALongCodeBlockDrawsEveryLineAndTypesWhereTheCaretIs)
{
    Fixture f(longCodeBlock(500));
    f.placeCaret(0, TextOffsetPosition{0});
    const QString codeId = f.controller->document().blockAt(2)->id();
    const auto checkDrawn = [&](const char *step) {
        // Every line of code is text: no stretch of the box as tall as two lines may be empty.
        const QRectF caret = *f.view()->caretRectFor(f.controller->editor().composer().selection()->extent);
        const QRect columns(int(caret.left()) + 2, 0, 120, f.view()->viewport()->height());
        EXPECT_LT(longestBlankRun(f.view(), columns), int(2 * caret.height())) << step;
    };
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(f.view(), Qt::Key_PageDown);
    ASSERT_EQ(f.controller->editor().composer().selection()->extent.blockId, codeId);
    checkDrawn("after Page Down three times");
    QTest::keyClick(f.view(), Qt::Key_PageUp);
    checkDrawn("after Page Up");
    // The line the caret is drawn on takes the typing.
    const int offset = f.controller->editor().composer().selection()->extent.position.asText().offset;
    const QString code = f.controller->document().blockAt(2)->as<ParagraphBlock>()->text().text();
    const int lineStart = int(code.lastIndexOf(QLatin1Char('\n'), offset - 1)) + 1;
    const QString line = code.mid(lineStart, code.indexOf(QLatin1Char('\n'), lineStart) - lineStart);
    QTest::keyClick(f.view(), Qt::Key_Home);
    QTest::keyClicks(f.view(), QStringLiteral("typed "));
    EXPECT_TRUE(savedFile(f).contains(QStringLiteral("\ntyped ") + line + QLatin1Char('\n')));
}

TEST(EditingScreenTest, AStyleOverASelectionWithSpacesAtItsEdgesStylesOnlyTheWords)
{
    struct Case
    {
        int caret;
        QVector<std::pair<int, Qt::KeyboardModifiers>> keys; // Right presses with their modifiers
        Qt::Key style;
        QString written;
    };
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers word = Qt::ShiftModifier | Qt::ControlModifier;
    const QVector<Case> cases = {
        {5, {{5, shift}}, Qt::Key_I, QStringLiteral("alpha *beta* gamma")},
        {5, {{1, word}}, Qt::Key_I, QStringLiteral("alpha *beta* gamma")},
        {6, {{5, shift}}, Qt::Key_B, QStringLiteral("alpha **beta** gamma")},
        {5, {{6, shift}}, Qt::Key_B, QStringLiteral("alpha **beta** gamma")},
        {4, {{3, shift}}, Qt::Key_I, QStringLiteral("alph*a b*eta gamma")}, // spaces inside stay styled
    };
    for (const Case &c : cases) {
        Fixture f("alpha beta gamma");
        f.placeCaret(0, TextOffsetPosition{c.caret});
        for (const auto &[count, modifiers] : c.keys)
            for (int i = 0; i < count; ++i)
                QTest::keyClick(f.view(), Qt::Key_Right, modifiers);
        QTest::keyClick(f.view(), c.style, Qt::ControlModifier);
        EXPECT_EQ(savedFile(f), c.written) << c.caret;
        // The same keys again take the style off the words.
        QTest::keyClick(f.view(), c.style, Qt::ControlModifier);
        EXPECT_EQ(savedFile(f), QStringLiteral("alpha beta gamma")) << c.caret;
    }
}

TEST(EditingScreenTest, ACodeBlockReadFromAFileHasNoExtraLineAndATypedClosingFenceLeavesItCleanly)
{
    Fixture f("```\nx = 1\n```\n\nafter");
    // No empty last line: Down from the only line of code reaches the text after it.
    f.placeCaret(0, TextOffsetPosition{0});
    QTest::keyClick(f.view(), Qt::Key_Down);
    QTest::keyClick(f.view(), Qt::Key_Home);
    QTest::keyClicks(f.view(), QStringLiteral("z"));
    EXPECT_EQ(savedFile(f), QStringLiteral("```\nx = 1\n```\n\nzafter"));
    QTest::keyClick(f.view(), Qt::Key_Backspace);

    // Enter at the end of the code opens a line; a fence typed there closes the block.
    f.placeCaret(0, TextOffsetPosition{5});
    QTest::keyClick(f.view(), Qt::Key_Return);
    QTest::keyClicks(f.view(), QStringLiteral("y"));
    QTest::keyClick(f.view(), Qt::Key_Return);
    QTest::keyClicks(f.view(), QStringLiteral("```"));
    // The Enter that ends the fence's line adds nothing: the fence left the block already.
    QTest::keyClick(f.view(), Qt::Key_Return);
    QTest::keyClicks(f.view(), QStringLiteral("next"));
    EXPECT_EQ(savedFile(f), QStringLiteral("```\nx = 1\ny\n```\n\nnext\n\nafter"));
    // A later Enter in the paragraph is an ordinary one.
    QTest::keyClick(f.view(), Qt::Key_Return);
    QTest::keyClicks(f.view(), QStringLiteral("more"));
    EXPECT_EQ(savedFile(f), QStringLiteral("```\nx = 1\ny\n```\n\nnext\n\nmore\n\nafter"));
}

TEST(EditingScreenTest, ACodeBlockThatEndsTheNoteIsLeftByDownCtrlEnterAndEscape)
{
    struct Case
    {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int caret;
    };
    const QVector<Case> cases = {
        {"Down on the last line", Qt::Key_Down, Qt::NoModifier, 7},
        {"Ctrl+Enter", Qt::Key_Return, Qt::ControlModifier, 1},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, 3},
    };
    for (const Case &c : cases) {
        Fixture f("intro\n\n```\nx = 1\ny = 2\n```");
        f.placeCaret(1, TextOffsetPosition{c.caret});
        QTest::keyClick(f.view(), c.key, c.modifiers);
        QTest::keyClicks(f.view(), QStringLiteral("below"));
        EXPECT_EQ(savedFile(f), QStringLiteral("intro\n\n```\nx = 1\ny = 2\n```\n\nbelow")) << c.name;
        if (c.key == Qt::Key_Down)
            continue; // the code block no longer ends the note
        // Pressed again, the key makes a paragraph right under the code.
        f.placeCaret(1, TextOffsetPosition{c.caret});
        QTest::keyClick(f.view(), c.key, c.modifiers);
        QTest::keyClicks(f.view(), QStringLiteral("!"));
        EXPECT_EQ(savedFile(f), QStringLiteral("intro\n\n```\nx = 1\ny = 2\n```\n\n!\n\nbelow")) << c.name;
    }
    // Down on the first line of the code stays a move inside it.
    Fixture f("```\nx = 1\ny = 2\n```");
    f.placeCaret(0, TextOffsetPosition{0});
    QTest::keyClick(f.view(), Qt::Key_Down);
    QTest::keyClicks(f.view(), QStringLiteral("#"));
    EXPECT_EQ(savedFile(f), QStringLiteral("```\nx = 1\n#y = 2\n```"));
}

TEST(EditingScreenTest, EnterInAQuoteWritesTheNextParagraphOfTheSameQuoteAndTwiceLeavesIt)
{
    Fixture f("");
    f.placeCaret(0, TextOffsetPosition{0});
    QTest::keyClicks(f.view(), QStringLiteral("> a"));
    QTest::keyClick(f.view(), Qt::Key_Return);
    QTest::keyClicks(f.view(), QStringLiteral("b"));
    QTest::keyClick(f.view(), Qt::Key_Return);
    QTest::keyClicks(f.view(), QStringLiteral("c"));
    EXPECT_EQ(savedFile(f), QStringLiteral("> a\n>\n> b\n>\n> c"));
    // Enter on the empty paragraph it makes ends the quote.
    QTest::keyClick(f.view(), Qt::Key_Return);
    QTest::keyClick(f.view(), Qt::Key_Return);
    QTest::keyClicks(f.view(), QStringLiteral("out"));
    EXPECT_EQ(savedFile(f), QStringLiteral("> a\n>\n> b\n>\n> c\n\nout"));
    // Enter at the start of a quote paragraph read from the file keeps the quote one too.
    Fixture read("> first\n\nafter");
    read.placeCaret(0, TextOffsetPosition{0});
    QTest::keyClick(read.view(), Qt::Key_Return);
    EXPECT_EQ(savedFile(read), QStringLiteral(">\n>\n> first\n\nafter"));
}

/// The note's file as it is on disk now.
QString fileText(const Fixture &f)
{
    QFile file(f.path);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

TEST(EditingScreenTest, RawSourceIsWrittenHalfASecondAfterTypingStopsWhileRawModeStaysOn)
{
    // Not the normal form: with untouched Markdown kept, the raw view shows
    // these bytes and the file keeps them as typed.
    const QByteArray written = "- a\n- b\n\nSome _text_";
    for (const bool keep : {false, true}) {
        Fixture f(written);
        f.controller->setKeepUntouchedMarkdown(keep);
        editor::RawSourceController raw(*f.controller);
        RawSourceScreen screen(raw);
        raw.enter();
        screen.show();
        screen.setFocus();
        if (keep) {
            EXPECT_EQ(screen.toPlainText(), QString::fromUtf8(written));
        }
        QTest::keyClick(&screen, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(&screen, QStringLiteral(" here"));
        EXPECT_TRUE(raw.isActive());
        QTRY_VERIFY_WITH_TIMEOUT(fileText(f).endsWith(QStringLiteral(" here")), 5000);
        EXPECT_TRUE(raw.isActive());
        if (keep)
            EXPECT_EQ(fileText(f), QString::fromUtf8(written) + QStringLiteral(" here"));
        else
            EXPECT_EQ(fileText(f), QStringLiteral("  * a\n  * b\n\nSome *text* here"));
        // Leaving raw mode reads nothing more back: the document has it already.
        const auto steps = f.controller->editor().history().undoEntries().size();
        raw.exit();
        EXPECT_EQ(f.controller->editor().history().undoEntries().size(), steps);
        raw.dispose();
    }
}

TEST(EditingScreenTest, UndoTakesTypingBackAWordOrAPauseAtATime)
{
    Fixture f("");
    qint64 now = 0;
    f.controller->editor().history().setClock([&now] { return now; });
    f.placeCaret(0, TextOffsetPosition{0});
    QTest::keyClicks(f.view(), QStringLiteral("One two, three. Four"));
    now += 1500; // a pause in the middle of a word
    QTest::keyClicks(f.view(), QStringLiteral("th"));
    const QStringList expected = {QStringLiteral("One two, three. Four"), QStringLiteral("One two, three. "),
                                  QStringLiteral("One two, "), QStringLiteral("One "), QString()};
    // The text itself: the writer spells a trailing space as an entity.
    const auto text = [&f] { return textOf(*f.controller->document().blockAt(0))->text(); };
    for (const QString &step : expected) {
        f.controller->undo();
        EXPECT_EQ(text(), step);
    }
    // Redo brings the words back in the same steps.
    f.controller->redo();
    EXPECT_EQ(text(), QStringLiteral("One "));
}

} // namespace
} // namespace nobrel::app::screentest
