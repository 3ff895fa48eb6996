// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "theme/editor_palette.h"

#include <gtest/gtest.h>

using namespace nobrel::editor;

// Pins down the light and dark palettes: which one a brightness selects, a few fixed colours, and
// whether text can be read on the backgrounds it is paired with. The readability test relies on
// contrastRatio, whose scale the last test fixes at both ends and at one grey between them.
TEST(EditorPaletteTest, VariantsHoldTheirColoursAndPickByBrightness)
{
    // Compares addresses, not colours: the call must return the shared palette object itself, and
    // the contrast test tells the palettes apart by address.
    EXPECT_EQ(&EditorPalette::forBrightness(Brightness::dark), &EditorPalette::dark());
    EXPECT_EQ(&EditorPalette::forBrightness(Brightness::light), &EditorPalette::light());
    const EditorPalette &light = EditorPalette::light();
    const EditorPalette &dark = EditorPalette::dark();
    EXPECT_FALSE(light.selectedText.has_value());
    // Has to be an ASSERT, since the next line dereferences the optional.
    ASSERT_TRUE(dark.selectedText.has_value());
    EXPECT_EQ(dark.selectedText->name(), QStringLiteral("#1e2226"));
    EXPECT_EQ(light.selection.name(), QStringLiteral("#accef7"));
    EXPECT_EQ(dark.tableHeaderBackground.name(), QStringLiteral("#4d545b"));
    EXPECT_EQ(light.tableHeaderText.name(), QStringLiteral("#000000"));
    EXPECT_EQ(dark.link.name(), QStringLiteral("#8cbbea"));
    // QColor::name() leaves out the alpha value, so a translucent colour needs a check of its own.
    for (const EditorPalette *p : {&light, &dark})
        for (const QColor &c : {p->text, p->heading, p->codeBlockBackground, p->tableBorderLine})
            EXPECT_EQ(c.alpha(), 255);
}

TEST(EditorPaletteTest, EveryTextColourReadsAtLeastFourAndAHalfToOneOnItsBackground)
{
    for (const EditorPalette *palette : {&EditorPalette::light(), &EditorPalette::dark()}) {
        const EditorPalette &p = *palette;
        const char *name = palette == &EditorPalette::light() ? "light" : "dark";
        // The light palette has no colour for selected text, so its normal text colour is measured
        // on the selection.
        const QColor selected = p.selectedText.value_or(p.text);
        const struct
        {
            const char *what;
            QColor foreground;
            QColor background;
        } pairs[] = {
            {"text", p.text, p.page},
            {"link", p.link, p.page},
            {"heading", p.heading, p.page},
            {"blockquoteText", p.blockquoteText, p.page},
            {"mutedText (the smallest heading, kept source)", p.mutedText, p.page},
            {"mutedText as a code block's language label", p.mutedText, p.codeBlockBackground},
            {"brokenImageText", p.brokenImageText, p.page},
            {"text in a code block", p.text, p.codeBlockBackground},
            {"text in inline code", p.text, p.inlineCodeBackground},
            {"text in a zebra row", p.text, p.tableZebraRow},
            {"a link in a zebra row", p.link, p.tableZebraRow},
            {"tableHeaderText", p.tableHeaderText, p.tableHeaderBackground},
            {"findMatchText", p.findMatchText, p.findMatchBackground},
            {"findMatchText on the current match", p.findMatchText, p.findCurrentMatchBackground},
            {"selected text", selected, p.selection},
            {"selectedLink", p.selectedLink, p.selection},
        };
        // 4.5 is the WCAG AA minimum for text of normal size. It holds per pair, so a colour used
        // on several backgrounds is listed with each of them.
        for (const auto &pair : pairs)
            EXPECT_GE(contrastRatio(pair.foreground, pair.background), 4.5) << name << ": " << pair.what;
    }
}

TEST(EditorPaletteTest, ContrastRatioSpansOneToTwentyOne)
{
    EXPECT_DOUBLE_EQ(contrastRatio(Qt::white, Qt::white), 1);
    // The ratio is (1 + 0.05) / (0 + 0.05) = 21. The lighter colour is the numerator even when it
    // is passed second.
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21, 1e-9);
    EXPECT_NEAR(contrastRatio(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.01) << "the WCAG example grey";
}
