// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// Small helpers for the table tests: a table from a grid of strings, cell
// positions in one call, and a look at a table's cells as strings.

#include "../framework/edit/doc_builder.h"
#include "editor/md_table_node.h"

#include <QStringList>

namespace nobrel::editor::tabletest {

using framework::NodePosition;

inline MdTableNodePtr makeTable(const QVector<QStringList> &grid, const QString &id = QStringLiteral("t"),
                                framework::Metadata metadata = {})
{
    QVector<MdTableRow> rows;
    int n = 0;
    for (const QStringList &line : grid) {
        MdTableRow row;
        for (const QString &text : line)
            row.append(std::make_shared<framework::TextBlock>(QStringLiteral("c%1").arg(n++), framework::StyledText(text)));
        rows.append(row);
    }
    return std::make_shared<MdTableNode>(id, rows, std::move(metadata));
}

inline NodePosition cell(int row, int column, int offset) { return cellNodePosition(row, column, offset); }

inline QVector<QStringList> gridOf(const MdTableNode &table)
{
    QVector<QStringList> grid;
    for (const MdTableRow &row : table.rows()) {
        QStringList line;
        for (const MdTableCell &c : row)
            line << c->text().text();
        grid << line;
    }
    return grid;
}

/// A builder block spec for a table, so that tables sit among the builder's
/// paragraphs: `doc({para("a"), table({{"h"}, {"b"}})})`.
inline framework::testkit::BlockSpec table(const QVector<QStringList> &grid, framework::Metadata metadata = {})
{
    framework::testkit::BlockSpec spec;
    spec.make = [grid, metadata](const QString &id, const framework::StyledText &) {
        return std::static_pointer_cast<const framework::Block>(makeTable(grid, id, metadata));
    };
    return spec;
}

/// A caret selection at a cell position of block `blockId`.
inline framework::DocSelection caretIn(const QString &blockId, int row, int column, int offset)
{
    return framework::DocSelection::collapsed({blockId, cell(row, column, offset)});
}

/// The table with id `id` in the document, or nullptr.
inline const MdTableNode *tableIn(const framework::EditorDocument &document, const QString &id)
{
    const framework::BlockPtr block = document.blockById(id);
    return block ? block->as<MdTableNode>() : nullptr;
}

} // namespace nobrel::editor::tabletest

/// Readable grids in failure messages.
inline void PrintTo(const QVector<QStringList> &grid, std::ostream *os)
{
    for (const QStringList &row : grid)
        *os << "[" << row.join(QStringLiteral(", ")).toStdString() << "]";
}
