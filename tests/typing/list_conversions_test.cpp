// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "../support/typing_test_support.h"
#include "markdown/markdown_writer.h"
#include "typing/list_conversions.h"

#include <cmark-gfm.h>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace nobrel::editor;
using namespace nobrel::editor::typingtest;

namespace {

QString html(const QString &markdown)
{
    const QByteArray utf8 = markdown.toUtf8();
    char *out = cmark_markdown_to_html(utf8.constData(), size_t(utf8.size()), CMARK_OPT_DEFAULT);
    const QString result = QString::fromUtf8(out);
    std::free(out);
    return result;
}

// How many lists of each kind the saved note renders as.
struct Lists
{
    int bulleted;
    int numbered;
};

Lists listsIn(const TypingEditor &ed)
{
    const QString rendered = html(documentToMarkdown(ed.document()));
    return {int(rendered.count(QStringLiteral("<ul>"))), int(rendered.count(QStringLiteral("<ol>")))};
}

// Which blocks carry the mark of a list's first item, one letter a block.
QString firstItems(const TypingEditor &ed)
{
    QString out;
    for (const BlockPtr &block : ed.document().blocks())
        out += block->metadataValue(MarkdownKeys::newList).toBool() ? u'N' : u'.';
    return out;
}

} // namespace

// Enter on the empty item ends a list; a list typed on the line it leaves
// is another list, whatever its marker, and is saved as one.
TEST(ListConversions, AListTypedAfterAnEndedListIsSavedApart)
{
    struct Case
    {
        const char *first;
        const char *second;
        Lists expected;
        const char *marks; ///< only the first item of the second list is marked, not the one Enter made after it
    };
    const Case cases[] = {
        {"- ", "* ", {2, 0}, "..N."},   {"- ", "- ", {2, 0}, "..N."},   {"* ", "+ ", {2, 0}, "..N."},
        {"1. ", "1) ", {0, 2}, "..N."}, {"1. ", "1. ", {0, 2}, "..N."}, {"- ", "[ ] ", {2, 0}, "..N."},
        {"- ", "1. ", {1, 1}, "...."},
    };
    for (const Case &c : cases) {
        TypingEditor ed(doc({para("|")}));
        ed.type(QString::fromUtf8(c.first) + QStringLiteral("a"));
        ed.enter();
        ed.type(QStringLiteral("b"));
        ed.enter();
        ed.enter();
        ed.type(QString::fromUtf8(c.second) + QStringLiteral("c"));
        ed.enter();
        ed.type(QStringLiteral("d"));
        const Lists lists = listsIn(ed);
        EXPECT_EQ(lists.bulleted, c.expected.bulleted) << c.first << "then" << c.second;
        EXPECT_EQ(lists.numbered, c.expected.numbered) << c.first << "then" << c.second;
        EXPECT_EQ(ed.document().blockCount(), 4) << c.first << "then" << c.second;
        EXPECT_EQ(firstItems(ed), c.marks) << c.first << "then" << c.second;
    }
}

// A marker typed in front of existing text after a list, or where no list
// stands before, makes an item that goes on with what is there.
TEST(ListConversions, AnItemTypedInFrontOfTextGoesOnWithTheListAbove)
{
    TypingEditor onText(doc({bullet("a"), para("|b")}));
    onText.type(QStringLiteral("- "));
    EXPECT_EQ(onText.show(), "ul0: a\nul0: |b");
    EXPECT_EQ(firstItems(onText), "..");
    EXPECT_EQ(listsIn(onText).bulleted, 1);

    TypingEditor afterText(doc({para("x"), para("|")}));
    afterText.type(QStringLiteral("- "));
    EXPECT_EQ(firstItems(afterText), "..");

    // Nested items and item paragraphs above belong to the list too.
    TypingEditor afterNested(doc({bullet("a"), bullet("b", 1), para("|")}));
    afterNested.type(QStringLiteral("* c"));
    EXPECT_EQ(firstItems(afterNested), "..N");
    EXPECT_EQ(listsIn(afterNested).bulleted, 3);
}

// Editing around the first item of a second list keeps exactly that item
// marked: Enter at its start makes the new item above the first one, and
// Enter on it empty or Backspace at its start make it a paragraph, which
// starts no list.
TEST(ListConversions, EnterAndBackspaceKeepTheMarkOnTheFirstItem)
{
    const auto secondList = [] {
        auto ed = std::make_unique<TypingEditor>(doc({para("|")}));
        ed->type(QStringLiteral("- a"));
        ed->enter();
        ed->enter();
        ed->type(QStringLiteral("- b"));
        return ed;
    };

    auto atStart = secondList();
    atStart->select(DocSelection::collapsed({atStart->block(1)->id(), NodePosition::text(0)}));
    atStart->enter();
    EXPECT_EQ(atStart->show(), "ul0: a\nul0: \nul0: |b");
    EXPECT_EQ(firstItems(*atStart), ".N.");
    EXPECT_EQ(listsIn(*atStart).bulleted, 2);

    auto backspace = secondList();
    backspace->select(DocSelection::collapsed({backspace->block(1)->id(), NodePosition::text(0)}));
    backspace->key(Qt::Key_Backspace);
    EXPECT_EQ(backspace->show(), "ul0: a\np: |b");
    EXPECT_EQ(firstItems(*backspace), "..");

    auto emptied = secondList();
    emptied->key(Qt::Key_Backspace);
    emptied->enter();
    EXPECT_EQ(emptied->show(), "ul0: a\np: |");
    EXPECT_EQ(firstItems(*emptied), "..");
    // And a list typed there again is apart once more.
    emptied->type(QStringLiteral("+ c"));
    EXPECT_EQ(firstItems(*emptied), ".N");
}

// Undo takes the conversion back with the mark: no key is left on the
// paragraph.
TEST(ListConversions, UndoLeavesNoMark)
{
    TypingEditor ed(doc({bullet("a"), para("|")}));
    ed.type(QStringLiteral("* "));
    ASSERT_EQ(firstItems(ed), ".N");
    ed.editor().undo();
    EXPECT_EQ(ed.show(), "ul0: a\np: * |");
    EXPECT_EQ(firstItems(ed), "..");
}
