#include "qt/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zelbo {

namespace {

constexpr int HeaderBytes = 4;
// A client that connects and says nothing is dropped after this long, so a
// stray connection cannot keep a socket open for ever.
constexpr int ReceiveTimeoutMs = 5000;

}

QByteArray encodeHandOver(const QString& commandLine)
{
    // Oversized command lines are cut to what a receiver accepts, never sent
    // whole to be refused.
    auto units = std::min<qsizetype>(commandLine.size(), MaxHandOverBytes / 2);
    auto byteCount = static_cast<quint32>(units * 2);
    QByteArray bytes;
    bytes.reserve(HeaderBytes + static_cast<qsizetype>(byteCount));
    for (int i = 0; i < HeaderBytes; ++i)
        bytes.append(static_cast<char>((byteCount >> (8 * i)) & 0xFF));
    for (qsizetype i = 0; i < units; ++i) {
        char16_t unit = commandLine[i].unicode();
        bytes.append(static_cast<char>(unit & 0xFF));
        bytes.append(static_cast<char>(unit >> 8));
    }
    return bytes;
}

HandOverStatus decodeHandOver(const QByteArray& bytes, QString& commandLine)
{
    if (bytes.size() < HeaderBytes)
        return HandOverStatus::Incomplete;
    quint32 byteCount = 0;
    for (int i = 0; i < HeaderBytes; ++i)
        byteCount |= static_cast<quint32>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    if (byteCount > MaxHandOverBytes || byteCount % 2 != 0)
        return HandOverStatus::Malformed;
    auto total = static_cast<qsizetype>(HeaderBytes + byteCount);
    if (bytes.size() < total)
        return HandOverStatus::Incomplete;
    if (bytes.size() > total)
        return HandOverStatus::Malformed; // one message per connection
    commandLine.clear();
    commandLine.reserve(static_cast<qsizetype>(byteCount / 2));
    for (qsizetype i = HeaderBytes; i < total; i += 2) {
        auto low = static_cast<unsigned char>(bytes[i]);
        auto high = static_cast<unsigned char>(bytes[i + 1]);
        commandLine.append(QChar(static_cast<char16_t>(low | (high << 8))));
    }
    return HandOverStatus::Complete;
}

InstanceEndpoint instanceEndpoint(const QString& executablePath)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return {};
    QByteArray hash = QCryptographicHash::hash(executablePath.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    QString base = folder + QStringLiteral("/zelbo-") + QString::fromLatin1(hash);
    return { base + QStringLiteral(".lock"), base + QStringLiteral(".socket") };
}

InstanceLock::~InstanceLock()
{
    ::close(m_descriptor);
}

InstanceLock::Result InstanceLock::tryAcquire(const QString& path, std::unique_ptr<InstanceLock>& lock)
{
    if (path.isEmpty())
        return Result::Failed;
    int descriptor = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0)
        return Result::Failed;
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
        lock.reset(new InstanceLock(descriptor));
        return Result::Acquired;
    }
    int error = errno;
    ::close(descriptor);
    return error == EWOULDBLOCK ? Result::HeldElsewhere : Result::Failed;
}

std::optional<unsigned> peerUid(qintptr socketDescriptor)
{
    if (socketDescriptor < 0)
        return std::nullopt;
    ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0
        || length != sizeof credentials)
        return std::nullopt;
    return static_cast<unsigned>(credentials.uid);
}

bool sendHandOver(const QString& socketPath, const QString& commandLine, int timeoutMs)
{
    if (socketPath.isEmpty())
        return false;
    QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime())))
        return false;
    // The runtime folder is the user's own, but a socket that another user
    // managed to put there gets nothing.
    auto uid = peerUid(socket.socketDescriptor());
    if (!uid || *uid != ::getuid())
        return false;
    socket.write(encodeHandOver(commandLine));
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return false;
    }
    char answer = 0;
    return socket.getChar(&answer) && answer == HandOverAck;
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
        if (!uid || *uid != ::getuid()) {
            socket->abort();
            continue;
        }
        // Room for one whole message and one byte more, which marks it as
        // too long; the sender's extra bytes are never buffered.
        socket->setReadBufferSize(HeaderBytes + MaxHandOverBytes + 1);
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
        if (socket->bytesAvailable() > HeaderBytes + static_cast<qint64>(MaxHandOverBytes))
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
