// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

struct cmark_mem;

namespace nobrel::editor {

/// Memory for one cmark-gfm parse and the tree it returns, carved from a few
/// large regions instead of one heap allocation per node, delimiter and
/// buffer. A parse allocates hundreds of thousands of small pieces and frees
/// them all together a moment later, so handing them out in order and giving
/// the regions back at the end is both cheaper and kinder to the cache (the
/// tree is then walked in the order it was built).
///
/// cmark-gfm's allocator interface has no context argument, so the regions
/// belong to the thread: make one of these on the stack before creating the
/// parser, and let the parser and every node be freed before it goes out of
/// scope. Scopes may nest on one thread (a read inside a read); the memory
/// of all of them is given back when the outermost one ends.
class MarkdownParserMemory
{
public:
    MarkdownParserMemory();
    ~MarkdownParserMemory();
    MarkdownParserMemory(const MarkdownParserMemory &) = delete;
    MarkdownParserMemory &operator=(const MarkdownParserMemory &) = delete;

    /// The allocator to create the parser with.
    static cmark_mem *allocator();
};

} // namespace nobrel::editor
