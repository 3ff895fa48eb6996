// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QString>
#include <QVector>

namespace nobrel::editor {

/// Markdown text between the writing passes: the text, split at "\n", and
/// per line whether it is verbatim source (an HTML block, front matter) that
/// the passes must copy unchanged and never read as images, table rows, list
/// items or fences.
struct MarkdownLayout
{
    QString text;
    /// One entry per line of `text`; true marks a verbatim line.
    QVector<bool> verbatim;
    /// The lines an image block was written on, in ascending order. Only
    /// these are set apart by empty lines: an image line inside a paragraph
    /// (an inline image after a line break) belongs to its paragraph.
    QVector<int> imageLines;
    /// The first lines of table blocks, in ascending order. A body row that
    /// looks like a header before a delimiter row (‹| b |› over ‹| :-- |›)
    /// does not start a new table.
    QVector<int> tableStarts;
    /// How many lines each table block spans, one entry per `tableStarts`
    /// entry. A line starting with "|" right after the last row (a paragraph
    /// ‹|x›) is no row of the table and must be set apart from it.
    QVector<int> tableLineCounts;
    /// Blocks that continue a list item (a code block or a second paragraph
    /// of a step), already written, in the order they stand. Each stands in
    /// the text as one verbatim placeholder line (`continuationPlaceholder`)
    /// until `indentNestedLists` puts it at the content column of its item.
    struct Continuation
    {
        int itemIndent = 0; ///< the indent of the item continued, within its list
        QString text;
    };
    QVector<Continuation> continuations;
};

/// The placeholder line of the continuation at `index` in `MarkdownLayout::continuations`.
QString continuationPlaceholder(int index);

/// Buffers a caller running passes in a row lends to each: a pass splits its
/// input into lines in `lines` and, when it cannot change its input's text
/// where it stands, writes its output into `text` and leaves the input's
/// buffer there (whatever either held is dropped). A large note's passes
/// then reuse memory the pass before faulted in.
struct MarkdownPassStorage
{
    QString text;
    QVector<QStringView> lines;
};

// Each pass hands its input text back when it changes nothing, and changes it
// in place when its buffer is the pass's alone (moved in) and has room.

/// Puts an empty line around every image block that stands alone on its line, outside fences.
MarkdownLayout separateImageLines(MarkdownLayout input, MarkdownPassStorage *storage = nullptr);

/// Puts an empty line before every pipe table and after its last row, outside fences.
/// A table ends at the last line of its block, whatever the next line starts with.
MarkdownLayout separateTables(MarkdownLayout input, MarkdownPassStorage *storage = nullptr);

/// Indents nested list items to their parent's content column, and lines that
/// continue an item's text (after a soft or a hard line break) to the item's
/// content column; puts the continuations in place at their item's content column. The writer sets every other block apart from a list item
/// with an empty line, so a line right below an item's line continues it.
MarkdownLayout indentNestedLists(MarkdownLayout input, MarkdownPassStorage *storage = nullptr);

} // namespace nobrel::editor
