// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/model/styled_text.h"

#include <QString>

namespace nobrel::editor {

/// How hard the inline writer guards plain text against taking on Markdown
/// meaning. The writer first tries the plain normal form (`None`), which keeps
/// a note's text exactly as the user typed it, and falls back to the others
/// only when a text would not read back as itself.
enum class InlineEscaping {
    /// Characters are written as they are.
    None,
    /// Backslash escapes where a character could plausibly start syntax:
    /// emphasis and tilde runs that could flank, backticks, brackets, "<" that
    /// opens a tag, "&" that forms an entity, block starts at line starts.
    Careful,
    /// Every ASCII punctuation character of plain text is escaped, "¬" is
    /// written as an entity, and spaces next to markers or line edges too.
    Full,
};

/// Options of one inline conversion.
struct InlineWriteOptions
{
    InlineEscaping escaping = InlineEscaping::None;
    /// Re-open emphasis with underscores where a marker would otherwise run
    /// into the closing markers just written (‹**a*b***_c_›).
    bool underscoreReopen = false;
    /// Open the styles that start together so that the one that ends last is
    /// outermost (‹***ab** cd*›), instead of by rank; fewer markers are
    /// closed and re-opened, which reads back where the rank order does not.
    bool nestByExtent = false;
    /// With `Full` escaping, write "¬" as the entity "&not;". An entity is
    /// punctuation to the emphasis rules, so a style that starts or ends at
    /// a "¬" may need it written as it is.
    bool underlineEntity = true;
    /// With `Full` escaping, write a letter or digit that touches a marker
    /// from outside as a numeric character reference. To the emphasis rules
    /// an entity is punctuation, so the marker then opens or closes even
    /// where it meets punctuation inside a word (strikethrough over the "_"
    /// of "a_b").
    bool edgeEntities = false;
    /// Close the underline before any other style opens and re-open it
    /// inside, as code spans are: the underline mark then never stands
    /// between another marker and the text.
    bool underlineInnermost = false;
    /// With `Full` escaping and `underlineEntity`, write a "¬" literally
    /// where it is the first character after opening markers or the last
    /// before closing ones and the character on the markers' other side is
    /// neither space nor punctuation. Beside an entity (punctuation) such a
    /// marker would neither open nor close; beside the mark, which reads as
    /// a letter while it does not pair, it does.
    bool literalUnderlineAtEdges = false;
    /// With `Full` escaping, write a "~" of the text as it is. The emphasis
    /// rules of the parser look through a "~" to the character beyond it,
    /// where an escape would show them a backslash (punctuation); a "~"
    /// that pairs with no other stays text.
    bool bareTildes = false;
    /// Open the underline before (outside) a strikethrough that starts with
    /// it. A "~" is invisible to the emphasis rules of the parser, so an
    /// emphasis marker on the far side of a "~" meets the underline mark,
    /// which it may take for a letter; next to each other, the mark pairs
    /// and counts as punctuation.
    bool underlineOutsideStrikethrough = false;
    /// With `Full` escaping, keep every marker run apart from text the
    /// emphasis rules could take for a letter or white space: italics are
    /// written with "_" (bold keeps "**", so no two styles share a run), and
    /// every character that touches a marker and is not punctuation is
    /// written as a numeric character reference (punctuation to those
    /// rules). Every run then may open and close, and pairs with the nearest
    /// open run of its own character, which is the style it belongs to:
    /// this form reads back where the marker arrangements above do not.
    bool markersApart = false;
    /// How a line break in plain text is written: "  \n" (a hard break)
    /// for paragraphs, headings, quotes and list items; "\n" for tasks.
    QString lineBreak = QStringLiteral("  \n");
    /// The text is a heading: a trailing run of "#" would be read as a
    /// closing sequence.
    bool heading = false;
    /// The text is a table cell: it never starts a line, so block starts
    /// need no escape.
    bool cell = false;
};

/// How many arrangements `inlineFormVariant` knows.
inline constexpr int inlineFormVariantCount = 83;

/// One of the arrangements of markers and escapes that the writer tries last,
/// when no form of its usual sequence reads back, on top of `base`: first
/// every combination of the escaping (careful or full) and the first five
/// marker options, then full escaping with the underline outside the
/// strikethrough, written literally at marker edges, or bare tildes; and
/// last, markers kept apart from letters and spaces.
InlineWriteOptions inlineFormVariant(int variant, InlineWriteOptions base = {});

/// Spells the styles of `text` in Markdown: links outermost, then bold,
/// italics, strikethrough, underline, inline code innermost; a style that ends
/// while inner styles continue closes and re-opens them. Spans carrying the
/// named attribution "rawMarkdown" are Markdown source and written verbatim.
QString inlineStylesToMarkdown(const framework::StyledText &text, const InlineWriteOptions &options = {});

/// Why the plain form of a text might not read back as the text.
struct InlineReadBackRisk
{
    /// Characters of plain text that could take on Markdown meaning.
    bool characters = false;
    /// Style boundaries whose markers a CommonMark reader could pair
    /// differently (or raw source, which is pasted as it stands).
    bool boundaries = false;
    bool any() const { return characters || boundaries; }
};

/// The cheap test behind `inlineTextMayNotReadBack`, by kind of risk.
InlineReadBackRisk inlineReadBackRisk(const framework::StyledText &text);

/// Cheap test: false when the plain form of `text` certainly reads back as
/// `text` (no character that could take on meaning, style boundaries that a
/// CommonMark reader cannot misread). True means "parse it to be sure".
bool inlineTextMayNotReadBack(const framework::StyledText &text);

/// Cheap test: true when the plain form of `text` certainly does not read
/// back, because an unstyled "*word*" in it would become emphasis. Saves
/// the writer a trial read of the commonest escaped text.
bool plainFormCertainlyMisreads(const framework::StyledText &text);

/// A code span holding `content`: a backtick run longer than any in the
/// content, padded with a space where CommonMark would strip one.
QString codeSpanMarkdown(QStringView content);

/// A link or image destination as written between "(" and ")": the target
/// unchanged when it reads back so, else in angle brackets or with escapes.
QString linkDestinationMarkdown(const QString &target);

/// Whether `c` is an ASCII punctuation character (the ones a backslash escapes).
bool isAsciiPunctuation(QChar c);

/// Escapes every ASCII punctuation character with a backslash (for alt texts).
QString escapeAllPunctuation(QStringView text);

} // namespace nobrel::editor
