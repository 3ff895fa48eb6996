// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class QWidget;

namespace nobrel::editor {
class EditorController;
class FindController;
class RawSourceController;
} // namespace nobrel::editor
namespace nobrel::folder_sidebar {
class FolderSidebarController;
}

namespace nobrel::commands {

/// One window as the commands see it: its controllers and what the window
/// registry does for it. The application fills it in over one window's
/// session; tests fill it in over bare controllers. A `CommandWindow` is
/// taken when a command starts and kept to its end, so a command that waits
/// (for a picker, a dialog) still acts on the window it started in.
class CommandWindow
{
public:
    virtual ~CommandWindow() = default;

    virtual std::shared_ptr<editor::EditorController> editor() const = 0;
    /// Null for windows without a sidebar.
    virtual folder_sidebar::FolderSidebarController *sidebar() const = 0;
    virtual editor::RawSourceController &rawSource() const = 0;
    virtual editor::FindController &find() = 0;
    /// Where the window's dialogs go; null while the window is not shown.
    virtual QWidget *navigator() const = 0;
    /// The window still exists (it was not closed meanwhile).
    virtual bool isLive() const = 0;

    /// Shows `path` in this window unless another window shows it. File
    /// errors reach the caller.
    virtual QCoro::Task<> openFile(QString path) = 0;
    /// Shows `path` in a window of its own (or brings forward the one that
    /// shows it); a failure is shown to the user.
    virtual QCoro::Task<> openFileInNewWindow(QString path) = 0;
    /// A new window with an empty untitled document next to this one;
    /// throws when it could not be made.
    virtual QCoro::Task<> newWindow() = 0;
    virtual QCoro::Task<> requestClose() = 0;
    /// Whether the window's document may be replaced by another one: the
    /// user is asked first about untitled text (which has no file to keep
    /// it). False when the user cancelled.
    virtual QCoro::Task<bool> mayReplaceDocument() { co_return true; }
    /// Asks where to save and writes there; a failure is shown in the window.
    virtual QCoro::Task<> saveAs() = 0;
    /// True, after telling the user, when another window shows `path`.
    virtual bool refuseIfOpenElsewhere(const QString &path) = 0;
    /// The window now shows `path` (Open Recent records it).
    virtual void reportOpened(const QString &path) = 0;
    /// The manual image folder access flow for this window's document.
    virtual QCoro::Task<> grantFileAccess() = 0;

    /// A message inside the window with a title, an optional sentence and
    /// one "OK" button; not awaited. Only while the window has a navigator.
    virtual void showMessage(const QString &title, const QString &text) = 0;
    /// A question with "Cancel" and `acceptText`; true when accepted.
    virtual QCoro::Task<bool> confirm(QString title, QString text, QString acceptText) = 0;
    /// The same question where yes may do harm (a link handed to another
    /// application): "Cancel" is the default button, so Return declines.
    virtual QCoro::Task<bool> confirmCautiously(QString title, QString text, QString acceptText)
    {
        return confirm(std::move(title), std::move(text), std::move(acceptText));
    }
    /// A short message at the bottom of the window that goes away by itself.
    virtual void showTransientMessage(const QString &text) = 0;
};

/// The active window, or null when there is none.
using ActiveWindow = std::function<std::shared_ptr<CommandWindow>()>;

} // namespace nobrel::commands
