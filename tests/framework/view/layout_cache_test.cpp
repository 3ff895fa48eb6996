// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "../edit/doc_builder.h"

#include "framework/view/default_components.h"
#include "framework/view/layout_cache.h"

#include <gmock/gmock.h>

namespace nobrel::framework {
namespace {

using namespace testkit;

// Checks that a layout cache measures the blocks a view needs and estimates the others, and that
// it stays right as the document, the decorations, the numbering and the stylesheet change. A test
// sets a width, asks for a vertical range or for single components, and after an edit hands the
// cache the matching changes by block id. Comparing component pointers from before and after tells
// a kept layout from a rebuilt one. The documents come from this helper, whose ids count up from
// p0, or from short block lists with the ids b1, b2 and so on.
BlockList paragraphs(int count)
{
    BlockList blocks;
    for (int i = 0; i < count; ++i)
        blocks.append(
            ParagraphBlock::make(QStringLiteral("p%1").arg(i), StyledText(QStringLiteral("Paragraph %1").arg(i))));
    return blocks;
}

TEST(LayoutCache, LaysOutOnlyTheBlocksInTheRangeAndEstimatesTheRest)
{
    EditorDocument document(paragraphs(5000));
    LayoutCache cache(document);
    // Wrapping, and with it every height, depends on the width, so it is set before anything is
    // measured.
    cache.setWidth(600);
    const qreal estimated = cache.totalHeight();
    // Nothing is laid out yet, so the total rests on estimates. More than 10 a paragraph shows
    // that all 5000 are counted in.
    EXPECT_GT(estimated, 5000 * 10);
    const auto [first, last] = cache.ensureLaidOut(0, 400);
    EXPECT_EQ(first, 0);
    EXPECT_LT(last, 60);
    // The returned range includes both ends, so blocks 0 to last make last + 1 components.
    EXPECT_EQ(cache.liveComponentCount(), last + 1);
    EXPECT_TRUE(cache.isMeasured(0));
    EXPECT_FALSE(cache.isMeasured(4000));

    // A range in the middle is found by the estimated heights, then measured.
    const qreal middle = cache.blockTop(2500);
    const auto [from, to] = cache.ensureLaidOut(middle, middle + 400);
    // The top of block 2500 was read while most blocks above it were still estimates, so the index
    // found may be off by a little.
    EXPECT_NEAR(from, 2500, 2);
    EXPECT_TRUE(cache.isMeasured(from) && cache.isMeasured(to));
    // Releasing drops the components outside the range but not the heights already measured, so
    // the positions below do not jump back to estimates.
    cache.releaseComponentsOutside(from, to);
    EXPECT_EQ(cache.liveComponentCount(), to - from + 1);
    EXPECT_TRUE(cache.isMeasured(0)) << "released blocks keep their measured heights";
}

TEST(LayoutCache, FollowsTypingInsertionAndRemovalWithoutLosingOtherLayouts)
{
    TestEditor editor(doc({para("one|"), para("two"), para("three")}));
    LayoutCache cache(editor.document);
    cache.setWidth(400);
    cache.ensureLaidOut(0, 1000);
    // The pointer stands for the layout of "three": as long as it stays the same, that block was
    // not built again.
    BlockComponent *untouched = cache.component(2);

    editor.type(QStringLiteral(" more"));
    // The change names the block that was typed in, so only "one" needs a new layout.
    cache.applyChanges({{DocumentEdit::Kind::BlockContentChanged, QStringLiteral("b1")}});
    EXPECT_EQ(cache.component(2), untouched);
    EXPECT_EQ(cache.component(0)->accessibleText(), QStringLiteral("one more"));

    editor.submit(InsertBlockAfterRequest(
        QStringLiteral("b1"), ParagraphBlock::make(QStringLiteral("new"), StyledText(QStringLiteral("new")))));
    editor.submit(DeleteBlockRequest(QStringLiteral("b2")));
    // Both edits are already in the document when the cache hears of them, so it has to reach the
    // final order one, new, three from a single list. With one block in and one out, b3 is at
    // index 2 as before.
    cache.applyChanges({{DocumentEdit::Kind::BlockInserted, QStringLiteral("new")},
                        {DocumentEdit::Kind::BlockRemoved, QStringLiteral("b2")}});
    ASSERT_EQ(cache.blockCount(), 3);
    EXPECT_EQ(cache.blockId(1), QStringLiteral("new"));
    EXPECT_EQ(cache.indexOf(QStringLiteral("b3")), 2);
    EXPECT_EQ(cache.component(2), untouched);
    EXPECT_EQ(cache.component(1)->accessibleText(), QStringLiteral("new"));
}

// A provider of the kind spell checking is: it marks a word in whatever
// blocks the view lays out.
class MarkWord : public DecorationProvider
{
public:
    explicit MarkWord(QString word) : m_word(std::move(word))
    {
        // Only the underline is set. The unset properties leave the text's own font and colours
        // alone.
        m_style.underlineStyle = QTextCharFormat::WaveUnderline;
    }
    // Finds each occurrence of the word and returns it as a span with an exclusive end: "teh cat
    // and teh dog" gives 0 to 3 and 12 to 15 for "teh". The search goes on one character after a
    // hit, so overlapping hits count too. A block without text gets no marks.
    QVector<Decoration> decorationsFor(const Block &block) const override
    {
        ++asked;
        QVector<Decoration> marks;
        if (const auto *text = dynamic_cast<const TextBlock *>(&block)) {
            for (int at = text->text().text().indexOf(m_word); at >= 0;
                 at = text->text().text().indexOf(m_word, at + 1))
                marks.append({at, at + int(m_word.size()), m_style});
        }
        return marks;
    }
    // Counts the blocks asked about. It is mutable because the query is const.
    mutable int asked = 0;

private:
    QString m_word;
    TextStyle m_style;
};

// Reads the decorations from the laid-out text itself, so it shows what reached the layout and not
// just what a provider returned. A component without text gives an empty list.
QVector<Decoration> decorationsShown(LayoutCache &cache, int index)
{
    const auto *component = dynamic_cast<const TextBlockComponent *>(cache.component(index));
    return component ? component->textLayout().decorations() : QVector<Decoration>{};
}

TEST(LayoutCache, DecorationProvidersMarkTheBlocksLaidOutAndOnlyThoseChangeLayout)
{
    EditorDocument document(
        BlockList{ParagraphBlock::make(QStringLiteral("a"), StyledText(QStringLiteral("teh cat and teh dog"))),
                  ParagraphBlock::make(QStringLiteral("b"), StyledText(QStringLiteral("clean")))});
    // Appending at the end keeps "a" and "b" at indexes 0 and 1.
    for (const BlockPtr &block : paragraphs(3000))
        document.insertBlock(document.blockCount(), block);
    LayoutCache cache(document);
    cache.setWidth(600);
    cache.ensureLaidOut(0, 400);
    // Taken before any provider is added, to show later that the layout was kept.
    BlockComponent *clean = cache.component(1);

    const auto teh = std::make_shared<MarkWord>(QStringLiteral("teh"));
    cache.addDecorationProvider(teh);
    const QVector<Decoration> marks = decorationsShown(cache, 0);
    ASSERT_EQ(marks.size(), 2);
    EXPECT_EQ(marks[1].start, 12);
    EXPECT_EQ(marks[1].style.underlineStyle, QTextCharFormat::WaveUnderline);
    EXPECT_EQ(cache.component(1), clean) << "a block with nothing to mark keeps its layout";
    // The document has 3002 blocks, so a count below 200 means that the provider was asked about a
    // small part only.
    EXPECT_LT(teh->asked, 200) << "blocks far from the view are not asked";

    // A second provider's marks come after the first's.
    const auto cat = std::make_shared<MarkWord>(QStringLiteral("cat"));
    cache.addDecorationProvider(cat);
    ASSERT_EQ(decorationsShown(cache, 0).size(), 3);
    // "cat" starts at 4, between the two "teh" marks at 0 and 12, yet comes last: the order
    // follows the providers, not the text.
    EXPECT_EQ(decorationsShown(cache, 0).last().start, 4);

    cache.removeDecorationProvider(teh.get());
    cache.removeDecorationProvider(cat.get());
    EXPECT_TRUE(decorationsShown(cache, 0).isEmpty());
}

TEST(LayoutCache, NumbersOrderedItemsOverConsecutiveItemsOfTheirDepth)
{
    // Nested items do not break the count; an unordered item or a paragraph restarts it.
    TestEditor editor(doc({numbered("a"), numbered("b"), bullet("nested", 1), numbered("nested one", 1), numbered("c"),
                           para("break"), numbered("again"), bullet("x"), numbered("restart")}));
    LayoutCache cache(editor.document);
    cache.setWidth(600);
    // Gives an empty string for a block that is not a list item, so a wrong index fails the
    // comparison instead of crashing.
    auto marker = [&](int index) {
        const auto *item = dynamic_cast<const ListItemComponent *>(cache.component(index));
        return item ? item->markerText() : QString();
    };
    EXPECT_EQ(marker(0), QStringLiteral("1."));
    EXPECT_EQ(marker(1), QStringLiteral("2."));
    // Unordered items have a hollow bullet at depth 1 and a filled one at depth 0, as index 7
    // shows.
    EXPECT_EQ(marker(2), QStringLiteral("\u25E6"));
    EXPECT_EQ(marker(3), QStringLiteral("1."));
    // The count at depth 0 goes on past the two nested items: a is 1, b is 2, c is 3.
    EXPECT_EQ(marker(4), QStringLiteral("3."));
    EXPECT_EQ(marker(6), QStringLiteral("1."));
    EXPECT_EQ(marker(7), QStringLiteral("\u2022"));
    EXPECT_EQ(marker(8), QStringLiteral("1."));

    // Removing the first item renumbers the laid-out items after it.
    editor.submit(DeleteBlockRequest(QStringLiteral("b1")));
    cache.applyChanges({{DocumentEdit::Kind::BlockRemoved, QStringLiteral("b1")}});
    EXPECT_EQ(marker(0), QStringLiteral("1."));
    // With "a" gone, b is 1 and c, now at index 3, is 2.
    EXPECT_EQ(marker(3), QStringLiteral("2."));

    // A paragraph that stands inside the item before it (a second paragraph
    // of a step) does not break the count, where the application says so.
    LayoutCache steps(editor.document);
    steps.setWidth(600);
    // b6 is the paragraph "break". Counting on past it, b is 1, c is 2 and "again", at index 5
    // since the removal, is 3.
    steps.setListContinuation([](const Block &block) { return block.id() == QStringLiteral("b6"); });
    const auto stepMarker = [&](int index) {
        // The cast to a reference throws if the block is not a list item, which fails the test.
        return dynamic_cast<const ListItemComponent &>(*steps.component(index)).markerText();
    };
    EXPECT_EQ(stepMarker(5), QStringLiteral("3."));
}

// Where the stylesheet says an item starts a list of its own, its numbers
// start again, however they were counted before.
TEST(LayoutCache, NumbersStartAgainWhereTheStylesheetStartsAList)
{
    TestEditor editor(
        doc({numbered("a"), numbered("b"), numbered("c"), numbered("nested", 1), numbered("d"), numbered("e")}));
    LayoutCache cache(editor.document);
    cache.setWidth(600);
    const auto marker = [&](int index) {
        return dynamic_cast<const ListItemComponent &>(*cache.component(index)).markerText();
    };
    // Reading a number before the stylesheet changes makes sure that the cache has counted once,
    // so the later checks cover renewal too.
    EXPECT_EQ(marker(5), QStringLiteral("5."));

    auto sheet = std::make_shared<Stylesheet>(defaultStylesheet());
    // b3 is "c", which becomes 1. After it d is 2 and e is 3, while a and b keep 1 and 2.
    sheet->setListStart([](const Block &block) { return block.id() == QStringLiteral("b3"); });
    cache.setStylesheet(sheet);
    EXPECT_EQ(marker(1), QStringLiteral("2."));
    EXPECT_EQ(marker(2), QStringLiteral("1."));
    EXPECT_EQ(marker(3), QStringLiteral("1.")) << "a nested list keeps its own count";
    EXPECT_EQ(marker(5), QStringLiteral("3."));
    EXPECT_EQ(marker(0), QStringLiteral("1."));
}

TEST(LayoutCache, HeadingsAreTallerThanBodyTextAndFollowTheStylesheet)
{
    TestEditor editor(doc({heading(1, "Title"), para("Body")}));
    LayoutCache cache(editor.document);
    cache.setWidth(600);
    // The caret is as tall as its line, so its height stands in for the size of the text.
    const qreal heading = cache.component(0)->caretRect(NodePosition::text(0)).height();
    const qreal body = cache.component(1)->caretRect(NodePosition::text(0)).height();
    EXPECT_GT(heading, body * 1.5);

    auto sheet = std::make_shared<Stylesheet>(defaultStylesheet());
    TextStyle big;
    big.fontSize = 80;
    // The rule is added after the default ones, so its font size wins for paragraphs. Properties
    // it leaves unset still come from the defaults.
    sheet->addRule({BlockSelector::of(BlockTypes::paragraph), Styles().withTextStyle(big)});
    cache.setStylesheet(sheet);
    // The heading's height was taken under the old sheet; body text at size 80 must now exceed it,
    // which needs a new layout.
    EXPECT_GT(cache.component(1)->caretRect(NodePosition::text(0)).height(), heading);
}

} // namespace
} // namespace nobrel::framework
