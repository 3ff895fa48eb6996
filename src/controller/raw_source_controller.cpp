// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "controller/raw_source_controller.h"

#include "controller/document_session.h"
#include "controller/editor_controller.h"
#include "markdown/markdown_writer.h"

#include <QCoro/QCoroTask>

#include <algorithm>

namespace nobrel::editor {

using namespace nobrel::framework;

namespace {
/// The pause after the last change before it is written, as for the editor.
constexpr int kAutosaveDelayMs = 500;
} // namespace

RawSourceController::RawSourceController(EditorController &editor, QObject *parent) : QObject(parent), m_editor(editor)
{
    // Single shot, and restarted by each text change in setText, so a run of typing leads to one
    // write after it pauses.
    m_pending.setSingleShot(true);
    m_pending.setInterval(kAutosaveDelayMs);
    connect(&m_pending, &QTimer::timeout, this, &RawSourceController::applyTextAndSave);
}

bool RawSourceController::isEditable() const
{
    return m_active && !m_disposed && !m_editor.isReadOnly();
}

void RawSourceController::setText(const QString &text, int baseOffset, int extentOffset)
{
    if (!isEditable())
        return;
    // Compared before the assignment below; a call that only moves the selection must not restart
    // the pause.
    const bool changed = text != m_state.text;
    m_state.text = text;
    // Must follow the new text, since the offsets are clamped to its length.
    setSelection(baseOffset, extentOffset);
    if (changed)
        m_pending.start();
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
    m_snapshot = m_editor.session().markdownToWrite(document.blocks());
    int caret = 0;
    // Puts the caret near the block that held the selection's extent; without a selection, or when
    // the block is not found, it stays at 0.
    if (const OptionalSelection &selection = m_editor.selection()) {
        const int index = document.indexOf(selection->extent.blockId);
        if (index >= 0)
            caret = std::clamp(approximateMarkdownOffsetForNodeIndex(document, index), 0, int(m_snapshot.size()));
    }
    m_state = {m_snapshot, caret, caret};
    m_active = true;
    // The state and mode are both set before either signal, so slots read consistent values.
    Q_EMIT textStateChanged();
    Q_EMIT changed();
}

void RawSourceController::exit()
{
    if (!m_active)
        return;
    // The pending text is applied directly below, so the timer must not fire for it again. No
    // autosave is started here.
    m_pending.stop();
    applyText();
    m_active = false;
    Q_EMIT changed();
}

void RawSourceController::applyText()
{
    // The snapshot moves on with each apply, so text typed and taken back within the pause makes
    // no edit. The disposed check matters because dispose() empties the state, which would
    // otherwise differ from the snapshot and replace the document with nothing.
    if (m_state.text == m_snapshot || m_disposed)
        return;
    const int offset = std::clamp(m_state.baseOffset, 0, int(m_state.text.size()));
    m_editor.replaceDocumentFromRawText(m_state.text, offset);
    // What the document holds now; leaving raw mode has nothing more to read.
    m_snapshot = m_state.text;
}

void RawSourceController::applyTextAndSave()
{
    // Checked again because the document may have become read-only during the pause.
    if (!isEditable())
        return;
    applyText();
    // Written now rather than after the editor's own pause, which would
    // double the wait; autosave swallows failures, and so does this.
    [](std::shared_ptr<EditorController> editor) -> QCoro::Task<void> {
        // The editor comes in as a parameter, not a capture, so the coroutine's own frame holds
        // the shared pointer and keeps the controller alive until the write ends. The controller
        // must therefore be owned by a shared_ptr.
        try {
            auto task = editor->autosaveTick();
            co_await task;
        } catch (const std::exception &) {
        }
    }(m_editor.shared_from_this());
}

void RawSourceController::dispose()
{
    // Text still waiting is dropped here, not applied; call exit() first to keep it.
    m_pending.stop();
    m_disposed = true;
    m_state = {};
}

} // namespace nobrel::editor
