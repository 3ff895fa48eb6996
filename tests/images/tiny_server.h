// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#pragma once

#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

namespace nobrel::testing {

/// A local HTTP server on 127.0.0.1 that answers every request with what
/// `respond` writes to the socket, given the request's head.
class TinyServer : public QTcpServer
{
public:
    using Respond = std::function<void(QTcpSocket *socket, const QByteArray &request)>;

    explicit TinyServer(Respond respond) : m_respond(std::move(respond))
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray request = socket->readAll();
                    if (request.contains("\r\n\r\n"))
                        m_respond(socket, request);
                });
            }
        });
    }
    explicit TinyServer(std::function<void(QTcpSocket *)> respond)
        : TinyServer(Respond([respond](QTcpSocket *socket, const QByteArray &) { respond(socket); }))
    {}
    QString url(const QString &path = QStringLiteral("/image.png")) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path);
    }

private:
    Respond m_respond;
};

} // namespace nobrel::testing
