// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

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
/// Markdown source. Entering shows the Markdown a save would write (with
/// untouched Markdown kept, the file's own text). Edited source is read back
/// into the document, as one undoable edit, half a second after the typing
/// stops and written then, as the editor's autosave does, so a crash in raw
/// mode loses no more than it would in the editor; leaving reads back what
/// is still pending.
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
    /// Whether edited source waits to be read back and written.
    bool hasPendingText() const { return m_pending.isActive(); }

Q_SIGNALS:
    /// Raw mode was entered or left.
    void changed();
    /// The text or selection was set from here (on entering raw mode).
    void textStateChanged();

private:
    /// Reads the edited source back into the document when it changed.
    void applyText();
    void applyTextAndSave();

    EditorController &m_editor;
    QTimer m_pending;
    bool m_active = false;
    bool m_disposed = false;
    QString m_snapshot;
    RawTextEditingState m_state;
};

} // namespace nobrel::editor
