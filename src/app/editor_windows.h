// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

namespace nobrel::images {
class ImageAccessController;
}

namespace nobrel::app {

class EditorWindow;

/// One editing window per note, until the full document window arrives.
/// Each window edits its file through its own `EditorController` on an
/// `EditorScreen`; edits autosave. Windows are keyed by canonical path, so
/// asking for an open file again brings its window to the front.
class EditorWindows : public QObject
{
    Q_OBJECT
public:
    explicit EditorWindows(images::ImageAccessController *imageAccess = nullptr, QObject *parent = nullptr);
    ~EditorWindows() override;

    /// Opens `path` in its own window, or activates the window showing it. A
    /// file that does not exist yet is created empty.
    QCoro::Task<> openFromFinder(QString path);

    /// A window for the run without a file; replaced by the first note.
    void showPlaceholder();

    /// The window showing `path`, or null.
    EditorWindow *windowFor(const QString &path) const;

private:
    images::ImageAccessController *m_imageAccess;
    QHash<QString, QPointer<EditorWindow>> m_windows;
    QPointer<QWidget> m_placeholder;
};

} // namespace nobrel::app
