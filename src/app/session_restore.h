// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include "app/app_windows.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSettings>
#include <QString>

#include <functional>

class QTimer;

namespace nobrel::app {

/// One window of a run as the next plain start reopens it.
struct RecordedWindow
{
    /// The note it showed; windows without a file are not recorded (their
    /// text comes back through the untitled copies).
    QString path;
    /// `QWidget::saveGeometry`: size, place, maximised.
    QByteArray geometry;
    /// The document's vertical scroll position.
    int scroll = 0;
    /// The sidebar's folder; empty: none.
    QString sidebarFolder;
    bool sidebarVisible = false;

    bool operator==(const RecordedWindow &o) const
    {
        return path == o.path && geometry == o.geometry && scroll == o.scroll && sidebarFolder == o.sidebarFolder
               && sidebarVisible == o.sidebarVisible;
    }
};

/// The windows of the last run, under the group "session" of the store.
QList<RecordedWindow> readRecordedWindows(QSettings &settings);
void writeRecordedWindows(QSettings &settings, const QList<RecordedWindow> &windows);

/// The size and place a note's window last had ("noteWindows" group, by
/// the note's canonical path); empty when none is known.
QByteArray noteGeometry(QSettings &settings, const QString &path);
void setNoteGeometry(QSettings &settings, const QString &path, const QByteArray &geometry);

/// Keeps the record of the open windows up to date while the program runs,
/// so that it is there after a quit and also after a crash or a kill: a
/// second after windows come and go, notes open, or a window is moved,
/// resized or scrolled. `describe` reads one window's state; windows it
/// answers none for are left out.
///
/// Application state: the last record written.
class SessionRecorder : public QObject
{
    Q_OBJECT
public:
    using Describe = std::function<std::optional<RecordedWindow>(const SessionPtr &session)>;
    static constexpr int recordDelayMs = 1000;

    SessionRecorder(QSettings *settings, AppWindows *windows, Describe describe, QObject *parent = nullptr);

    /// Something about the windows changed: record it soon.
    void schedule();
    /// Records now (the program is about to end).
    void recordNow();
    /// Stops recording: the windows going away now is the program ending,
    /// not the user closing them.
    void stop();

Q_SIGNALS:
    /// A record was taken (written or found unchanged).
    void recorded(const QList<RecordedWindow> &windows);

private:
    QSettings *m_settings;
    QPointer<AppWindows> m_windows;
    Describe m_describe;
    QTimer *m_timer;
    bool m_stopped = false;
};

} // namespace nobrel::app
