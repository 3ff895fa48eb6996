// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "app/app_windows.h"
#include "commands/command_window.h"

#include <QPointer>

#include <functional>

namespace nobrel::images {
// Gives commands one interface to a window without tying them to its session or the registry. The
// short getters forward to the session on each call and keep no copies, while the rest is done
// through the registry, the image access controller or dialogs.
class ImageAccessController;
}

namespace nobrel::app {

/// The commands' view of one window: its session's controllers and what the
/// window registry and the window do for it.
class SessionCommandWindow : public commands::CommandWindow
{
public:
    // `session` must not be null, since the getters use it unchecked; the other two may be null,
    // and what depends on them then does nothing.
    SessionCommandWindow(SessionPtr session, AppWindows *windows, images::ImageAccessController *imageAccess);

    std::shared_ptr<editor::EditorController> editor() const override { return m_session->editor; }
    folder_sidebar::FolderSidebarController *sidebar() const override { return m_session->sidebar(); }
    editor::RawSourceController &rawSource() const override { return m_session->rawSource(); }
    editor::FindController &find() override { return m_session->find(); }
    // May be null: callers in this class test it before they show anything.
    QWidget *navigator() const override { return m_session->window().navigator(); }
    bool isLive() const override;

    QCoro::Task<> openFile(QString path) override;
    QCoro::Task<> openFileInNewWindow(QString path) override;
    QCoro::Task<> newWindow() override;
    QCoro::Task<> requestClose() override;
    QCoro::Task<bool> mayReplaceDocument() override;
    QCoro::Task<> saveAs() override;
    bool refuseIfOpenElsewhere(const QString &path) override;
    void reportOpened(const QString &path) override;
    QCoro::Task<> grantFileAccess() override;
    void showMessage(const QString &title, const QString &text) override;
    QCoro::Task<bool> confirm(QString title, QString text, QString acceptText) override;
    QCoro::Task<bool> confirmCautiously(QString title, QString text, QString acceptText) override;
    void showTransientMessage(const QString &text) override;

private:
    SessionPtr m_session;
    // Guarded, unlike the session: the registry or the image controller may be destroyed first,
    // and the pointer then reads as null.
    QPointer<AppWindows> m_windows;
    QPointer<images::ImageAccessController> m_imageAccess;
};

} // namespace nobrel::app
