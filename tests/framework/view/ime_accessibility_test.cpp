// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "view_test_support.h"

#include <QAccessible>
#include <QAccessibleTextInterface>

#include <gmock/gmock.h>

namespace nobrel::framework {
namespace {

using namespace testkit;

// Drives a document view the way an input method and a screen reader would, then compares what the
// view reports with the document underneath. The input method tests send a preedit and a commit
// string through the harness's ime() and read back the described document, in which | marks the
// caret and ^ the other end of a selection. The accessibility tests ask Qt for the view's
// interface and walk from it to the text, to the blocks as its children and to the links inside a
// block. Each test builds its own harness, so no state passes between them.
TEST(DocumentViewInputMethod, ChinesePreeditStaysInTheViewUntilCommitted)
{
    ViewHarness h(doc({para("ab|c")}));
    const QRectF before = h.view->inputMethodQuery(Qt::ImCursorRectangle).toRectF();
    // Offset 3 is the end of "abc", behind the caret at 2, so its x tells whether the text after
    // the caret moves. It must be read before the first preedit.
    const qreal endBefore = h.view->componentFor(QStringLiteral("b1"))->caretRect(NodePosition::text(3)).x();
    int transactions = 0;
    h.editor.pipeline.addTransactionListener([&transactions](const ChangeList &) { ++transactions; });

    // Pinyin: the preedit grows letter by letter, then one candidate is committed.
    h.ime(QStringLiteral("n"));
    h.ime(QStringLiteral("ni"));
    h.ime(QStringLiteral("nih"));
    // Each event replaces the whole preedit: "n", "ni" and "nih" leave "nih", not the three
    // strings joined.
    EXPECT_EQ(h.view->preeditText(), QStringLiteral("nih"));
    EXPECT_EQ(h.describe(), QStringLiteral("p: ab|c")) << "the preedit is not in the document";
    EXPECT_EQ(transactions, 0);
    EXPECT_GT(h.view->inputMethodQuery(Qt::ImCursorRectangle).toRectF().x(), before.x())
        << "the input method's cursor sits at the end of the preedit";
    // The text after the caret makes room for the preedit.
    EXPECT_GT(h.view->componentFor(QStringLiteral("b1"))->caretRect(NodePosition::text(3)).x(), endBefore + 10);

    // An empty preedit with a commit string ends the composition. Two characters go in at offset
    // 2, so the caret ends at 4, before the "c".
    h.ime(QString(), QStringLiteral("\u4F60\u597D"));
    EXPECT_EQ(h.describe(), QStringLiteral("p: ab\u4F60\u597D|c"));
    EXPECT_TRUE(h.view->preeditText().isEmpty());
    EXPECT_EQ(transactions, 1) << "one commit, one transaction";
}

TEST(DocumentViewInputMethod, KoreanSyllablesCommitOneByOneWhileTheNextIsComposed)
{
    ViewHarness h(doc({para("|")}));
    h.ime(QStringLiteral("\u3147"));
    h.ime(QStringLiteral("\uC548"));
    // Typing the next consonant commits the finished syllable and starts a new preedit in one event.
    h.ime(QStringLiteral("\u3134"), QStringLiteral("\uC548"));
    // The commit lands in the document and the caret moves behind it, while the new consonant
    // exists only as preedit.
    EXPECT_EQ(h.describe(), QStringLiteral("p: \uC548|"));
    EXPECT_EQ(h.view->preeditText(), QStringLiteral("\u3134"));
    h.ime(QStringLiteral("\uB155"));
    // The syllable was preedit until now, so committing the same text puts it in once, not twice.
    h.ime(QString(), QStringLiteral("\uB155"));
    EXPECT_EQ(h.describe(), QStringLiteral("p: \uC548\uB155|"));
}

TEST(DocumentViewInputMethod, JapaneseReconversionReplacesTheTextBeforeTheCaret)
{
    ViewHarness h(doc({para("\u304B|")}));
    // Replace the kana before the caret with its kanji.
    h.ime(QString(), QStringLiteral("\u4F73"), -1, 1);
    EXPECT_EQ(h.describe(), QStringLiteral("p: \u4F73|"));
}

TEST(DocumentViewInputMethod, QueriesAnswerTheSurroundingTextAndTheSelection)
{
    ViewHarness h(doc({para("first"), para("hel^lo w|orld")}));
    // Only the caret's block is the surrounding text, so "first" is missing and the positions
    // count from the start of "hello world": anchor 3, caret 7, and "lo w" between them.
    EXPECT_EQ(h.view->inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("hello world"));
    EXPECT_EQ(h.view->inputMethodQuery(Qt::ImCursorPosition).toInt(), 7);
    EXPECT_EQ(h.view->inputMethodQuery(Qt::ImAnchorPosition).toInt(), 3);
    EXPECT_EQ(h.view->inputMethodQuery(Qt::ImCurrentSelection).toString(), QStringLiteral("lo w"));
    EXPECT_TRUE(h.view->inputMethodQuery(Qt::ImEnabled).toBool());
    const QRectF rect = h.view->inputMethodQuery(Qt::ImCursorRectangle).toRectF();
    EXPECT_GT(rect.height(), 8);
    // A rectangle relative to the block alone would lie above b2, so this shows that the block's
    // place in the view is counted in. The 1 allows for rounding.
    EXPECT_GT(rect.top(), h.view->blockRect(QStringLiteral("b2"))->top() - 1);
}

TEST(DocumentViewInputMethod, OverridesSeeTheEventFirst)
{
    DocumentViewConfig config;
    QStringList seen;
    // Returning true keeps the event from the view's own handling, and false lets it go on. So
    // "mine" is recorded but not inserted, while "yours" is both.
    config.imeOverride = [&seen](EditPipeline &, const ImeInput &input) {
        seen << input.commitString;
        return input.commitString == QStringLiteral("mine");
    };
    ViewHarness h(doc({para("|")}), {600, 400}, config);
    h.ime(QString(), QStringLiteral("mine"));
    h.ime(QString(), QStringLiteral("yours"));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("mine"), QStringLiteral("yours")}));
    EXPECT_EQ(h.describe(), QStringLiteral("p: yours|"));
}

