// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

class QPlainTextEdit;
class QWidget;

namespace nobrel::app {

/// One window per note, until the editing surface takes over: each window
/// shows a read-only view of its file's normal form, the Markdown that Nobrel
/// will write back. Windows are keyed by canonical path, so asking for an open
/// file again brings its window to the front.
class NoteWindows : public QObject
{
    Q_OBJECT
public:
    explicit NoteWindows(QObject *parent = nullptr);
    ~NoteWindows() override;

    /// Opens `path` in its own window, or activates the window showing it.
    QCoro::Task<> openFromFinder(QString path);

    /// A window for the run without a file; replaced by the first note.
    void showPlaceholder();

private:
    QWidget *createWindow(const QString &title, const QString &text);

    QHash<QString, QPointer<QWidget>> m_windows;
    QPointer<QWidget> m_placeholder;
};

} // namespace nobrel::app
