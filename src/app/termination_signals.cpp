// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "app/termination_signals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace nobrel::app {

namespace {

// Hands signals over to the event loop. The handler runs outside any object, so it reaches the
// socket pair through the process-wide g_pipe: it writes one byte to the first end, and a notifier
// on the second end makes readSignal emit `received`. The pair has to exist before the handlers
// are installed.
int g_pipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

void onSignal(int signal)
{
    // write may change errno, which the interrupted code could be about to read.
    const int saved = errno;
    const char number = char(signal);
    // Nothing but async-signal-safe calls here.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[0], &number, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    // A pair made by an earlier instance is used again.
    if (g_pipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0)
        return;
    for (int fd : g_pipe)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    for (int signal : kSignals)
        ::signal(signal, SIG_DFL);
}

void TerminationSignals::endWith(int signal)
{
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void TerminationSignals::readSignal()
{
    // Several signals may be waiting; the non-blocking read ends the loop once the pair is empty.
    char number = 0;
    while (::read(g_pipe[1], &number, 1) == 1)
        Q_EMIT received(int(number));
}

} // namespace nobrel::app
