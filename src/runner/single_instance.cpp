// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "runner/single_instance.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <algorithm>

#include <sys/socket.h>
#include <unistd.h>

namespace nobrel::runner {

namespace {

constexpr quint32 kMagic = 0x4e4f4231; // "NOB1": paths only
// "NOB2": paths, then the activation token. A host still reads "NOB1" from an
// older sender.
constexpr quint32 kMagicWithToken = 0x4e4f4232;
// A token is a short opaque string; anything longer is not one.
constexpr int kMaxTokenLength = 4096;
constexpr qint64 kMaxMessageBytes = 1 << 20;
constexpr int kMaxPaths = 256;
constexpr char kAcknowledge = 'k';

bool peerIsThisUser(const QLocalSocket &socket)
{
    struct ucred credentials
    {};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
        return false;
    }
    return credentials.uid == ::geteuid();
}

// Both ends must call this before streaming: the encoding of the values depends on the version,
// and two builds with different Qt defaults could otherwise misread each other.
void prepare(QDataStream &stream)
{
    stream.setVersion(QDataStream::Qt_5_15);
}

} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject *parent)
    : QObject(parent), m_socketPath(socketPath.isEmpty() ? defaultSocketPath() : std::move(socketPath))
{
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (m_server.hasPendingConnections()) {
            acceptConnection();
        }
    });
}

QString SingleInstance::defaultSocketPath()
{
    const QString overridden = qEnvironmentVariable("NOBREL_INSTANCE_SOCKET");
    if (!overridden.isEmpty()) {
        return overridden;
    }
    // Qt creates the runtime directory when needed and insists that it
    // belongs to the user with mode 0700.
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/nobrel.socket");
}

QStringList SingleInstance::absolutePaths(const QStringList &arguments)
{
    QStringList paths;
    for (const QString &argument : arguments) {
        if (argument.isEmpty()) {
            continue;
        }
        const QUrl url(argument);
        const QString path =
            url.isLocalFile() && argument.startsWith(QLatin1String("file:")) ? url.toLocalFile() : argument;
        paths.append(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    }
    return paths;
}

QString SingleInstance::activationTokenFromEnvironment()
{
    for (const char *name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
        const QString token = qEnvironmentVariable(name);
        if (!token.isEmpty() && token.size() <= kMaxTokenLength) {
            return token;
        }
    }
    return QString();
}

bool SingleInstance::handOver(const QStringList &paths, const QString &activationToken, int timeoutMs)
{
    if (paths.size() > kMaxPaths) {
        return handOver(paths.mid(0, kMaxPaths), activationToken, timeoutMs);
    }
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(timeoutMs)) {
        return false;
    }
    // Hand file names only to a host of our own user.
    if (!peerIsThisUser(socket)) {
        return false;
    }
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    prepare(out);
    out << kMagicWithToken << quint32(paths.size());
    for (const QString &path : paths) {
        out << path;
    }
    out << activationToken.left(kMaxTokenLength);
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs)) {
        return false;
    }
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(timeoutMs)) {
            return false;
        }
    }
    return socket.read(1) == QByteArray(1, kAcknowledge);
}

bool SingleInstance::listen()
{
    // Must come before listen, which applies the option when it creates the socket.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (m_server.listen(m_socketPath)) {
        return true;
    }
    // A socket file left behind by a host that crashed: nobody answered on it
    // in handOver, so it is safe to replace.
    if (m_server.serverError() == QAbstractSocket::AddressInUseError) {
        QLocalServer::removeServer(m_socketPath);
        return m_server.listen(m_socketPath);
    }
    return false;
}

void SingleInstance::acceptConnection()
{
    QLocalSocket *socket = m_server.nextPendingConnection();
    if (!socket) {
        return;
    }
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!peerIsThisUser(*socket) || m_openConnections >= maximumConnections) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    ++m_openConnections;
    QPointer<SingleInstance> self = this;
    connect(socket, &QObject::destroyed, [self] {
        if (self)
            --self->m_openConnections;
    });
    // Each connection may stay quiet only briefly; every arrival restarts
    // the wait. Its buffer and timer go with the socket.
    auto *idle = new QTimer(socket);
    idle->setSingleShot(true);
    connect(idle, &QTimer::timeout, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    idle->start(m_idleTimeoutMs);
    auto *buffer = new QByteArray;
    connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer, idle] {
        idle->start(m_idleTimeoutMs);
        *buffer += socket->readAll();
        if (buffer->size() > kMaxMessageBytes) {
            socket->abort();
            return;
        }
        QDataStream in(*buffer);
        prepare(in);
        quint32 magic = 0;
        quint32 count = 0;
        in >> magic >> count;
        if (in.status() == QDataStream::Ok
            && ((magic != kMagic && magic != kMagicWithToken) || count > quint32(kMaxPaths))) {
            socket->abort();
            return;
        }
        QStringList paths;
        for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
            QString path;
            in >> path;
            paths.append(path);
        }
        QString token;
        if (magic == kMagicWithToken && in.status() == QDataStream::Ok) {
            in >> token;
        }
        if (in.status() == QDataStream::ReadPastEnd) {
            return; // wait for the rest
        }
        if (in.status() != QDataStream::Ok) {
            socket->abort();
            return;
        }
        // Anything that is not an absolute path is dropped: the sender
        // resolved relative paths itself, so there is nothing to interpret.
        QStringList files;
        for (const QString &path : paths) {
            if (QDir::isAbsolutePath(path) && !path.contains(QChar(0))) {
                files.append(QDir::cleanPath(path));
            }
        }
        // A token is passed on to the window system only, never interpreted;
        // one with control characters is not a token.
        if (token.size() > kMaxTokenLength
            || std::any_of(token.cbegin(), token.cend(), [](QChar c) { return c.unicode() < 0x20; })) {
            token.clear();
        }
        socket->write(QByteArray(1, kAcknowledge));
        socket->flush();
        socket->disconnectFromServer();
        Q_EMIT filesRequested(files, token);
    });
}

} // namespace nobrel::runner
