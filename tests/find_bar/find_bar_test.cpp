// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// The find bar driven with real keys and clicks over a real find controller
// and a note loaded from disk.
#include "find_bar/find_bar.h"

#include "../support/controller_test_support.h"
#include "blocks/md_table_node.h"
#include "find/find_controller.h"
#include "setup/editor_setup.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace nobrel::editor;
using namespace nobrel::editor::testing;
using nobrel::find_bar::FindBar;

namespace {

// The editor and find controllers are built with the fixture, but the bar exists only after
// show(), so a test calls show() before it uses bar, control(), count() or click(). The find
// controller is built over the editor, which is why controller is declared first.
class FindBarTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Taken down in reverse order of building: the bar was given references to both
        // controllers, and the find controller one to the editor. A test may already have reset
        // the bar, and then this reset does nothing.
        bar.reset();
        find.reset();
        controller->dispose();
        waitIdle(*controller);
    }

    /// Loads `markdown`, opens the find controller (as the Find command does)
    /// and shows a bar of `width` over it, with the keyboard in the find field.
    void show(const QByteArray &markdown, int width = 700, bool readOnly = false, bool withReplace = false)
    {
        const QString file = m_dir.filePath(QStringLiteral("note.md"));
        writeFile(file, markdown);
        run(controller->openFile(file, readOnly));
        find->open({}, withReplace);
        // The bar is built after find->open(), so it has to pick up a session that is already
        // open. The wait for focus below checks that it does.
        bar = std::make_unique<FindBar>(*find, *controller);
        bar->resize(width, bar->sizeHint().height());
        bar->show();
        // Qt reports hasFocus() only for a widget in the active window, so the bar's window is
        // activated before focus is checked.
        QApplication::setActiveWindow(bar.get());
        // ASSERT_ macros return from the function they stand in, so it must return void, and a
        // failure here leaves show() but not the test that called it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(bar.get()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return bar->findField()->hasFocus(); }));
    }

    template<typename T = QWidget>
    T *control(const char *key) const
    {
        // The key is the widget's object name, searched through the bar's whole tree of children.
        // The default T of QWidget matches a control of whatever class; a test names the class
        // when it needs text() or isChecked().
        T *widget = bar->findChild<T *>(QLatin1String(key));
        // EXPECT rather than ASSERT, because ASSERT's bare return does not compile in a function
        // with a return value. The key is printed to tell which control was not found.
        EXPECT_TRUE(widget) << key;
        return widget;
    }

    QString count() const { return control<QLabel>("find-count")->text(); }
    void click(const char *key) { QTest::mouseClick(control(key), Qt::LeftButton); }

    QString textAt(int index) const { return textOf(*controller->document().blockAt(index))->text(); }

    QTemporaryDir m_dir;
    std::shared_ptr<EditorController> controller = createEditorController();
    std::unique_ptr<FindController> find = std::make_unique<FindController>(*controller);
    std::unique_ptr<FindBar> bar;
};

} // namespace

TEST_F(FindBarTest, TypingSearchesAndReturnStepsThroughTheMatchesBothWays)
{
    // Three matches for "cat": one in the first paragraph, none in the second and two in the
    // third, so stepping also crosses blocks.
    show("a cat\n\nno dog\n\ncat and cat");
    QLineEdit *field = bar->findField();
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Find"));
    EXPECT_EQ(count(), QString());
    QTest::keyClicks(field, QStringLiteral("ca"));
    EXPECT_EQ(find->query(), QStringLiteral("ca"));
    // The last letter is typed separately so that the check above sees the half-typed query "ca"
    // reach the controller, not just the finished word.
    QTest::keyClick(field, Qt::Key_T);
    EXPECT_EQ(count(), QStringLiteral("1 of 3"));
    EXPECT_TRUE(find->isFieldFocused());

    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(count(), QStringLiteral("2 of 3"));
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Return); // wraps past the last
    EXPECT_EQ(count(), QStringLiteral("1 of 3"));
    EXPECT_TRUE(field->hasFocus());
    // Shift+Return steps backwards and wraps as well: from 1 of 3 to 3 of 3.
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(count(), QStringLiteral("3 of 3"));
    click("find-prev");
    EXPECT_EQ(count(), QStringLiteral("2 of 3"));
    click("find-next");
    EXPECT_EQ(count(), QStringLiteral("3 of 3"));

    // The query becomes "catx", which occurs nowhere, so there is nothing to step to and both
    // arrows are disabled.
    QTest::keyClicks(field, QStringLiteral("x"));
    EXPECT_EQ(count(), QStringLiteral("No results"));
    EXPECT_FALSE(control("find-next")->isEnabled());
    EXPECT_FALSE(control("find-prev")->isEnabled());
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(count(), QString()); // an empty query counts nothing

    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(find->isOpen());
    EXPECT_FALSE(find->isFieldFocused());
}

