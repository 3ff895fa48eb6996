// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "commands/edit_dispatcher.h"

#include "controller/editor_controller.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>

namespace nobrel::commands {

namespace {

// A class derived from one of these three passes as well, as qobject_cast follows inheritance. The
// same three kinds are the branches of applyToTextField and textFieldCan, so a kind added only
// here would take actions away from the document and then do nothing with them.
bool isTextField(const QWidget *widget)
{
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QPlainTextEdit *>(widget)
           || qobject_cast<const QTextEdit *>(widget);
}

// A template, because the three field classes have these slots under the same names but no common
// base class that declares them.
template<typename Field>
void applyToEditable(Field *field, EditAction action)
{
    switch (action) {
    case EditAction::undo: field->undo(); break;
    case EditAction::redo: field->redo(); break;
    case EditAction::cut: field->cut(); break;
    case EditAction::copy: field->copy(); break;
    case EditAction::paste:
    case EditAction::pastePlainText: field->paste(); break;
    case EditAction::selectAll: field->selectAll(); break;
    default: break;
    }
}

} // namespace

// Walks from the application's focus widget up through its parents and stops at the first text
// field, so the innermost one wins. No focus widget gives null.
QWidget *focusedTextField(const QWidget *window)
{
    if (!window)
        return nullptr;
    // The focus widget may be a child of the field (a text edit's viewport
    // never takes focus, but a field could be built of parts).
    for (QWidget *widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        // A dialog is its own top-level window although its parent may be this one. Without this
        // test the walk would climb out of the dialog, or accept its fields as fields of `window`.
        if (widget->window() != window->window())
            return nullptr;
        if (isTextField(widget))
            return widget;
    }
    return nullptr;
}

void applyToTextField(QWidget *field, EditAction action)
{
    // The order of the casts doesn't matter, as none of the three classes derives from another. A
    // null field or another kind of widget matches none, and nothing happens.
    if (auto *line = qobject_cast<QLineEdit *>(field))
        applyToEditable(line, action);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(field))
        applyToEditable(plain, action);
    else if (auto *rich = qobject_cast<QTextEdit *>(field))
        applyToEditable(rich, action);
}

// Checks nothing about the editor itself; dispatchEditAction makes sure beforehand that it is not
// disposed. The switch has no default, so a compiler can warn when a new action has no case here.
void applyToEditor(editor::EditorController &editor, EditAction action)
{
    switch (action) {
    case EditAction::undo: editor.undo(); break;
    case EditAction::redo: editor.redo(); break;
    case EditAction::cut: editor.cut(); break;
    case EditAction::copy: editor.copy(); break;
    case EditAction::paste: editor.paste(); break;
    case EditAction::pastePlainText: editor.pastePlainText(); break;
    case EditAction::selectAll: editor.selectAll(); break;
    case EditAction::bold: editor.toggleBold(); break;
    case EditAction::italic: editor.toggleItalics(); break;
    case EditAction::strikethrough: editor.toggleStrikethrough(); break;
    case EditAction::taskList: editor.toggleTask(); break;
    case EditAction::inlineCode: editor.toggleInlineCode(); break;
    // A paragraph is heading level 0, so one call covers all seven cases.
    case EditAction::paragraph: editor.setHeadingLevel(0); break;
    case EditAction::heading1: editor.setHeadingLevel(1); break;
    case EditAction::heading2: editor.setHeadingLevel(2); break;
    case EditAction::heading3: editor.setHeadingLevel(3); break;
    case EditAction::heading4: editor.setHeadingLevel(4); break;
    case EditAction::heading5: editor.setHeadingLevel(5); break;
    case EditAction::heading6: editor.setHeadingLevel(6); break;
    case EditAction::insertTable: editor.insertTable(); break;
    // True puts the new row above or the new column to the left, false below or to the right.
    case EditAction::insertRowAbove: editor.insertTableRow(true); break;
    case EditAction::insertRowBelow: editor.insertTableRow(false); break;
    case EditAction::insertColumnLeft: editor.insertTableColumn(true); break;
    case EditAction::insertColumnRight: editor.insertTableColumn(false); break;
    case EditAction::deleteRow: editor.deleteTableRow(); break;
    case EditAction::deleteColumn: editor.deleteTableColumn(); break;
    case EditAction::deleteTable: editor.deleteTable(); break;
    case EditAction::alignColumnLeft: editor.alignTableColumn(QStringLiteral("left")); break;
    case EditAction::alignColumnCenter: editor.alignTableColumn(QStringLiteral("center")); break;
    case EditAction::alignColumnRight: editor.alignTableColumn(QStringLiteral("right")); break;
    }
}

