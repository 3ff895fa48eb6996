// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// The click rules of a table: a click on a grid line or in a gutter selects
// the table as a block (so that Delete removes it), a click on a link in a
// cell opens it while the editor is in interaction mode, a triple click
// selects a cell's text. Everything else is the view's ordinary caret
// placement, word selection and drag selection.

#include "framework/model/positions.h"

#include <QPointF>
#include <QString>

#include <functional>
#include <utility>

namespace nobrel::framework {
class EditPipeline;
}

namespace nobrel::editor {

class MdTableComponent;

/// Opens a link's address as written in the document: a web address, or a
/// path relative to the note ("notes/a.md").
using LinkOpener = std::function<void(const QString &address)>;

/// The table's answers to clicks. It holds the editor, through which it
/// reads the document and the composer's interaction mode and submits
/// selections; it keeps no state of its own.
class MdTableTapDelegate
{
public:
    /// `openLink` may be empty: the desktop's URL handler then opens
    /// addresses with a scheme, and relative ones open nothing.
    MdTableTapDelegate(framework::EditPipeline *editor, LinkOpener openLink);

    /// A single left click at `point` of `table`: answers true when handled
    /// here, false to let the view place the caret.
    bool singleClick(const MdTableComponent &table, const QPointF &point, Qt::KeyboardModifiers modifiers) const;
    /// What a triple click selects: the cell's whole text, or the whole table
    /// outside the cells.
    std::pair<framework::NodePosition, framework::NodePosition>
    tripleClickRange(const MdTableComponent &table, const framework::NodePosition &position) const;
    /// The pointer over `point`: a pointing hand over a link in interaction
    /// mode, a text beam over cells, an arrow elsewhere.
    Qt::CursorShape cursorShapeAt(const MdTableComponent &table, const QPointF &point) const;

private:
    bool interactionMode() const;
    /// The address of the link under `position`, if any.
    std::optional<QString> linkAt(const MdTableComponent &table, const framework::NodePosition &position) const;

    framework::EditPipeline *m_editor;
    LinkOpener m_openLink;
};

} // namespace nobrel::editor
