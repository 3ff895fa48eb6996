// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/view/stylesheet.h"
#include "theme/editor_palette.h"

#include <QColor>
#include <QMetaType>
#include <QStringList>

#include <optional>

namespace nobrel::editor {

/// The application's own style keys, read by its components beside the
/// framework's keys.
namespace EditorStyleKeys {
/// QColor: the 1-point outline of a code block.
inline const QString codeBlockBorderColor = QStringLiteral("mdCodeBlockBorderColor");
/// QColor: the name of a code block's language at its top right.
inline const QString codeLanguageLabelColor = QStringLiteral("mdCodeLanguageLabelColor");
/// QColor: the Markdown source an image that cannot be shown stands for.
inline const QString brokenImageTextColor = QStringLiteral("mdBrokenImageTextColor");
/// TextStyle laid over the body style in a table's header row.
inline const QString tableHeaderTextStyle = QStringLiteral("tableHeaderTextStyle");
/// Padding between a table cell's border and its text.
inline const QString tableCellPadding = QStringLiteral("tableCellPadding");
/// MdTableBorder: the grid lines of a table.
inline const QString tableBorder = QStringLiteral("tableBorder");
/// QColor behind a table's header row.
inline const QString tableHeaderBackgroundColor = QStringLiteral("mdTableHeaderBackgroundColor");
/// QColor behind a table's rows 2, 4, 6 …
inline const QString tableZebraRowColor = QStringLiteral("mdTableZebraRowColor");
/// bool: a quote paragraph's bar runs its full height, padding included, to
/// join the bars of the other blocks of its quote.
inline const QString quoteBarFullHeight = QStringLiteral("mdQuoteBarFullHeight");
} // namespace EditorStyleKeys

/// A table's grid: a line of one colour and width around the table and
/// between all its cells.
struct MdTableBorder
{
    QColor color = QColor(0x9E, 0x9E, 0x9E);
    qreal width = 1;
    bool operator==(const MdTableBorder &o) const { return color == o.color && width == o.width; }
    bool operator!=(const MdTableBorder &o) const { return !(*this == o); }
};

/// The body text size; headings are multiples of it.
constexpr qreal kBodyFontSize = 17.5;

/// The vertical rhythm of a note: the few gaps, in points, that stand above
/// blocks. Every block's top padding is one of them, and a block's bottom
/// padding adds to the next one's top only around boxes (code, tables), so
/// that the gap between two blocks is told by the kinds of both.
namespace EditorSpacing {
/// Above a paragraph, a quote and the first item of a list.
constexpr qreal paragraph = 16;
/// Between the items of a list: a little more than the line pitch, so that a
/// tight list reads as a list and not as paragraphs.
constexpr qreal listItem = 4;
/// Above a code block or a table; `afterBox` below it, which with the next
/// paragraph's own gap makes about the same space on both sides.
constexpr qreal box = 24;
constexpr qreal afterBox = 8;
/// Above and below a horizontal rule and an image.
constexpr qreal rule = 16;
} // namespace EditorSpacing

/// The face and size of the note's text; headings, code and tables follow
/// its size.
struct NoteFont
{
    /// In order of preference.
    QStringList families;
    /// Logical pixels.
    qreal pixelSize = kBodyFontSize;
    bool operator==(const NoteFont &o) const { return families == o.families && pixelSize == o.pixelSize; }
    bool operator!=(const NoteFont &o) const { return !(*this == o); }
};

/// The desktop's document font: its general font at 1.2 times its size, so
/// that notes read as comfortably as a document and still look native.
NoteFont desktopNoteFont();

/// Width of the bar at the left of a block quote.
constexpr qreal kBlockquoteBarWidth = 4;

/// The monospaced faces for code, in order of preference: the desktop's
/// fixed font first.
QStringList monospaceFontFamilies();

/// `colour`, lightened on a dark `background` or darkened on a light one
/// where needed, so that it keeps a contrast of 4.5:1 against it.
QColor readableOn(const QColor &colour, const QColor &background);

/// The inline styler of the editor: the framework's, then links in the
/// palette's link colour (unless a colour is laid over them, such as the
/// selected-link or find-match colour) and inline code in the monospaced face
/// at 0.88 times the size of the text around it; in the dark appearance,
/// syntax colours lightened to read on the code background.
/// `monospace` is the code face's families (`monospaceFontFamilies`).
framework::InlineTextStyler editorInlineTextStyler(const EditorPalette &palette, const QStringList &monospace);

/// The stylesheet of the editor for a brightness and a side margin
/// (`gutterWidth` points on each side of the text), in `font` (the
/// desktop's note font when none is given). A paragraph flows over the line
/// ends its source was wrapped at, drawn as spaces as every viewer renders
/// them, unless `showSourceLineBreaks` asks to see them as breaks.
framework::Stylesheet buildEditorStylesheet(Brightness brightness, qreal gutterWidth,
                                            const std::optional<NoteFont> &font = std::nullopt,
                                            bool showSourceLineBreaks = false);

} // namespace nobrel::editor

Q_DECLARE_METATYPE(nobrel::editor::MdTableBorder)
