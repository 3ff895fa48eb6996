// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// The values a stylesheet sets: text styles and paddings. Both merge property
// by property, so a later rule can change one property (the size of a
// heading, the top padding of a paragraph) and keep the others.
//
//   TextStyle body; body.color = QColor("#333333"); body.fontSize = 17.5;
//   TextStyle heading; heading.fontSize = 39.375; heading.fontWeight = 500;
//   const TextStyle h1 = body.mergedWith(heading);   // #333333, 39.375, weight 500
//   QFont font = h1.font();

#include <QColor>
#include <QFont>
#include <QMetaType>
#include <QStringList>
#include <QTextCharFormat>

#include <optional>

namespace nobrel::framework {

/// How text looks. Every property is optional: an unset property takes the
/// value of the style it is merged over, and finally the defaults of `font()`
/// (the application font) and black text.
struct TextStyle
{
    std::optional<QColor> color;
    std::optional<QColor> backgroundColor;
    /// Families in order of preference; the first one installed is used.
    std::optional<QStringList> fontFamilies;
    /// Point size.
    std::optional<qreal> fontSize;
    /// CSS-like weight, 100 … 900 (400 regular, 700 bold).
    std::optional<int> fontWeight;
    std::optional<bool> italic;
    std::optional<bool> underline;
    /// How an underline is drawn (wavy for a misspelt word); set alone, it
    /// underlines too.
    std::optional<QTextCharFormat::UnderlineStyle> underlineStyle;
    /// The underline's colour; the text's colour when unset.
    std::optional<QColor> underlineColor;
    std::optional<bool> strikethrough;
    /// Line height as a multiple of the font size.
    std::optional<qreal> lineHeight;
    /// False: no typographic ligatures or other cosmetic shaping, for code,
    /// where "->" and "!=" must show as the characters typed. The shaping a
    /// script cannot do without stays.
    std::optional<bool> ligatures;

    /// This style with every property that `over` sets replaced by `over`'s.
    TextStyle mergedWith(const TextStyle &over) const;
    /// The font the style describes (unset properties from the application font).
    QFont font() const;
    /// The font size, or `fallback` when none is set.
    qreal fontSizeOr(qreal fallback) const { return fontSize.value_or(fallback); }
    /// A character format for the style (font, colours, decorations).
    QTextCharFormat charFormat() const;

    bool operator==(const TextStyle &o) const;
    bool operator!=(const TextStyle &o) const { return !(*this == o); }
};

/// Space around a block's content, in logical pixels. Unset sides stay as the
/// padding it is merged over leaves them (0 at the end).
struct Padding
{
    std::optional<qreal> left;
    std::optional<qreal> right;
    std::optional<qreal> top;
    std::optional<qreal> bottom;

    static Padding all(qreal value) { return {value, value, value, value}; }
    static Padding symmetric(std::optional<qreal> horizontal, std::optional<qreal> vertical)
    {
        return {horizontal, horizontal, vertical, vertical};
    }
    static Padding onlyTop(qreal top) { return {std::nullopt, std::nullopt, top, std::nullopt}; }

    Padding mergedWith(const Padding &over) const;
    qreal leftOr0() const { return left.value_or(0); }
    qreal rightOr0() const { return right.value_or(0); }
    qreal topOr0() const { return top.value_or(0); }
    qreal bottomOr0() const { return bottom.value_or(0); }

    bool operator==(const Padding &o) const
    {
        return left == o.left && right == o.right && top == o.top && bottom == o.bottom;
    }
    bool operator!=(const Padding &o) const { return !(*this == o); }
};

} // namespace nobrel::framework

Q_DECLARE_METATYPE(nobrel::framework::TextStyle)
Q_DECLARE_METATYPE(nobrel::framework::Padding)
