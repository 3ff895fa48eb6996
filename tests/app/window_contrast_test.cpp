// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "app/preferences.h"
#include "find_bar/find_bar.h"
#include "folder_sidebar/folder_sidebar_view.h"
#include "theme/editor_palette.h"
#include "top_strip/file_popover.h"
#include "top_strip/strip_control.h"

#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace nobrel;

namespace {

/// `colour` drawn at `opacity` over `background`.
QColor over(const QColor &colour, const QColor &background, double opacity)
{
    // Mixes one channel and rounds to the nearest whole value. Black at an opacity of 0.6 over
    // white gives 0.6 * 0 + 0.4 * 255 = 102.
    const auto mix = [&](int a, int b) { return int(std::lround(opacity * a + (1 - opacity) * b)); };
    return QColor(mix(colour.red(), background.red()), mix(colour.green(), background.green()),
                  mix(colour.blue(), background.blue()));
}

} // namespace

// Every text colour of the window around the note, against what it stands
// on, in the application's own dark palette and in a stock light one (the
// light appearance takes the desktop's).
TEST(WindowContrastTest, EveryTextColourOfTheWindowReadsAtLeastFourAndAHalfToOne)
{
    // QStyleFactory::create() leaves the style to its caller, hence the unique_ptr. Only its
    // palette is used, and themes keeps a copy of that.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    const struct
    {
        const char *name;
        QPalette palette;
    } themes[] = {{"light", fusion->standardPalette()}, {"dark", app::ThemeController::darkPalette()}};
    for (const auto &theme : themes) {
        const QPalette &p = theme.palette;
        const QColor base = p.color(QPalette::Base);
        const QColor window = p.color(QPalette::Window);
        // Built anew for each theme, because every colour is derived from that theme's palette.
        // The resting strip label is drawn partly transparent, so it is first mixed with its
        // background: the contrast has to be measured on the colour that is actually seen.
        const struct
        {
            const char *what;
            QColor foreground;
            QColor background;
        } pairs[] = {
            {"window text", p.color(QPalette::WindowText), window},
            {"text", p.color(QPalette::Text), base},
            {"a resting strip label (count pill, file name)",
             over(p.color(QPalette::WindowText), base, top_strip::StripControl::restingOpacity), base},
            {"sidebar rows", p.color(QPalette::Text), folder_sidebar::FolderSidebarView::backgroundFor(p)},
            {"the sidebar's current row", p.color(QPalette::Text), folder_sidebar::FolderSidebarView::currentRowFor(p)},
            {"the file popover's error", top_strip::popoverErrorColour(p), window},
            {"the find bar's error", find_bar::findBarErrorColour(p), window},
            {"hints (the popover's labels, an empty outline)",
             editor::hintTextColor(p.color(QPalette::PlaceholderText), window), window},
        };
        // EXPECT_GE does not end the test, so a single run reports every pair that falls short,
        // each with its theme and what it colours.
        for (const auto &pair : pairs)
            EXPECT_GE(editor::contrastRatio(pair.foreground, pair.background), 4.5) << theme.name << ": " << pair.what;
    }
    // The dark palette is the application's own, hints and selections too.
    const QPalette dark = app::ThemeController::darkPalette();
    EXPECT_GE(editor::contrastRatio(dark.color(QPalette::HighlightedText), dark.color(QPalette::Highlight)), 4.5);
    // Placeholders and disabled text are held to the same ratio as ordinary text, on both the page
    // and the window colour. Disabled colours sit in a palette group of their own and have to be
    // asked for by it.
    for (const QColor &background : {dark.color(QPalette::Base), dark.color(QPalette::Window)}) {
        EXPECT_GE(editor::contrastRatio(dark.color(QPalette::PlaceholderText), background), 4.5) << "placeholders";
        EXPECT_GE(editor::contrastRatio(dark.color(QPalette::Disabled, QPalette::WindowText), background), 4.5);
    }
    // Must be equal, not merely close, or an edge would show where the note's page meets widgets
    // painted with the Base colour.
    EXPECT_EQ(dark.color(QPalette::Base), editor::EditorPalette::dark().page) << "the note's page";
    // Needed beside the ratio check that follows: two very dark colours have a low contrast, so
    // black could pass that one on a dark page.
    EXPECT_NE(folder_sidebar::FolderSidebarView::backgroundFor(dark), QColor(Qt::black));
    // Equal colours have a ratio of 1, so a limit of 1.5 keeps the sidebar close to the page in
    // brightness. This is an upper bound, unlike the checks on text above.
    EXPECT_LT(editor::contrastRatio(folder_sidebar::FolderSidebarView::backgroundFor(dark), dark.color(QPalette::Base)),
              1.5)
        << "the sidebar stands a step from the page, not a well of black";
}
