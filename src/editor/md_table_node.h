// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/model/block.h"

#include <memory>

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

/// A pipe table as one immutable block: rows of cells, row 0 the header.
///
/// Every edit builds a new node with the same id. The column count is read
/// from row 0. Equality compares the id and the cell texts only; metadata and
/// cell ids take no part.
class MdTableNode : public framework::Block
{
public:
    MdTableNode(QString id, QVector<MdTableRow> rows, Metadata metadata = {})
        : Block(std::move(id), std::move(metadata)), m_rows(std::move(rows)) {}

    framework::BlockKind kind() const override { return framework::BlockKind::Custom; }

    const QVector<MdTableRow> &rows() const { return m_rows; }
    int rowCount() const { return int(m_rows.size()); }
    int columnCount() const { return m_rows.isEmpty() ? 0 : int(m_rows.first().size()); }
    /// The cell block, or nullptr when (row, column) is outside the table.
    MdTableCell cellAt(int row, int column) const;
    /// A copy with one cell replaced; the same node when the cell does not exist.
    std::shared_ptr<const MdTableNode> withCell(int row, int column, MdTableCell cell) const;
    std::shared_ptr<const MdTableNode> withRows(QVector<MdTableRow> rows) const;

    bool equals(const framework::Block &other) const override;
    bool sameContentAs(const framework::Block &other) const override;
    QString toDebugString() const override;

protected:
    std::shared_ptr<framework::Block> clone() const override { return std::make_shared<MdTableNode>(*this); }

private:
    QVector<MdTableRow> m_rows;
};

} // namespace nobrel::editor
