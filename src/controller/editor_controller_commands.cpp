// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
//
// The controller's editing commands hand over to `EditingCommands` over the
// current editor; only the system clipboard is dealt with here.
#include "controller/editor_controller.h"

#include "controller/clipboard_content.h"
#include "controller/editing_commands.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace nobrel::editor {

namespace {

/// The system clipboard, or nullptr in a program without a GUI.
QClipboard *systemClipboard()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

} // namespace

EditingCommands EditorController::commands()
{
    return EditingCommands(*m_operations);
}

void EditorController::replaceDocumentFromRawText(const QString &text, int offset)
{
    commands().replaceDocumentFromRawText(text, offset);
}

void EditorController::toggleBold() { commands().toggleBold(); }
void EditorController::toggleItalics() { commands().toggleItalics(); }
void EditorController::toggleStrikethrough() { commands().toggleStrikethrough(); }
void EditorController::selectAll() { commands().selectAll(); }
void EditorController::toggleTask() { commands().toggleTask(); }
void EditorController::insertTable() { commands().insertTable(); }
void EditorController::insertTableRow(bool above) { commands().insertTableRow(above); }
void EditorController::insertTableColumn(bool before) { commands().insertTableColumn(before); }
void EditorController::deleteTableRow() { commands().deleteTableRow(); }
void EditorController::deleteTableColumn() { commands().deleteTableColumn(); }
void EditorController::deleteTable() { commands().deleteTable(); }

bool EditorController::caretInTable() const
{
    return EditingCommands(*m_operations).caretInTable();
}

void EditorController::linkSelection(const framework::DocSelection &selection, const QString &address)
{
    commands().linkSelection(selection, address);
}

void EditorController::applyLink(const QString &linkText, const framework::DocRange &range, const QString &target)
{
    commands().applyLink(linkText, range, target);
}

std::optional<QString> EditorController::selectionToMarkdown() const
{
    return EditingCommands(*m_operations).selectionToMarkdown();
}

void EditorController::copy()
{
    const std::optional<QString> markdown = selectionToMarkdown();
    QClipboard *clipboard = systemClipboard();
    if (markdown && clipboard)
        clipboard->setMimeData(mimeDataForMarkdown(*markdown));
}

void EditorController::cut()
{
    // Without a clipboard to hold it, the selection must not be deleted.
    QClipboard *clipboard = systemClipboard();
    if (!clipboard)
        return;
    if (const std::optional<QString> markdown = commands().cut())
        clipboard->setMimeData(mimeDataForMarkdown(*markdown));
}

void EditorController::paste()
{
    if (QClipboard *clipboard = systemClipboard())
        commands().paste(markdownFromMimeData(clipboard->mimeData()));
}

} // namespace nobrel::editor
