// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "framework/view/text_style.h"

#include <QGuiApplication>
#include <QScreen>

namespace nobrel::framework {

namespace {

// View models keep their components while their styles compare equal, and
// styles hold text styles and paddings in QVariants. Without a registered
// comparator QVariant compares such values byte by byte, so two equal styles
// built apart (their fonts and strings are separate shared data) differ and
// every keystroke would lay the blocks with merged styles out again.
[[maybe_unused]] const bool kStyleComparatorsRegistered = [] {
    QMetaType::registerEqualsComparator<TextStyle>();
    QMetaType::registerEqualsComparator<Padding>();
    return true;
}();

template<typename T>
void take(std::optional<T> &into, const std::optional<T> &from)
{
    if (from)
        into = from;
}

/// Sizes are logical pixels (the unit of every other length in the view);
/// QFont wants points for fractional sizes.
qreal pointsForPixels(qreal pixels)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return pixels * 72.0 / (dpi > 0 ? dpi : 96.0);
}

/// Qt 5's weight scale for a CSS weight.
int qtWeight(int cssWeight)
{
    if (cssWeight <= 150)
        return QFont::Thin;
    if (cssWeight <= 250)
        return QFont::ExtraLight;
    if (cssWeight <= 350)
        return QFont::Light;
    if (cssWeight <= 450)
        return QFont::Normal;
    if (cssWeight <= 550)
        return QFont::Medium;
    if (cssWeight <= 650)
        return QFont::DemiBold;
    if (cssWeight <= 750)
        return QFont::Bold;
    if (cssWeight <= 850)
        return QFont::ExtraBold;
    return QFont::Black;
}

} // namespace

TextStyle TextStyle::mergedWith(const TextStyle &over) const
{
    TextStyle result = *this;
    take(result.color, over.color);
    take(result.backgroundColor, over.backgroundColor);
    take(result.fontFamilies, over.fontFamilies);
    take(result.fontSize, over.fontSize);
    take(result.fontWeight, over.fontWeight);
    take(result.italic, over.italic);
    take(result.underline, over.underline);
    take(result.underlineStyle, over.underlineStyle);
    take(result.underlineColor, over.underlineColor);
    take(result.strikethrough, over.strikethrough);
    take(result.lineHeight, over.lineHeight);
    take(result.ligatures, over.ligatures);
    return result;
}

QFont TextStyle::font() const
{
    QFont font = QGuiApplication::font();
    if (fontFamilies && !fontFamilies->isEmpty()) {
        font.setFamily(fontFamilies->first());
        font.setFamilies(*fontFamilies);
    }
    if (fontSize && *fontSize > 0)
        font.setPointSizeF(pointsForPixels(*fontSize));
    if (fontWeight)
        font.setWeight(qtWeight(*fontWeight));
    if (italic)
        font.setItalic(*italic);
    if (underline)
        font.setUnderline(*underline);
    if (strikethrough)
        font.setStrikeOut(*strikethrough);
    if (ligatures && !*ligatures)
        font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    return font;
}

QTextCharFormat TextStyle::charFormat() const
{
    QTextCharFormat format;
    format.setFont(font(), QTextCharFormat::FontPropertiesAll);
    format.setForeground(color.value_or(QColor(Qt::black)));
    if (backgroundColor)
        format.setBackground(*backgroundColor);
    // After the font: a font's underline is the single style, which a style
    // of its own replaces.
    if (underlineStyle)
        format.setUnderlineStyle(*underlineStyle);
    if (underlineColor)
        format.setUnderlineColor(*underlineColor);
    return format;
}

bool TextStyle::operator==(const TextStyle &o) const
{
    return color == o.color && backgroundColor == o.backgroundColor && fontFamilies == o.fontFamilies
           && fontSize == o.fontSize && fontWeight == o.fontWeight && italic == o.italic && underline == o.underline
           && underlineStyle == o.underlineStyle && underlineColor == o.underlineColor
           && strikethrough == o.strikethrough && lineHeight == o.lineHeight && ligatures == o.ligatures;
}

Padding Padding::mergedWith(const Padding &over) const
{
    Padding result = *this;
    take(result.left, over.left);
    take(result.right, over.right);
    take(result.top, over.top);
    take(result.bottom, over.bottom);
    return result;
}

} // namespace nobrel::framework
