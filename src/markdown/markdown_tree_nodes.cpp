// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "markdown/markdown_tree_nodes.h"

#include <QHash>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>
extern "C" {
#include <cmark-gfm/node.h>
}

#include <cstdint>
#include <cstring>

namespace nobrel::editor::tree_nodes {

QString fromParser(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// Appends UTF-8 text to `out`. The parser's input was a QString's UTF-8,
// which is always valid, so the decoding needs no more than a replacement
// character for a stray byte; it writes straight into `out`, without the temporary string and the copy of
// the literal that the public accessor makes (they dominate reading time).
void appendUtf8(QString &out, const unsigned char *data, int length)
{
    if (length <= 0)
        return;
    const int old = int(out.size());
    out.resize(old + length);
    QChar *begin = out.data();
    QChar *dst = begin + old;
    const unsigned char *p = data;
    const unsigned char *const end = data + length;
    while (p < end) {
        // A stretch of ASCII, found eight bytes at a time and widened in a
        // loop the compiler vectorises: most text is ASCII.
        const unsigned char *ascii = p;
        for (std::uint64_t word; end - ascii >= 8; ascii += 8) {
            std::memcpy(&word, ascii, 8);
            if (word & 0x8080808080808080ULL)
                break;
        }
        while (ascii < end && *ascii < 0x80)
            ++ascii;
        for (const unsigned char *q = p; q < ascii; ++q)
            *dst++ = QChar(char16_t(*q));
        p = ascii;
        if (p == end)
            break;
        const unsigned char b = *p;
        uint c;
        int extra;
        if (b >= 0xF0) {
            c = b & 0x07;
            extra = 3;
        } else if (b >= 0xE0) {
            c = b & 0x0F;
            extra = 2;
        } else if (b >= 0xC0) {
            c = b & 0x1F;
            extra = 1;
        } else {
            *dst++ = QChar(QChar::ReplacementCharacter);
            ++p;
            continue;
        }
        ++p;
        for (int i = 0; i < extra && p < end && (*p & 0xC0) == 0x80; ++i, ++p)
            c = (c << 6) | (*p & 0x3F);
        if (c >= 0x10000) {
            *dst++ = QChar(QChar::highSurrogate(c));
            *dst++ = QChar(QChar::lowSurrogate(c));
        } else {
            *dst++ = QChar(char16_t(c));
        }
    }
    // Shorter than reserved only when some characters took several bytes.
    if (int(dst - begin) != int(out.size()))
        out.resize(int(dst - begin));
}

const cmark_chunk *literalChunkOf(cmark_node *node)
{
    switch (cmark_node_get_type(node)) {
    case CMARK_NODE_TEXT:
    case CMARK_NODE_CODE:
    case CMARK_NODE_HTML_INLINE:
    case CMARK_NODE_HTML_BLOCK:
    case CMARK_NODE_FOOTNOTE_REFERENCE:
    case CMARK_NODE_FOOTNOTE_DEFINITION: return &node->as.literal;
    case CMARK_NODE_CODE_BLOCK: return &node->as.code.literal;
    default: return nullptr;
    }
}

void appendLiteral(QString &out, cmark_node *node)
{
    if (const cmark_chunk *chunk = literalChunkOf(node))
        appendUtf8(out, chunk->data, int(chunk->len));
    else if (const char *literal = cmark_node_get_literal(node))
        out += QString::fromUtf8(literal);
}

QString literalOf(cmark_node *node)
{
    QString text;
    appendLiteral(text, node);
    return text;
}

QString urlOf(cmark_node *node)
{
    return fromParser(cmark_node_get_url(node));
}

// The node kinds that extensions add have numbers assigned at run time; they
// are told apart by their type names, looked up once per number.
ExtensionKind extensionKindOf(cmark_node *node)
{
    static thread_local QHash<int, ExtensionKind> kinds;
    const int type = int(cmark_node_get_type(node));
    const auto found = kinds.constFind(type);
    if (found != kinds.constEnd())
        return *found;
    const char *name = cmark_node_get_type_string(node);
    ExtensionKind kind = ExtensionKind::Unknown;
    if (std::strcmp(name, "table") == 0)
        kind = ExtensionKind::Table;
    else if (std::strcmp(name, "table_row") == 0 || std::strcmp(name, "table_header") == 0)
        kind = ExtensionKind::TableRow;
    else if (std::strcmp(name, "table_cell") == 0)
        kind = ExtensionKind::TableCell;
    else if (std::strcmp(name, "strikethrough") == 0)
        kind = ExtensionKind::Strikethrough;
    kinds.insert(type, kind);
    return kind;
}

// The last source line of a block. cmark reports no end for an HTML block
// that ends on its first line, so an HTML block's end is counted from its
// literal, which holds its lines with their line endings.
int endLineOf(cmark_node *node)
{
    const int start = cmark_node_get_start_line(node);
    if (cmark_node_get_type(node) != CMARK_NODE_HTML_BLOCK)
        return std::max(start, cmark_node_get_end_line(node));
    int lineEnds = 0;
    for (const char *p = cmark_node_get_literal(node); p && *p; ++p) {
        if (*p == '\n' || (*p == '\r' && p[1] != '\n'))
            ++lineEnds;
    }
    return start + std::max(0, lineEnds - 1);
}

// An image's alternative text: the plain text of its content.
QString plainTextOf(cmark_node *node)
{
    QString text;
    cmark_iter *iter = cmark_iter_new(node);
    cmark_event_type event;
    while ((event = cmark_iter_next(iter)) != CMARK_EVENT_DONE) {
        if (event != CMARK_EVENT_ENTER)
            continue;
        cmark_node *current = cmark_iter_get_node(iter);
        switch (cmark_node_get_type(current)) {
        case CMARK_NODE_TEXT:
        case CMARK_NODE_CODE:
        case CMARK_NODE_HTML_INLINE: text += literalOf(current); break;
        case CMARK_NODE_SOFTBREAK:
        case CMARK_NODE_LINEBREAK: text += u'\n'; break;
        default: break;
        }
    }
    cmark_iter_free(iter);
    return text;
}

QString firstWord(const QString &info)
{
    const QString trimmed = info.trimmed();
    int end = 0;
    while (end < trimmed.size() && !trimmed[end].isSpace())
        ++end;
    return trimmed.left(end);
}

} // namespace nobrel::editor::tree_nodes
