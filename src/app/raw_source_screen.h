// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QPlainTextEdit>

namespace nobrel::editor {
class RawSourceController;
}

namespace nobrel::app {

/// The window's Markdown source as plain text: a borderless field in a
/// monospaced font with 16 pixels of padding, mirroring the raw source
/// controller's text and selection. View state only; the text belongs to the
/// controller until raw mode is left.
class RawSourceScreen : public QPlainTextEdit
{
    Q_OBJECT
public:
    RawSourceScreen(editor::RawSourceController &controller, QWidget *parent = nullptr);

    /// Read-only while the document is.
    void setDocumentReadOnly(bool readOnly) { setReadOnly(readOnly); }
    /// Takes the controller's text and selection (raw mode was entered).
    void load();

    /// "JetBrains Mono", then the usual monospaced fallbacks.
    static QFont sourceFont();

private:
    void store();

    editor::RawSourceController &m_controller;
    bool m_loading = false;
};

} // namespace nobrel::app
