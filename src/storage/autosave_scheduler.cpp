// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "storage/autosave_scheduler.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAutosave, "nobrel.autosave")

namespace nobrel::editor {

namespace {

/// Runs a timer-started save that nobody awaits. Its errors are the action's
/// to handle; one that still escapes is logged, never allowed to end the app.
QCoro::Task<void> runGuarded(AutosaveScheduler::Action action)
{
    try {
        co_await action();
    } catch (const std::exception &error) {
        qCWarning(lcAutosave) << "Autosave failed:" << error.what();
    }
}

} // namespace

void AutosaveScheduler::runDetached(Action action)
{
    QCoro::connect(runGuarded(std::move(action)), this, [] {});
}

AutosaveScheduler::AutosaveScheduler(QObject *parent) : AutosaveScheduler(delay, maximumWait, parent) {}

AutosaveScheduler::AutosaveScheduler(std::chrono::milliseconds debounce, std::chrono::milliseconds longestWait,
                                     QObject *parent)
    : QObject(parent)
{
    for (QTimer *timer : {&m_timer, &m_deadline}) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer); // a coarse timer may fire up to 5% early
        connect(timer, &QTimer::timeout, this, &AutosaveScheduler::runPending);
    }
    m_timer.setInterval(debounce);
    m_deadline.setInterval(longestWait);
}

void AutosaveScheduler::runPending()
{
    m_timer.stop();
    m_deadline.stop();
    Action action = std::exchange(m_pending, nullptr);
    if (action)
        runDetached(std::move(action));
}

void AutosaveScheduler::schedule(Action action)
{
    if (m_disposed)
        return;
    m_pending = std::move(action);
    m_timer.start();
    // The deadline runs from the first change that is not saved yet; later
    // changes push only the debounce back.
    if (!m_deadline.isActive())
        m_deadline.start();
}

void AutosaveScheduler::cancel()
{
    m_timer.stop();
    m_deadline.stop();
    m_pending = nullptr;
}

QCoro::Task<void> AutosaveScheduler::flush(Action action)
{
    cancel();
    co_await action();
}

void AutosaveScheduler::dispose()
{
    m_disposed = true;
    cancel();
}

} // namespace nobrel::editor
