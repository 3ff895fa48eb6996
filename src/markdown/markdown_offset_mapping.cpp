// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "markdown/markdown_writer.h"

namespace nobrel::editor {

using namespace framework;

namespace {

// L(k): the length of the Markdown of the first k blocks. Each prefix is
// written in full, because the passes after block serialisation (empty lines
// around images and tables, list indentation) depend on what follows.
int prefixLength(const BlockList &blocks, int count)
{
    return int(documentToMarkdown(blocks.mid(0, count)).size());
}

} // namespace

int approximateMarkdownOffsetForNodeIndex(const EditorDocument &document, int index)
{
    if (index <= 0 || document.isEmpty())
        return 0;
    const BlockList blocks = document.blocks();
    return prefixLength(blocks, std::min(index, int(blocks.size())));
}

int approximateNodeIndexForMarkdownOffset(const EditorDocument &document, int offset)
{
    const BlockList blocks = document.blocks();
    for (int k = 1; k <= blocks.size(); ++k) {
        if (prefixLength(blocks, k) >= offset)
            return k - 1;
    }
    return blocks.isEmpty() ? 0 : int(blocks.size()) - 1;
}

} // namespace nobrel::editor
