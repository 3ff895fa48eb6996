// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "../support/qt_printers.h"
#include "theme/selected_link_color.h"

#include <gtest/gtest.h>

using namespace nobrel::editor;
using namespace nobrel::framework;

namespace {

// Checks withSelectedLinkColor, which lays a colour over the parts of links that fall inside a
// selection. Texts are built with linked(), and colourMap() turns the colour at each offset into
// one character, so a whole result can be compared as a string. An attribution's range includes
// its end offset, while the selection's end is exclusive.
const QColor kRecolour(0x17, 0x4A, 0x7C);

StyledText linked(const QString &text, int start, int end)
{
    StyledText styled(text);
    styled.addAttribution(Attribution::link(QStringLiteral("https://example.com")), start, end);
    return styled;
}

// The colour drawn at each offset, as text: '-' for none, 'S' for the selected-link colour, 'o' for another.
QString colourMap(const StyledText &text)
{
    QString map;
    for (int i = 0; i < text.length(); ++i) {
        QChar mark = QLatin1Char('-');
        // Counted because mark keeps only the last colour seen; two colours on one offset would
        // otherwise look like a normal result. They show as '!'.
        int colours = 0;
        for (const Attribution &a : text.attributionsAt(i)) {
            if (!a.isColor())
                continue;
            ++colours;
            mark = a.argb() == kRecolour.rgba() ? QLatin1Char('S') : QLatin1Char('o');
        }
        map += colours > 1 ? QLatin1Char('!') : mark;
    }
    return map;
}

} // namespace

TEST(SelectedLinkColorTest, RecoloursOnlyTheSelectedPartOfLinks)
{
    struct Case
    {
        const char *name;
        int start, end;
        const char *expected;
    };
    // "see link here" with the link over "link" (4..7).
    const Case cases[] = {
        {"whole text", 0, 13, "----SSSS-----"},
        {"second half of the link", 6, 13, "------SS-----"},
        {"first half of the link", 0, 6, "----SS-------"},
        {"selection end is exclusive", 0, 5, "----S--------"},
        {"outside the link", 9, 13, "-------------"},
        {"clamped to the text", -5, 99, "----SSSS-----"},
    };
    const StyledText text = linked(QStringLiteral("see link here"), 4, 7);
    for (const Case &c : cases)
        EXPECT_EQ(colourMap(withSelectedLinkColor(text, c.start, c.end, kRecolour)), QString::fromLatin1(c.expected))
            << c.name;
}

TEST(SelectedLinkColorTest, ReplacesAnEarlierColourInsteadOfStackingIt)
{
    StyledText text = linked(QStringLiteral("a link"), 2, 5);
    text.addAttribution(Attribution::color(0xFF00FF00), 0, 5);
    // The selection covers offsets 0 to 3 and the link begins at 2, so only 2 and 3 change. Had
    // the new colour been added on top of the old one, they would read '!'.
    EXPECT_EQ(colourMap(withSelectedLinkColor(text, 0, 4, kRecolour)), QStringLiteral("ooSSoo"));
}

TEST(SelectedLinkColorTest, GivesTheTextBackUnchangedWhenNothingApplies)
{
    const StyledText text = linked(QStringLiteral("a link"), 2, 5);
    EXPECT_EQ(withSelectedLinkColor(text, 3, 3, kRecolour), text); // collapsed
    EXPECT_EQ(withSelectedLinkColor(text, 5, 2, kRecolour), text); // reversed
    // The exclusive end stops before offset 2, where the link starts.
    EXPECT_EQ(withSelectedLinkColor(text, 0, 2, kRecolour), text); // no link inside
    EXPECT_EQ(withSelectedLinkColor(StyledText(), 0, 3, kRecolour), StyledText());
    const StyledText plain(QStringLiteral("no links"));
    EXPECT_EQ(withSelectedLinkColor(plain, 0, 8, kRecolour), plain);
}
