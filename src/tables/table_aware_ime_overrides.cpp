// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "tables/table_aware_ime_overrides.h"

#include "blocks/md_table_cell_position.h"
#include "blocks/md_table_node.h"
#include "framework/edit/edit_pipeline.h"

#include <QLoggingCategory>

#include <algorithm>

namespace nobrel::editor {

using namespace framework;

namespace {

Q_LOGGING_CATEGORY(lcTableIme, "nobrel.table.ime")

bool hasLineBreak(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2028) || c == QChar(0x2029);
    });
}

const MdTableNode *tableIn(const EditPipeline &editor, const QString &id)
{
    const BlockPtr block = editor.document().blockById(id);
    return block ? block->as<MdTableNode>() : nullptr;
}

/// Commit (and replacement) with the caret in a cell: the range is taken
/// relative to the caret and clipped to the cell, since the separators
/// between cells are not text the input method may replace.
bool commitInCell(EditPipeline &editor, const DocPosition &caret, const MdTableCellPosition &cell,
                  const ImeInput &input)
{
    const MdTableNode *table = tableIn(editor, caret.blockId);
    if (!table)
        return false;
    const int length = table->cellLength(cell.row(), cell.column());
    if (length < 0)
        return false;
    if (input.commitString.isEmpty() && input.replacementLength <= 0)
        return false;
    const int offset = std::clamp(cell.offset(), 0, length);
    const int start = std::clamp(offset + input.replacementStart, 0, length);
    const int end = std::clamp(start + std::max(0, input.replacementLength), start, length);
    EditTransaction transaction(editor);
    if (end > start || start != offset) {
        const DocSelection range{{caret.blockId, cellNodePosition(cell.row(), cell.column(), start)},
                                 {caret.blockId, cellNodePosition(cell.row(), cell.column(), end)}};
        editor.submit(makeRequest(SetSelectionRequest(
            range, end > start ? SelectionChangeKind::selectionExpansion : SelectionChangeKind::caretPlacement,
            SelectionReasons::userInteraction)));
    }
    // An empty commit over a range deletes it: the table replaces the range with nothing.
    if (!input.commitString.isEmpty() || end > start)
        editor.submit(makeRequest(InsertTextAtCaretRequest(input.commitString)));
    return true;
}

} // namespace

bool TableAwareImeOverrides::handle(EditPipeline &editor, const ImeInput &input) const
{
    const OptionalSelection selection = editor.composer().selection();
    if (!selection)
        return false;
    try {
        if (selection->isCollapsed()) {
            const MdTableCellPosition *cell = cellPositionOf(selection->extent.position);
            return cell && commitInCell(editor, selection->extent, *cell, input);
        }
        if (input.commitString.isEmpty() || hasLineBreak(input.commitString)
            || selection->base.blockId != selection->extent.blockId || !tableIn(editor, selection->base.blockId)) {
            return false;
        }
        editor.submit(makeRequest(InsertTextAtCaretRequest(input.commitString)));
        return true;
    } catch (const std::exception &error) {
        // The document stays as the pipeline left it; the framework must not
        // apply the same text a second time.
        qCWarning(lcTableIme) << "Committing input-method text in a table failed:" << error.what();
        return true;
    }
}

ImeOverride TableAwareImeOverrides::hook(std::weak_ptr<const TableAwareImeOverrides> overrides)
{
    return [overrides = std::move(overrides)](EditPipeline &editor, const ImeInput &input) {
        const std::shared_ptr<const TableAwareImeOverrides> alive = overrides.lock();
        return alive && alive->handle(editor, input);
    };
}

} // namespace nobrel::editor
