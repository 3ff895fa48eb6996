// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "app/editor_windows.h"
#include "setup/editor_setup.h"

#include "app/editor_screen.h"
#include "app/editor_window.h"
#include "controller/editor_controller.h"
#include "framework/view/document_view.h"

#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>

namespace nobrel::app {

namespace {

// Opens notes in windows of their own, keyed by file path so that a note already shown is brought
// forward. A request looks in `m_windows`, loads or creates the file through a new controller,
// then looks again, because another request may have filled the entry during the wait. Where no
// editing window results, the controller is disposed here; otherwise it goes to the
// `EditorWindow`, whose destructor disposes it. Failures appear in a plain message window.
QString canonicalOrClean(const QString &path)
{
    // Empty for a path that does not exist, so a note still to be created is keyed by its absolute
    // path instead.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(path).absoluteFilePath() : canonical;
}

// Kept out of the coroutine: GCC 12 cannot compile QStringLiteral there.
QString failureText(const QString &name, const QString &reason)
{
    return QStringLiteral("Couldn’t open “%1”: %2").arg(name, reason);
}

QWidget *messageWindow(const QString &title, const QString &text)
{
    auto *window = new QMainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(title);
    auto *label = new QLabel(text, window);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setMargin(24);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    window->setCentralWidget(label);
    window->resize(640, 360);
    return window;
}

void activate(QWidget *window)
{
    // `show()` alone would leave a minimized window minimized.
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

EditorWindows::EditorWindows(images::ImageAccessController *imageAccess, QObject *parent)
    : QObject(parent), m_imageAccess(imageAccess)
{
}

EditorWindows::~EditorWindows() = default;

EditorWindow *EditorWindows::windowFor(const QString &path) const
{
    return m_windows.value(canonicalOrClean(path)).data();
}

void EditorWindows::showPlaceholder()
{
    m_placeholder = messageWindow(QStringLiteral("Nobrel"),
                                  QStringLiteral("No note is open.\n\nOpen one from a terminal with:  nobrel FILE.md"));
    activate(m_placeholder);
}

QCoro::Task<> EditorWindows::openFromFinder(QString path)
{
    const QString key = canonicalOrClean(path);
    // Windows delete themselves on close, so an entry may remain with a null pointer; that counts
    // as not open and is overwritten further down.
    if (QPointer<EditorWindow> existing = m_windows.value(key)) {
        activate(existing);
        co_return;
    }
    // The registry may be destroyed while the file loads; no member may be touched after the wait
    // until this has been checked.
    QPointer<EditorWindows> self = this;
    std::shared_ptr<editor::EditorController> controller = editor::createEditorController();
    std::optional<QString> failure;
    try {
        if (QFileInfo::exists(key)) {
            QCoro::Task<> open = controller->openFile(key);
            co_await open;
        } else {
            QCoro::Task<> create = controller->newFile(key);
            co_await create;
        }
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self) {
        controller->dispose();
        co_return;
    }
    const QString name = QFileInfo(key).fileName();
    if (failure) {
        controller->dispose();
        activate(messageWindow(name, failureText(name, *failure)));
        co_return;
    }
    // Another request for the same file may have finished first.
    if (QPointer<EditorWindow> existing = m_windows.value(key)) {
        controller->dispose();
        activate(existing);
        co_return;
    }
    // The caret starts at the top, so that typing works before any click.
    if (!controller->selection() && controller->document().blockCount() > 0)
        controller->goToNode(controller->document().blockAt(0)->id());
    // From here the window disposes the controller, so no later step in this coroutine may do so.
    auto *window = new EditorWindow(controller, m_imageAccess);
    m_windows.insert(key, window);
    activate(window);
    // Focus goes to the document view rather than the window, so that keys reach the caret placed
    // above.
    window->screen()->view()->setFocus();
    if (m_placeholder)
        m_placeholder->close();
}

} // namespace nobrel::app
