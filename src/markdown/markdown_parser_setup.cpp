// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "markdown/markdown_parser_setup.h"

#include "markdown/markdown_reader.h"
#include "markdown/markdown_underline_extension.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <climits>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace nobrel::editor {

namespace {

// cmark keeps sizes in 32-bit integers; far larger texts are refused rather
// than handed to it.
constexpr qsizetype maxParserInputBytes = INT_MAX / 2;

struct ExtensionDeleter
{
    void operator()(cmark_syntax_extension *extension) const
    {
        cmark_syntax_extension_free(cmark_get_default_mem_allocator(), extension);
    }
};

/// While it parses inlines, cmark-gfm marks its extensions' characters
/// ("~", "¬") in tables shared by the whole process, and clears them when
/// done: every parse in the process takes this lock around that stage.
std::mutex &inlineParsingLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

MarkdownParser::MarkdownParser(const QByteArray &input, int options, cmark_mem *allocator) : m_input(input)
{
    static std::once_flag registered;
    std::call_once(registered, [] { cmark_gfm_core_extensions_ensure_registered(); });
    if (input.size() > maxParserInputBytes)
        throw MarkdownParseError("the text is too large to be read as Markdown");

    // The underline extension must outlive the parser that refers to it. It
    // holds no state of a parse, so each thread makes it once: the writer
    // reads short texts back many times per save.
    static thread_local std::unique_ptr<cmark_syntax_extension, ExtensionDeleter> underline(
        MarkdownUnderline::createExtension());
    // Footnotes are parsed so that a reference "[^1]" is not read as a link
    // to the definition "[^1]: ...". Without a "]:" there is no definition
    // of either kind, and a reference reads as the same text with or without
    // them; footnotes cost the parser two more passes over the whole tree,
    // so they are left off then.
    const std::string_view bytes(input.constData(), size_t(input.size()));
    if (bytes.find("[^") != std::string_view::npos && bytes.find("]:") != std::string_view::npos)
        options |= CMARK_OPT_FOOTNOTES;
    m_parser = cmark_parser_new_with_mem(options, allocator ? allocator : cmark_get_default_mem_allocator());
    if (!m_parser)
        throw MarkdownParseError("the Markdown parser could not be created");
    for (const char *name : {"table", "strikethrough", "tasklist"}) {
        cmark_syntax_extension *extension = cmark_find_syntax_extension(name);
        if (!extension) {
            cmark_parser_free(m_parser);
            throw MarkdownParseError(std::string("the Markdown extension \"") + name + "\" is missing");
        }
        cmark_parser_attach_syntax_extension(m_parser, extension);
    }
    cmark_parser_attach_syntax_extension(m_parser, underline.get());
}

MarkdownParser::~MarkdownParser()
{
    if (m_parser)
        cmark_parser_free(m_parser);
}

cmark_node *MarkdownParser::parse()
{
    cmark_parser_feed(m_parser, m_input.constData(), size_t(m_input.size()));
    cmark_node *document = nullptr;
    {
        // A parse finishing on another thread meanwhile would stop this one
        // from seeing underline and strikethrough, and the next save would
        // write them as plain text.
        const std::lock_guard lock(inlineParsingLock());
        document = cmark_parser_finish(m_parser);
    }
    if (!document)
        throw MarkdownParseError("the Markdown parser returned no document");
    return document;
}

cmark_llist *MarkdownParser::extensions() const
{
    return cmark_parser_get_syntax_extensions(m_parser);
}

} // namespace nobrel::editor
