// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "app/editor_window.h"

#include "app/editor_screen.h"
#include "app/window_image_access.h"
#include "controller/editor_controller.h"
#include "framework/view/document_view.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

namespace nobrel::app {

namespace {

// Kept out of the coroutine: GCC 12 cannot compile QStringLiteral there.
QString saveFailureText(const QString &name, const QString &reason)
{
    return QStringLiteral("Couldn’t save “%1”: %2").arg(name, reason);
}

bool askCloseWithoutSaving(QWidget *window, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Couldn’t Save"), text, QMessageBox::NoButton, window);
    box.setWindowModality(Qt::WindowModal);
    QPushButton *discard = box.addButton(QStringLiteral("Close Without Saving"), QMessageBox::DestructiveRole);
    box.addButton(QStringLiteral("Keep Open"), QMessageBox::RejectRole);
    box.exec();
    return box.clickedButton() == discard;
}

} // namespace

EditorWindow::EditorWindow(std::shared_ptr<editor::EditorController> controller,
                           images::ImageAccessController *imageAccess, QWidget *parent)
    : QMainWindow(parent), m_controller(std::move(controller))
{
    setAttribute(Qt::WA_DeleteOnClose);
    m_screen = new EditorScreen(m_controller, imageAccess, this);
    m_screen->setWidthChangeAction([this](qreal width) { m_screen->setGutterWidth(std::clamp<qreal>(width, 8, 200)); });
    setCentralWidget(m_screen);
    resize(900, 900);

    // Undo and redo reach the document only through the controller, which
    // knows about read-only documents and keeps the dirty flag right.
    auto *undo = new QAction(QStringLiteral("Undo"), this);
    undo->setShortcut(QKeySequence::Undo);
    connect(undo, &QAction::triggered, this, [this] { m_controller->undo(); });
    auto *redo = new QAction(QStringLiteral("Redo"), this);
    redo->setShortcuts({QKeySequence::Redo, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    connect(redo, &QAction::triggered, this, [this] { m_controller->redo(); });
    addAction(undo);
    addAction(redo);

    connect(m_controller.get(), &editor::EditorController::changed, this, &EditorWindow::updateTitle);
    updateTitle();

    // Local images in folders the application may not read go through the
    // access flow once the note has been drawn.
    if (imageAccess) {
        m_imageAccessCheck = new images::ImageAccessOnOpen(m_controller, imageAccess, decliningImageAccessWindow(this),
                                                           &m_controller->frameScheduler(), {}, this);
    }
}

EditorWindow::~EditorWindow()
{
    // Starts one last save of anything left; it completes after we are gone.
    m_controller->dispose();
}

void EditorWindow::updateTitle()
{
    const auto &path = m_controller->path();
    setWindowTitle(path ? QFileInfo(*path).fileName() : QStringLiteral("Untitled"));
    setWindowFilePath(path.value_or(QString()));
}

void EditorWindow::closeEvent(QCloseEvent *event)
{
    if (m_closeAfterSave || !m_controller->isDirty() || !m_controller->path()) {
        event->accept();
        return;
    }
    // Unsaved edits are written before the window goes, so that quitting
    // with the last window never drops the last keystrokes.
    event->ignore();
    if (!m_saving)
        saveThenClose();
}

QCoro::Task<> EditorWindow::saveThenClose()
{
    QPointer<EditorWindow> self = this;
    m_saving = true;
    std::optional<QString> failure;
    try {
        QCoro::Task<> save = m_controller->saveNow();
        co_await save;
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    m_saving = false;
    if (failure) {
        const QString name = QFileInfo(m_controller->path().value_or(QString())).fileName();
        if (!askCloseWithoutSaving(this, saveFailureText(name, *failure)))
            co_return;
    }
    m_closeAfterSave = true;
    close();
}

} // namespace nobrel::app
