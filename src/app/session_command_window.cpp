// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "app/session_command_window.h"

#include "app/image_access_dialogs.h"
#include "app/window_dialogs.h"
#include "base/file_system_error.h"
#include "commands/transient_message.h"
#include "images/image_access_controller.h"
#include "images/image_access_flow.h"

namespace nobrel::app {

namespace {

// Carries out the commands of one window, either by handing them to the window registry together
// with the session or by asking and telling the user in dialogs over that window. The registry may
// be gone by the time a command runs, so methods that need it test it first and otherwise do
// nothing or answer false. Both confirmations go through `askAccept`, whose two buttons carry
// these values; whatever is not `kAccept` counts as a no.
enum Answer {
    kCancel = 1,
    kAccept
};

void showOpenFailed(QWidget *window, const QString &message)
{
    showMessageDialog(window, texts::openFailedTitle(), message);
}

QString cancelText()
{
    return QStringLiteral("Cancel");
}

/// True when the question in `window` was answered with its accept button.
QCoro::Task<bool> askAccept(QWidget *window, QString title, QString text, QVector<ChoiceButton> buttons)
{
    // Without a window there is nobody to ask, and the answer is no; callers may therefore pass
    // `navigator()` unchecked.
    if (!window)
        co_return false;
    auto *dialog = new ChoiceDialog(window, title, text, buttons, kCancel);
    // The dialog can be destroyed while the coroutine waits, so it is looked at afterwards only
    // through this guard.
    QPointer<ChoiceDialog> guard = dialog;
    auto show = showWindowDialog(dialog);
    const std::optional<int> result = co_await show;
    // The optional is tested for having a value, not for what the value is; the button pressed is
    // read from the dialog itself.
    co_return result &&guard && guard->answer() == kAccept;
}

} // namespace

SessionCommandWindow::SessionCommandWindow(SessionPtr session, AppWindows *windows,
                                           images::ImageAccessController *imageAccess)
    : m_session(std::move(session)), m_windows(windows), m_imageAccess(imageAccess)
{}

// The session object can outlast its window, so reaching it proves nothing: it must be undisposed
// and still listed by the registry.
bool SessionCommandWindow::isLive() const
{
    return m_windows && !m_session->isDisposed() && m_windows->sessions().contains(m_session);
}

// The path is taken by value because the coroutine may resume after the caller's string is gone.
// Errors pass on to whoever awaits this.
QCoro::Task<> SessionCommandWindow::openFile(QString path)
{
    if (!m_windows)
        co_return;
    auto open = m_windows->openFile(path, m_session);
    co_await open;
}

QCoro::Task<> SessionCommandWindow::openFileInNewWindow(QString path)
{
    if (!m_windows)
        co_return;
    // Taken before the wait, so that a failure is reported over the window that asked, and guarded
    // because it may close meanwhile.
    QPointer<QWidget> window = navigator();
    std::optional<QString> failure;
    try {
        auto open = m_windows->openFileInNewWindow(path, m_session);
        co_await open;
    } catch (const editor::FileSystemError &error) {
        // Only file system errors become a message; other exceptions pass on to the awaiting
        // caller.
        failure = error.message();
    }
    if (failure && window && window->isVisible())
        showOpenFailed(window, *failure);
}

QCoro::Task<> SessionCommandWindow::newWindow()
{
    if (!m_windows)
        co_return;
    auto make = m_windows->newWindow(m_session);
    co_await make;
}

QCoro::Task<bool> SessionCommandWindow::mayReplaceDocument()
{
    // With no registry to ask, the document must stay.
    if (!m_windows)
        co_return false;
    auto replace = m_windows->mayReplace(m_session);
    co_return co_await replace;
}

QCoro::Task<> SessionCommandWindow::requestClose()
{
    if (!m_windows)
        co_return;
    auto close = m_windows->requestClose(m_session);
    co_await close;
}

QCoro::Task<> SessionCommandWindow::saveAs()
{
    if (!m_windows)
        co_return;
    auto save = m_windows->saveAs(m_session);
    co_await save;
}

// True means the path was refused; without a registry nothing is refused.
bool SessionCommandWindow::refuseIfOpenElsewhere(const QString &path)
{
    return m_windows && m_windows->refuseIfOpenElsewhere(path, m_session);
}

void SessionCommandWindow::reportOpened(const QString &path)
{
    if (m_windows)
        m_windows->reportFileCreated(path);
}

QCoro::Task<> SessionCommandWindow::grantFileAccess()
{
    QWidget *window = navigator();
    if (!window || !m_imageAccess)
        co_return;
    auto flow = images::runManualImageAccessFlow(m_imageAccess, imageAccessWindow(window), m_session->editor);
    co_await flow;
}

void SessionCommandWindow::showMessage(const QString &title, const QString &text)
{
    if (QWidget *window = navigator())
        showMessageDialog(window, title, text);
}

// Accept stands last and is thus the default button: Enter agrees. `confirmCautiously` turns the
// order round, so that Enter cancels.
QCoro::Task<bool> SessionCommandWindow::confirm(QString title, QString text, QString acceptText)
{
    auto ask = askAccept(navigator(), title, text,
                         {{cancelText(), kCancel}, {acceptText, kAccept, QStringLiteral("confirm-accept")}});
    co_return co_await ask;
}

QCoro::Task<bool> SessionCommandWindow::confirmCautiously(QString title, QString text, QString acceptText)
{
    // The last button is the default and has the focus.
    auto ask = askAccept(navigator(), title, text,
                         {{acceptText, kAccept, QStringLiteral("confirm-accept")}, {cancelText(), kCancel}});
    co_return co_await ask;
}

void SessionCommandWindow::showTransientMessage(const QString &text)
{
    if (QWidget *window = navigator())
        commands::showTransientMessage(window, text);
}

} // namespace nobrel::app
