// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "controller/raw_source_controller.h"

#include "controller/editor_controller.h"
#include "markdown/markdown_writer.h"

#include <algorithm>

namespace nobrel::editor {

using namespace nobrel::framework;

// The editor is held by reference and must outlive this object. Raw mode starts off, and the
// document is first read in enter.
RawSourceController::RawSourceController(EditorController &editor, QObject *parent)
    : QObject(parent), m_editor(editor)
{
}

bool RawSourceController::isEditable() const
{
    return m_active && !m_disposed && !m_editor.isReadOnly();
}

void RawSourceController::setText(const QString &text, int baseOffset, int extentOffset)
{
    if (!isEditable())
        return;
    // The text is stored first because setSelection clamps to its length.
    m_state.text = text;
    setSelection(baseOffset, extentOffset);
}

void RawSourceController::setSelection(int baseOffset, int extentOffset)
{
    const int length = int(m_state.text.size());
    m_state.baseOffset = std::clamp(baseOffset, 0, length);
    m_state.extentOffset = std::clamp(extentOffset, 0, length);
}

void RawSourceController::toggle()
{
    if (m_active)
        exit();
    else
        enter();
}

void RawSourceController::enter()
{
    if (m_active || m_disposed)
        return;
    const EditorDocument &document = m_editor.document();
    m_snapshot = documentToMarkdown(document);
    int caret = 0;
    // With no selection, or when its block is no longer in the document, the caret stays at 0.
    if (const OptionalSelection &selection = m_editor.selection()) {
        const int index = document.indexOf(selection->extent.blockId);
        if (index >= 0)
            caret = std::clamp(approximateMarkdownOffsetForNodeIndex(document, index), 0, int(m_snapshot.size()));
    }
    // Text and snapshot start equal, so exit can detect an edit by comparing them.
    m_state = {m_snapshot, caret, caret};
    m_active = true;
    Q_EMIT textStateChanged();
    Q_EMIT changed();
}

void RawSourceController::exit()
{
    if (!m_active)
        return;
    // Text typed and then removed again compares equal and leaves the document and its history
    // alone.
    if (m_state.text != m_snapshot && !m_disposed) {
        const int offset = std::clamp(m_state.baseOffset, 0, int(m_state.text.size()));
        m_editor.replaceDocumentFromRawText(m_state.text, offset);
    }
    m_active = false;
    Q_EMIT changed();
}

// The emptied text may now differ from the snapshot; the disposed check in exit keeps it from
// replacing the document.
void RawSourceController::dispose()
{
    m_disposed = true;
    m_state = {};
}

} // namespace nobrel::editor
