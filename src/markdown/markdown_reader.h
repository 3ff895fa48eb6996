// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/model/editor_document.h"
#include "markdown/markdown_source.h"

#include <stdexcept>

namespace nobrel::editor {

/// Raised when the Markdown parser fails on a text.
class MarkdownParseError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// Reads Markdown text into a new document. Parser failures pass through as
/// `MarkdownParseError`; used where the caller handles errors itself
/// (pasting, table insertion, typing rules).
framework::EditorDocument markdownToDocument(const QString &markdown);

/// The blocks `markdownToDocument` would hold, without building the document
/// around them: for the writer's many trial reads of single blocks.
framework::BlockList markdownToBlocks(const QString &markdown);

/// The blocks of `markdown`, as `markdownToBlocks` reads them, and in
/// `source` the text with the units of source each block came from. Parser
/// failures pass through as `MarkdownParseError`.
framework::BlockList markdownToBlocksWithSource(const QString &markdown, MarkdownSource &source);

/// Reads Markdown text into a new document and never fails: when reading
/// raises anything, the failure is logged and the document is one unstyled
/// paragraph holding the whole input. Used for every file load.
framework::EditorDocument safeMarkdownToDocumentWithParser(const QString &markdown);

/// The HTML of Markdown text (tables, strikethrough and task items included),
/// for the clipboard's rich text; raw HTML in the text is left out. Empty
/// when the text cannot be read.
QString markdownToHtml(const QString &markdown);

} // namespace nobrel::editor
