// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

// The question a window asks when its document shows local images that
// cannot be read: which folders, whether the user wants to grant them, and
// the pickers that follow. The answer always belongs to the document the
// question was asked for: a window that switched documents meanwhile gets
// `declined`, never a grant meant for another file.

#include "controller/editor_controller.h"
#include "images/image_access_controller.h"

#include <QObject>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace nobrel::images {

/// The grant dialog's answer: "Grant Access" or "Not Now", and the state of
/// the "Don't ask again for this file" box.
struct ImageAccessChoice
{
    bool grant = false;
    bool dontAskAgain = false;
};

enum class ImageAccessFlowResult {
    nothingToGrant, ///< no unreadable image folders
    notAsked, ///< the document is on the don't-ask list
    declined, ///< no, dismissed, the document changed, or nothing became readable
    granted, ///< at least one folder became readable
};

/// An observable boolean: the dialog closes itself once it becomes true.
class DismissFlag : public QObject
{
    Q_OBJECT
public:
    bool isSet() const { return m_set; }
    void set()
    {
        if (m_set)
            return;
        m_set = true;
        Q_EMIT changed();
    }
Q_SIGNALS:
    void changed();

private:
    bool m_set = false;
};

/// What the flow needs of the window it runs in.
struct ImageAccessWindow
{
    /// The window's content is still there.
    std::function<bool()> isShown;
    /// Shows the grant dialog for `folders` inside the window; yields the
    /// choice, or none when it was dismissed (also through `dismiss`).
    std::function<QCoro::Task<std::optional<ImageAccessChoice>>(std::shared_ptr<DismissFlag> dismiss,
                                                                QStringList folders)>
        showGrantDialog;
    /// Shows a message with one "OK" button.
    std::function<QCoro::Task<>(QString text)> showMessage;
};

/// The message of the manual command when nothing needs granting.
inline const QString kAllImagesReadableMessage =
    QStringLiteral("All images in the document are already readable, or access has already been granted.");

/// Asks for the folders of the editor's document that hold unreadable images.
/// `manual` (the menu command) takes the document off the don't-ask list first.
QCoro::Task<ImageAccessFlowResult> runImageAccessFlow(ImageAccessController *controller, ImageAccessWindow window,
                                                      std::shared_ptr<editor::EditorController> editor,
                                                      bool manual = false);

/// The "Grant file access…" command: the manual flow, and a message when
/// every image is readable already.
QCoro::Task<ImageAccessFlowResult> runManualImageAccessFlow(ImageAccessController *controller, ImageAccessWindow window,
                                                            std::shared_ptr<editor::EditorController> editor);

/// Runs the flow automatically for each document a window opens, one check
/// at a time: documents opened while a check runs collapse to one pending
/// path, and only the latest gets a check once the running one ends. Each
/// check starts after the next frame, so the document shows first.
class ImageAccessOnOpen : public QObject
{
    Q_OBJECT
public:
    using SkipPredicate = std::function<bool(const QString &path)>;

    ImageAccessOnOpen(std::shared_ptr<editor::EditorController> editor, ImageAccessController *controller,
                      ImageAccessWindow window, framework::FrameScheduler *frames, SkipPredicate skip = {},
                      QObject *parent = nullptr);
    ~ImageAccessOnOpen() override;

    /// Follows another editor from now on and re-reads its path at once.
    void setEditor(std::shared_ptr<editor::EditorController> editor);

    std::optional<QString> runningPath() const { return m_running; }
    std::optional<QString> pendingPath() const { return m_pending; }

private:
    void editorChanged();
    void start(const QString &path);
    QCoro::Task<> runCheck(QString path);
    bool stillShows(const QString &path) const;

    std::shared_ptr<editor::EditorController> m_editor;
    QMetaObject::Connection m_listener;
    ImageAccessController *m_controller;
    ImageAccessWindow m_window;
    framework::FrameScheduler *m_frames;
    SkipPredicate m_skip;
    std::optional<QString> m_lastSeen;
    std::optional<QString> m_running;
    std::optional<QString> m_pending;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace nobrel::images
