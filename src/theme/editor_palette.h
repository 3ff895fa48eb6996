// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QColor>

#include <optional>

namespace nobrel::editor {

/// Whether the theme is light or dark.
enum class Brightness {
    light,
    dark
};

/// The editor's colours. One variant for the light appearance and one
/// for the dark; every colour is opaque.
///
/// Application-wide constants: the palette belongs to no document and no
/// view, it only follows the theme's brightness.
struct EditorPalette
{
    QColor text;
    QColor link;
    QColor selectedLink;
    QColor selection;
    /// Colour of all selected text; none in the light variant, where selected
    /// text keeps its own colour.
    std::optional<QColor> selectedText;
    QColor findMatchBackground;
    QColor findCurrentMatchBackground;
    QColor findMatchText;
    QColor heading;
    QColor headingHairline;
    QColor blockquoteText;
    QColor blockquoteBar;
    QColor codeBlockBackground;
    QColor codeBlockBorder;
    QColor inlineCodeBackground;
    QColor inlineCodeBorder;
    QColor tableHeaderText;
    QColor tableBorderLine;
    QColor tableHeaderBackground;
    QColor tableZebraRow;
    /// Quiet text that is no part of the prose: the smallest heading, source
    /// kept as written (HTML, link definitions), labels on the page.
    QColor mutedText;
    /// The source of an image that cannot be shown.
    QColor brokenImageText;
    /// The page the text stands on: the dark theme's base colour; in the
    /// light appearance the desktop's, white on most.
    QColor page;

    /// The light variant.
    static const EditorPalette &light();
    /// The dark variant.
    static const EditorPalette &dark();
    /// The dark variant for a dark theme, else the light one.
    static const EditorPalette &forBrightness(Brightness brightness);
};

/// The brightness of the running application's theme, judged from the
/// lightness of its window colour.
Brightness currentThemeBrightness();

/// The relative luminance of an opaque colour, 0 (black) to 1 (white).
qreal relativeLuminance(const QColor &colour);
/// The contrast ratio of two opaque colours, 1 to 21; text wants 4.5.
qreal contrastRatio(const QColor &a, const QColor &b);

/// The colour of hints and labels that should read quieter than text on a
/// `background` of the window: the palette's placeholder colour drawn over it
/// (desktops give it half opacity), darkened or lightened to 4.5:1 where it
/// falls short.
QColor hintTextColor(const QColor &placeholder, const QColor &background);

} // namespace nobrel::editor
