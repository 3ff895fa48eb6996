// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/model/block.h"

#include <QString>
#include <QVector>

namespace nobrel::editor {

/// The text a document was read from and the blocks read from it, in units
/// of source: a top-level block, or a whole list or quote with every block
/// inside it. With it the writer can keep untouched Markdown as it was
/// written. Holding the blocks keeps their addresses from being reused by
/// other blocks, so "the same pointer" means "untouched since read".
struct MarkdownSource
{
    /// One unit: where its text stands in `text` (its first line's start to
    /// its last line's end, without the line ending) and its blocks in `blocks`.
    struct Unit
    {
        int start = 0;
        int end = 0;
        int firstBlock = 0;
        int blockCount = 0;
    };

    QString text;
    framework::BlockList blocks;
    /// In the order of the blocks and of the text; a block outside every unit
    /// (an empty note's paragraph) is always written in the normal form.
    QVector<Unit> units;
};

/// The document written as Markdown, every unit whose blocks are all still
/// the ones read from `source` copied from the source byte for byte, with
/// the text between two such units that stood together; edited blocks are
/// written in the normal form. The file's line endings and final line
/// ending are kept. Where the mixed text would read back otherwise than the
/// normal form, the units next to the edits are written in the normal form
/// too, and the whole note when that does not help. An unedited document
/// is `source.text` itself.
QString documentToMarkdownKeepingSource(const framework::BlockList &blocks, const MarkdownSource &source);

} // namespace nobrel::editor
