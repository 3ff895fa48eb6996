// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "theme/editor_palette.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace nobrel::editor {

namespace {

// The alpha byte of the value is ignored and the colour comes out opaque, which is why six-digit
// literals work here; read as RGBA they would be fully transparent.
QColor rgb(QRgb value)
{
    return QColor::fromRgb(value);
}

// A QColor nobody assigns is invalid, so a colour added to the struct needs a value both here and
// in makeDark.
EditorPalette makeLight()
{
    EditorPalette p;
    p.text = rgb(0x333333);
    // A shade darker than #3D78B8, which stays under 4.5:1 on table rows.
    p.link = rgb(0x3873B0);
    p.selectedLink = rgb(0x174A7C);
    p.selection = rgb(0xACCEF7);
    p.selectedText = std::nullopt;
    p.findMatchBackground = rgb(0xFFF0A0);
    p.findCurrentMatchBackground = rgb(0xFFB84D);
    p.findMatchText = rgb(0x333333);
    p.heading = rgb(0x333333);
    p.headingHairline = rgb(0xEAEAEA);
    // Lighter than body text, yet at least 4.5:1 against a white page.
    p.blockquoteText = rgb(0x707070);
    p.blockquoteBar = rgb(0xDDDDDD);
    p.codeBlockBackground = rgb(0xF0F0F0);
    p.codeBlockBorder = rgb(0xE7EAED);
    p.inlineCodeBackground = rgb(0xF3F4F5);
    p.inlineCodeBorder = rgb(0xDDE0E2);
    p.tableHeaderText = rgb(0x000000);
    p.tableBorderLine = rgb(0x9E9E9E);
    p.tableHeaderBackground = rgb(0xF6F8FA);
    p.tableZebraRow = rgb(0xFAFBFC);
    p.mutedText = rgb(0x6A6A6A);
    p.brokenImageText = rgb(0xB00020);
    p.page = rgb(0xFFFFFF);
    return p;
}

EditorPalette makeDark()
{
    EditorPalette p;
    p.text = rgb(0xB8BFC6);
    // A shade lighter than #7FB2E5, which stays under 4.5:1 on zebra rows.
    p.link = rgb(0x8CBBEA);
    p.selectedLink = rgb(0x10304F);
    p.selection = rgb(0x8AA5C6);
    // Body text on this selection colour would reach only about 1.4:1; this dark tone reaches
    // about 6.3:1.
    p.selectedText = rgb(0x1E2226);
    p.findMatchBackground = rgb(0xB89B3C);
    p.findCurrentMatchBackground = rgb(0xF0B429);
    p.findMatchText = rgb(0x1E2226);
    p.heading = rgb(0xF2F2F2);
    p.headingHairline = rgb(0x53595F);
    p.blockquoteText = rgb(0xAAAAAA);
    p.blockquoteBar = rgb(0x5C6268);
    p.codeBlockBackground = rgb(0x2A2A2A);
    p.codeBlockBorder = rgb(0x5C5C5C);
    // Dark enough behind body text for 4.5:1, like the zebra rows.
    p.inlineCodeBackground = rgb(0x42484E);
    p.inlineCodeBorder = rgb(0x6E767D);
    p.tableHeaderText = rgb(0xF2F2F2);
    p.tableBorderLine = rgb(0x5C5C5C);
    p.tableHeaderBackground = rgb(0x4D545B);
    p.tableZebraRow = rgb(0x40464C);
    p.mutedText = rgb(0xA3AAB1);
    p.brokenImageText = rgb(0xFF8A80);
    p.page = rgb(0x383D42);
    return p;
}

} // namespace

// Built on the first call and kept until the program ends, so callers may hold the reference.
const EditorPalette &EditorPalette::light()
{
    static const EditorPalette palette = makeLight();
    return palette;
}

const EditorPalette &EditorPalette::dark()
{
    static const EditorPalette palette = makeDark();
    return palette;
}

const EditorPalette &EditorPalette::forBrightness(Brightness brightness)
{
    return brightness == Brightness::dark ? dark() : light();
}

Brightness currentThemeBrightness()
{
    // Qt 5 has no colour-scheme query; a window colour darker than mid-grey
    // is what every dark theme has.
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    // HSL lightness is the mean of the largest and smallest channel: #383D42 gives about 0.24, so
    // dark. Exactly 0.5 counts as light.
    return window.lightnessF() < 0.5 ? Brightness::dark : Brightness::light;
}

qreal relativeLuminance(const QColor &colour)
{
    // Undoes the sRGB curve before weighting, so a channel of 0.5 counts as about 0.21. Alpha
    // plays no part.
    const auto channel = [](qreal c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

qreal contrastRatio(const QColor &a, const QColor &b)
{
    const qreal la = relativeLuminance(a);
    const qreal lb = relativeLuminance(b);
    // The lighter colour goes on top, so argument order does not matter. The 0.05 keeps the
    // divisor above zero: black and white give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor hintTextColor(const QColor &placeholder, const QColor &background)
{
    const qreal alpha = placeholder.alphaF();
    // Blends by hand because the contrast formula ignores alpha. Half-opaque black on white
    // becomes grey 0.5, about 4:1, and so goes on to the loop below.
    const auto over = [&](qreal fore, qreal back) { return alpha * fore + (1 - alpha) * back; };
    const QColor drawn =
        QColor::fromRgbF(over(placeholder.redF(), background.redF()), over(placeholder.greenF(), background.greenF()),
                         over(placeholder.blueF(), background.blueF()));
    constexpr qreal kMinimumContrast = 4.5;
    if (contrastRatio(drawn, background) >= kMinimumContrast)
        return drawn;
    // Towards the text end: darker on a light window, lighter on a dark one.
    const bool darken = relativeLuminance(background) >= 0.18;
    // Grey 0.5 on white fails at 0.475 (about 4.3:1) and is returned at 0.45 (about 4.8:1).
    for (qreal step = 0.05; step <= 1.0; step += 0.05) {
        const QColor end = darken ? QColor(Qt::black) : QColor(Qt::white);
        // Each try starts from the drawn colour, not the previous try, so the steps stay even.
        const QColor tried = QColor::fromRgbF(drawn.redF() + (end.redF() - drawn.redF()) * step,
                                              drawn.greenF() + (end.greenF() - drawn.greenF()) * step,
                                              drawn.blueF() + (end.blueF() - drawn.blueF()) * step);
        if (contrastRatio(tried, background) >= kMinimumContrast)
            return tried;
    }
    // Rounding in the summed step may skip the last pass, so the end colour is returned here. It
    // suffices: at luminance 0.18 black gives 4.6:1 and white about 4.57:1, and each gains further
    // on its own side.
    return darken ? QColor(Qt::black) : QColor(Qt::white);
}

} // namespace nobrel::editor
