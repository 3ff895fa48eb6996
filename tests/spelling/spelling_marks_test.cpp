// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "spelling/spelling_marks.h"

#include "../support/controller_test_support.h"
#include "controller/editor_controller.h"
#include "framework/view/document_view.h"
#include "framework/view/layout_cache.h"
#include "setup/editor_setup.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace nobrel;
using namespace nobrel::spelling;
using nobrel::editor::testing::markdownOf;
using nobrel::editor::testing::run;
using nobrel::editor::testing::writeFile;

namespace {

/// A view of a note with spelling marks, in American English.
struct MarkedNote
{
    // The order matters: the note is open and the checker ready before the view exists, and the
    // marks are attached to a view already sized and shown. The final repaint has the view laid
    // out before a test asks for caret positions.
    explicit MarkedNote(const QByteArray &markdown)
    {
        const QString path = dir.filePath(QStringLiteral("note.md"));
        writeFile(path, markdown);
        run(controller->openFile(path));
        // Ready may still mean another language, so a test checks for en_US itself and skips
        // without it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return checker.isReady(); }, 10000));
        view = std::make_unique<framework::DocumentView>(controller->editor(), controller->operations());
        view->resize(600, 300);
        view->show();
        marks.attach(*view);
        view->viewport()->repaint();
    }
    // Taken down in reverse: the marks let go of the view while it still exists, and the view goes
    // before the controller whose editor it shows.
    ~MarkedNote()
    {
        marks.detach();
        view.reset();
        controller->dispose();
    }

    /// The words underlined in block `index`, once the lookups are done.
    QStringList marked(int index)
    {
        const framework::BlockPtr block = controller->document().blockAt(index);
        // Asking starts the lookups of the words without a verdict.
        view->layoutCache().decorationsFor(*block);
        // Lets work put off by the first query run. Without it the checker could still look idle
        // because nothing had been asked yet.
        QCoreApplication::processEvents();
        EXPECT_TRUE(QTest::qWaitFor([&] { return checker.isIdle(); }, 5000));
        const QString text = framework::textOf(*block)->text();
        QStringList words;
        // The second query sees the verdicts that have arrived since. The end is exclusive: "Teh"
        // at the start of a block has start 0 and end 3. Decorations without a wavy underline are
        // passed over.
        for (const framework::Decoration &d : view->layoutCache().decorationsFor(*block)) {
            if (d.style.underlineStyle == QTextCharFormat::WaveUnderline)
                words << text.mid(d.start, d.end - d.start);
        }
        return words;
    }
    // The middle of the caret at a text offset, as a point for menuItemsAt. The offset must lie in
    // a block that is laid out, since the rectangle is dereferenced directly.
    QPoint pointOf(int index, int offset)
    {
        const QString id = controller->document().blockAt(index)->id();
        return view->caretRectFor({id, framework::NodePosition::text(offset)})->center().toPoint();
    }

    QTemporaryDir dir;
    SpellChecker checker{QStringLiteral("en_US")};
    std::shared_ptr<editor::EditorController> controller = editor::createEditorController();
    std::unique_ptr<framework::DocumentView> view;
    // Declared after the checker it points to, so it is destroyed before it.
    SpellingMarks marks{&checker};
};

// Compares the whole title and gives null when no action has it, which serves both to wait for an
// action and to prove one absent.
QAction *actionTitled(QMenu &menu, const QString &title)
{
    for (QAction *action : menu.actions()) {
        if (action->text() == title)
            return action;
    }
    return nullptr;
}

} // namespace

TEST(SpellingMarksTest, MisspeltWordsAreUnderlinedAndTheMenuMendsThem)
{
    MarkedNote note("Teh wrold, `teh` code.\n\nfine words");
    if (note.checker.language() != QLatin1String("en_US"))
        GTEST_SKIP() << "no en_US dictionary";
    // The same misspelling inside the code span is not listed, and the comma is not part of the
    // marked word.
    EXPECT_EQ(note.marked(0), (QStringList{"Teh", "wrold"}));
    EXPECT_EQ(note.marked(1), QStringList());

    // A suggestion replaces the word; the placeholder gives way to them.
    QMenu menu;
    // Offset 6 falls inside "wrold", which covers offsets 4 to 9.
    const QList<QAction *> items = note.marks.menuItemsAt(note.pointOf(0, 6), &menu);
    // Asserted because fixed indexes are read next. The two lasting actions stand at 2 and 3.
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[2]->text(), spelling_texts::addToDictionary());
    EXPECT_EQ(items[3]->text(), spelling_texts::ignore());
    // The returned actions are put into the menu by the caller; the suggestions that come later
    // are then looked for in that menu.
    menu.addActions(items);
    ASSERT_TRUE(QTest::qWaitFor([&] { return actionTitled(menu, QStringLiteral("world")) != nullptr; }, 5000));
    EXPECT_FALSE(actionTitled(menu, spelling_texts::lookingForSuggestions()));
    EXPECT_LE(menu.findChildren<QAction *>(QStringLiteral("spelling-suggestion")).size(), 5);
    actionTitled(menu, QStringLiteral("world"))->trigger();
    EXPECT_TRUE(markdownOf(*note.controller).startsWith(QStringLiteral("Teh world, `teh` code.")));
    // The mended word has lost its mark, while the other mistake in the block keeps its own.
    EXPECT_EQ(note.marked(0), QStringList{"Teh"});

    // Ignore takes the mark away at once; a correct word has no menu.
    QMenu second;
    // Offset 1 lies inside "Teh".
    const QList<QAction *> again = note.marks.menuItemsAt(note.pointOf(0, 1), &second);
    ASSERT_EQ(again.size(), 4);
    again[3]->trigger();
    EXPECT_EQ(note.marked(0), QStringList());
    QMenu none;
    // Offset 2 lies inside "fine" in the second paragraph.
    EXPECT_TRUE(note.marks.menuItemsAt(note.pointOf(1, 2), &none).isEmpty());

    // Switched off, nothing is marked.
    note.checker.setEnabled(false);
    EXPECT_EQ(note.marked(0), QStringList());
}
