#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace zelbo {

// The hand-over between two starts of the same executable. The first start
// holds a lock file and listens on a local socket, both named from a hash of
// the executable's path and kept in the user's runtime folder; a second start
// that finds the lock taken sends its command line through the socket, waits
// for the first to acknowledge it, and ends.
//
// A message is a 32-bit little-endian byte count followed by that many bytes
// of UTF-16LE text (no terminating zero). The count is even and at most
// MaxHandOverBytes; anything else is dropped unread. The answer is one byte.
inline constexpr quint32 MaxHandOverBytes = 65536;
inline constexpr char HandOverAck = '\x06';

QByteArray encodeHandOver(const QString& commandLine);

// What a receiver makes of the bytes it has so far.
enum class HandOverStatus { Incomplete, Complete, Malformed };
HandOverStatus decodeHandOver(const QByteArray& bytes, QString& commandLine);

// The names of the lock file and the socket for one executable: the user's
// runtime folder and "zelbo-" plus 16 hex digits of a hash of the path.
struct InstanceEndpoint {
    QString lockPath;
    QString socketPath;
};
InstanceEndpoint instanceEndpoint(const QString& executablePath);

// The lock a first start holds for the life of the process (an advisory lock
// on an open file, so a crashed holder leaves no stale lock behind).
class InstanceLock {
public:
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    enum class Result { Acquired, HeldElsewhere, Failed };
    // Takes the lock without waiting. `lock` is set only when it is acquired.
    static Result tryAcquire(const QString& path, std::unique_ptr<InstanceLock>& lock);

private:
    explicit InstanceLock(int descriptor)
        : m_descriptor(descriptor)
    {
    }
    int m_descriptor;
};

// The sending side, run by a start that found the lock taken: connects, sends
// the command line and waits for the acknowledgement. False when there is no
// one to take it (the other start is still starting or gone, or the socket
// belongs to another user); the caller then runs normally.
bool sendHandOver(const QString& socketPath, const QString& commandLine, int timeoutMs);

// The receiving side, owned by the first start's frame. Connections from other
// users are refused; a message that is malformed, oversized or does not arrive
// in time is dropped. A well-formed message is passed on through `received`
// (synchronously, so the receiver can post its own request) and then answered.
class InstanceServer final : public QObject {
    Q_OBJECT
public:
    explicit InstanceServer(QObject* parent = nullptr);
    ~InstanceServer() override;

    // Starts listening; a socket file left by a crashed holder of the lock is
    // removed first (only the holder of the lock calls this).
    bool listen(const QString& socketPath);

signals:
    void received(const QString& commandLine);

private:
    void acceptConnections();
    void readFrom(QLocalSocket* socket);

    QLocalServer* m_server;
};

// The uid of the process at the other end of a connected local socket.
std::optional<unsigned> peerUid(qintptr socketDescriptor);

}