TEST(DocumentViewAccessibility, ScreenReadersReadTheTextAroundTheCaretAndEachBlocksRole)
{
    ViewHarness h(doc({heading(1, "Title"), para("Body te|xt"), task(true, "done"), rule(), bullet("item")}));
    QAccessibleInterface *surface = QAccessible::queryAccessibleInterface(h.view.get());
    // The fatal check stops the test here, since the lines below dereference the pointer.
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->role(), QAccessible::EditableText);
    QAccessibleTextInterface *text = surface->textInterface();
    ASSERT_TRUE(text);
    // Blocks are joined by one line end each. The rule has no text, so a single object replacement
    // character stands for it and keeps a place in the offsets.
    EXPECT_EQ(text->text(0, text->characterCount()), QStringLiteral("Title\nBody text\ndone\n\uFFFC\nitem"));
    // "Title" and its line end take 6 characters, and the caret stands 7 into "Body text": 13 in
    // the whole text.
    EXPECT_EQ(text->cursorPosition(), 6 + 7);
    int start = 0;
    int end = 0;
    EXPECT_EQ(text->textAtOffset(text->cursorPosition(), QAccessible::WordBoundary, &start, &end),
              QStringLiteral("text"));

    ASSERT_EQ(surface->childCount(), 5);
    EXPECT_EQ(surface->child(0)->role(), QAccessible::Heading);
    EXPECT_EQ(surface->child(1)->role(), QAccessible::Paragraph);
    EXPECT_EQ(surface->child(2)->role(), QAccessible::CheckBox);
    EXPECT_TRUE(surface->child(2)->state().checked);
    EXPECT_EQ(surface->child(3)->role(), QAccessible::Separator);
    EXPECT_EQ(surface->child(4)->role(), QAccessible::ListItem);
    EXPECT_EQ(surface->child(4)->text(QAccessible::Name), QStringLiteral("item"));

    // Moving the caret through the interface moves the document's selection.
    text->setCursorPosition(2);
    // The description has a line for each block, so section 0 is the heading. Offset 2 of the
    // whole text falls inside it.
    EXPECT_EQ(h.describe().section(QLatin1Char('\n'), 0, 0), QStringLiteral("h1: Ti|tle"));
}

