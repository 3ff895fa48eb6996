// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QObject>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

namespace nobrel::editor {

/// The debounce timer behind autosave: the document is written 500 ms after
/// the last change, so continuous typing is saved once it pauses, not every
/// 500 ms. Typing that never pauses for half a second is still saved at
/// least every 5 s (counted from the first change not yet saved), so a crash
/// loses no more than that. Knows nothing about files; it only delays and
/// runs the action it is given. Lives on the UI thread, where its timers fire.
class AutosaveScheduler : public QObject
{
    Q_OBJECT
public:
    using Action = std::function<QCoro::Task<void>()>;
    static constexpr std::chrono::milliseconds delay{500};
    static constexpr std::chrono::milliseconds maximumWait{5000};

    explicit AutosaveScheduler(QObject *parent = nullptr);
    /// A scheduler with other times (tests).
    AutosaveScheduler(std::chrono::milliseconds delay, std::chrono::milliseconds maximumWait,
                      QObject *parent = nullptr);

    /// Cancels any pending run and runs `action` 500 ms from now, or sooner
    /// when the first pending change is about to wait 5 s.
    void schedule(Action action);
    /// Cancels the pending run and forgets it.
    void cancel();
    /// Cancels the pending run, then runs `action` at once (even when nothing
    /// was pending) and completes when it completes, passing its error on.
    QCoro::Task<void> flush(Action action);
    /// Cancels the pending run for good.
    void dispose();

    bool isPending() const { return m_timer.isActive(); }

private:
    void runDetached(Action action);
    void runPending();

    QTimer m_timer;
    QTimer m_deadline;
    Action m_pending;
    bool m_disposed = false;
};

} // namespace nobrel::editor
