#include "qt/InstanceServer.h"

#include "qt/SingleInstance.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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
// Room for one whole message and one byte more, which marks it as too long;
// the sender's extra bytes are never read.
constexpr qsizetype ReadLimit = HandOverHeaderBytes + MaxHandOverBytes + 1;

}

// One accepted connection: its socket, what it sent so far, and its timeout.
// Deleting it closes the socket.
class InstanceServer::Connection final : public QObject {
public:
    Connection(int socket, InstanceServer& server)
        : QObject(&server)
        , m_socket(socket)
        , m_notifier(socket, QSocketNotifier::Read)
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, [this, &server] { server.readFrom(*this); });
        QTimer::singleShot(ReceiveTimeoutMs, this, [this] { drop(); });
    }

    ~Connection() override
    {
        m_notifier.setEnabled(false);
        ::close(m_socket);
    }

    int socket() const { return m_socket; }
    QByteArray& bytes() { return m_bytes; }

    // Closed once control is back in the event loop: this may run inside
    // the connection's own notifier.
    void drop()
    {
        m_notifier.setEnabled(false);
        deleteLater();
    }

private:
    int m_socket;
    QSocketNotifier m_notifier;
    QByteArray m_bytes;
};

InstanceServer::InstanceServer(QObject* parent)
    : QObject(parent)
{
}

InstanceServer::~InstanceServer()
{
    if (m_socket >= 0) {
        ::close(m_socket);
        // Gone with the holder of the lock, as a second start must not find
        // a socket that no one answers.
        ::unlink(QFile::encodeName(m_socketPath).constData());
    }
}

bool InstanceServer::listen(const QString& socketPath)
{
    const std::optional<sockaddr_un> address = localSocketAddress(socketPath);
    if (!address || m_socket >= 0)
        return false;
    const char* path = address->sun_path;
    ::unlink(path);
    int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0)
        return false;
    // Only the user may connect; the peer's uid is checked as well.
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0
        || ::chmod(path, S_IRUSR | S_IWUSR) != 0 || ::listen(socket, SOMAXCONN) != 0) {
        ::close(socket);
        return false;
    }
    m_socket = socket;
    m_socketPath = socketPath;
    auto* notifier = new QSocketNotifier(socket, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &InstanceServer::acceptConnections);
    return true;
}

void InstanceServer::acceptConnections()
{
    for (;;) {
        int socket = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (socket < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        auto uid = peerUid(socket);
        if (!uid || *uid != ::getuid() || m_pending >= MaxPendingConnections) {
            ::close(socket);
            continue;
        }
        ++m_pending;
        auto* connection = new Connection(socket, *this);
        connect(connection, &QObject::destroyed, this, [this] { --m_pending; });
        readFrom(*connection);
    }
}

void InstanceServer::readFrom(Connection& connection)
{
    QByteArray& bytes = connection.bytes();
    bool ended = false;
    while (bytes.size() < ReadLimit) {
        char block[4096];
        auto wanted = std::min<qsizetype>(sizeof block, ReadLimit - bytes.size());
        ssize_t count = ::read(connection.socket(), block, static_cast<size_t>(wanted));
        if (count > 0) {
            bytes.append(block, count);
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        ended = count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
    }
    QString commandLine;
    switch (decodeHandOver(bytes, commandLine)) {
    case HandOverStatus::Incomplete:
        // A sender that hung up before its message was whole is gone.
        if (ended || bytes.size() > HandOverHeaderBytes + static_cast<qsizetype>(MaxHandOverBytes))
            connection.drop();
        return;
    case HandOverStatus::Malformed:
        connection.drop();
        return;
    case HandOverStatus::Complete:
        break;
    }
    emit received(commandLine);
    // One byte into a fresh socket's empty buffer; a sender already gone
    // raises no signal.
    [[maybe_unused]] auto sent = ::send(connection.socket(), &HandOverAck, 1, MSG_NOSIGNAL);
    connection.drop();
}

}