TEST_F(FindBarTest, TogglesFlipTheOptionsAndABadPatternSaysSoUntilFixed)
{
    // "Cat" and "cat" differ only in case, so matching case drops the count from 2 to 1. "f(x)" is
    // there for the "f(" typed later, an unclosed group as a pattern but one plain match as text.
    show("Cat cat f(x)");
    QTest::keyClicks(bar->findField(), QStringLiteral("cat"));
    EXPECT_EQ(count(), QStringLiteral("1 of 2"));
    auto *caseToggle = control<QToolButton>("find-case");
    EXPECT_EQ(caseToggle->text(), QStringLiteral("Aa"));
    EXPECT_EQ(caseToggle->toolTip(), QStringLiteral("Match case"));
    EXPECT_TRUE(caseToggle->isCheckable());
    click("find-case");
    EXPECT_TRUE(find->options().matchCase);
    EXPECT_TRUE(caseToggle->isChecked());
    EXPECT_EQ(count(), QStringLiteral("1 of 1"));
    // Case matching goes off again before whole word is tried, so that one option is on at a time.
    click("find-case");
    click("find-word");
    EXPECT_TRUE(find->options().wholeWord);
    click("find-word");

    click("find-regex");
    EXPECT_TRUE(find->options().regex);
    bar->findField()->selectAll();
    QTest::keyClicks(bar->findField(), QStringLiteral("f("));
    EXPECT_EQ(count(), QStringLiteral("Invalid pattern"));
    // All of the message shows, not "nvalid patterr".
    auto *label = control<QLabel>("find-count");
    // contentsRect() leaves out the label's margins, so this compares the room left for the text
    // with the width the text needs.
    EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(count()));
    EXPECT_FALSE(bar->findField()->styleSheet().isEmpty()); // the error border
    click("find-regex"); // literal now: the same text is a fine query
    EXPECT_EQ(count(), QStringLiteral("1 of 1"));
    EXPECT_TRUE(bar->findField()->styleSheet().isEmpty());
}

TEST_F(FindBarTest, TheCounterMarksADisplayLimitWithAPlus)
{
    // 6000 matches in one paragraph, 1000 more than the counter shows, so it has to stop at 5000
    // and add the plus.
    QByteArray many;
    for (int i = 0; i < 6000; ++i)
        many += "a ";
    show(many);
    QTest::keyClicks(bar->findField(), QStringLiteral("a"));
    EXPECT_EQ(count(), QStringLiteral("1 of 5000+"));
}

TEST_F(FindBarTest, ReplaceAndReplaceAllWorkInTextAndInTableCells)
{
    // Four matches: one in the text, one in the header cell and two in the last cell. Return takes
    // the first and leaves 3, the Replace button takes the header's, and Replace All takes the
    // last two.
    show("x cat\n\n| cat | b |\n| --- | --- |\n| c | cat cat |\n");
    EXPECT_FALSE(bar->replaceField()->isVisible());
    QTest::keyClicks(bar->findField(), QStringLiteral("cat"));
    click("find-replace-toggle");
    ASSERT_TRUE(bar->replaceField()->isVisible());
    EXPECT_EQ(bar->replaceField()->placeholderText(), QStringLiteral("Replace with"));
    EXPECT_EQ(control<QPushButton>("find-replace-one")->text(), QStringLiteral("Replace"));
    bar->replaceField()->setFocus();
    QTest::keyClicks(bar->replaceField(), QStringLiteral("dog"));
    EXPECT_EQ(find->replacement(), QStringLiteral("dog"));
    // The flag covers the replace field as well as the find field.
    EXPECT_TRUE(find->isFieldFocused());

    // Return replaces the current match and moves on, keeping the focus.
    QTest::keyClick(bar->replaceField(), Qt::Key_Return);
    EXPECT_EQ(textAt(0), QStringLiteral("x dog"));
    EXPECT_TRUE(bar->replaceField()->hasFocus());
    EXPECT_EQ(count(), QStringLiteral("1 of 3"));
    click("find-replace-one");
    click("find-replace-all");
    const auto *table = controller->document().blockAt(1)->as<MdTableNode>();
    ASSERT_TRUE(table);
    // The header is row 0 and the dashed line is not a row, so cell (1, 1) is the one that held
    // "cat cat".
    EXPECT_EQ(table->cellAt(0, 0)->text().text(), QStringLiteral("dog"));
    EXPECT_EQ(table->cellAt(1, 1)->text().text(), QStringLiteral("dog dog"));
    EXPECT_EQ(count(), QStringLiteral("No results"));
    EXPECT_FALSE(control("find-replace-all")->isEnabled());

    click("find-replace-toggle");
    EXPECT_FALSE(bar->replaceField()->isVisible());
}

