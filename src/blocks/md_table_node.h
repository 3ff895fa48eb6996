// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "blocks/md_table_cell_position.h"
#include "blocks/md_table_cell_selection.h"
#include "framework/edit/editable_block.h"
#include "framework/model/block.h"

#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>

namespace nobrel::editor {

using framework::BlockPtr;
using framework::Metadata;

/// A cell of a table: a `TextBlock` (read from Markdown) or a `ParagraphBlock`
/// (made by table editing).
using MdTableCell = std::shared_ptr<const framework::TextBlock>;
using MdTableRow = QVector<MdTableCell>;

namespace MdTableKeys {
inline const QString tableAlignments = QStringLiteral("tableAlignments");
inline const QString rawMarkdown = QStringLiteral("rawMarkdown");
inline const QString textAlign = QStringLiteral("textAlign");
} // namespace MdTableKeys

/// Raised for an operation a block kind does not offer (splitting a table).
class UnsupportedOperationError : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

/// A new empty cell as table editing makes it: an empty paragraph with a fresh id.
MdTableCell newTableCell();

/// A pipe table as one immutable block: rows of cells, row 0 the header.
///
/// Every edit builds a new node with the same id. The column count is read
/// from row 0. Equality compares the id and the cell texts only; metadata and
/// cell ids take no part.
///
/// Structural misuse (a row of the wrong width, removing the header row or
/// the last row or column) raises `std::invalid_argument` with a fixed
/// message: callers are expected to check first, so reaching it is a bug in
/// the caller, never a user error. The editable-block side answers the
/// framework's questions about cell positions; deletion never merges cells
/// and never removes rows or columns.
class MdTableNode : public framework::Block,
                    public framework::EditableBlock,
                    public std::enable_shared_from_this<MdTableNode>
{
public:
    MdTableNode(QString id, QVector<MdTableRow> rows, Metadata metadata = {})
        : Block(std::move(id), std::move(metadata)), m_rows(std::move(rows))
    {}

    framework::BlockKind kind() const override { return framework::BlockKind::Custom; }

    const QVector<MdTableRow> &rows() const { return m_rows; }
    int rowCount() const { return int(m_rows.size()); }
    int columnCount() const { return m_rows.isEmpty() ? 0 : int(m_rows.first().size()); }
    /// The cell block, or nullptr when (row, column) is outside the table.
    MdTableCell cellAt(int row, int column) const;
    /// The length of a cell's text, or -1 when the cell does not exist.
    int cellLength(int row, int column) const;

    /// A copy with one cell replaced; the same content when the cell does not exist.
    std::shared_ptr<const MdTableNode> withCell(int row, int column, MdTableCell cell) const;
    /// A copy whose cell has other text (same cell kind, id and metadata).
    std::shared_ptr<const MdTableNode> withCellText(int row, int column, const framework::StyledText &text) const;
    std::shared_ptr<const MdTableNode> withRows(QVector<MdTableRow> rows) const;
    /// Inserts a row before `index` (row count appends); `cells` must match the column count.
    std::shared_ptr<const MdTableNode> withInsertedRow(int index, const MdTableRow &cells) const;
    /// Removes a body row; the header row and the only row cannot go.
    std::shared_ptr<const MdTableNode> withRemovedRow(int index) const;
    /// Inserts cell i of `cells` at `index` in row i; "none" joins a well-formed alignment list.
    std::shared_ptr<const MdTableNode> withInsertedColumn(int index, const MdTableRow &cells) const;
    /// Removes a column from every row (and its alignment); the only column cannot go.
    std::shared_ptr<const MdTableNode> withRemovedColumn(int index) const;

    /// Whether two positions of this table span all of it: the block from
    /// edge to edge (or any mixed pair), or from the start of the first cell
    /// to the end of the last.
    bool coversWholeTable(const framework::NodePosition &a, const framework::NodePosition &b) const;

    bool equals(const framework::Block &other) const override;
    bool sameContentAs(const framework::Block &other) const override;
    QString toDebugString() const override;
    size_t hash() const;

    // EditableBlock
    framework::NodePosition firstPosition() const override;
    framework::NodePosition lastPosition() const override;
    bool contains(const framework::NodePosition &position) const override;
    framework::NodePosition earlierOf(const framework::NodePosition &a,
                                      const framework::NodePosition &b) const override;
    framework::NodePosition laterOf(const framework::NodePosition &a, const framework::NodePosition &b) const override;
    framework::NodeSelectionPtr selectionBetween(const framework::NodePosition &base,
                                                 const framework::NodePosition &extent) const override;
    std::optional<QString> plainTextOf(const framework::NodeSelection &selection) const override;
    framework::BlockEditResult deleteBackward(const framework::NodePosition &position) const override;
    framework::BlockEditResult deleteForward(const framework::NodePosition &position) const override;
    framework::BlockEditResult deleteRange(const framework::NodePosition &base,
                                           const framework::NodePosition &extent) const override;
    bool canSplitAt(const framework::NodePosition &) const override { return false; }
    std::pair<BlockPtr, BlockPtr> splitAt(const framework::NodePosition &position,
                                          const QString &newBlockId) const override;
    /// The cells in reading order, U+E000 between the cells of a row and U+E001 between rows.
    QString imeText() const override;
    framework::NodePosition positionFromImeOffset(int offset) const override;
    int imeOffsetOf(const framework::NodePosition &position) const override;
    /// `imeText` with a tab between cells and a line end between rows.
    QString accessibleText() const override;
    QVector<QStringList> accessibleCells() const override;

    /// The separators of `imeText`.
    static constexpr QChar imeCellSeparator = QChar(0xE000);
    static constexpr QChar imeRowSeparator = QChar(0xE001);

protected:
    std::shared_ptr<framework::Block> clone() const override { return std::make_shared<MdTableNode>(*this); }

private:
    std::shared_ptr<MdTableNode> copy() const { return std::make_shared<MdTableNode>(*this); }
    /// The table as an empty paragraph with its id: what deleting all of it leaves.
    framework::BlockEditResult emptiedToParagraph() const;
    framework::BlockEditResult unchanged(const framework::NodePosition &position) const;

    QVector<MdTableRow> m_rows;
};

using MdTableNodePtr = std::shared_ptr<const MdTableNode>;

/// One alignment name ("left", "center", "right" or "none") per column: the
/// explicit list when given, else the "textAlign" of body row 1's cells.
QStringList tableColumnAlignmentNames(int columnCount, const std::optional<QStringList> &explicitAlignments,
                                      const QVector<MdTableRow> &rows);

} // namespace nobrel::editor