namespace {

// Selection, undo and redo come in as values because the field classes answer them differently: a
// line edit directly, the two others through their text cursor and document.
template<typename Field>
bool fieldCan(const Field *field, bool hasSelection, bool undo, bool redo, EditAction action)
{
    switch (action) {
    case EditAction::undo: return undo;
    case EditAction::redo: return redo;
    // Cut changes the text and copy only reads it: with a selection in a read-only field, copy is
    // possible and cut is not.
    case EditAction::cut: return hasSelection && !field->isReadOnly();
    case EditAction::copy: return hasSelection;
    case EditAction::paste: return !field->isReadOnly();
    case EditAction::selectAll: return true;
    default: return false; // a field has no formatting or tables
    }
}

bool textFieldCan(const QWidget *field, EditAction action)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(field))
        return fieldCan(line, line->hasSelectedText(), line->isUndoAvailable(), line->isRedoAvailable(), action);
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(field))
        return fieldCan(plain, plain->textCursor().hasSelection(), plain->document()->isUndoAvailable(),
                        plain->document()->isRedoAvailable(), action);
    if (const auto *rich = qobject_cast<const QTextEdit *>(field))
        return fieldCan(rich, rich->textCursor().hasSelection(), rich->document()->isUndoAvailable(),
                        rich->document()->isRedoAvailable(), action);
    return false;
}

} // namespace

// Looks for the target in the same order as dispatchEditAction. A focused field decides alone:
// with the caret in an empty find field, Cut is false even while the note has a selection.
bool canDispatchEditAction(EditAction action, const QWidget *window, editor::EditorController *editor)
{
    if (const QWidget *field = focusedTextField(window))
        return textFieldCan(field, action);
    if (!editor)
        return false;
    // A collapsed selection is a bare caret, so it counts as nothing selected.
    const bool hasSelection = editor->selection() && !editor->selection()->isCollapsed();
    switch (action) {
    case EditAction::undo: return !editor->isReadOnly() && editor->editor().history().canUndo();
    case EditAction::redo: return !editor->isReadOnly() && editor->editor().history().canRedo();
    case EditAction::cut: return hasSelection && !editor->isReadOnly();
    case EditAction::copy: return hasSelection;
    // These change an existing table, so the caret must be in one. insertTable is not among them,
    // as it needs no table around it.
    case EditAction::insertRowAbove:
    case EditAction::insertRowBelow:
    case EditAction::insertColumnLeft:
    case EditAction::insertColumnRight:
    case EditAction::deleteRow:
    case EditAction::deleteColumn:
    case EditAction::deleteTable: return editor->caretInTable();
    default: return true;
    }
}

// A focused field takes the action even when it has no use for it: bold with the caret in the find
// bar does nothing and leaves the note alone.
void dispatchEditAction(EditAction action, const QWidget *window, editor::EditorController *editor)
{
    if (QWidget *field = focusedTextField(window)) {
        applyToTextField(field, action);
        return;
    }
    // With no editor, or one already disposed, the action is dropped silently.
    if (editor && !editor->isDisposed())
        applyToEditor(*editor, action);
}

} // namespace nobrel::commands
