// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "editor/markdown_underline_extension.h"

#include <QString>
#include <QVector>

#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>
extern "C" {
#include <cmark-gfm/chunk.h>
}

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

cmark_node *matchUnderline(cmark_syntax_extension *, cmark_parser *, cmark_node *, unsigned char character,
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
    const bool leftFlanking =
        !isSpace(after) && (!isPunctuation(after) || isSpace(before) || isPunctuation(before));
    const bool rightFlanking =
        !isSpace(before) && (!isPunctuation(before) || isSpace(after) || isPunctuation(after));

    cmark_inline_parser_set_offset(inlineParser, end);
    std::string literal;
    for (int i = 0; i < run; ++i)
        literal += "\xC2\xAC";
    cmark_node *text = cmark_node_new(CMARK_NODE_TEXT);
    cmark_node_set_literal(text, literal.c_str());
    // Like tilde strikethrough: runs of one or two may open or close.
    if ((leftFlanking || rightFlanking) && run <= 2 && run <= maxRun)
        cmark_inline_parser_push_delimiter(inlineParser, delimiterByte, leftFlanking, rightFlanking, text);
    return text;
}

delimiter *insertUnderline(cmark_syntax_extension *, cmark_parser *, cmark_inline_parser *inlineParser,
                           delimiter *opener, delimiter *closer)
{
    delimiter *const next = closer->next;
    cmark_node *const underline = opener->inl_text;
    // A run closes only a run of its own length (‹¬¬a¬› stays text).
    if (std::strcmp(cmark_node_get_literal(opener->inl_text), cmark_node_get_literal(closer->inl_text)) != 0)
        return next;
    if (!cmark_node_set_type(underline, CMARK_NODE_EMPH))
        return next;
    cmark_node_set_user_data(underline, const_cast<char *>(&underlineMarker));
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
