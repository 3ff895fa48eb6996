// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QObject>
#include <QString>

namespace nobrel::editor {

class EditorController;

/// The plain text being edited in raw mode and its selection (offsets in
/// UTF-16 code units; base where the selection started, extent where it
/// ends). The raw source screen's text field mirrors it.
struct RawTextEditingState
{
    QString text;
    int baseOffset = 0;
    int extentOffset = 0;
};

/// Switches one window between the formatted editor and the document's
/// Markdown source. Entering writes the document out as Markdown; leaving
/// reads the edited source back in, as one undoable edit, only when it was
/// changed. Nothing is written to disk while raw mode is on: leaving it
/// hands the new document to the ordinary autosave.
///
/// Window state: the mode, the source text being edited and the snapshot
/// it started from; the document itself stays with the editor controller.
class RawSourceController : public QObject
{
    Q_OBJECT

public:
    explicit RawSourceController(EditorController &editor, QObject *parent = nullptr);

    bool isActive() const { return m_active; }
    /// The Markdown shown when raw mode was entered.
    const QString &snapshot() const { return m_snapshot; }
    const RawTextEditingState &textState() const { return m_state; }
    /// Whether the source may be changed: not while the document is read-only.
    bool isEditable() const;

    /// The text field changed the text (ignored while the document is read-only
    /// or raw mode is off); the selection is clamped to it.
    void setText(const QString &text, int baseOffset, int extentOffset);
    void setText(const QString &text) { setText(text, int(text.size()), int(text.size())); }
    void setSelection(int baseOffset, int extentOffset);

    void toggle();
    void enter();
    void exit();
    void dispose();

Q_SIGNALS:
    /// Raw mode was entered or left.
    void changed();
    /// The text or selection was set from here (on entering raw mode).
    void textStateChanged();

private:
    EditorController &m_editor;
    bool m_active = false;
    bool m_disposed = false;
    QString m_snapshot;
    RawTextEditingState m_state;
};

} // namespace nobrel::editor
