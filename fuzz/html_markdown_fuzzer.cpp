// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
//
// Arbitrary clipboard HTML -> Markdown -> the note's blocks. Whatever a web
// page holds, the conversion must end, stay within its bounds and give
// Markdown the reader takes. Crashes, sanitizer reports and hangs
// (libFuzzer's -timeout) are the failures.

#include "html_markdown/html_to_markdown.h"
#include "markdown/markdown_reader.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString html = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QString> markdown = nobrel::html_markdown::htmlToMarkdown(html);
    if (markdown)
        nobrel::editor::markdownToDocument(*markdown);
    nobrel::html_markdown::htmlToPlainText(html);
    return 0;
}
