// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QFrame>
#include <QPointer>

#include <memory>

class QPushButton;

namespace nobrel::editor {
class EditorController;
}

namespace nobrel::images {

class RemoteImagePolicy;

/// The band above a note whose images from the internet are held back:
/// "This note shows images from the internet", with "Show Images" (this
/// note, until the application ends) and "Always Show" (the preference).
/// Shown while the window's note has such images and the policy holds
/// them back; per window.
class RemoteImagesBand : public QFrame
{
    Q_OBJECT
public:
    RemoteImagesBand(std::shared_ptr<editor::EditorController> editor, RemoteImagePolicy *policy,
                     QWidget *parent = nullptr);

    QPushButton *showButton() const { return m_show; }
    QPushButton *alwaysButton() const { return m_always; }

private:
    void rescan();
    void sync();

    std::shared_ptr<editor::EditorController> m_editor;
    QPointer<RemoteImagePolicy> m_policy;
    QPushButton *m_show = nullptr;
    QPushButton *m_always = nullptr;
    bool m_hasRemoteImages = false;
};

} // namespace nobrel::images
