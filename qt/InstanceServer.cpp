#include "qt/InstanceServer.h"

#include "qt/SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <unistd.h>

namespace zelbo {

namespace {

// A client that connects and says nothing is dropped after this long, so a
// stray connection cannot keep a socket open for ever.
constexpr int ReceiveTimeoutMs = 5000;
// Connections waiting for their message at once. Each may hold a whole
// message in its buffer, so this bounds what strangers of the same user can
// make the reader keep; a real second start sends at once and is gone.
constexpr int MaxPendingConnections = 8;

}

InstanceServer::InstanceServer(QObject* parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &InstanceServer::acceptConnections);
}

InstanceServer::~InstanceServer() = default;

bool InstanceServer::listen(const QString& socketPath)
{
    if (socketPath.isEmpty())
        return false;
    QLocalServer::removeServer(socketPath);
    return m_server->listen(socketPath);
}

void InstanceServer::acceptConnections()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto uid = peerUid(socket->socketDescriptor());
        if (!uid || *uid != ::getuid() || m_pending >= MaxPendingConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_pending;
        connect(socket, &QObject::destroyed, this, [this] { --m_pending; });
        // Room for one whole message and one byte more, which marks it as
        // too long; the sender's extra bytes are never buffered.
        socket->setReadBufferSize(HandOverHeaderBytes + MaxHandOverBytes + 1);
        QTimer::singleShot(ReceiveTimeoutMs, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        readFrom(socket);
    }
}

void InstanceServer::readFrom(QLocalSocket* socket)
{
    if (socket->state() != QLocalSocket::ConnectedState)
        return;
    QString commandLine;
    switch (decodeHandOver(socket->peek(socket->bytesAvailable()), commandLine)) {
    case HandOverStatus::Incomplete:
        if (socket->bytesAvailable() > HandOverHeaderBytes + static_cast<qint64>(MaxHandOverBytes))
            socket->abort();
        return;
    case HandOverStatus::Malformed:
        socket->abort();
        return;
    case HandOverStatus::Complete:
        break;
    }
    socket->readAll();
    emit received(commandLine);
    socket->write(&HandOverAck, 1);
    socket->flush();
    socket->disconnectFromServer();
}

}
