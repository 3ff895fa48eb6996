// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "theme/editor_palette.h"

#include <gtest/gtest.h>

using namespace nobrel::editor;

TEST(EditorPaletteTest, VariantsHoldTheirColoursAndPickByBrightness)
{
    EXPECT_EQ(&EditorPalette::forBrightness(Brightness::dark), &EditorPalette::dark());
    EXPECT_EQ(&EditorPalette::forBrightness(Brightness::light), &EditorPalette::light());
    const EditorPalette &light = EditorPalette::light();
    const EditorPalette &dark = EditorPalette::dark();
    EXPECT_FALSE(light.selectedText.has_value());
    ASSERT_TRUE(dark.selectedText.has_value());
    EXPECT_EQ(dark.selectedText->name(), QStringLiteral("#1e2226"));
    EXPECT_EQ(light.selection.name(), QStringLiteral("#accef7"));
    EXPECT_EQ(dark.tableZebraRow.name(), QStringLiteral("#494f55"));
    EXPECT_EQ(light.tableHeaderText.name(), QStringLiteral("#000000"));
    EXPECT_EQ(dark.link.name(), QStringLiteral("#7fb2e5"));
    for (const EditorPalette *p : {&light, &dark})
        for (const QColor &c : {p->text, p->heading, p->codeBlockBackground, p->tableBorderLine})
            EXPECT_EQ(c.alpha(), 255);
}
