// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/model/block.h"

#include <QVector>

struct cmark_node;

namespace nobrel::editor {

/// A pipe table as the parser read it, before it becomes an `MdTableNode`:
/// its id, its metadata and its cells (row 0 the header row).
struct ParsedTable
{
    /// Where the table stands in `ParsedDocument::blocks` (a null entry).
    int blockIndex = 0;
    QString id;
    framework::Metadata metadata;
    QVector<QVector<std::shared_ptr<const framework::TextBlock>>> rows;
};

/// The blocks of a parsed Markdown tree in source order. Tables are held
/// apart in `tables` and leave a null entry in `blocks` at their place.
struct ParsedDocument
{
    framework::BlockList blocks;
    QVector<ParsedTable> tables;

    /// The source lines (1-based, inclusive) of one top-level node of the
    /// tree, and the index in `blocks` of its first block.
    struct TopLevelNode
    {
        int startLine = 0;
        int endLine = 0;
        int firstBlock = 0;
    };
    /// Filled when the tree was parsed with source positions.
    QVector<TopLevelNode> topLevelNodes;
};

/// Flattens a cmark-gfm document tree into the flat block model.
///
/// Walks the tree with an iterator, never by recursion, so that documents
/// nested thousands deep cannot exhaust the stack.
ParsedDocument convertMarkdownTree(cmark_node *document);

} // namespace nobrel::editor
