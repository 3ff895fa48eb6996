// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/model/styled_text.h"

#include <QFlags>
#include <QString>
#include <QVector>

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

/// Arrangements of markers and spellings of the characters beside them,
/// which the writer combines into its named forms.
enum class MarkerOption : unsigned {
    /// Re-open emphasis with underscores where a marker would otherwise run
    /// into the closing markers just written (‹**a*b***_c_›).
    UnderscoreReopen = 1u << 0,
    /// Open the styles that start together so that the one that ends last is
    /// outermost (‹***ab** cd*›), instead of by rank; fewer markers are
    /// closed and re-opened, which reads back where the rank order does not.
    NestByExtent = 1u << 1,
    /// With `Full` escaping, write "¬" as it is rather than as the entity
    /// "&not;". An entity is punctuation to the emphasis rules, so a style
    /// that starts or ends at a "¬" may need it written as it is.
    LiteralUnderline = 1u << 2,
    /// With `Full` escaping, write a letter or digit that touches a marker
    /// from outside as a numeric character reference. To the emphasis rules
    /// an entity is punctuation, so the marker then opens or closes even
    /// where it meets punctuation inside a word (strikethrough over the "_"
    /// of "a_b").
    EdgeEntities = 1u << 3,
    /// Close the underline before any other style opens and re-open it
    /// inside, as code spans are: the underline mark then never stands
    /// between another marker and the text.
    UnderlineInnermost = 1u << 4,
    /// Open the underline before (outside) a strikethrough that starts with
    /// it. A "~" is invisible to the emphasis rules of the parser, so an
    /// emphasis marker on the far side of a "~" meets the underline mark,
    /// which it may take for a letter; next to each other, the mark pairs
    /// and counts as punctuation.
    UnderlineOutsideStrikethrough = 1u << 5,
    /// With `Full` escaping and the "&not;" entity, write a "¬" literally
    /// where it is the first character after opening markers or the last
    /// before closing ones and the character on the markers' other side is
    /// neither space nor punctuation. Beside an entity (punctuation) such a
    /// marker would neither open nor close; beside the mark, which reads as
    /// a letter while it does not pair, it does.
    LiteralUnderlineAtEdges = 1u << 6,
    /// With `Full` escaping, write a "~" of the text as it is. The emphasis
    /// rules of the parser look through a "~" to the character beyond it,
    /// where an escape would show them a backslash (punctuation); a "~"
    /// that pairs with no other stays text.
    BareTildes = 1u << 7,
    /// With `Full` escaping, keep every marker run apart from text the
    /// emphasis rules could take for a letter or white space: italics are
    /// written with "_" (bold keeps "**", so no two styles share a run), and
    /// every character that touches a marker and is not punctuation is
    /// written as a numeric character reference (punctuation to those
    /// rules). Every run then may open and close, and pairs with the nearest
    /// open run of its own character, which is the style it belongs to:
    /// this form reads back where the marker arrangements above do not.
    MarkersApart = 1u << 8,
    /// Open a link before every style that starts with it, whatever their
    /// extents. Normally a style that lasts at least as long as the link
    /// goes outside it (‹**[a](u)**›), as files write it; inside a word,
    /// only the link's "[" lets such a marker open (‹x[**a**](u)›).
    LinksOutermost = 1u << 9,
};
Q_DECLARE_FLAGS(MarkerOptions, MarkerOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(MarkerOptions)

/// One way of spelling a styled text: how hard plain text is escaped and how
/// the markers are arranged. The name says which form a writer tried when a
/// text does not read back.
struct InlineForm
{
    const char *name = "plain";
    InlineEscaping escaping = InlineEscaping::None;
    MarkerOptions markers;
};

/// The forms the writers try, from the least change to the most.
namespace InlineForms {
/// The normal form: plain text written as it is, markers by rank.
inline constexpr InlineForm plain{"plain", InlineEscaping::None, {}};
inline constexpr InlineForm careful{"careful", InlineEscaping::Careful, {}};
inline constexpr InlineForm linksOutermost{"links outermost", InlineEscaping::None, MarkerOption::LinksOutermost};
inline constexpr InlineForm carefulLinksOutermost{"careful, links outermost", InlineEscaping::Careful,
                                                  MarkerOption::LinksOutermost};
inline constexpr InlineForm underscores{"underscores", InlineEscaping::None, MarkerOption::UnderscoreReopen};
inline constexpr InlineForm nested{"nested", InlineEscaping::None, MarkerOption::NestByExtent};
inline constexpr InlineForm underscoresNested{"underscores, nested", InlineEscaping::None,
                                              MarkerOption::UnderscoreReopen | MarkerOption::NestByExtent};
inline constexpr InlineForm carefulNested{"careful, nested", InlineEscaping::Careful, MarkerOption::NestByExtent};
inline constexpr InlineForm carefulUnderscoresNested{"careful, underscores, nested", InlineEscaping::Careful,
                                                     MarkerOption::UnderscoreReopen | MarkerOption::NestByExtent};
/// Every punctuation character escaped.
inline constexpr InlineForm full{"full", InlineEscaping::Full,
                                 MarkerOption::UnderscoreReopen | MarkerOption::NestByExtent};
inline constexpr InlineForm fullByRank{"full, by rank", InlineEscaping::Full, MarkerOption::UnderscoreReopen};
inline constexpr InlineForm fullLiteralUnderline{"full, literal underline", InlineEscaping::Full,
                                                 MarkerOption::UnderscoreReopen | MarkerOption::NestByExtent
                                                     | MarkerOption::LiteralUnderline};
inline constexpr InlineForm fullEdgeEntities{"full, edge entities", InlineEscaping::Full,
                                             MarkerOption::UnderscoreReopen | MarkerOption::NestByExtent
                                                 | MarkerOption::EdgeEntities};
/// Underscores re-opened right after the underline mark would not flank,
/// so this form has none.
inline constexpr InlineForm fullUnderlineInnermost{"full, underline innermost", InlineEscaping::Full,
                                                   MarkerOption::NestByExtent | MarkerOption::UnderlineInnermost};
} // namespace InlineForms

/// The other arrangements of markers and escapes, tried last when none of
/// a writer's usual forms reads back: first every combination of the
/// escaping (careful or full) and the first five marker options, then full
/// escaping with the underline outside the strikethrough, written literally
/// at marker edges, or bare tildes; and last, markers kept apart from
/// letters and spaces.
const QVector<InlineForm> &inlineFormArrangements();

/// Where a text stands, which decides which block starts it must guard against.
enum class InlinePlace {
    /// A paragraph, quote, list item or task: each line may start a block.
    Block,
    /// A heading: a trailing run of "#" would be read as a closing sequence.
    Heading,
    /// A table cell: it never starts a line, so block starts need no escape.
    Cell,
};

/// Options of one inline conversion: the form, the place and the line break.
struct InlineWriteOptions
{
    InlineWriteOptions() = default;
    InlineWriteOptions(const InlineForm &form) : escaping(form.escaping), markers(form.markers), formName(form.name) {}

    InlineEscaping escaping = InlineEscaping::None;
    MarkerOptions markers;
    /// The name of the form the options were made from.
    const char *formName = InlineForms::plain.name;
    /// How a line break in plain text is written: "  \n" (a hard break)
    /// for paragraphs, headings, quotes and list items; "\n" for tasks.
    QString lineBreak = QStringLiteral("  \n");
    InlinePlace place = InlinePlace::Block;

    /// These options with the escaping and markers of `form`; the place and
    /// the line break stay.
    InlineWriteOptions withForm(const InlineForm &form) const
    {
        InlineWriteOptions options = *this;
        options.escaping = form.escaping;
        options.markers = form.markers;
        options.formName = form.name;
        return options;
    }
    bool has(MarkerOption option) const { return markers.testFlag(option); }
};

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

/// What closes a link in Markdown: "](", the destination, the title when
/// there is one, and ")".
QString linkCloserMarkdown(const QString &target, const QString &title);

/// A link or image destination as written between "(" and ")": the target
/// unchanged when it reads back so, else in angle brackets or with escapes.
QString linkDestinationMarkdown(const QString &target);

} // namespace nobrel::editor
