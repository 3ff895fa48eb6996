// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "markdown/markdown_parser_setup.h"
#include "markdown/markdown_reader.h"
#include "markdown/markdown_underline_extension.h"

#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>
#include <cmark-gfm/buffer.h>
#include <cmark-gfm/render.h>

#include <memory>

namespace nobrel::editor {

namespace {

struct NodeDeleter
{
    void operator()(cmark_node *node) const { cmark_node_free(node); }
};

// cmark renders the underline's emphasis nodes as <em>. An extension of its
// own renders them as <u> instead: handed a node that names it, the HTML
// renderer asks the extension, whatever the node's kind, so underlines keep
// their kind and stay wherever emphasis may (table cells take no other
// inline kinds of ours).
void renderUnderline(cmark_syntax_extension *, cmark_html_renderer *renderer, cmark_node *, cmark_event_type event, int)
{
    cmark_strbuf_puts(renderer->html, event == CMARK_EVENT_ENTER ? "<u>" : "</u>");
}

cmark_syntax_extension *underlineHtml()
{
    static cmark_syntax_extension *extension = [] {
        cmark_syntax_extension *made = cmark_syntax_extension_new("nobrel-underline-html");
        cmark_syntax_extension_set_html_render_func(made, renderUnderline);
        return made;
    }();
    return extension;
}

void renderUnderlinesAsU(cmark_node *document)
{
    cmark_iter *iter = cmark_iter_new(document);
    for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
        cmark_node *node = cmark_iter_get_node(iter);
        if (event == CMARK_EVENT_ENTER && MarkdownUnderline::isUnderline(node))
            cmark_node_set_syntax_extension(node, underlineHtml());
    }
    cmark_iter_free(iter);
}

} // namespace

QString markdownToHtml(const QString &markdown)
{
    const QByteArray input = markdown.toUtf8();
    try {
        MarkdownParser parser(input, CMARK_OPT_DEFAULT);
        const std::unique_ptr<cmark_node, NodeDeleter> document(parser.parse());
        renderUnderlinesAsU(document.get());
        // The default options render safely: raw HTML and script addresses
        // in the text are left out of what other programs receive.
        char *html = cmark_render_html(document.get(), CMARK_OPT_DEFAULT, parser.extensions());
        if (!html)
            return QString();
        const QString result = QString::fromUtf8(html);
        cmark_get_default_mem_allocator()->free(html);
        return result;
    } catch (const MarkdownParseError &) {
        return QString();
    }
}

} // namespace nobrel::editor
