// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "markdown/document_content_equality.h"

#include "blocks/container_context.h"

#include "blocks/markdown_keys.h"
#include "blocks/md_table_node.h"
#include "markdown/markdown_writer.h"

namespace nobrel::editor {

namespace {

using framework::Block;
using framework::MetadataKeys::createdAt;

/// A cell's text in one form for both ways of marking raw Markdown: a cell
/// marked as a whole (its source held an inline image and was matched) holds
/// the same as a cell whose every character carries the raw-Markdown style
/// (a cell the source table could not be matched with).
framework::StyledText cellText(const framework::TextBlock &cell)
{
    framework::StyledText text = cell.text();
    // The end of the range is inclusive, so an empty text has to be skipped: its range would run
    // from 0 to -1.
    if (cell.metadataValue(MdTableKeys::rawMarkdown).toBool() && !text.isEmpty())
        text.addAttribution(framework::Attribution::named(MarkdownKeys::rawMarkdown), 0, text.length() - 1);
    return text;
}

QString tableDifference(const MdTableNode &expected, const MdTableNode &actual)
{
    // Checked first because the loop below uses the expected table's row numbers on both tables;
    // the cell counts are checked per row for the same reason.
    if (expected.rowCount() != actual.rowCount())
        return QStringLiteral("%1 rows instead of %2").arg(actual.rowCount()).arg(expected.rowCount());
    for (int r = 0; r < expected.rowCount(); ++r) {
        const MdTableRow &a = expected.rows()[r];
        const MdTableRow &b = actual.rows()[r];
        if (a.size() != b.size())
            return QStringLiteral("row %1 has %2 cells instead of %3").arg(r).arg(b.size()).arg(a.size());
        for (int c = 0; c < a.size(); ++c) {
            // Both texts go into the note through a single arg() call, so a "%1" inside one cell's
            // text is not taken for a placeholder.
            if (cellText(*a[c]) != cellText(*b[c]))
                return QStringLiteral("cell (%1, %2) is %3 instead of %4")
                    .arg(r)
                    .arg(c)
                    .arg(cellText(*b[c]).toDebugString(), cellText(*a[c]).toDebugString());
        }
    }
    // Gives the alignments in effect rather than the stored ones. A table without the metadata
    // passes no list at all, which is kept apart from passing an empty list, and the rows go along
    // so that cell alignments can count.
    auto alignments = [](const MdTableNode &table) {
        const QVariant explicitValue = table.metadataValue(MdTableKeys::tableAlignments);
        std::optional<QStringList> explicitList;
        if (explicitValue.isValid())
            explicitList = explicitValue.toStringList();
        return tableColumnAlignmentNames(table.columnCount(), explicitList, table.rows());
    };
    const QStringList expectedAlignments = alignments(expected);
    const QStringList actualAlignments = alignments(actual);
    if (expectedAlignments != actualAlignments)
        return QStringLiteral("column alignments %1 instead of %2")
            .arg(actualAlignments.join(QLatin1Char(',')), expectedAlignments.join(QLatin1Char(',')));
    return {};
}

framework::Metadata comparableMetadata(const Block &block)
{
    framework::Metadata metadata = block.metadata();
    // Asked first: a removal copies the shared map even when the key is absent.
    if (metadata.contains(createdAt))
        metadata.remove(createdAt);
    // Whether an item's list was tight is how the file spaced it, not what
    // it holds: the normal form keeps it where it can.
    if (metadata.contains(MarkdownKeys::looseList))
        metadata.remove(MarkdownKeys::looseList);
    if (metadata.contains(MarkdownKeys::container)) {
        QVector<ContainerLevel> levels = containerLevels(metadata.value(MarkdownKeys::container).toString());
        for (ContainerLevel &level : levels)
            level.tight = false;
        metadata.insert(MarkdownKeys::container, containerString(levels));
    }
    return metadata;
}

QString describeMetadata(const framework::Metadata &metadata)
{
    QStringList parts;
    for (auto it = metadata.cbegin(); it != metadata.cend(); ++it) {
        const QVariant &value = it.value();
        const QString text =
            value.type() == QVariant::StringList ? value.toStringList().join(QLatin1Char(',')) : value.toString();
        parts << it.key() + QLatin1Char('=') + text;
    }
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

} // namespace

QString firstContentDifference(const framework::EditorDocument &expected, const framework::EditorDocument &actual)
{
    const int count = qMin(expected.blockCount(), actual.blockCount());
    for (int i = 0; i < count; ++i) {
        const Block &a = *expected.blockAt(i);
        const Block &b = *actual.blockAt(i);
        // Named only when it differs: formatting it for every block was a
        // good part of the comparison.
        const auto where = [i] { return QStringLiteral("block %1: ").arg(i); };
        const auto *tableA = a.as<MdTableNode>();
        const auto *tableB = b.as<MdTableNode>();
        if (tableA && tableB) {
            const QString difference = tableDifference(*tableA, *tableB);
            if (!difference.isEmpty())
                return where() + difference;
            continue;
        }
        if (a.kind() != b.kind() || bool(tableA) != bool(tableB) || !a.sameContentAs(b))
            return where() + b.toDebugString() + QStringLiteral(" instead of ") + a.toDebugString();
        // Maps that are equal as they stand are equal once normalised:
        // most blocks are told apart without copying theirs.
        if (a.metadata() == b.metadata())
            continue;
        const framework::Metadata metadataA = comparableMetadata(a);
        const framework::Metadata metadataB = comparableMetadata(b);
        if (metadataA != metadataB)
            return where() + QStringLiteral("metadata ") + describeMetadata(metadataB) + QStringLiteral(" instead of ")
                   + describeMetadata(metadataA);
    }
    if (expected.blockCount() != actual.blockCount()) {
        const bool more = actual.blockCount() > expected.blockCount();
        const Block &extra = *(more ? actual : expected).blockAt(count);
        return QStringLiteral("%1 blocks instead of %2; first %3 block: %4")
            .arg(actual.blockCount())
            .arg(expected.blockCount())
            .arg(more ? QStringLiteral("extra") : QStringLiteral("missing"), extra.toDebugString());
    }
    return {};
}

} // namespace nobrel::editor
