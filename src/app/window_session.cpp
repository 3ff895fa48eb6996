// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "app/window_session.h"

#include "controller/editor_controller.h"
#include "controller/raw_source_controller.h"
#include "find/find_controller.h"
#include "folder_sidebar/folder_sidebar_controller.h"

#include <KStartupInfo>
#include <KWindowSystem>
#include <KX11Extras>

#include <QEvent>
#include <QTimer>
#include <QWindow>

namespace nobrel::app {

RegularWindowHandle::RegularWindowHandle(Delegate delegate, QObject *parent)
    : WindowHandle(parent), m_delegate(std::move(delegate))
{}

RegularWindowHandle::~RegularWindowHandle()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

void RegularWindowHandle::attach(QWidget *window)
{
    // A second attach of the same window would connect destroyed twice, and a destroyed handle
    // takes no new window.
    if (m_window == window || m_destroyed)
        return;
    m_window = window;
    window->installEventFilter(this);
    // A title set before the window existed is applied now; a null one leaves the window's own
    // title alone.
    if (!m_title.isNull())
        window->setWindowTitle(m_title);
    connect(window, &QObject::destroyed, this, [this] { reportDestroyed(); });
}

void RegularWindowHandle::requestClose()
{
    if (m_delegate.closeRequested)
        m_delegate.closeRequested();
}

void RegularWindowHandle::activate()
{
    if (!m_window || !m_window->isVisible()) {
        m_activateWhenShown = true;
        return;
    }
    // Un-minimised, but a maximised window stays maximised.
    if (m_window->isMinimized())
        m_window->setWindowState((m_window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    m_window->raise();
    m_window->activateWindow();
    const std::optional<QString> token = std::exchange(m_activationToken, std::nullopt);
    QWindow *native = m_window->windowHandle();
    if (!token || !native)
        return;
    // Another `nobrel` asked for this window: the window manager's
    // focus-stealing rules would otherwise leave it behind the program the
    // user started it from. The desktop's token says the user asked.
    if (KWindowSystem::isPlatformWayland()) {
        if (!token->isEmpty())
            KWindowSystem::setCurrentXdgActivationToken(*token);
        KWindowSystem::activateWindow(native);
    } else if (KWindowSystem::isPlatformX11()) {
        if (!token->isEmpty())
            KStartupInfo::setNewStartupId(native, token->toUtf8());
        // The request came from the user's own start of `nobrel`, which
        // a window manager does not see as the user's action on this window.
        KX11Extras::forceActiveWindow(native->winId());
    }
}

void RegularWindowHandle::setActivationToken(const QString &token)
{
    m_activationToken = token;
}

void RegularWindowHandle::destroy()
{
    if (m_destroyed)
        return;
    if (m_window) {
        // Hidden at once, gone once the events queued for it have run.
        m_window->hide();
        m_window->deleteLater();
        // The widget's destroyed signal, connected in attach, makes the report later.
        return;
    }
    // Never rendered: there is no native window to wait for.
    QTimer::singleShot(0, this, [this] { reportDestroyed(); });
}

void RegularWindowHandle::reportDestroyed()
{
    if (m_destroyed)
        return;
    // Set before the callback, so that a nested call cannot report twice.
    m_destroyed = true;
    if (m_delegate.destroyed)
        m_delegate.destroyed();
}

void RegularWindowHandle::setTitle(const QString &title)
{
    m_title = title;
    if (m_window)
        m_window->setWindowTitle(title);
}

bool RegularWindowHandle::isFullscreen() const
{
    return m_window && m_window->isFullScreen();
}

bool RegularWindowHandle::isActivated() const
{
    return m_window && m_window->isVisible() && m_window->isActiveWindow();
}

QWidget *RegularWindowHandle::navigator() const
{
    return m_window && m_window->isVisible() && !m_destroyed ? m_window.data() : nullptr;
}

bool RegularWindowHandle::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Show:
            if (std::exchange(m_activateWhenShown, false))
                QTimer::singleShot(0, this, [this] { activate(); });
            Q_EMIT changed();
            break;
        case QEvent::Hide:
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
        case QEvent::WindowStateChange: Q_EMIT changed(); break;
        default: break;
        }
    }
    return WindowHandle::eventFilter(watched, event);
}

WindowSession::WindowSession(std::shared_ptr<editor::EditorController> editor, std::unique_ptr<WindowHandle> window,
                             std::unique_ptr<folder_sidebar::FolderSidebarController> sidebar)
    : editor(std::move(editor)), m_window(std::move(window)), m_sidebar(std::move(sidebar)),
      m_rawSource(std::make_unique<editor::RawSourceController>(*this->editor))
{}

WindowSession::~WindowSession()
{
    dispose();
}

editor::FindController &WindowSession::find()
{
    // Created on first use, so dispose has to allow for it being absent.
    if (!m_find)
        m_find = std::make_unique<editor::FindController>(*editor);
    return *m_find;
}

void WindowSession::dispose()
{
    // Sets the flag before any work, so the destructor's call after an explicit dispose does
    // nothing.
    if (std::exchange(m_disposed, true))
        return;
    if (m_find)
        m_find->dispose();
    // The editor is shared and may outlive the session, so releasing the pointer alone would not
    // shut it down.
    editor->dispose();
    if (m_sidebar)
        m_sidebar->dispose();
    m_rawSource->dispose();
}

} // namespace nobrel::app
