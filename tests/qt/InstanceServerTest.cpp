#include "qt/InstanceServer.h"

#include "qt/SingleInstance.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocalSocket>

#include <gtest/gtest.h>

#include <atomic>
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
        bool done = spinUntil([&] { return state != 0; }, 8000);
        sender.join();
        EXPECT_TRUE(done);
        EXPECT_EQ(state, 1) << message.left(8).toHex().constData();
    }
    EXPECT_TRUE(received.empty());

    // The server still serves a good message afterwards.
    std::atomic<int> result { -1 };
    std::thread sender([&] { result = sendHandOver(socketPath, QStringLiteral("-d"), 5000) ? 1 : 0; });
    spinUntil([&] { return result != -1; });
    sender.join();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(received.size(), 1u);
}

}
}
