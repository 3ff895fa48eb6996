// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QByteArray>

#include <cmark-gfm.h>

namespace nobrel::editor {

/// The application's one cmark-gfm setup. Reading a note, the writer's
/// read-back of what it wrote and the HTML put on the clipboard all parse
/// with it, so that they agree on what a text says: pipe tables,
/// strikethrough, task items, the "¬" underline, and footnotes wherever the
/// text may define one (a reference "[^1]" is then never read as a link).
class MarkdownParser
{
public:
    /// A parser of `input`, UTF-8 from a QString (always valid, so not
    /// checked again), with `options` added to the setup's own. Its nodes
    /// come from `allocator`, cmark's own when null. Raises
    /// `MarkdownParseError` when the input is too large for cmark or the
    /// parser cannot be made.
    MarkdownParser(const QByteArray &input, int options, cmark_mem *allocator = nullptr);
    ~MarkdownParser();
    MarkdownParser(const MarkdownParser &) = delete;
    MarkdownParser &operator=(const MarkdownParser &) = delete;

    /// Parses the whole input and hands over the document node (freed by the
    /// caller, or with the allocator's memory); raises `MarkdownParseError`
    /// when the parser returns none.
    cmark_node *parse();

    /// The syntax extensions attached, which rendering needs as well.
    cmark_llist *extensions() const;

private:
    const QByteArray &m_input;
    cmark_parser *m_parser = nullptr;
};

} // namespace nobrel::editor
