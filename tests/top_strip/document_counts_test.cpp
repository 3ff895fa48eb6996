// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
// Counting words, characters, lines and minutes, and the pill's labels.
#include "top_strip/document_counts.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace nobrel::top_strip;

namespace {

// Runs texts through DocumentCounts::fromText and compares the counts with values worked out by
// hand, then checks how those counts become labels and how mode names are read back. Words,
// characters and lines come from one table whose rows carry their own description, printed on
// failure. Minutes are tested apart, on texts of an exact word count built by words(), which the
// label test uses too.
struct CountCase
{
    const char *what;
    const char16_t *text;
    qint64 words;
    qint64 characters;
    qint64 lines;
};

// Words are the pieces between runs of JavaScript white space that hold a
// letter or a number; scripts written without spaces therefore count one
// word per run, as the rule says.
const CountCase countCases[] = {
    {"empty text", u"", 0, 0, 1},
    {"heading line", u"# Title", 1, 7, 1},
    {"trailing line break", u"a\n", 1, 2, 2},
    {"non-breaking space separates", u"one\u00A0two", 2, 7, 1},
    {"accented words and a number", u"naïve café 2024", 3, 15, 1},
    {"em dashes are no words", u"— — —", 0, 5, 1},
    {"Markdown syntax alone", u"# - | ** > `", 0, 12, 1},
    {"symbols beside letters", u"**bold** [link](x) 100%", 3, 23, 1},
    {"carriage return and line feed", u"a\r\nb", 2, 4, 2},
    {"blank lines", u"\n\n", 0, 2, 3},
    {"Chinese without spaces", u"你好，世界", 1, 5, 1},
    {"Chinese with spaces", u"我 爱 你", 3, 5, 1},
    {"ideographic space separates", u"你好\u3000世界", 2, 5, 1},
    {"Thai with its vowel marks", u"สวัสดีครับ", 1, 10, 1},
    {"Thai phrases", u"สวัสดี ครับ", 2, 11, 1},
    {"Arabic", u"مرحبا بالعالم", 2, 13, 1},
    {"Arabic-Indic digits", u"٢٠٢٤", 1, 4, 1},
    {"emoji with a skin tone", u"👍🏽", 0, 2, 1},
    {"family joined by zero width joiners", u"👨‍👩‍👧", 0, 5, 1},
    {"flag", u"🇫🇷", 0, 2, 1},
    {"emoji between words", u"I ❤️ Qt", 2, 7, 1},
    {"letter outside the Basic Multilingual Plane", u"𝐀𝐁", 1, 2, 1},
    {"combining acute accent", u"e\u0301te\u0301", 1, 5, 1},
    {"combining marks alone", u"\u0301\u0301 a", 1, 4, 1},
    {"vulgar fraction and Roman numeral", u"½ Ⅻ", 2, 3, 1},
    {"decimal number", u"3.14", 1, 4, 1},
    {"em space separates", u"a\u2003b", 2, 3, 1},
    {"byte order mark separates", u"a\uFEFFb", 2, 3, 1},
    {"line separator separates but ends no line", u"a\u2028b", 2, 3, 1},
    {"zero width space does not separate", u"a\u200Bb", 1, 3, 1},
    {"next line does not separate", u"a\u0085b", 1, 3, 1},
    {"Mongolian vowel separator does not separate", u"a\u180Eb", 1, 3, 1},
    {"lone surrogate", u"\xD800 x", 1, 3, 1},
};

TEST(DocumentCountsTest, CountsWordsCharactersAndLinesByTheRules)
{
    for (const CountCase &c : countCases) {
        // Without a length, fromUtf16 reads up to the first zero unit, so no row can hold U+0000.
        // The characters expected are code points, not UTF-16 units or visible glyphs: the thumb
        // with a skin tone is four units and counts as 2.
        const DocumentCounts counts = DocumentCounts::fromText(QString::fromUtf16(c.text));
        EXPECT_EQ(counts.words, c.words) << c.what;
        EXPECT_EQ(counts.characters, c.characters) << c.what;
        // Lines are the line breaks plus one, so empty text has 1 and two breaks give 3. A
        // carriage return with its line feed is a single break.
        EXPECT_EQ(counts.lines, c.lines) << c.what;
    }
}

QString words(int n)
{
    QStringList list;
    for (int i = 0; i < n; ++i)
        list.append(QStringLiteral("word"));
    // Joining puts spaces only between the pieces, so n = 0 yields an empty string and no stray
    // white space.
    return list.join(QLatin1Char(' '));
}

TEST(DocumentCountsTest, MinutesRoundHalfAwayFromZero)
{
    // The pairs sit on both sides of each half at 200 words a minute: 99 / 200 = 0.495 gives 0,
    // 100 / 200 = 0.5 gives 1. The last pair, 2.5 to 3, would fail under rounding half to even.
    const std::pair<int, qint64> cases[] = {{0, 0}, {99, 0}, {100, 1}, {299, 1}, {300, 2}, {499, 2}, {500, 3}};
    for (const auto &[wordCount, minutes] : cases)
        EXPECT_EQ(DocumentCounts::fromText(words(wordCount)).minutes, minutes) << wordCount << " words";
}

TEST(DocumentCountsTest, LabelsNameTheCountWithItsUnit)
{
    // Empty text still has one line, hence the singular, and zero minutes reads as less than one.
    const DocumentCounts empty = DocumentCounts::fromText(u"");
    EXPECT_EQ(label(CountMode::words, empty), QStringLiteral("0 Words"));
    EXPECT_EQ(label(CountMode::characters, empty), QStringLiteral("0 Characters"));
    EXPECT_EQ(label(CountMode::lines, empty), QStringLiteral("1 Line"));
    EXPECT_EQ(label(CountMode::minutes, empty), QStringLiteral("< 1 Minute"));

    // Twelve lines beside three ones shows that each label takes its own count and picks singular
    // or plural from it.
    const DocumentCounts one{1, 1, 12, 1};
    EXPECT_EQ(label(CountMode::words, one), QStringLiteral("1 Word"));
    EXPECT_EQ(label(CountMode::characters, one), QStringLiteral("1 Character"));
    EXPECT_EQ(label(CountMode::lines, one), QStringLiteral("12 Lines"));
    EXPECT_EQ(label(CountMode::minutes, one), QStringLiteral("1 Minute"));
    EXPECT_EQ(label(CountMode::minutes, DocumentCounts::fromText(words(300))), QStringLiteral("2 Minutes"));
}

TEST(DocumentCountsTest, ModeNamesReadBackExactly)
{
    for (CountMode mode : allCountModes)
        EXPECT_EQ(countModeFromName(countModeName(mode)), mode);
    // The match is case-sensitive, and an unknown or null name gives no mode instead of a default.
    EXPECT_EQ(countModeFromName(QStringLiteral("Words")), std::nullopt);
    EXPECT_EQ(countModeFromName(QString()), std::nullopt);
}

} // namespace