// What a screen reader is told inside blocks: the attributes of a run and
// where it ends, the links as activatable objects, images by description,
// and no private-use stand-ins in the text.
TEST(DocumentViewAccessibility, RunsLinksAndImagesAreExposedInsideTheirBlocks)
{
    const BlockSpec styled =
        textSpec(QStringLiteral("|a bold word, a link\uE000."), [](const QString &id, const StyledText &text) {
            StyledText styled = text;
            // The end offsets given here are inclusive: 2 to 5 is "bold", 4 to 5 its last two
            // letters, and 15 to 18 "link".
            styled.addAttribution(Attribution::bold(), 2, 5);
            styled.addAttribution(Attribution::italics(), 4, 5);
            styled.addAttribution(Attribution::link(QStringLiteral("https://example.com")), 15, 18);
            return ParagraphBlock::make(id, styled);
        });
    BlockSpec picture = edgeSpec(QStringLiteral("-"), {});
    // Replacing the builder turns the block into an image that carries a description besides its
    // file name.
    picture.make = [](const QString &id, const StyledText &) {
        return std::make_shared<ImageBlock>(id, QStringLiteral("cat.png"), QStringLiteral("A cat"));
    };
    ViewHarness h(doc({styled, picture}));
    QString activated;
    // The activator only records the address, so pressing the link can be checked without opening
    // anything.
    h.view->setLinkActivator([&](const QString &address) { activated = address; });
    QAccessibleInterface *surface = QAccessible::queryAccessibleInterface(h.view.get());
    ASSERT_TRUE(surface);
    QAccessibleTextInterface *text = surface->textInterface();
    // The private-use character is exchanged one for one, so the offsets after it stay the same.
    // The image block also reads as one replacement character.
    EXPECT_EQ(text->text(0, text->characterCount()), QStringLiteral("a bold word, a link\uFFFC.\n\uFFFC"));

    // Run ends are exclusive here. Bold over 2 to 5 and italics over 4 to 5 split into the runs 2
    // to 4 and 4 to 6, and the link becomes 15 to 19.
    const struct
    {
        int offset;
        QString attributes;
        int start;
        int end;
    } runs[] = {
        {0, QString(), 0, 2},
        {3, QStringLiteral("font-weight:bold;"), 2, 4},
        {5, QStringLiteral("font-weight:bold;font-style:italic;"), 4, 6},
        {16, QStringLiteral("text-underline-type:single;"), 15, 19},
    };
    for (const auto &run : runs) {
        // Starting from -1 each time keeps a call that sets nothing from passing on the previous
        // run's values.
        int start = -1;
        int end = -1;
        EXPECT_EQ(text->attributes(run.offset, &start, &end), run.attributes) << run.offset;
        EXPECT_EQ(std::make_pair(start, end), std::make_pair(run.start, run.end)) << run.offset;
    }

    QAccessibleInterface *paragraph = surface->child(0);
    // Bold and italic runs add no children; only the link is an object of its own.
    ASSERT_EQ(paragraph->childCount(), 1);
    QAccessibleInterface *link = paragraph->child(0);
    EXPECT_EQ(link->role(), QAccessible::Link);
    EXPECT_EQ(link->text(QAccessible::Name), QStringLiteral("link"));
    EXPECT_EQ(link->text(QAccessible::Description), QStringLiteral("https://example.com"));
    EXPECT_EQ(paragraph->indexOfChild(link), 0);
    ASSERT_TRUE(link->actionInterface());
    link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(activated, QStringLiteral("https://example.com"));

    EXPECT_EQ(surface->child(1)->role(), QAccessible::Graphic);
    // The name is the description, not "cat.png".
    EXPECT_EQ(surface->child(1)->text(QAccessible::Name), QStringLiteral("A cat"));
}

} // namespace
} // namespace nobrel::framework
