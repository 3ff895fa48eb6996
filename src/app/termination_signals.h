// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QObject>

class QSocketNotifier;

namespace nobrel::app {

/// SIGTERM, SIGHUP and SIGINT, delivered to the event loop instead of ending
/// the process: the handler only writes the signal's number into a socket
/// pair (all it may safely do), and `received` is emitted from the loop, so
/// that pending edits can be written before the process ends.
///
/// One per process; the default actions come back when it goes.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    /// Gives `signal` its default action and sends it again, so that the
    /// process ends as the sender meant (used once the edits are saved).
    static void endWith(int signal);

Q_SIGNALS:
    void received(int signal);

private:
    void readSignal();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace nobrel::app
