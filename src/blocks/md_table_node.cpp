// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "blocks/md_table_node.h"

#include "framework/edit/text_boundaries.h"
#include "framework/model/block_id.h"

#include <QHashFunctions>
#include <QStringList>

#include <algorithm>

namespace nobrel::editor {

using namespace framework;

namespace {

// Implements an immutable table block whose edits copy the node, change the copy and hand it back,
// so that holders of the old node see no change. Positions come in two forms, an edge of the whole
// block or a row, column and text offset inside one cell, and most position methods settle the
// edge case before they look at a cell. Deletion works out new cell texts and returns them with
// the caret to use next. The input-method functions flatten the cells into one string and
// translate offsets to and from it, so their separator arithmetic must stay in step. Misuse ends
// in `std::invalid_argument` through the helpers below.
[[noreturn]] void throwInvalid(const QString &message)
{
    throw std::invalid_argument(message.toStdString());
}

/// The message for a pair that is neither two cell positions, two edges nor one of each.
[[noreturn]] void throwBadPair(const NodePosition &a, const NodePosition &b)
{
    throwInvalid(QStringLiteral("Expected MdTableCellPositions or EdgePositions in a table, but received a %1 and a %2")
                     .arg(a.kindName(), b.kindName()));
}

/// Cell or edge; anything else is reported with its role.
void requireCellOrEdge(const NodePosition &position, const QString &role)
{
    if (!position.isEdge() && !cellPositionOf(position))
        throwInvalid(
            QStringLiteral("Expected an MdTableCellPosition for %1 but received a %2").arg(role, position.kindName()));
}

/// Alignments follow a column change only when they matched the old column count.
QStringList alignmentsOf(const Metadata &metadata)
{
    return metadata.value(MdTableKeys::tableAlignments).toStringList();
}

QString alignmentName(const QVariant &value)
{
    // Both the names and Qt alignment values count.
    if (value.userType() == QMetaType::QString) {
        // Case is ignored, so "Center" gives "center"; a name outside the three, such as
        // "justify", gives "none".
        const QString name = value.toString().toLower();
        if (name == QLatin1String("left") || name == QLatin1String("center") || name == QLatin1String("right"))
            return name;
        return QStringLiteral("none");
    }
    // An unset variant fails the conversion and ends as "none".
    bool ok = false;
    const int flags = value.toInt(&ok);
    if (!ok)
        return QStringLiteral("none");
    // The horizontal flags are tested one by one, so vertical bits do not matter:
    // `Qt::AlignCenter` holds both directions and still gives "center".
    if (flags & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (flags & Qt::AlignRight)
        return QStringLiteral("right");
    if (flags & Qt::AlignLeft)
        return QStringLiteral("left");
    return QStringLiteral("none");
}

} // namespace

MdTableCell newTableCell()
{
    return ParagraphBlock::make(newBlockId(), {});
}

MdTableCell MdTableNode::cellAt(int row, int column) const
{
    // The column is checked against this row's own width, not the header's, so a short row answers
    // nullptr. The row test must come first because `m_rows[row]` is evaluated right after it.
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_rows[row].size())
        return nullptr;
    return m_rows[row][column];
}

int MdTableNode::cellLength(int row, int column) const
{
    const MdTableCell cell = cellAt(row, column);
    // -1 keeps a missing cell apart from an empty one, whose length is 0; `contains` relies on the
    // difference.
    return cell ? cell->text().length() : -1;
}

std::shared_ptr<const MdTableNode> MdTableNode::withCell(int row, int column, MdTableCell cell) const
{
    auto result = copy();
    // Both the target and the replacement must exist, so this method never stores a null cell or
    // widens a row.
    if (cellAt(row, column) && cell)
        result->m_rows[row][column] = std::move(cell);
    return result;
}

std::shared_ptr<const MdTableNode> MdTableNode::withCellText(int row, int column, const StyledText &text) const
{
    const MdTableCell cell = cellAt(row, column);
    if (!cell)
        return copy();
    // The cast is unchecked: it relies on `withText` of a text block giving back a text block.
    return withCell(row, column, std::static_pointer_cast<const TextBlock>(cell->withText(text)));
}

std::shared_ptr<const MdTableNode> MdTableNode::withRows(QVector<MdTableRow> rows) const
{
    auto result = copy();
    // Row widths are not checked here, unlike in the insert methods. Id and metadata, including
    // any alignment list, stay as they were, so the caller answers for rows that fit them.
    result->m_rows = std::move(rows);
    return result;
}

std::shared_ptr<const MdTableNode> MdTableNode::withInsertedRow(int index, const MdTableRow &cells) const
{
    if (cells.size() != columnCount())
        throwInvalid(
            QStringLiteral("A new row must have exactly %1 cells, got %2").arg(columnCount()).arg(cells.size()));
    auto result = copy();
    // An index out of range is clamped: in a table of 3 rows, -2 inserts at 0 and 9 appends at 3.
    // Index 0 makes the new row the header.
    result->m_rows.insert(std::clamp(index, 0, rowCount()), cells);
    return result;
}

std::shared_ptr<const MdTableNode> MdTableNode::withRemovedRow(int index) const
{
    // Tested before the row count, so that removing row 0 of a one-row table reports the header
    // rule.
    if (index == 0)
        throwInvalid(QStringLiteral("Row 0 is the header row and cannot be removed -- delete the whole table instead"));
    if (rowCount() <= 1)
        throwInvalid(QStringLiteral("Cannot remove the only row in a table"));
    auto result = copy();
    // Other indices outside the table are no error and give back a plain copy.
    if (index > 0 && index < rowCount())
        result->m_rows.remove(index);
    return result;
}

std::shared_ptr<const MdTableNode> MdTableNode::withInsertedColumn(int index, const MdTableRow &cells) const
{
    if (cells.size() != rowCount())
        throwInvalid(
            QStringLiteral("A new column must have exactly %1 cells, got %2").arg(rowCount()).arg(cells.size()));
    const int oldColumns = columnCount();
    auto result = copy();
    for (int row = 0; row < rowCount(); ++row) {
        // Writing through this reference detaches the copy's row from the implicitly shared data,
        // so this node keeps its old cells.
        MdTableRow &cellsOfRow = result->m_rows[row];
        // The index is clamped for each row by itself: with index 2, a row that has only one cell
        // gets the new one at position 1.
        cellsOfRow.insert(std::clamp(index, 0, int(cellsOfRow.size())), cells[row]);
    }
    QStringList alignments = alignmentsOf(m_metadata);
    // The size test alone would not do: in a table without columns an absent list reads as empty,
    // 0 equals 0, and the key would appear from nowhere.
    if (m_metadata.contains(MdTableKeys::tableAlignments) && alignments.size() == oldColumns) {
        alignments.insert(std::clamp(index, 0, int(alignments.size())), QStringLiteral("none"));
        result->m_metadata.insert(MdTableKeys::tableAlignments, alignments);
    }
    return result;
}

std::shared_ptr<const MdTableNode> MdTableNode::withRemovedColumn(int index) const
{
    const int oldColumns = columnCount();
    // Comes before the range test, so a one-column table throws for whatever index is passed,
    // while a wider table answers a bad index with an unchanged copy.
    if (oldColumns <= 1)
        throwInvalid(QStringLiteral("Cannot remove the only column in a table"));
    auto result = copy();
    if (index < 0 || index >= oldColumns)
        return result;
    for (MdTableRow &row : result->m_rows) {
        // A short row may not reach this column; it then keeps all its cells.
        if (index < row.size())
            row.remove(index);
    }
    QStringList alignments = alignmentsOf(m_metadata);
    if (m_metadata.contains(MdTableKeys::tableAlignments) && alignments.size() == oldColumns) {
        alignments.removeAt(index);
        result->m_metadata.insert(MdTableKeys::tableAlignments, alignments);
    }
    return result;
}

bool MdTableNode::coversWholeTable(const NodePosition &a, const NodePosition &b) const
{
    // Only the same edge given twice fails to cover the table. An edge paired with a cell position
    // counts as everything, which matches the selection that `selectionBetween` builds for such a
    // pair.
    if (a.isEdge() || b.isEdge())
        return !(a.isEdge() && b.isEdge() && a.asEdge() == b.asEdge());
    const MdTableCellPosition *ca = cellPositionOf(a);
    // Two equal cell positions are a caret, not a range. In a table of one empty cell the first
    // and last positions coincide, and the answer is still false.
    const MdTableCellPosition *cb = cellPositionOf(b);
    if (!ca || !cb || ca->sameOffsetAs(*cb))
        return false;
    // Put in reading order first, so a selection dragged backwards gives the same answer. If the
    // last cell of a 2 x 2 table holds "abc", the pair (0, 0, 0) and (1, 1, 3) covers it either
    // way round.
    const MdTableCellPosition &smaller = ca->compareTo(*cb) < 0 ? *ca : *cb;
    const MdTableCellPosition &larger = ca->compareTo(*cb) < 0 ? *cb : *ca;
    return smaller.sameOffsetAs(MdTableCellPosition(0, 0)) && larger.sameOffsetAs(lastPosition());
}

bool MdTableNode::equals(const Block &other) const
{
    return other.id() == id() && sameContentAs(other);
}

bool MdTableNode::sameContentAs(const Block &other) const
{
    const auto *table = other.as<MdTableNode>();
    if (!table || table->m_rows.size() != m_rows.size())
        return false;
    for (int r = 0; r < m_rows.size(); ++r) {
        // Widths are compared row by row before any cell, which keeps the indexing below in range
        // for ragged tables too.
        if (m_rows[r].size() != table->m_rows[r].size())
            return false;
        for (int c = 0; c < m_rows[r].size(); ++c) {
            // Cells are dereferenced without a null test, here and in the other loops over
            // `m_rows`, so a row must hold no null cell.
            if (m_rows[r][c]->text() != table->m_rows[r][c]->text())
                return false;
        }
    }
    return true;
}

QString MdTableNode::toDebugString() const
{
    QStringList rows;
    for (const MdTableRow &row : m_rows) {
        QStringList cells;
        for (const MdTableCell &cell : row)
            cells << cell->text().text();
        rows << QLatin1Char('[') + cells.join(QLatin1String(", ")) + QLatin1Char(']');
    }
    return QStringLiteral("[MdTableNode] - %1 x %2: %3")
        .arg(rowCount())
        .arg(columnCount())
        .arg(rows.join(QLatin1String(", ")));
}

size_t MdTableNode::hash() const
{
    // Metadata and cell ids stay out because `equals` ignores them, and equal tables must give
    // equal hashes.
    size_t seed = ::qHash(id());
    for (const MdTableRow &row : m_rows) {
        // Mixing in the width separates tables with the same cells in another layout, such as [a,
        // b], [c] and [a], [b, c].
        seed = seed * 31 + size_t(row.size());
        for (const MdTableCell &cell : row) {
            seed = seed * 31 + ::qHash(cell->text().text());
            for (const AttributionSpan &span : cell->text().spans())
                seed = seed * 31 + qHash(span.attribution) + size_t(span.start) * 7 + size_t(span.end);
        }
    }
    return seed;
}

// ---------------------------------------------------------------------------
// Positions and selections

NodePosition MdTableNode::firstPosition() const
{
    // Given even for a table without cells, where `contains` answers false for it.
    return cellNodePosition(0, 0, 0);
}

NodePosition MdTableNode::lastPosition() const
{
    // The lower bounds matter for a table without rows: row and column become 0 instead of -1, the
    // length -1 becomes 0, and the result equals `firstPosition`.
    const int lastRow = std::max(0, rowCount() - 1);
    const int lastColumn = std::max(0, columnCount() - 1);
    return cellNodePosition(lastRow, lastColumn, std::max(0, cellLength(lastRow, lastColumn)));
}

bool MdTableNode::contains(const NodePosition &position) const
{
    if (position.isEdge())
        return true;
    const MdTableCellPosition *cell = cellPositionOf(position);
    if (!cell || cell->row() < 0 || cell->row() >= rowCount() || cell->column() < 0 || cell->column() >= columnCount())
        return false;
    // A ragged row (a malformed table) may lack the column.
    const int length = cellLength(cell->row(), cell->column());
    // The offset behind the last character is valid: a cell with "abc" accepts 0 to 3, an empty
    // cell only 0.
    return length >= 0 && cell->offset() >= 0 && cell->offset() <= length;
}

NodePosition MdTableNode::earlierOf(const NodePosition &a, const NodePosition &b) const
{
    const MdTableCellPosition *ca = cellPositionOf(a);
    const MdTableCellPosition *cb = cellPositionOf(b);
    // On a tie this returns `a`, and `laterOf` then returns `b`.
    if (ca && cb)
        return cb->compareTo(*ca) < 0 ? b : a;
    if (a.isEdge() && b.isEdge())
        return a.asEdge().isUpstream() || b.asEdge().isUpstream() ? NodePosition::upstream()
                                                                  : NodePosition::downstream();
    // The upstream edge lies before every cell position and the downstream edge after every one.
    if (a.isEdge() && cb)
        return a.asEdge().isUpstream() ? a : b;
    if (b.isEdge() && ca)
        return b.asEdge().isUpstream() ? b : a;
    throwBadPair(a, b);
}

NodePosition MdTableNode::laterOf(const NodePosition &a, const NodePosition &b) const
{
    // Rests wholly on `earlierOf`, so both methods agree on the order and throw for the same
    // pairs.
    return earlierOf(a, b) == a ? b : a;
}

NodeSelectionPtr MdTableNode::selectionBetween(const NodePosition &base, const NodePosition &extent) const
{
    const MdTableCellPosition *cb = cellPositionOf(base);
    const MdTableCellPosition *ce = cellPositionOf(extent);
    if (cb && ce)
        return std::make_shared<MdTableCellSelection>(*cb, *ce);
    if (base.isEdge() && extent.isEdge())
        return std::make_shared<EdgeSelection>(base.asEdge(), extent.asEdge());
    // A selection cannot be half edge and half cell, so a mixed pair grows to the whole table. It
    // runs from upstream to downstream whichever end was the base.
    if ((base.isEdge() && ce) || (cb && extent.isEdge()))
        return std::make_shared<EdgeSelection>(EdgePosition::upstream(), EdgePosition::downstream());
    throwBadPair(base, extent);
}

std::optional<QString> MdTableNode::plainTextOf(const NodeSelection &selection) const
{
    if (selection.isCollapsed())
        return std::nullopt;
    // An edge selection that is not collapsed spans the whole block, so every row goes out, the
    // header included.
    if (selection.as<EdgeSelection>()) {
        QStringList lines;
        for (const MdTableRow &row : m_rows) {
            QStringList cells;
            for (const MdTableCell &cell : row)
                cells << cell->text().text();
            lines << cells.join(QLatin1Char('\t'));
        }
        return lines.join(QLatin1Char('\n'));
    }
    const auto *cells = selection.as<MdTableCellSelection>();
    if (!cells)
        return std::nullopt;
    QString text;
    // -1 means that no cell has been written yet. The separator goes in front of each later cell,
    // so none trails: visiting "b" at (0, 1) and then "c" at (1, 0) gives "b", a line end, "c".
    int currentRow = -1;
    forEachCellInRange(*this, cells->start(), cells->end(), [&](int row, int column, int from, int to) {
        if (currentRow >= 0)
            text += row != currentRow ? QLatin1Char('\n') : QLatin1Char('\t');
        currentRow = row;
        text += cellAt(row, column)->text().text().mid(from, to - from);
    });
    return text;
}

// ---------------------------------------------------------------------------
// Deletion

BlockEditResult MdTableNode::emptiedToParagraph() const
{
    // The caret is a plain text position because the block that comes back is no longer a table.
    return {ParagraphBlock::make(id(), {}), NodePosition::text(0)};
}

BlockEditResult MdTableNode::unchanged(const NodePosition &position) const
{
    // The very same block, so that the framework sees that nothing changed.
    BlockPtr self = weak_from_this().lock();
    // A node that no shared pointer owns, such as one on the stack, has nothing to lock, so a copy
    // stands in for it.
    if (!self)
        self = std::make_shared<MdTableNode>(*this);
    return {self, position};
}

BlockEditResult MdTableNode::deleteBackward(const NodePosition &position) const
{
    // Backspace behind the table removes all of it; in front of the table there is nothing of this
    // block to delete.
    if (position.isEdge())
        return position.asEdge().isDownstream() ? emptiedToParagraph() : unchanged(position);
    // Edges have returned above, so passing this check means a cell position, and the dereference
    // below cannot meet null.
    requireCellOrEdge(position, QStringLiteral("position"));
    const MdTableCellPosition &cell = *cellPositionOf(position);
    // Deletion never merges cells: at a cell's start nothing happens here (the
    // keyboard rules move the caret to the previous cell instead).
    if (!contains(position) || cell.offset() == 0)
        return unchanged(position);
    // `m_rows` also holds the cell, so it outlives the temporary pointer that `cellAt` returns.
    const StyledText &text = cellAt(cell.row(), cell.column())->text();
    // Steps back by a whole grapheme, not one UTF-16 unit: behind an emoji of two units at offset
    // 2, the start is 0 and both units go. The caret lands on the start.
    const int start = previousGraphemeBoundary(text.text(), cell.offset());
    StyledText changed = text;
    changed.removeRange(start, cell.offset());
    return {withCellText(cell.row(), cell.column(), changed), cellNodePosition(cell.row(), cell.column(), start)};
}

BlockEditResult MdTableNode::deleteForward(const NodePosition &position) const
{
    // The mirror of `deleteBackward`: here the upstream edge, in front of the table, removes all
    // of it.
    if (position.isEdge())
        return position.asEdge().isUpstream() ? emptiedToParagraph() : unchanged(position);
    requireCellOrEdge(position, QStringLiteral("position"));
    const MdTableCellPosition &cell = *cellPositionOf(position);
    if (!contains(position))
        return unchanged(position);
    const StyledText &text = cellAt(cell.row(), cell.column())->text();
    // At the end of a cell nothing happens; text from the next cell is never pulled in.
    if (cell.offset() >= text.length())
        return unchanged(position);
    const int end = nextGraphemeBoundary(text.text(), cell.offset());
    StyledText changed = text;
    changed.removeRange(cell.offset(), end);
    // Only text behind the caret went, so the position still holds.
    return {withCellText(cell.row(), cell.column(), changed), position};
}

BlockEditResult MdTableNode::deleteRange(const NodePosition &base, const NodePosition &extent) const
{
    requireCellOrEdge(base, QStringLiteral("base"));
    requireCellOrEdge(extent, QStringLiteral("extent"));
    // This also takes every pair with two different edges or one edge and one cell, so the only
    // edge pair left below is the same edge twice.
    if (coversWholeTable(base, extent))
        return emptiedToParagraph();
    const MdTableCellPosition *cb = cellPositionOf(base);
    const MdTableCellPosition *ce = cellPositionOf(extent);
    if (!cb || !ce || cb->sameOffsetAs(*ce))
        return unchanged(base);
    const MdTableCellPosition &start = cb->compareTo(*ce) < 0 ? *cb : *ce;
    const MdTableCellPosition &end = cb->compareTo(*ce) < 0 ? *ce : *cb;
    // Shares its data with this node until the first write detaches it, so `m_rows` stays as it
    // is.
    QVector<MdTableRow> rows = m_rows;
    forEachCellInRange(*this, start, end, [&](int row, int column, int from, int to) {
        // An empty span arises, for example, in a cell that has no text.
        if (from >= to)
            return; // rows and columns never go, and untouched cells keep their block
        const MdTableCell &cell = rows[row][column];
        StyledText text = cell->text();
        text.removeRange(from, to);
        rows[row][column] = std::static_pointer_cast<const TextBlock>(cell->withText(text));
    });
    // The text before the start survives, so its offset stays valid. Deleting from offset 2 of
    // "abcd" to offset 1 of the next cell "efgh" leaves "ab" and "fgh", with the caret at 2 in the
    // first.
    return {withRows(std::move(rows)),
            cellNodePosition(start.row(), start.column(), start.offset(), start.cell().affinity)};
}

std::pair<BlockPtr, BlockPtr> MdTableNode::splitAt(const NodePosition &, const QString &) const
{
    // Thrown for every position, in line with `canSplitAt`, which callers can ask first.
    throw UnsupportedOperationError("A table block cannot be split");
}

// ---------------------------------------------------------------------------
// Input method

QString MdTableNode::imeText() const
{
    QString text;
    for (int row = 0; row < rowCount(); ++row) {
        // Each separator is one UTF-16 unit, and both offset methods count it as 1. An empty cell
        // adds no text but keeps its separator: rows ["ab", "c"] and ["", "d"] give 7 units.
        if (row > 0)
            text += imeRowSeparator;
        for (int column = 0; column < m_rows[row].size(); ++column) {
            if (column > 0)
                text += imeCellSeparator;
            text += m_rows[row][column]->text().text();
        }
    }
    return text;
}

QString MdTableNode::accessibleText() const
{
    QString text = imeText();
    // Characters are swapped one for one, so an offset into `imeText` means the same place here.
    for (QChar &c : text) {
        if (c == imeCellSeparator)
            c = QLatin1Char('\t');
        else if (c == imeRowSeparator)
            c = QLatin1Char('\n');
    }
    return text;
}

QVector<QStringList> MdTableNode::accessibleCells() const
{
    QVector<QStringList> rows;
    rows.reserve(rowCount());
    for (const MdTableRow &row : m_rows) {
        QStringList cells;
        for (const MdTableCell &cell : row)
            cells.append(cell->text().text());
        rows.append(cells);
    }
    return rows;
}

NodePosition MdTableNode::positionFromImeOffset(int offset) const
{
    if (offset < 0)
        return cellNodePosition(0, 0, 0);
    int start = 0;
    for (int row = 0; row < rowCount(); ++row) {
        for (int column = 0; column < m_rows[row].size(); ++column) {
            const int length = m_rows[row][column]->text().length();
            // The comparison includes the end of the cell, so the offset just before a separator
            // belongs to the cell on its left. With "ab" and "c", offset 2 is the end of "ab" and
            // offset 3 the start of "c".
            if (start + length >= offset)
                return cellNodePosition(row, column, offset - start);
            start += length + 1;
        }
    }
    // Offsets beyond the text end up at the last position.
    return lastPosition();
}

int MdTableNode::imeOffsetOf(const NodePosition &position) const
{
    // Edges have no place of their own in the string and map to its two ends.
    if (position.isEdge())
        return position.asEdge().isUpstream() ? 0 : int(imeText().size());
    const MdTableCellPosition *cell = cellPositionOf(position);
    if (!cell)
        throwInvalid(QStringLiteral("Expected an MdTableCellPosition but was given: %1").arg(position.kindName()));
    // The loops below index the rows directly, so a missing cell has to be refused first.
    if (!cellAt(cell->row(), cell->column()))
        throwInvalid(QStringLiteral("MdTableCellPosition addresses a cell that does not exist in this table: %1")
                         .arg(cell->toString()));
    // Every cell passed adds its length plus 1 for the separator behind it, be it a cell or a row
    // separator. For rows ["ab", "c"] and ["", "d"], the start of "d" is 3 + 2 + 1 = 6.
    int offset = 0;
    for (int row = 0; row < cell->row(); ++row) {
        for (const MdTableCell &c : m_rows[row])
            offset += c->text().length() + 1;
    }
    for (int column = 0; column < cell->column(); ++column)
        offset += m_rows[cell->row()][column]->text().length() + 1;
    return offset + cell->offset();
}

QStringList tableColumnAlignmentNames(int columnCount, const std::optional<QStringList> &explicitAlignments,
                                      const QVector<MdTableRow> &rows)
{
    QStringList names;
    names.reserve(columnCount);
    for (int i = 0; i < columnCount; ++i) {
        if (explicitAlignments) {
            // A given list wins even when empty. Its names pass through as they are, missing ones
            // become "none", and extra ones are ignored.
            names.append(i < explicitAlignments->size() ? explicitAlignments->at(i) : QStringLiteral("none"));
        } else if (rows.size() >= 2 && i < rows[1].size() && rows[1][i]) {
            // Without a list the first body row speaks for the whole column; a table with only a
            // header gets "none" throughout.
            names.append(alignmentName(rows[1][i]->metadataValue(MdTableKeys::textAlign)));
        } else {
            names.append(QStringLiteral("none"));
        }
    }
    return names;
}

} // namespace nobrel::editor
