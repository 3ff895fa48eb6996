// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "blocks/md_table_node.h"
#include "find/find_matcher.h"
#include "markdown/markdown_reader.h"

#include <gtest/gtest.h>

using namespace nobrel::editor;
using namespace nobrel::framework;

namespace {

// The ids follow list position (p0, p1, ...), so expected places can be written by hand. An empty
// string still makes a block and uses up an id.
EditorDocument paragraphs(const QStringList &texts)
{
    BlockList blocks;
    for (int i = 0; i < texts.size(); ++i)
        blocks.append(ParagraphBlock::make(QStringLiteral("p%1").arg(i), texts[i]));
    return EditorDocument(blocks);
}

/// The matches as "id:start-end" (with "[row,column]" for cells).
QStringList places(const FindResult &result)
{
    QStringList out;
    for (const FindMatch &m : result.matches) {
        QString place = m.blockId;
        // Row and column are optionals, dereferenced only once the match is known to lie in a
        // cell.
        if (m.isInCell())
            place += QStringLiteral("[%1,%2]").arg(*m.row).arg(*m.column);
        out << place + QStringLiteral(":%1-%2").arg(m.start).arg(m.end);
    }
    return out;
}

// Default options ignore case, which the first test relies on when it expects "A.B" to match
// "a.b".
FindOptions literal()
{
    return {};
}
FindOptions regex()
{
    // The third argument turns on regex; the two before it, match case and whole word, stay at
    // their defaults.
    return FindOptions().copyWith({}, {}, true);
}
FindOptions wholeWord()
{
    return FindOptions().copyWith({}, true, {});
}

} // namespace

TEST(FindMatcherTest, LiteralAndRegexModesReadTheQueryDifferently)
{
    const EditorDocument document = paragraphs({"a.b axb A.B"});
    // The literal dot passes over "axb" at 4-7, which the regex dot on the next line accepts.
    EXPECT_EQ(places(findMatches(document, "a.b", literal())), QStringList({"p0:0-3", "p0:8-11"}));
    EXPECT_EQ(places(findMatches(document, "a.b", regex())), QStringList({"p0:0-3", "p0:4-7", "p0:8-11"}));
    EXPECT_EQ(places(findMatches(document, "a.b", literal().copyWith(true))), QStringList({"p0:0-3"}));
    // Literal mode searches text joined across blocks; it must agree with
    // the same query escaped and searched block by block.
    const EditorDocument many = paragraphs({"x.y", "", "x.yx.y", "zx.y", "x.", "y"});
    // The third text holds two matches that touch, 0-3 and 3-6. The last two, "x." and "y", would
    // form a false match if the join let a query run from one block into the next.
    EXPECT_EQ(places(findMatches(many, "x.y", literal())), places(findMatches(many, "x\\.y", regex())));
}

