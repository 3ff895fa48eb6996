// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QMainWindow>

#include <qcoro/qcorotask.h>

#include <memory>

namespace nobrel::editor {
class EditorController;
}
namespace nobrel::images {
class ImageAccessController;
class ImageAccessOnOpen;
}

namespace nobrel::app {

class EditorScreen;

/// A top-level window editing one note: its title is the file's name, its
/// content the editor screen. Undo and redo go to the controller. Closing
/// writes pending edits first; when that fails the user chooses between
/// keeping the window and closing without them.
///
/// The window owns its controller: it disposes it when it goes.
class EditorWindow : public QMainWindow
{
    Q_OBJECT
public:
    EditorWindow(std::shared_ptr<editor::EditorController> controller, images::ImageAccessController *imageAccess,
                 QWidget *parent = nullptr);
    ~EditorWindow() override;

    editor::EditorController &controller() const { return *m_controller; }
    EditorScreen *screen() const { return m_screen; }
    /// The automatic image access check of the note shown; null without an
    /// image access controller.
    images::ImageAccessOnOpen *imageAccessCheck() const { return m_imageAccessCheck; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void updateTitle();
    QCoro::Task<> saveThenClose();

    std::shared_ptr<editor::EditorController> m_controller;
    EditorScreen *m_screen = nullptr;
    images::ImageAccessOnOpen *m_imageAccessCheck = nullptr;
    bool m_closeAfterSave = false;
    bool m_saving = false;
};

} // namespace nobrel::app