TEST_F(FindBarTest, AReadOnlyNoteOffersNoReplacingEvenWhenOpenedForIt)
{
    // Opened read-only and with replacing asked for. The find controller keeps the request, as
    // showReplace() tells, while the bar hides the toggle and the replace controls.
    show("cat cat", 700, true, true);
    EXPECT_TRUE(find->showReplace());
    EXPECT_FALSE(control("find-replace-toggle")->isVisible());
    EXPECT_FALSE(bar->replaceField()->isVisible());
    EXPECT_FALSE(control("find-replace-all")->isVisible());
}

TEST_F(FindBarTest, OpeningAgainSelectsTheWholeQueryForOvertyping)
{
    show("cat");
    QTest::keyClicks(bar->findField(), QStringLiteral("cat"));
    // Focus is set directly, since a click on this button would close the session.
    control("find-close")->setFocus(); // the keyboard went elsewhere
    EXPECT_FALSE(find->isFieldFocused());
    find->open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->findField()->hasFocus(); }));
    EXPECT_EQ(bar->findField()->selectedText(), QStringLiteral("cat"));
    // Typing replaces the selection. Had the old query not been selected, the result would be
    // "catdog".
    QTest::keyClicks(bar->findField(), QStringLiteral("dog"));
    EXPECT_EQ(find->query(), QStringLiteral("dog"));

    click("find-close");
    EXPECT_FALSE(find->isOpen());
}

TEST_F(FindBarTest, ANarrowBarTakesTwoRowsAndAWideOneOne)
{
    show("cat", 400);
    QWidget *field = bar->findField();
    // A control counts as being on the second row when its top, in the bar's coordinates, lies
    // lower than one field height.
    auto rowOf = [&](const char *key) { return control(key)->mapTo(bar.get(), QPoint(0, 0)).y() > field->height(); };
    EXPECT_FALSE(rowOf("find-close"));
    EXPECT_TRUE(rowOf("find-case"));
    EXPECT_TRUE(rowOf("find-next"));
    bar->resize(700, bar->height());
    // A resize lays the children out only once its events are handled, so the new positions are
    // forced here before they are read.
    QApplication::processEvents();
    bar->layout()->activate();
    EXPECT_FALSE(rowOf("find-case"));
    EXPECT_FALSE(rowOf("find-next"));
    auto *label = control<QLabel>("find-count");
    // No query was typed, so the counter is empty, yet it must still be wide enough for this
    // message.
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(QStringLiteral("Invalid pattern")));
}

TEST_F(FindBarTest, ABarMovedToAnotherControllerLetsTheOldOneGo)
{
    show("cat");
    EXPECT_TRUE(find->isFieldFocused());
    auto other = createEditorController();
    FindController otherFind(*other);
    // Opened with a query before the bar moves over, so the field has to take its text from the
    // new controller.
    otherFind.open(QStringLiteral("dog"));
    bar->setController(otherFind, *other);
    EXPECT_FALSE(find->isFieldFocused());
    EXPECT_EQ(bar->findField()->text(), QStringLiteral("dog"));
    // The bar goes before otherFind and other are disposed, as it now refers to them. Its
    // destruction must also clear the focus flag, since no field is left to hold the keyboard.
    bar.reset();
    QApplication::processEvents();
    EXPECT_FALSE(otherFind.isFieldFocused());
    otherFind.dispose();
    other->dispose();
}
