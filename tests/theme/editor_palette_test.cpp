// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "theme/editor_palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace nobrel::editor;

// Pins a few sample colours of each variant and the choice between the variants.
TEST(EditorPaletteTest, VariantsHoldTheirColoursAndPickByBrightness)
{
    // Compares addresses: forBrightness must hand out the same object as dark(), not an equal
    // copy.
    EXPECT_EQ(&EditorPalette::forBrightness(Brightness::dark), &EditorPalette::dark());
    EXPECT_EQ(&EditorPalette::forBrightness(Brightness::light), &EditorPalette::light());
    const EditorPalette &light = EditorPalette::light();
    const EditorPalette &dark = EditorPalette::dark();
    EXPECT_FALSE(light.selectedText.has_value());
    // An assertion that stops the test, because the next line dereferences the optional.
    ASSERT_TRUE(dark.selectedText.has_value());
    EXPECT_EQ(dark.selectedText->name(), QStringLiteral("#1e2226"));
    EXPECT_EQ(light.selection.name(), QStringLiteral("#accef7"));
    EXPECT_EQ(dark.tableHeaderBackground.name(), QStringLiteral("#4d545b"));
    EXPECT_EQ(light.tableHeaderText.name(), QStringLiteral("#000000"));
    EXPECT_EQ(dark.link.name(), QStringLiteral("#7fb2e5"));
    // QColor::name() leaves the alpha out, so opacity needs its own check. The contrast formula
    // below also holds for opaque colours only.
    for (const EditorPalette *p : {&light, &dark})
        for (const QColor &c : {p->text, p->heading, p->codeBlockBackground, p->tableBorderLine})
            EXPECT_EQ(c.alpha(), 255);
}

namespace {

/// The WCAG contrast ratio of two opaque colours, 1 to 21.
double contrast(const QColor &a, const QColor &b)
{
    // Relative luminance: each sRGB channel is made linear, then weighted. The weights add up to
    // 1, so black gives 0 and white gives 1.
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // Lighter over darker, so the order of the arguments does not matter. White and black give
    // 1.05 / 0.05 = 21, and two equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

// Checks each foreground against the background it is drawn on, in both variants. 4.5 is the WCAG
// AA minimum for text of normal size. A new text colour or background in the palette needs its own
// pair here to be covered.
TEST(EditorPaletteTest, EveryTextColourReadsAtLeastFourAndAHalfToOneOnItsBackground)
{
    // The page is the platform's base colour: white in light themes, and the
    // application's own dark base where it sets one.
    const struct
    {
        const char *name;
        const EditorPalette &palette;
        QColor page;
    } variants[] = {{"light", EditorPalette::light(), QColor(0xFFFFFF)},
                    {"dark", EditorPalette::dark(), QColor(0x1E2226)}};
    for (const auto &v : variants) {
        const EditorPalette &p = v.palette;
        // The light palette has no colour of its own for selected text, so its ordinary text
        // colour is what must read on the selection.
        const QColor selected = p.selectedText.value_or(p.text);
        const struct
        {
            const char *what;
            QColor foreground;
            QColor background;
        } pairs[] = {
            {"text", p.text, v.page},
            {"link", p.link, v.page},
            {"heading", p.heading, v.page},
            {"blockquoteText", p.blockquoteText, v.page},
            {"text in a code block", p.text, p.codeBlockBackground},
            {"text in inline code", p.text, p.inlineCodeBackground},
            {"text in a zebra row", p.text, p.tableZebraRow},
            {"tableHeaderText", p.tableHeaderText, p.tableHeaderBackground},
            {"findMatchText", p.findMatchText, p.findMatchBackground},
            {"findMatchText on the current match", p.findMatchText, p.findCurrentMatchBackground},
            {"selected text", selected, p.selection},
            {"selectedLink", p.selectedLink, p.selection},
        };
        // A failing pair does not end the loop, so one run reports every pair that is too weak,
        // with its variant.
        for (const auto &pair : pairs)
            EXPECT_GE(contrast(pair.foreground, pair.background), 4.5) << v.name << ": " << pair.what;
    }
}
