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
    /// The parser's first and last lines of the table, counted from 1 (0
    /// when unknown). The first is that of a paragraph the header row ends.
    int startLine = 0;
    int endLine = 0;
    /// The line each row starts on, counted from 1 (0 when unknown). Only
    /// the body rows' lines are exact: the header row takes the line of the
    /// paragraph it ends.
    QVector<int> rowLines;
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
        /// A block quote or a list, whose lines hold other blocks.
        bool container = false;
    };
    /// Filled when the tree was parsed with source positions.
    QVector<TopLevelNode> topLevelNodes;
    /// The leaf blocks (paragraphs, headings, code, HTML, rules, tables)
    /// inside block quotes and lists, in source order, with the index of the
    /// block each starts. Lines of a container that none of them covers hold
    /// what left no node: link reference and footnote definitions.
    QVector<TopLevelNode> nestedLeaves;
    /// Per entry of `blocks`: the first and last source lines of the
    /// top-level node it was read from (a list or quote gives all its
    /// blocks the same), or 0 and 0 when unknown.
    QVector<QPair<int, int>> blockLines;
};

/// Flattens a cmark-gfm document tree into the flat block model.
///
/// Walks the tree with an iterator, never by recursion, so that documents
/// nested thousands deep cannot exhaust the stack.
///
/// `source` is the UTF-8 text the tree was parsed from (with source
/// positions), or empty: the check mark of a task item is read from it.
ParsedDocument convertMarkdownTree(cmark_node *document, const QByteArray &source = {});

} // namespace nobrel::editor
