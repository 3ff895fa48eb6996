// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "app/raw_source_screen.h"

#include "controller/raw_source_controller.h"

#include <QTextBlock>

namespace nobrel::app {

// Mirrors text and selection in both directions between a plain-text editor and the raw source
// controller. The controller's textStateChanged runs load, which copies its state into the widget.
// The widget's own text and cursor signals run store, which hands edits back. The m_loading flag
// keeps the first direction from setting off the second.
RawSourceScreen::RawSourceScreen(editor::RawSourceController &controller, QWidget *parent)
    : QPlainTextEdit(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("raw-source"));
    setFont(sourceFont());
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    document()->setDocumentMargin(16);
    connect(&m_controller, &editor::RawSourceController::textStateChanged, this, &RawSourceScreen::load);
    connect(this, &QPlainTextEdit::textChanged, this, &RawSourceScreen::store);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &RawSourceScreen::store);
    load();
}

QFont RawSourceScreen::sourceFont()
{
    QFont font(QStringLiteral("JetBrains Mono"));
    font.setFamilies({QStringLiteral("JetBrains Mono"), QStringLiteral("Menlo"), QStringLiteral("Courier"),
                      QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}

void RawSourceScreen::load()
{
    m_loading = true;
    const editor::RawTextEditingState &state = m_controller.textState();
    // setPlainText drops the undo history, so it runs only when the texts differ.
    if (toPlainText() != state.text)
        setPlainText(state.text);
    QTextCursor cursor(document());
    // characterCount includes the final paragraph separator: "abc" counts 4, so the last valid
    // position is 3, and an empty document gives 0.
    const int length = document()->characterCount() - 1;
    cursor.setPosition(qBound(0, state.baseOffset, length));
    // The extent is the moving end, so a backward selection survives: base 5 and extent 2 leave
    // the caret at 2.
    cursor.setPosition(qBound(0, state.extentOffset, length), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
    m_loading = false;
}

void RawSourceScreen::store()
{
    if (m_loading || !m_controller.isActive())
        return;
    const QTextCursor cursor = textCursor();
    if (toPlainText() != m_controller.textState().text)
        m_controller.setText(toPlainText(), cursor.anchor(), cursor.position());
    else
        m_controller.setSelection(cursor.anchor(), cursor.position());
}

} // namespace nobrel::app
