// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
//
// The Markdown codec against cmark-gfm on the same text: our read + write of
// a large note beside cmark-gfm's own parse + CommonMark render, so that the
// two figures come from one run on one machine. And the writer alone at two
// sizes, to show that ten times the text costs about ten times the time.

#include "markdown/markdown_reader.h"
#include "markdown/markdown_underline_extension.h"
#include "markdown/markdown_writer.h"

#include <QString>

#include <map>

#include <benchmark/benchmark.h>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

using namespace nobrel::editor;

namespace {

constexpr qsizetype halfMegabyte = 512 * 1024;
constexpr qsizetype fiveMegabytes = 5 * 1024 * 1024;

/// One section of a note holding every kind of block the editor knows, with
/// overlapping styles, links, nested lists, code in several languages, an
/// aligned table and an image. `n` varies the text so that no two sections
/// are byte-identical.
QString section(int n)
{
    const QString i = QString::number(n);
    return QStringLiteral("# Chapter ") + i
           + QStringLiteral("\n\n"
                            "A paragraph with **bold and *bold italics** going on* and ~~struck~~ text, "
                            "¬underlined¬ words, `inline code`, a [link to a page](https://example.com/page/")
           + i
           + QStringLiteral(") and a [relative link](notes/other.md). Escaped \\*stars\\* stay literal, "
                            "and a hard line break ends this line  \n"
                            "so that the paragraph goes on for a while with ordinary prose about item ")
           + i
           + QStringLiteral(".\n\n"
                            "## Details\n\n"
                            "> A block quote with *emphasis* and a [link](https://example.org/q).\n\n"
                            "- first point with **strong** text\n"
                            "- second point\n"
                            "  - nested point with `code`\n"
                            "    - deeper point\n"
                            "- third point\n\n"
                            "1. step one\n"
                            "2. step two\n"
                            "   1. sub-step\n\n"
                            "- [ ] open task ")
           + i
           + QStringLiteral("\n"
                            "- [x] done task with *style*\n\n"
                            "```python\n"
                            "def chapter_")
           + i
           + QStringLiteral("(values):\n"
                            "    return [v * 2 for v in values if v]  # | pipes and *stars* stay code\n"
                            "```\n\n"
                            "~~~\n"
                            "plain fenced text\n"
                            "~~~\n\n"
                            "| Name | Kind | Size |\n"
                            "|:-----|:----:|-----:|\n"
                            "| alpha | *styled* | 1 |\n"
                            "| beta | [link](https://example.com/b) | 22 |\n"
                            "| gamma<br>two lines | `code` | 333 |\n\n"
                            "![diagram ")
           + i
           + QStringLiteral("](images/diagram.png)\n\n"
                            "---\n\n"
                            "### Closing\n\n"
                            "Last paragraph of the chapter, with a footnote-like [^1] reference and *more* text.\n\n");
}

/// A note of at least `size` bytes made of whole sections.
const QString &note(qsizetype size)
{
    static std::map<qsizetype, QString> notes;
    QString &text = notes[size];
    if (text.isEmpty()) {
        qsizetype bytes = 0;
        for (int n = 1; bytes < size; ++n) {
            const QString next = section(n);
            text += next;
            bytes += next.toUtf8().size();
        }
    }
    return text;
}

const nobrel::framework::EditorDocument &document(qsizetype size)
{
    static std::map<qsizetype, nobrel::framework::EditorDocument> documents;
    auto it = documents.find(size);
    if (it == documents.end())
        it = documents.emplace(size, markdownToDocument(note(size))).first;
    return it->second;
}

void BM_ReadWrite(benchmark::State &state)
{
    const QString &text = note(fiveMegabytes);
    for (auto _ : state) {
        const auto read = markdownToDocument(text);
        benchmark::DoNotOptimize(documentToMarkdown(read));
    }
    state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
}
BENCHMARK(BM_ReadWrite)->Name("BM_ReadWrite/5MB")->Unit(benchmark::kMillisecond);

void BM_CmarkGfm(benchmark::State &state)
{
    cmark_gfm_core_extensions_ensure_registered();
    const QByteArray bytes = note(fiveMegabytes).toUtf8();
    for (auto _ : state) {
        cmark_parser *parser = cmark_parser_new(CMARK_OPT_DEFAULT);
        for (const char *name : {"table", "strikethrough", "tasklist"})
            cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
        cmark_syntax_extension *underline = MarkdownUnderline::createExtension();
        cmark_parser_attach_syntax_extension(parser, underline);
        cmark_parser_feed(parser, bytes.constData(), size_t(bytes.size()));
        cmark_node *root = cmark_parser_finish(parser);
        char *rendered = cmark_render_commonmark(root, CMARK_OPT_DEFAULT, 0);
        benchmark::DoNotOptimize(rendered);
        free(rendered);
        cmark_node_free(root);
        cmark_parser_free(parser);
        cmark_syntax_extension_free(cmark_get_default_mem_allocator(), underline);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_CmarkGfm)->Name("BM_CmarkGfm/5MB")->Unit(benchmark::kMillisecond);

void BM_Write(benchmark::State &state, qsizetype size)
{
    const auto &read = document(size);
    for (auto _ : state)
        benchmark::DoNotOptimize(documentToMarkdown(read));
    state.SetBytesProcessed(state.iterations() * note(size).toUtf8().size());
}
// Registered by hand so that the names carry the size the way readers of the
// figures think of it.
const bool writeRegistered = [] {
    benchmark::RegisterBenchmark("BM_Write/0.5MB", BM_Write, halfMegabyte)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Write/5MB", BM_Write, fiveMegabytes)->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
