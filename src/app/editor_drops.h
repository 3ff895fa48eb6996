// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "framework/edit/edit_requests.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QDropEvent;
class QWidget;

namespace nobrel::framework {
class DocumentView;
}

namespace nobrel::editor {
class EditorController;
}

namespace nobrel::app {

/// What is dropped on a note's view, and pictures pasted into it.
///
/// Files from a file manager: Markdown notes open; pictures are copied into
/// the note's image folder and inserted where they were dropped; any other
/// file is linked there. Text and HTML dropped from another program go in
/// as a paste would, at the drop point. An untitled note is saved first
/// (the pictures need a folder beside it); a read-only note takes nothing.
///
/// View state only: it holds no document state of its own.
class EditorDrops : public QObject
{
    Q_OBJECT
public:
    struct Actions
    {
        /// Opens a dropped note (may be empty: notes are then linked).
        std::function<void(const QString &path)> openNote;
        /// The save panel for an untitled note; none when cancelled.
        std::function<QCoro::Task<std::optional<QString>>(QWidget *window)> pickSaveLocation;
        /// The "imageFolder" preference; "assets" when empty.
        std::function<QString()> imageFolder;
        /// The time a pasted picture is named after.
        std::function<QDateTime()> now;
    };

    /// Watches the views `controller`'s screen shows, in `window`, and
    /// takes the controller's pasted pictures.
    EditorDrops(std::shared_ptr<editor::EditorController> controller, QWidget *window, QObject *parent = nullptr);

    void setActions(Actions actions);
    /// Takes drops on `view` (a new one for each loaded note).
    void watch(framework::DocumentView *view);

    /// Inserts the files at `at` (or the caret) as a drop does; answers when
    /// done, including any question and message on the way.
    QCoro::Task<> dropFiles(QStringList files, std::optional<framework::DocPosition> at);
    /// Copies pasted picture data beside the note and inserts it at the caret.
    QCoro::Task<> pasteImage(QByteArray bytes);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// The note's path, asking to save an untitled note first; none when
    /// the note is read-only or stays untitled (the user was told why).
    QCoro::Task<std::optional<QString>> notePathForInsert();
    void insertAt(const std::optional<framework::DocPosition> &at, const QString &markdown);
    void tell(const QString &title, const QString &text);
    void drop(QDropEvent &event);

    std::shared_ptr<editor::EditorController> m_controller;
    QPointer<QWidget> m_window;
    QPointer<framework::DocumentView> m_view;
    Actions m_actions;
};

} // namespace nobrel::app
