// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "blocks/md_table_node.h"
#include "framework/model/editor_document.h"

#include <optional>

namespace nobrel::editor {

/// Writes a document as Markdown in the normal form: "\n" line endings and
/// no line ending after the last block. Linear in the document's size.
QString documentToMarkdown(const framework::EditorDocument &document);
QString documentToMarkdown(const framework::BlockList &blocks);

/// The length of the Markdown of the blocks before block `index`.
int approximateMarkdownOffsetForNodeIndex(const framework::EditorDocument &document, int index);
/// The index of the block whose Markdown reaches `offset`.
int approximateNodeIndexForMarkdownOffset(const framework::EditorDocument &document, int offset);

} // namespace nobrel::editor
