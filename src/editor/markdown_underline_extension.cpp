// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "editor/markdown_underline_extension.h"

#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <cstring>

namespace nobrel::editor::MarkdownUnderline {

namespace {

// The address of this object marks an emphasis node as an underline.
const char underlineMarker = 0;

cmark_node *matchUnderline(cmark_syntax_extension *, cmark_parser *, cmark_node *, unsigned char character,
                           cmark_inline_parser *inlineParser)
{
    if (character != underlineByte)
        return nullptr;
    int leftFlanking = 0;
    int rightFlanking = 0;
    int punctBefore = 0;
    int punctAfter = 0;
    constexpr int maxRun = 100;
    const int run = cmark_inline_parser_scan_delimiters(inlineParser, maxRun, underlineByte, &leftFlanking,
                                                        &rightFlanking, &punctBefore, &punctAfter);
    char buffer[maxRun + 1];
    std::memset(buffer, char(underlineByte), size_t(run));
    buffer[run] = 0;
    cmark_node *text = cmark_node_new(CMARK_NODE_TEXT);
    cmark_node_set_literal(text, buffer);
    // Like tilde strikethrough: runs of one or two may open or close.
    if ((leftFlanking || rightFlanking) && (run == 1 || run == 2))
        cmark_inline_parser_push_delimiter(inlineParser, character, leftFlanking, rightFlanking, text);
    return text;
}

delimiter *insertUnderline(cmark_syntax_extension *, cmark_parser *, cmark_inline_parser *inlineParser,
                           delimiter *opener, delimiter *closer)
{
    delimiter *const next = closer->next;
    cmark_node *const underline = opener->inl_text;
    // A run closes only a run of its own length (‹¬¬a¬› stays text).
    if (std::strlen(cmark_node_get_literal(opener->inl_text)) != std::strlen(cmark_node_get_literal(closer->inl_text)))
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

const char *underlineTypeString(cmark_syntax_extension *, cmark_node *)
{
    return "underline";
}

} // namespace

QByteArray encodeForParser(const QString &text)
{
    QByteArray utf8 = text.toUtf8();
    const qsizetype size = utf8.size();
    // Fast path: most texts hold neither character.
    const char *data = utf8.constData();
    bool found = false;
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (c == 0 || (c == 0xC2 && i + 1 < size && static_cast<unsigned char>(data[i + 1]) == 0xAC)) {
            found = true;
            break;
        }
    }
    if (!found)
        return utf8;
    QByteArray out;
    out.reserve(size);
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (c == 0) {
            out.append(char(nulByte));
        } else if (c == 0xC2 && i + 1 < size && static_cast<unsigned char>(data[i + 1]) == 0xAC) {
            out.append(char(underlineByte));
            ++i;
        } else {
            out.append(char(c));
        }
    }
    return out;
}

QString decodeFromParser(const char *data, qsizetype size)
{
    if (!data)
        return {};
    if (size < 0)
        size = qsizetype(std::strlen(data));
    const char *end = data + size;
    const char *special = data;
    while (special < end && static_cast<unsigned char>(*special) < nulByte)
        ++special;
    if (special == end)
        return QString::fromUtf8(data, int(size));
    QString out;
    out.reserve(int(size));
    const char *start = data;
    for (const char *p = special; p < end; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < nulByte)
            continue;
        out += QString::fromUtf8(start, int(p - start));
        out += c == underlineByte ? QChar(0x00AC) : QChar(0);
        start = p + 1;
    }
    out += QString::fromUtf8(start, int(end - start));
    return out;
}

cmark_syntax_extension *createExtension()
{
    cmark_syntax_extension *extension = cmark_syntax_extension_new("nobrel-underline");
    cmark_syntax_extension_set_get_type_string_func(extension, underlineTypeString);
    cmark_syntax_extension_set_match_inline_func(extension, matchUnderline);
    cmark_syntax_extension_set_inline_from_delim_func(extension, insertUnderline);
    cmark_llist *specialChars = cmark_llist_append(cmark_get_default_mem_allocator(), nullptr,
                                                   reinterpret_cast<void *>(uintptr_t(underlineByte)));
    cmark_syntax_extension_set_special_inline_chars(extension, specialChars);
    cmark_syntax_extension_set_emphasis(extension, 1);
    return extension;
}

bool isUnderline(cmark_node *node)
{
    return cmark_node_get_user_data(node) == &underlineMarker;
}

} // namespace nobrel::editor::MarkdownUnderline
