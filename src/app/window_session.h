// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "controller/raw_source_controller.h"
#include "find/find_controller.h"
#include "folder_sidebar/folder_sidebar_controller.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace nobrel::app {

/// The application's view of one native window. It notifies `changed`
/// whenever the window's state changes (shown, activated, full screen).
class WindowHandle : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    /// Brings the window to the front (un-minimised) and gives it the
    /// keyboard focus.
    virtual void activate() = 0;
    /// The desktop's permission for the next `activate` to raise the window
    /// although another program has the focus: the token another `nobrel`
    /// passed on (empty when it had none). Set only for such requests.
    virtual void setActivationToken(const QString &token) { Q_UNUSED(token) }
    /// Destroys the native window; no close request is made.
    virtual void destroy() = 0;
    virtual void setTitle(const QString &title) = 0;
    virtual bool isFullscreen() const = 0;
    /// The window holds the keyboard focus.
    virtual bool isActivated() const = 0;
    /// Where this window's dialogs go; null while the window is not shown
    /// (being built or torn down).
    virtual QWidget *navigator() const = 0;

Q_SIGNALS:
    void changed();
};

/// A `WindowHandle` over a regular top-level widget. The widget arrives when
/// the window is first rendered: until then the handle remembers whether it
/// should be activated, and destroying it reports the window gone at once.
class RegularWindowHandle : public WindowHandle
{
    Q_OBJECT
public:
    /// The window delegate: the user asked to close the window, and the
    /// native window is gone.
    struct Delegate
    {
        std::function<void()> closeRequested;
        std::function<void()> destroyed;
    };

    explicit RegularWindowHandle(Delegate delegate, QObject *parent = nullptr);
    ~RegularWindowHandle() override;

    /// Binds the native window; the handle follows its state from now on.
    void attach(QWidget *window);
    QWidget *window() const { return m_window; }
    /// The close button or a close command: the delegate decides.
    void requestClose();

    void activate() override;
    void setActivationToken(const QString &token) override;
    void destroy() override;
    void setTitle(const QString &title) override;
    bool isFullscreen() const override;
    bool isActivated() const override;
    QWidget *navigator() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reportDestroyed();

    Delegate m_delegate;
    QPointer<QWidget> m_window;
    QString m_title;
    /// Set by a request from another process until the next `activate`.
    std::optional<QString> m_activationToken;
    bool m_activateWhenShown = false;
    bool m_destroyed = false;
};

/// One window's controllers: its document, folder sidebar, raw source mode
/// and find state, and its window. Window state throughout: nothing here is
/// shared with another window. Made by the application root's session
/// factory, owned by `AppWindows`, disposed one frame after its window is
/// gone (the window's content may still draw with it until then).
class WindowSession
{
public:
    /// `sidebar` may be null (tests, and windows made without a host).
    WindowSession(std::shared_ptr<editor::EditorController> editor, std::unique_ptr<WindowHandle> window,
                  std::unique_ptr<folder_sidebar::FolderSidebarController> sidebar = {});
    ~WindowSession();
    WindowSession(const WindowSession &) = delete;
    WindowSession &operator=(const WindowSession &) = delete;

    const std::shared_ptr<editor::EditorController> editor;
    WindowHandle &window() const { return *m_window; }
    folder_sidebar::FolderSidebarController *sidebar() const { return m_sidebar.get(); }
    editor::RawSourceController &rawSource() const { return *m_rawSource; }
    /// Made over the editor on first use.
    editor::FindController &find();
    bool hasFind() const { return bool(m_find); }
    bool isDisposed() const { return m_disposed; }

    /// Disposes find, editor, sidebar and raw source, in that order; the
    /// editor's last save still runs to its end.
    void dispose();

private:
    std::unique_ptr<WindowHandle> m_window;
    std::unique_ptr<folder_sidebar::FolderSidebarController> m_sidebar;
    std::unique_ptr<editor::RawSourceController> m_rawSource;
    std::unique_ptr<editor::FindController> m_find;
    bool m_disposed = false;
};

} // namespace nobrel::app
