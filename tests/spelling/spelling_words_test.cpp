// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "spelling/spelling_words.h"

#include "markdown/markdown_reader.h"

#include <gtest/gtest.h>

using namespace nobrel;
using namespace nobrel::spelling;

namespace {

/// The words checked in the note `markdown`, all blocks, one list.
QStringList checkedWords(const QString &markdown)
{
    QStringList words;
    for (const framework::BlockPtr &block : editor::markdownToDocument(markdown).blocks()) {
        for (const SpellingWord &word : wordsToCheck(*block))
            words << word.word;
    }
    return words;
}

} // namespace

TEST(SpellingWordsTest, ProseIsCheckedAndWhatIsNotProseIsLeftAlone)
{
    struct Case
    {
        const char *markdown;
        QStringList words;
    } cases[] = {
        {"Teh wrold, recieve mesages!", {"Teh", "wrold", "recieve", "mesages"}},
        {"don't l’eau well-known", {"don't", "l’eau", "well", "known"}},
        {"## A heading\n\n- an item\n- [ ] a task\n\n> a quote",
         {"A", "heading", "an", "item", "a", "task", "a", "quote"}},
        // Code, in a block, in a span and as front matter.
        {"```\nint mian;\n```\n\nsay `pritnf` here", {"say", "here"}},
        {"---\ntitel: x\n---\n\nbody", {"body"}},
        // Link words are prose, addresses are not.
        {"[the docs](https://example.org/dcos) <https://example.org/abc> see www.exmaple.org or me@exmaple.org",
         {"the", "docs", "see", "or"}},
        {"a/b path\\to", {}},
        // Words a dictionary cannot know.
        {"h2o v1 iPhone NASA McDonald Fine", {"Fine"}},
        // Raw HTML, in a block and inline (the inline tags carry what they hold).
        {"<div class=\"nto\">\n</div>\n\ntext <span title=\"nto\">in</span> it", {"text", "it"}},
        {"| Heder | two |\n| --- | --- |\n| `cdoe` | celll |", {"Heder", "two", "celll"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(checkedWords(QString::fromUtf8(c.markdown)).join(u'|').toStdString(),
                  c.words.join(u'|').toStdString())
            << c.markdown;
}

TEST(SpellingWordsTest, WordsKnowWhereTheyStandInTheTextOrTheCell)
{
    const auto words = wordsToCheck(framework::StyledText(QStringLiteral("  one, two")));
    ASSERT_EQ(words.size(), 2);
    EXPECT_EQ(words[1], (SpellingWord{7, 3, QStringLiteral("two")}));
    const framework::BlockPtr table =
        editor::markdownToDocument(QStringLiteral("| a | b |\n| --- | --- |\n| c | dd ee |")).firstBlock();
    const auto cells = wordsToCheck(*table);
    ASSERT_EQ(cells.size(), 5);
    EXPECT_EQ(cells.last(), (SpellingWord{3, 2, QStringLiteral("ee"), 1, 1}));
}
