// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QStringList>

namespace nobrel::runner {

/// Keeps one host per user: a later `nobrel FILE` hands FILE to the running
/// host over a local socket and exits.
///
/// The socket sits in the user's runtime directory (only the user may enter
/// it), is itself restricted to the user, and the running host also checks
/// the peer's user id on every connection. What it receives is only ever a
/// list of absolute file paths to open and the desktop's activation token
/// (which lets the running host raise its window), never options or commands.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    /// `socketPath` empty: the per-user default (see `defaultSocketPath`).
    explicit SingleInstance(QString socketPath = QString(), QObject *parent = nullptr);

    /// $NOBREL_INSTANCE_SOCKET when set, else "nobrel.socket" in the user's
    /// runtime directory.
    static QString defaultSocketPath();

    /// Turns command-line arguments into absolute paths, against the working
    /// directory of the process that got them; "file:" URLs become paths.
    static QStringList absolutePaths(const QStringList &arguments);

    /// The token the desktop gave this process to bring a window forward:
    /// $XDG_ACTIVATION_TOKEN (Wayland) or $DESKTOP_STARTUP_ID (X11), else
    /// empty.
    static QString activationTokenFromEnvironment();

    /// Hands `paths` (possibly none: "bring Nobrel forward") and the
    /// activation token to a running host. True when one took them; false
    /// when none runs (or it did not answer in time).
    bool handOver(const QStringList &paths, const QString &activationToken = QString(), int timeoutMs = 5000);

    /// Starts listening as the running host. False (with `errorString`) when
    /// the socket cannot be created; the host then runs without the guard.
    bool listen();
    QString errorString() const { return m_server.errorString(); }
    QString socketPath() const { return m_socketPath; }

    /// The most connections served at once; more are refused until some
    /// end. A hand-over takes one for a moment.
    static constexpr int maximumConnections = 16;
    /// A connection that sends nothing for this long is dropped, so a peer
    /// that connects and waits holds nothing for long.
    void setIdleTimeout(int milliseconds) { m_idleTimeoutMs = milliseconds; }
    /// The connections open now.
    int openConnections() const { return m_openConnections; }

Q_SIGNALS:
    /// Another process asked to open these files (none: to show Nobrel),
    /// passing on its activation token (may be empty).
    void filesRequested(const QStringList &paths, const QString &activationToken);

private:
    void acceptConnection();

    QString m_socketPath;
    QLocalServer m_server;
    int m_idleTimeoutMs = 3000;
    int m_openConnections = 0;
};

} // namespace nobrel::runner
