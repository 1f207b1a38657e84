#pragma once

#include <QObject>
#include <QString>

namespace zelbo {

// The receiving side, owned by the first start's frame. Connections from other
// users are refused; a message that is malformed, oversized or does not arrive
// in time is dropped. A well-formed message is passed on through `received`
// (synchronously, so the receiver can post its own request) and then answered.
// At most 8 connections wait for their message at once, each holding at most
// one message; more are closed as they come. Plain sockets watched by the
// event loop: the reader loads no network library for this one socket.
class InstanceServer final : public QObject {
    Q_OBJECT
public:
    explicit InstanceServer(QObject* parent = nullptr);
    ~InstanceServer() override;

    // Starts listening; a socket file left by a crashed holder of the lock is
    // removed first (only the holder of the lock calls this).
    bool listen(const QString& socketPath);

    // Connections accepted whose message has not been handled yet.
    int pendingConnections() const { return m_pending; }

signals:
    void received(const QString& commandLine);

private:
    class Connection;

    void acceptConnections();
    void readFrom(Connection& connection);

    int m_socket { -1 };
    QString m_socketPath;
    int m_pending { 0 };
};

}