TEST(FindMatcherTest, WholeWordNeedsNoAsciiWordCharacterOnEitherSide)
{
    // Digits and the underscore count as word characters, so "cat1" and "_cat" give 0. The
    // accented letters around "écatà" do not, so it gives 1.
    struct Case
    {
        QString text;
        int matches;
    } cases[] = {
        {"cat", 1}, {"cat, cat.", 2}, {"cats", 0}, {"concat", 0}, {"cat1", 0}, {"_cat", 0}, {"écatà", 1}, {"(cat)", 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(findMatches(paragraphs({c.text}), "cat", wholeWord()).matches.size(), c.matches)
            << c.text.toStdString();
}

TEST(FindMatcherTest, ZeroLengthMatchesAreSkipped)
{
    // The pattern matches the empty string at each position here, and none of these may be
    // reported.
    EXPECT_TRUE(findMatches(paragraphs({"xyz"}), "a*", regex()).matches.isEmpty());
    // In "baab a" the empty matches at 0, 3 and 4 lie between the real ones, so the search must
    // step past an empty match and go on rather than stop there.
    EXPECT_EQ(places(findMatches(paragraphs({"baab a"}), "a*", regex())), QStringList({"p0:1-3", "p0:5-6"}));
    EXPECT_TRUE(findMatches(paragraphs({"text"}), "^", regex()).matches.isEmpty());
}

TEST(FindMatcherTest, InvalidPatternGivesTheEnginesMessage)
{
    const EditorDocument document = paragraphs({"f(x)"});
    const FindResult bad = findMatches(document, "(x", regex());
    EXPECT_TRUE(bad.matches.isEmpty());
    // An assertion that ends the test, because the next line dereferences the error.
    ASSERT_TRUE(bad.error.has_value());
    EXPECT_FALSE(bad.error->isEmpty());
    EXPECT_FALSE(bad.tooMany);
    // The same query is ordinary text in literal mode, where the unclosed parenthesis means
    // nothing special and is found at 1-3.
    const FindResult asText = findMatches(document, "(x", literal());
    EXPECT_FALSE(asText.error.has_value());
    EXPECT_EQ(places(asText), QStringList({"p0:1-3"}));
}

TEST(FindMatcherTest, EmptyQueryFindsNothing)
{
    // Regex mode is the stricter case: an empty pattern is valid and would match everywhere, yet
    // the result must carry neither matches nor an error.
    const FindResult result = findMatches(paragraphs({"abc"}), QString(), regex());
    EXPECT_TRUE(result.matches.isEmpty());
    EXPECT_FALSE(result.error.has_value());
    EXPECT_FALSE(result.tooMany);
}

TEST(FindMatcherTest, RunawayPatternsStopWithAnErrorInsteadOfHanging)
{
    // Nested quantifiers against long runs that fail at the end: without a
    // bound each line would take longer than the age of the universe.
    const QString run = QString(5000, QLatin1Char('a')) + QLatin1Char('!');
    // The "!" makes the end anchor fail after each long run. The last paragraph, "aaa", would
    // match quickly by itself, so the empty result below also shows that the search does not go on
    // to later blocks after giving up.
    const EditorDocument document = paragraphs({run, run, "aaa"});
    const FindResult nested = findMatches(document, "(a+)+$", regex());
    EXPECT_TRUE(nested.matches.isEmpty());
    EXPECT_EQ(nested.error, findPatternTooComplexMessage());
    // Other runaway shapes only have to come back.
    for (const QString &pattern : {QStringLiteral("(a|a)*$"), QStringLiteral("(?:a*)*b"), QStringLiteral("(a*)*\\1!x")})
        findMatches(document, pattern, regex());
}

TEST(FindMatcherTest, TheLimitStopsTheSearchAndSaysWhetherMoreExist)
{
    // Each repeat holds one match, so the repeat counts below are match counts.
    const QString word = QStringLiteral("ab ");
    // With 6000 matches in two blocks, the limit of 5000 is reached partway through the second.
    const FindResult over = findMatches(paragraphs({word.repeated(3000), word.repeated(3000)}), "ab", literal());
    EXPECT_EQ(over.matches.size(), 5000);
    EXPECT_TRUE(over.tooMany);
    // Exactly 5000 matches fill the limit with nothing left over. The flag must stay false, as it
    // means that more exist, not that the limit was reached.
    const FindResult exact = findMatches(paragraphs({word.repeated(2500), word.repeated(2500)}), "ab", literal());
    EXPECT_EQ(exact.matches.size(), 5000);
    EXPECT_FALSE(exact.tooMany);
    // Here one text holds all 6000 matches, so the limit must also hold inside a single block, and
    // in regex mode.
    const FindResult overRegex = findMatches(paragraphs({word.repeated(6000)}), "a.", regex());
    EXPECT_EQ(overRegex.matches.size(), 5000);
    EXPECT_TRUE(overRegex.tooMany);
}

TEST(FindMatcherTest, TableCellsAreSearchedOneByOneInReadingOrder)
{
    const EditorDocument document = markdownToDocument(
        QStringLiteral("ab\n\n| ab | xa |\n| --- | --- |\n| b | ab<br>ab |\n\n![ab](ab.png)\n\n---\n\nab"));
    const QString table = document.blockAt(1)->id();
    const FindResult result = findMatches(document, "ab", literal());
    // Row 1, column 1 holds two lines parted by a single line break, hence 0-2 and 3-5. The image
    // contributes nothing, although its description and file name contain the query.
    QStringList expected = {document.blockAt(0)->id() + ":0-2", table + "[0,0]:0-2", table + "[1,1]:0-2",
                            table + "[1,1]:3-5", document.lastBlock()->id() + ":0-2"};
    EXPECT_EQ(places(result), expected);
    // "a" at the end of one cell and "b" at the start of the next never pair.
    EXPECT_TRUE(findMatches(document, "xab", literal()).matches.isEmpty());
    // A start anchor matches at every cell and every line within a cell.
    const FindResult anchored = findMatches(document, "^a", regex());
    // Cells "xa" and "b" drop out because neither starts with "a"; offset 3 is the start of the
    // second line in the last cell.
    EXPECT_EQ(places(anchored),
              QStringList({document.blockAt(0)->id() + ":0-1", table + "[0,0]:0-1", table + "[1,1]:0-1",
                           table + "[1,1]:3-4", document.lastBlock()->id() + ":0-1"}));
}

TEST(FindMatcherTest, MatchesCarryTheirGroups)
{
    const FindResult result = findMatches(paragraphs({"k=v k"}), "(\\w)(=(\\w))?", regex());
    ASSERT_EQ(result.matches.size(), 2);
    // Entry 0 is the whole match and the capture groups follow in pattern order.
    EXPECT_EQ(result.matches[0].groups, (QVector<std::optional<QString>>{QStringLiteral("k=v"), QStringLiteral("k"),
                                                                         QStringLiteral("=v"), QStringLiteral("v")}));
    // The optional part is absent from the second "k", so groups 2 and 3 are null rather than
    // empty strings.
    EXPECT_EQ(result.matches[1].groups,
              (QVector<std::optional<QString>>{QStringLiteral("k"), QStringLiteral("k"), std::nullopt, std::nullopt}));
    EXPECT_EQ(result.matches[0].toString(), QStringLiteral("FindMatch(p0 0-3)"));
    FindMatch inCell = result.matches[0];
    inCell.row = 1;
    inCell.column = 2;
    EXPECT_EQ(inCell.toString(), QStringLiteral("FindMatch(p0 [1,2] 0-3)"));
}

TEST(FindMatcherTest, ExpandReplacementReadsDollarReferences)
{
    // Entry 0 stands for the whole match; the null entry is a group that took no part in it.
    const QVector<std::optional<QString>> groups = {QStringLiteral("ab"), QStringLiteral("a"), std::nullopt};
    // Only a group that exists is replaced: "$12" has no group 12 and reads as group 1 followed by
    // "2", giving "a2", while "$9" stays as written. The null group 2 expands to nothing, so "$2!"
    // becomes "!". A doubled dollar gives one dollar, and the digit after it is plain text.
    struct Case
    {
        const char *templ;
        const char *expected;
    } cases[] = {
        {"[$1]", "[a]"}, {"$&$&", "abab"}, {"$9", "$9"}, {"$$1", "$1"}, {"$12", "a2"},
        {"$2!", "!"},    {"$x", "$x"},     {"a$", "a$"}, {"$0", "ab"},  {"plain", "plain"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(expandReplacement(QString::fromUtf8(c.templ), groups), QString::fromUtf8(c.expected)) << c.templ;
    // With no groups at all, the whole-match reference becomes empty but "$1" stays, since that
    // group does not exist.
    EXPECT_EQ(expandReplacement(QStringLiteral("$&-$1"), {}), QStringLiteral("-$1"));
}
