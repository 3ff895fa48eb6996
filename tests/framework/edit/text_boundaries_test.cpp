// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/edit/text_boundaries.h"

#include <QStringList>
#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

using namespace nobrel::framework;

namespace {

int fullPrevious(const QString &text, int offset)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(offset);
    return std::max(finder.toPreviousBoundary(), 0);
}

int fullNext(const QString &text, int offset)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(offset);
    const int boundary = finder.toNextBoundary();
    return boundary < 0 ? int(text.size()) : boundary;
}

} // namespace

// The boundaries are searched in a window around the offset; at every offset
// of texts whose clusters reach across ASCII-looking neighbours (combining
// marks, flags counted in pairs, joined emoji, CR LF, Hangul syllables,
// prepended marks) they must be those of a search over the whole text.
// (Indic letters are left out of the mixes: beside them Qt's finder over the
// whole text splits surrogate pairs, which the window keeps whole.)
TEST(TextBoundariesTest, GraphemeBoundariesMatchASearchOverTheWholeText)
{
    const QStringList pieces = {
        QStringLiteral("ab"),
        QStringLiteral("e\u0301\u0302"), // e + two combining marks
        QStringLiteral("\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7\U0001F1EE"), // DE FR + a lone indicator
        QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"), // family (ZWJ sequence)
        QStringLiteral("\U0001F44D\U0001F3FD"), // thumbs up + skin tone
        QStringLiteral("\r\n"),
        QStringLiteral("\r"),
        QStringLiteral("\n"),
        QStringLiteral("\u1100\u1161\u11A8"), // Hangul L V T
        QStringLiteral("\u0600"
                       "1"), // Arabic number sign prepended to a digit
        QStringLiteral("a\u200D"),
        QStringLiteral(" "),
    };
    // Every ordered pair and triple of pieces, so each cluster meets each neighbour.
    QStringList texts;
    for (const QString &a : pieces) {
        for (const QString &b : pieces) {
            texts << a + b;
            for (const QString &c : pieces)
                texts << a + b + c;
        }
    }
    texts << pieces.join(QString()) << QString() << QStringLiteral("\U0001F1E9\U0001F1EA").repeated(5)
          << QStringLiteral("ab \u0915\u094D\u0937\u093F x");
    for (const QString &text : std::as_const(texts)) {
        for (int offset = 0; offset <= text.size(); ++offset) {
            ASSERT_EQ(previousGraphemeBoundary(text, offset), fullPrevious(text, offset))
                << text.toStdString() << " at " << offset;
            ASSERT_EQ(nextGraphemeBoundary(text, offset), fullNext(text, offset))
                << text.toStdString() << " at " << offset;
        }
    }
}

TEST(TextBoundariesTest, GraphemeOffsetsOutsideTheTextAreClamped)
{
    const QString text = QStringLiteral("a\U0001F44Db");
    EXPECT_EQ(previousGraphemeBoundary(text, -3), 0);
    EXPECT_EQ(previousGraphemeBoundary(text, 99), 3);
    EXPECT_EQ(nextGraphemeBoundary(text, 99), 4);
    EXPECT_EQ(nextGraphemeBoundary(text, 1), 3);
    EXPECT_EQ(previousGraphemeBoundary(text, 3), 1);
}
