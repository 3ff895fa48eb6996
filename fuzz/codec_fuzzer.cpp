// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
//
// Read -> write -> read over arbitrary text. A saved file must read back as
// the document that was saved, and saving the read-back must give the same
// bytes again; anything else means a note changes every time it is saved.
// Crashes, sanitizer reports and hangs (libFuzzer's -timeout) count as
// failures too.

#include "markdown/document_content_equality.h"
#include "markdown/markdown_reader.h"
#include "markdown/markdown_writer.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace nobrel::editor;

namespace {

// Control characters shown as "\xNN": a NUL would end the printed text,
// and the fuzzer's inputs are full of them.
QByteArray printable(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (QChar c : text) {
        if (c.unicode() < 0x20 && c != u'\n')
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown.toUtf8();
}

[[noreturn]] void fail(const char *what, const QString &input, const QString &first, const QString &second,
                       const QString &detail = {})
{
    std::fprintf(stderr, "\n=== %s\n--- input\n%s\n--- first write\n%s\n--- second write\n%s\n--- %s\n", what,
                 printable(input).constData(), printable(first).constData(), printable(second).constData(),
                 printable(detail).constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Files reach the reader only as valid UTF-8, but pasted text and the
    // raw source view hand it any string: decode leniently.
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));

    nobrel::framework::EditorDocument first;
    try {
        first = markdownToDocument(input);
    } catch (const MarkdownParseError &) {
        // The editor then shows the raw text; that is a handled outcome.
        return 0;
    }
    const QString written = documentToMarkdown(first);

    nobrel::framework::EditorDocument second;
    try {
        second = markdownToDocument(written);
    } catch (const MarkdownParseError &error) {
        fail("the writer's output could not be read", input, written, {}, QString::fromUtf8(error.what()));
    }
    const QString difference = firstContentDifference(first, second);
    if (!difference.isEmpty())
        fail("read-back differs", input, written, documentToMarkdown(second), difference);

    const QString rewritten = documentToMarkdown(second);
    if (rewritten != written)
        fail("writing is not idempotent", input, written, rewritten);
    return 0;
}
