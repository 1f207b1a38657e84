/*
 * Tests the local-socket server that takes a command line handed over by a second start. Each test
 * listens on a socket in a fresh temporary folder and records every text the server emits in
 * received. Clients run on their own threads with blocking QLocalSocket calls. Meanwhile the test
 * thread spins the event loop with spinUntil so the server can read and answer. Each thread is
 * joined before its results are checked.
 */
#include "qt/InstanceServer.h"

#include "qt/SingleInstance.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocalSocket>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace zelbo {
namespace {

// Runs the event loop until `done` holds or the time is up.
template <typename Predicate>
bool spinUntil(Predicate done, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        // Events run in slices of at most 20 ms, so the predicate is rechecked often; false means
        // the time ran out first.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class InstanceServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        socketPath = QString::fromStdString((folder / "instance.socket").string());
        ASSERT_TRUE(server.listen(socketPath));
        QObject::connect(&server, &InstanceServer::received, [this](const QString& text) { received.push_back(text); });
    }

    test::TemporaryFolder folder;
    QString socketPath;
    InstanceServer server;
    std::vector<QString> received;
};

TEST_F(InstanceServerTest, HandsOverTheCommandLineAndWaitsForTheAnswer)
{
    std::atomic<int> result { -1 };
    const QString commandLine = QStringLiteral("/книги/book.fb2");
    // -1 means the sender is still waiting. The thread stores 1 or 0 so the test thread, busy
    // spinning the loop, can see when it ends.
    std::thread sender([&] { result = sendHandOver(socketPath, commandLine, 5000) ? 1 : 0; });
    bool answered = spinUntil([&] { return result != -1; });
    sender.join();
    ASSERT_TRUE(answered);
    EXPECT_EQ(result, 1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], commandLine);
}

TEST_F(InstanceServerTest, MalformedOrOversizedMessagesAreDroppedWithoutAnswer)
{
    const QByteArray messages[] = {
        QByteArray("\x03\x00\x00\x00" "abc", 7),
        QByteArray("\x00\x00\x10\x00", 4) + QByteArray(100000, 'x'),
        QByteArray("\x02\x00\x00\x00" "a\0" "extra", 11),
    };
    for (const auto& message : messages) {
        std::atomic<int> state { 0 }; // 1: dropped without an answer, 2: answered
        std::thread sender([&] {
            QLocalSocket socket;
            socket.connectToServer(socketPath);
            if (!socket.waitForConnected(5000))
                return;
            socket.write(message);
            socket.waitForBytesWritten(2000);
            bool answered = socket.waitForReadyRead(3000);
            state = answered ? 2 : 1;
        });
        // If the client never connects, state stays 0, spinUntil runs out after 8 s and done fails
        // the test.
        bool done = spinUntil([&] { return state != 0; }, 8000);
        sender.join();
        EXPECT_TRUE(done);
        // A drop shows as the client's 3 s wait for a reply running out; the first eight bytes in
        // hex tell which case failed.
        EXPECT_EQ(state, 1) << message.left(8).toHex().constData();
    }
    EXPECT_TRUE(received.empty());

    // The server still serves a good message afterwards.
    std::atomic<int> result { -1 };
    std::thread sender([&] { result = sendHandOver(socketPath, QStringLiteral("-d"), 5000) ? 1 : 0; });
    spinUntil([&] { return result != -1; });
    sender.join();
    EXPECT_EQ(result, 1);
    // One in all, so none of the bad messages before it was delivered.
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(InstanceServerTest, ConnectionsThatHoldTheirMessageBackAreCappedInNumberAndBytes)
{
    // Clients of the same user that connect, send most of a message and wait:
    // each would keep its bytes in the reader until its timeout.
    constexpr int Clients = 40;
    std::atomic<int> connected { 0 };
    std::atomic<bool> release { false };
    std::thread clients([&] {
        std::vector<std::unique_ptr<QLocalSocket>> sockets;
        for (int i = 0; i < Clients; ++i) {
            auto socket = std::make_unique<QLocalSocket>();
            socket->connectToServer(socketPath);
            if (!socket->waitForConnected(2000))
                continue;
            socket->write(QByteArray("\x00\x00\x01\x00", 4) + QByteArray(60000, 'x'));
            socket->waitForBytesWritten(200);
            sockets.push_back(std::move(socket));
            ++connected;
        }
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    spinUntil([&] { return connected == Clients; }, 10000);
    // A predicate that never holds just runs the loop for 300 ms, letting the server take in what
    // the clients sent before the count is read.
    spinUntil([] { return false; }, 300);
    EXPECT_LE(server.pendingConnections(), 8);
    EXPECT_GT(server.pendingConnections(), 0);
    release = true;
    clients.join();
    // Setting release ends the client thread, which destroys its sockets; the pending count must
    // then fall to zero.
    spinUntil([&] { return server.pendingConnections() == 0; }, 3000);
    EXPECT_EQ(server.pendingConnections(), 0);

    // Once they are gone a real second start is served again.
    std::atomic<int> result { -1 };
    std::thread sender([&] { result = sendHandOver(socketPath, QStringLiteral("/books/a.txt"), 5000) ? 1 : 0; });
    spinUntil([&] { return result != -1; });
    sender.join();
    EXPECT_EQ(result, 1);
}

}
}
