// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "blocks/md_table_node.h"
#include "framework/model/editor_document.h"
#include "markdown/markdown_link_labels.h"

#include <optional>

namespace nobrel::editor {

/// The deepest indent of a list item within its list that the reader gives
/// and the writer writes: as deep as the containers a block keeps. A note
/// nested deeper (a line of ten thousand "- ") is read with its deeper items
/// at this indent, and written so, one line each: without the cap every
/// line would be indented past the one before, and the file would grow with
/// the square of the depth.
constexpr int maxListItemIndent = 31;

/// Writes a document as Markdown in the normal form: "\n" line endings and
/// no line ending after the last block. Linear in the document's size.
QString documentToMarkdown(const framework::EditorDocument &document);
QString documentToMarkdown(const framework::BlockList &blocks);
/// Some of a note's blocks written alone, where the rest of the note
/// defines the link labels `noteLabels`: a "[label]" of these blocks that
/// names one would resolve to its definition in the file, so it is escaped.
QString documentToMarkdown(const framework::BlockList &blocks, const LinkLabels &noteLabels);

/// The length of the Markdown of the blocks before block `index`.
int approximateMarkdownOffsetForNodeIndex(const framework::EditorDocument &document, int index);
/// The index of the block whose Markdown reaches `offset`.
int approximateNodeIndexForMarkdownOffset(const framework::EditorDocument &document, int offset);

} // namespace nobrel::editor
