// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "markdown/markdown_underline_extension.h"

#include <QString>
#include <QVector>

#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>
extern "C" {
#include <cmark-gfm/chunk.h>
#include <cmark-gfm/node.h>
#include <cmark-gfm/syntax_extension.h>
#include <cmark-gfm/utf8.h>
}

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace nobrel::editor::MarkdownUnderline {

namespace {

constexpr unsigned char leadByte = 0xC2;
constexpr unsigned char trailByte = 0xAC;
// The delimiter stack indexes a table by the delimiter byte, which must stay
// below 128; SOH never delimits anything else.
constexpr unsigned char delimiterByte = 0x01;
constexpr int maxRun = 100;

// The address of this object marks an emphasis node as an underline.
const char underlineMarker = 0;

// Until it pairs, a run's text node carries which of its neighbouring
// emphasis runs meet punctuation on their far side (see `Neighbours`).
enum Neighbours {
    RunBeforeMayClose = 1,
    RunAfterMayOpen = 2
};
const char neighbourMarkers[4] = {};

// The code point that ends just before `pos`, or a line feed at the start.
uint codePointBefore(const cmark_chunk &input, int pos)
{
    if (pos <= 0)
        return u'\n';
    int start = pos - 1;
    while (start > 0 && pos - start < 4 && (input.data[start] & 0xC0) == 0x80)
        --start;
    const QString decoded = QString::fromUtf8(reinterpret_cast<const char *>(input.data + start), pos - start);
    const QVector<uint> codePoints = decoded.toUcs4();
    return codePoints.isEmpty() ? u'\n' : codePoints.last();
}

// The code point that starts at `pos`, or a line feed at the end.
uint codePointAt(const cmark_chunk &input, int pos)
{
    if (pos >= input.len)
        return u'\n';
    const unsigned char first = input.data[pos];
    const int length = first < 0x80 ? 1 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
    const int available = std::min(length, int(input.len) - pos);
    const QVector<uint> codePoints =
        QString::fromUtf8(reinterpret_cast<const char *>(input.data + pos), available).toUcs4();
    return codePoints.isEmpty() ? u'\n' : codePoints.first();
}

bool isSpace(uint c)
{
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || QChar::isSpace(c);
}

// CommonMark's punctuation: ASCII punctuation and symbols, and Unicode
// punctuation.
bool isPunctuation(uint c)
{
    if (c < 0x80)
        return std::strchr("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~", int(c)) != nullptr && c != 0;
    return QChar::isPunct(c);
}

bool isEmphasisRunChar(unsigned char c)
{
    return c == '*' || c == '_' || c == '~';
}

// To the emphasis rules an underline mark is markup like "*" or "~", so it
// counts as punctuation for the runs right beside it. cmark-gfm sees a
// letter in "¬" (a maths symbol, which its rules leave out), so a run
// between punctuation and the mark could neither close before it nor open
// after it: strikethrough over "--" followed by underline would have no
// spelling at all. The mark only counts once it pairs: a lone "¬" leaves
// its neighbours as cmark-gfm reads them, so text around a stray "¬" keeps
// its meaning. What a run needs is noted here, when the mark is scanned,
// and applied when the mark pairs (`insertUnderline`).
int neighboursOf(cmark_inline_parser *inlineParser, cmark_node *parent, const cmark_chunk &input, int start, int end)
{
    int flags = 0;
    // The run just before the mark: its delimiter is the last one pushed
    // and its text the parent's last child. It may close when punctuation
    // stands before it.
    delimiter *before = cmark_inline_parser_get_last_delimiter(inlineParser);
    if (before && !before->can_close && isEmphasisRunChar(before->delim_char)
        && before->inl_text == cmark_node_last_child(parent)) {
        const int runStart = start - int(std::strlen(cmark_node_get_literal(before->inl_text)));
        if (runStart >= 0 && cmark_utf8proc_is_punctuation(int32_t(codePointBefore(input, runStart))))
            flags |= RunBeforeMayClose;
    }
    // The run just after the mark may open when punctuation follows it.
    if (end < input.len && isEmphasisRunChar(input.data[end])) {
        int runEnd = end;
        while (runEnd < input.len && input.data[runEnd] == input.data[end])
            ++runEnd;
        if (runEnd < input.len && cmark_utf8proc_is_punctuation(int32_t(codePointAt(input, runEnd))))
            flags |= RunAfterMayOpen;
    }
    return flags;
}

int neighboursFlags(cmark_node *node)
{
    const void *data = cmark_node_get_user_data(node);
    if (data >= static_cast<const void *>(neighbourMarkers) && data < static_cast<const void *>(neighbourMarkers + 4))
        return int(static_cast<const char *>(data) - neighbourMarkers);
    return 0;
}

// Whether `node` is the text of a "[" or "![" that may still open a link.
// An escaped bracket ("\[") or a character reference ("&#91;") reads as the
// same text but spans more of the source, and is only text.
bool isBracketText(cmark_node *node)
{
    if (cmark_node_get_type(node) != CMARK_NODE_TEXT)
        return false;
    const char *literal = cmark_node_get_literal(node);
    if (!literal || (std::strcmp(literal, "[") != 0 && std::strcmp(literal, "![") != 0))
        return false;
    const int sourceWidth = cmark_node_get_end_column(node) - cmark_node_get_start_column(node) + 1;
    return sourceWidth == int(std::strlen(literal));
}

// The opener that `closer` pairs with under the emphasis rules, or null.
// The search never passes a bracket: inside a link's text the rules look
// no further back than the link's "[", and pairing across one would tear
// the link apart.
// With a `bound`, the search stops there too.
delimiter *openerFor(delimiter *closer, cmark_node *bound = nullptr)
{
    delimiter *candidate = closer->previous;
    for (cmark_node *node = cmark_node_previous(closer->inl_text); node && node != bound && candidate;
         node = cmark_node_previous(node)) {
        if (isBracketText(node))
            return nullptr;
        if (node != candidate->inl_text)
            continue;
        if (candidate->can_open && candidate->delim_char == closer->delim_char
            && (!(closer->can_open || candidate->can_close) || closer->length % 3 == 0
                || (candidate->length + closer->length) % 3 != 0))
            return candidate;
        candidate = candidate->previous;
    }
    return nullptr;
}

void setRunLength(cmark_node *text, unsigned char c, int length)
{
    const std::string literal(std::size_t(std::max(length, 0)), char(c));
    cmark_node_set_literal(text, literal.c_str());
}

// Pairs `opener` and `closer`, two runs of "*" or "_", into emphasis as
// cmark-gfm does: two characters from each for strong emphasis when both
// have two, else one. Returns the closer while characters of it are left.
delimiter *insertEmphasis(cmark_inline_parser *inlineParser, delimiter *opener, delimiter *closer)
{
    const unsigned char c = closer->delim_char;
    const int openerChars = int(std::strlen(cmark_node_get_literal(opener->inl_text)));
    const int closerChars = int(std::strlen(cmark_node_get_literal(closer->inl_text)));
    const int used = openerChars >= 2 && closerChars >= 2 ? 2 : 1;
    for (delimiter *d = closer->previous; d && d != opener;) {
        delimiter *previous = d->previous;
        cmark_inline_parser_remove_delimiter(inlineParser, d);
        d = previous;
    }
    // New nodes take the parse's allocator: the tree is freed through it.
    cmark_node *emphasis =
        cmark_node_new_with_mem(used == 1 ? CMARK_NODE_EMPH : CMARK_NODE_STRONG, cmark_node_mem(opener->inl_text));
    for (cmark_node *child = cmark_node_next(opener->inl_text); child && child != closer->inl_text;) {
        cmark_node *following = cmark_node_next(child);
        cmark_node_append_child(emphasis, child);
        child = following;
    }
    cmark_node_insert_after(opener->inl_text, emphasis);
    setRunLength(opener->inl_text, c, openerChars - used);
    setRunLength(closer->inl_text, c, closerChars - used);
    if (openerChars == used) {
        cmark_node_free(opener->inl_text);
        cmark_inline_parser_remove_delimiter(inlineParser, opener);
    }
    if (closerChars == used) {
        cmark_node_free(closer->inl_text);
        cmark_inline_parser_remove_delimiter(inlineParser, closer);
        return nullptr;
    }
    return closer;
}

// `run` stood before an underline's opening mark with punctuation before
// it. Its turn as a closer has passed (cmark-gfm pairs closers left to
// right), so it is paired here, as the rules would have paired it.
void closeRunBefore(cmark_parser *parser, cmark_inline_parser *inlineParser, delimiter *run,
                    cmark_node *bound = nullptr)
{
    run->can_close = 1;
    if (run->delim_char == '~') {
        cmark_syntax_extension *strikethrough = cmark_find_syntax_extension("strikethrough");
        delimiter *opener = openerFor(run, bound);
        if (opener && strikethrough && strikethrough->insert_inline_from_delim)
            strikethrough->insert_inline_from_delim(strikethrough, parser, inlineParser, opener, run);
        return;
    }
    for (delimiter *closer = run; closer;) {
        delimiter *opener = openerFor(closer, bound);
        if (!opener)
            return;
        closer = insertEmphasis(inlineParser, opener, closer);
    }
}

cmark_node *matchUnderline(cmark_syntax_extension *, cmark_parser *, cmark_node *parent, unsigned char character,
                           cmark_inline_parser *inlineParser)
{
    if (character != leadByte)
        return nullptr;
    const cmark_chunk &input = *cmark_inline_parser_get_chunk(inlineParser);
    const int start = cmark_inline_parser_get_offset(inlineParser);
    int end = start;
    while (end + 1 < input.len && input.data[end] == leadByte && input.data[end + 1] == trailByte)
        end += 2;
    const int run = (end - start) / 2;
    // Another character of the Latin-1 range: ordinary text.
    if (run == 0)
        return nullptr;

    // Flanking as CommonMark defines it for emphasis runs.
    const uint before = codePointBefore(input, start);
    const uint after = codePointAt(input, end);
    const bool leftFlanking = !isSpace(after) && (!isPunctuation(after) || isSpace(before) || isPunctuation(before));
    const bool rightFlanking = !isSpace(before) && (!isPunctuation(before) || isSpace(after) || isPunctuation(after));

    cmark_inline_parser_set_offset(inlineParser, end);
    std::string literal;
    for (int i = 0; i < run; ++i)
        literal += "\xC2\xAC";
    cmark_node *text = cmark_node_new_with_mem(CMARK_NODE_TEXT, cmark_node_mem(parent));
    cmark_node_set_literal(text, literal.c_str());
    // Like tilde strikethrough: runs of one or two may open or close.
    if ((leftFlanking || rightFlanking) && run <= 2 && run <= maxRun) {
        if (const int flags = neighboursOf(inlineParser, parent, input, start, end))
            cmark_node_set_user_data(text, const_cast<char *>(&neighbourMarkers[flags]));
        cmark_inline_parser_push_delimiter(inlineParser, delimiterByte, leftFlanking, rightFlanking, text);
    }
    return text;
}

delimiter *insertUnderline(cmark_syntax_extension *, cmark_parser *parser, cmark_inline_parser *inlineParser,
                           delimiter *opener, delimiter *closer)
{
    delimiter *const next = closer->next;
    cmark_node *const underline = opener->inl_text;
    // A run closes only a run of its own length (‹¬¬a¬› stays text).
    if (std::strcmp(cmark_node_get_literal(opener->inl_text), cmark_node_get_literal(closer->inl_text)) != 0)
        return next;
    const bool runBeforeMayClose = neighboursFlags(opener->inl_text) & RunBeforeMayClose;
    const bool runAfterMayOpen = neighboursFlags(closer->inl_text) & RunAfterMayOpen;
    delimiter *const before = opener->previous;
    // Inside, the run right before the closing mark may close too when
    // punctuation stands before it; it pairs with a run inside the marks.
    if (neighboursFlags(closer->inl_text) & RunBeforeMayClose) {
        delimiter *inner = closer->previous;
        if (inner && inner != opener && !inner->can_close && isEmphasisRunChar(inner->delim_char)
            && cmark_node_next(inner->inl_text) == closer->inl_text)
            closeRunBefore(parser, inlineParser, inner, opener->inl_text);
    }
    if (!cmark_node_set_type(underline, CMARK_NODE_EMPH))
        return next;
    cmark_node_set_user_data(underline, const_cast<char *>(&underlineMarker));
    // The marks pair, so they count as punctuation to the runs beside them.
    if (runAfterMayOpen && next && isEmphasisRunChar(next->delim_char)
        && next->inl_text == cmark_node_next(closer->inl_text))
        next->can_open = 1;
    for (cmark_node *child = cmark_node_next(underline); child && child != closer->inl_text;) {
        cmark_node *following = cmark_node_next(child);
        cmark_node_append_child(underline, child);
        child = following;
    }
    cmark_node_free(closer->inl_text);
    for (delimiter *d = closer; d && d != opener;) {
        delimiter *previous = d->previous;
        cmark_inline_parser_remove_delimiter(inlineParser, d);
        d = previous;
    }
    cmark_inline_parser_remove_delimiter(inlineParser, opener);
    if (runBeforeMayClose && before && !before->can_close && isEmphasisRunChar(before->delim_char)
        && cmark_node_next(before->inl_text) == underline)
        closeRunBefore(parser, inlineParser, before);
    return next;
}

} // namespace

cmark_syntax_extension *createExtension()
{
    cmark_syntax_extension *extension = cmark_syntax_extension_new("nobrel-underline");
    cmark_syntax_extension_set_match_inline_func(extension, matchUnderline);
    cmark_syntax_extension_set_inline_from_delim_func(extension, insertUnderline);
    cmark_mem *mem = cmark_get_default_mem_allocator();
    // The lead byte starts a run; the delimiter byte lets the delimiter
    // stack find this extension again when it pairs the runs.
    cmark_llist *specialChars = cmark_llist_append(mem, nullptr, reinterpret_cast<void *>(uintptr_t(leadByte)));
    specialChars = cmark_llist_append(mem, specialChars, reinterpret_cast<void *>(uintptr_t(delimiterByte)));
    cmark_syntax_extension_set_special_inline_chars(extension, specialChars);
    return extension;
}

bool isUnderline(cmark_node *node)
{
    return cmark_node_get_user_data(node) == &underlineMarker;
}

} // namespace nobrel::editor::MarkdownUnderline
