// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/model/block.h"

#include <QString>
#include <QVector>

#include <optional>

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
    /// Per unit, whether the normal form of its blocks reads back as them
    /// (1), does not (-1) or is not known yet (0): found by the first save
    /// that checks it. Saves of a note run one after another, so one at a
    /// time fills it in.
    mutable QVector<qint8> normalFormReadsBack;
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

/// What a save of a note read from `source` writes, or why it writes
/// nothing.
struct MarkdownToSave
{
    /// The text to write; none when no text reads back as the note.
    std::optional<QString> markdown;
    /// Where the text first tried would read back otherwise than the note
    /// (empty when it reads back), for the log.
    QString difference;
};

/// The note's Markdown as a save writes it, checked before it replaces the
/// file: every block not edited since the file was read must read back as
/// it was read (edited blocks are the writer's to spell). The text is the
/// normal form, or with `keepUntouched` the source kept where untouched.
/// When that text would change an untouched block, the untouched units are
/// kept as the file wrote them instead; when even that does not read back,
/// there is no text and the file must stay as it is.
MarkdownToSave markdownToSave(const framework::BlockList &blocks, const MarkdownSource &source, bool keepUntouched);

} // namespace nobrel::editor
