// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "app/session_restore.h"

#include "controller/editor_controller.h"

#include <QCryptographicHash>
#include <QTimer>

namespace nobrel::app {

namespace {

// Stores which windows are open, and each note's window geometry, in the settings. The window list
// is one array that is replaced as a whole, while a geometry has its own key made from the note's
// path. `SessionRecorder` listens to the registry, waits for changes to settle, has each session
// described and writes the list only if it differs from the stored one.
const char *const kGroup = "session";
const char *const kWindows = "windows";

/// More windows than this in one record is not a session but a mistake;
/// the first ones are reopened.
constexpr int kMaxWindows = 64;

} // namespace

QList<RecordedWindow> readRecordedWindows(QSettings &settings)
{
    QList<RecordedWindow> windows;
    settings.beginGroup(QLatin1String(kGroup));
    // A missing record gives a size of 0 and so an empty list.
    const int count = std::min(settings.beginReadArray(QLatin1String(kWindows)), kMaxWindows);
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        RecordedWindow window;
        window.path = settings.value(QStringLiteral("path")).toString();
        window.geometry = settings.value(QStringLiteral("geometry")).toByteArray();
        // Negative or unreadable positions become 0, the top.
        window.scroll = std::max(0, settings.value(QStringLiteral("scroll")).toInt());
        window.sidebarFolder = settings.value(QStringLiteral("sidebarFolder")).toString();
        window.sidebarVisible = settings.value(QStringLiteral("sidebarVisible")).toBool();
        // An entry without a path is skipped, so the list may be shorter than the stored array.
        if (!window.path.isEmpty())
            windows.append(window);
    }
    settings.endArray();
    settings.endGroup();
    return windows;
}

void writeRecordedWindows(QSettings &settings, const QList<RecordedWindow> &windows)
{
    settings.beginGroup(QLatin1String(kGroup));
    // An empty key removes everything in the current group. Without this, writing two windows over
    // five would leave the last three entries behind.
    settings.remove(QString());
    settings.beginWriteArray(QLatin1String(kWindows), int(windows.size()));
    for (int i = 0; i < windows.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("path"), windows[i].path);
        settings.setValue(QStringLiteral("geometry"), windows[i].geometry);
        settings.setValue(QStringLiteral("scroll"), windows[i].scroll);
        settings.setValue(QStringLiteral("sidebarFolder"), windows[i].sidebarFolder);
        settings.setValue(QStringLiteral("sidebarVisible"), windows[i].sidebarVisible);
    }
    settings.endArray();
    settings.endGroup();
}

namespace {

QString noteKey(const QString &path)
{
    // Different spellings of one path share a key through the canonical form. The hash gives 40
    // hex digits, free of the slashes that the settings would take for groups.
    const QByteArray canonical = AppWindows::canonical(path).toUtf8();
    return QStringLiteral("noteWindows/")
           + QString::fromLatin1(QCryptographicHash::hash(canonical, QCryptographicHash::Sha1).toHex());
}

} // namespace

QByteArray noteGeometry(QSettings &settings, const QString &path)
{
    return settings.value(noteKey(path)).toByteArray();
}

void setNoteGeometry(QSettings &settings, const QString &path, const QByteArray &geometry)
{
    // An empty geometry never replaces a stored one, and an equal one is not written again.
    if (!geometry.isEmpty() && settings.value(noteKey(path)).toByteArray() != geometry)
        settings.setValue(noteKey(path), geometry);
}

SessionRecorder::SessionRecorder(QSettings *settings, AppWindows *windows, Describe describe, QObject *parent)
    : QObject(parent), m_settings(settings), m_windows(windows), m_describe(std::move(describe)),
      m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(recordDelayMs);
    connect(m_timer, &QTimer::timeout, this, &SessionRecorder::recordNow);
    connect(windows, &AppWindows::changed, this, &SessionRecorder::schedule);
}

void SessionRecorder::schedule()
{
    // Starting a running timer begins its wait anew, so a burst of changes ends in one recording
    // after the last of them.
    if (!m_stopped)
        m_timer->start();
}

void SessionRecorder::recordNow()
{
    // Called directly, this also covers a recording still waiting on the timer.
    m_timer->stop();
    if (m_stopped || !m_windows)
        return;
    QList<RecordedWindow> windows;
    for (const SessionPtr &session : m_windows->sessions()) {
        if (std::optional<RecordedWindow> window = m_describe(session))
            windows.append(*window);
    }
    // Sent before the comparison, so listeners get the list even when nothing needs writing.
    Q_EMIT recorded(windows);
    if (windows == readRecordedWindows(*m_settings))
        return;
    writeRecordedWindows(*m_settings, windows);
    // Writes to disk now instead of when the settings next do so by themselves.
    m_settings->sync();
}

// Freezes the record: windows that close afterwards no longer change it. A waiting recording is
// dropped, so call `recordNow` first if the latest state matters.
void SessionRecorder::stop()
{
    m_stopped = true;
    m_timer->stop();
}

} // namespace nobrel::app
