// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// Small helpers for the table tests: a table from a grid of strings, cell
// positions in one call, and a look at a table's cells as strings.

#include "../framework/edit/doc_builder.h"
#include "blocks/md_table_node.h"
#include "framework/edit/frame_scheduler.h"
#include "framework/edit/keyboard_actions.h"
#include "tables/md_table_editing.h"
#include "tables/md_table_navigation.h"
#include "tables/md_table_structure.h"

#include <QStringList>

#include <ostream>

namespace nobrel::editor {
inline void PrintTo(const MdTableCellPosition &value, std::ostream *out)
{
    *out << value.toString().toStdString();
}
} // namespace nobrel::editor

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
            row.append(
                std::make_shared<framework::TextBlock>(QStringLiteral("c%1").arg(n++), framework::StyledText(text)));
        rows.append(row);
    }
    return std::make_shared<MdTableNode>(id, rows, std::move(metadata));
}

inline NodePosition cell(int row, int column, int offset)
{
    return cellNodePosition(row, column, offset);
}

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

/// The document in one line per block: tables as "table: [a, b|] [c, d]"
/// with the caret "|" and base "^" marked inside cell text, other blocks in
/// the builder's notation.
inline QString show(const framework::EditorDocument &document, const framework::OptionalSelection &selection)
{
    QStringList lines;
    for (const framework::BlockPtr &block : document.blocks()) {
        const auto *table = block->as<MdTableNode>();
        if (!table) {
            framework::EditorDocument single({block});
            lines << framework::testkit::describe(single, selection);
            continue;
        }
        auto markAt = [&](const framework::DocPosition &p, int row, int column, int offset) {
            const MdTableCellPosition *cell = cellPositionOf(p.position);
            return p.blockId == block->id() && cell && cell->row() == row && cell->column() == column
                   && cell->offset() == offset;
        };
        QStringList rows;
        for (int r = 0; r < table->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < table->rows()[r].size(); ++c) {
                const QString text = table->cellAt(r, c)->text().text();
                QString out;
                for (int i = 0; i <= text.size(); ++i) {
                    if (selection && !selection->isCollapsed() && markAt(selection->base, r, c, i))
                        out += QLatin1Char('^');
                    if (selection && markAt(selection->extent, r, c, i))
                        out += QLatin1Char('|');
                    if (i < text.size())
                        out += text.at(i) == QLatin1Char('\n') ? QStringLiteral("\\n") : QString(text.at(i));
                }
                cells << out;
            }
            rows << QLatin1Char('[') + cells.join(QStringLiteral(", ")) + QLatin1Char(']');
        }
        auto edge = [&](bool upstream, bool base) {
            if (!selection || (base && selection->isCollapsed()))
                return false;
            const framework::DocPosition &p = base ? selection->base : selection->extent;
            return p.blockId == block->id() && p.position.isEdge() && p.position.asEdge().isUpstream() == upstream;
        };
        lines << QString(edge(true, true) ? "^" : "") + (edge(true, false) ? "|" : "") + QStringLiteral("table: ")
                     + rows.join(QLatin1Char(' ')) + (edge(false, true) ? "^" : "") + (edge(false, false) ? "|" : "");
    }
    return lines.join(QLatin1Char('\n'));
}

/// A test editor with the table handlers and reactions where the editor
/// controller puts them, the table key rules ahead of the framework's key
/// mapping, and a frame scheduler the test drives by hand.
struct TableEditor : framework::testkit::TestEditor
{
    framework::QueuedFrameScheduler frames;
    framework::EditOperations operations{pipeline};
    framework::KeyboardActionChain keys;

    explicit TableEditor(const framework::testkit::TestDoc &start,
                         std::optional<framework::DocSelection> selection = {})
        : TestEditor(start)
    {
        auto &handlers = pipeline.requestHandlers();
        handlers.prepend(tableCellInsertTextHandler());
        handlers.prepend(tableCellPasteHandler());
        handlers.prepend(tableToggleAttributionsHandler());
        handlers.prepend(tableEdgeDeleteDownstreamHandler());
        handlers.prepend(tableEdgeDeleteUpstreamHandler());
        handlers << pasteAttributedTextInTableHandler() << insertTableRowHandler() << replaceTableWithParagraphHandler()
                 << insertTableRowStructureHandler(frames) << removeTableRowHandler()
                 << insertTableColumnHandler(frames) << removeTableColumnHandler() << replaceTableCellTextHandler();
        pipeline.reactions() << tableCellReactions();
        keys.actions() = tableKeyboardActions(frames) + framework::defaultKeyboardActions();
        if (selection) {
            select(*selection);
            pipeline.history().clear();
        }
    }
    ~TableEditor() { frames.clear(); }

    void select(const framework::DocSelection &selection,
                framework::SelectionChangeKind kind = framework::SelectionChangeKind::caretPlacement)
    {
        submit(framework::SetSelectionRequest(selection, kind, framework::SelectionReasons::userInteraction));
    }
    framework::KeyResult press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {})
    {
        framework::KeyboardContext context{pipeline, operations};
        framework::KeyInput input;
        input.key = key;
        input.modifiers = modifiers;
        input.text = text;
        return keys.handle(context, input);
    }
    QString show() const { return tabletest::show(document, composer.selection()); }
    const MdTableNode *table(const QString &id = QStringLiteral("b1")) const { return tableIn(document, id); }
};

} // namespace nobrel::editor::tabletest

/// Readable grids in failure messages.
inline void PrintTo(const QVector<QStringList> &grid, std::ostream *os)
{
    for (const QStringList &row : grid)
        *os << "[" << row.join(QStringLiteral(", ")).toStdString() << "]";
}
