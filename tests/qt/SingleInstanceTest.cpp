#include "qt/SingleInstance.h"

#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <unistd.h>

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

TEST(HandOverMessageTest, EncodesAndDecodesUtf16Text)
{
    const QString texts[] = {
        QString(),
        QStringLiteral("/home/reader/books/book.fb2"),
        QStringLiteral("/книги/Война и мир.fb2.zip\\war.fb2"),
        QString::fromUtf16(u"\U0001F4D6 \"quoted\""),
    };
    for (const auto& text : texts) {
        QByteArray bytes = encodeHandOver(text);
        ASSERT_EQ(bytes.size(), 4 + 2 * text.size());
        QString decoded = QStringLiteral("unchanged");
        EXPECT_EQ(decodeHandOver(bytes, decoded), HandOverStatus::Complete);
        EXPECT_EQ(decoded, text);
        if (!text.isEmpty()) {
            QString partial;
            EXPECT_EQ(decodeHandOver(bytes.left(bytes.size() - 1), partial), HandOverStatus::Incomplete);
        }
    }
}

TEST(HandOverMessageTest, RejectsMalformedHeadersAndTrailingBytes)
{
    struct Case {
        QByteArray bytes;
        HandOverStatus status;
    };
    const Case cases[] = {
        { QByteArray("\x03\x00\x00\x00" "abc", 7), HandOverStatus::Malformed }, // odd count
        { QByteArray("\x02\x00\x01\x00", 4), HandOverStatus::Malformed }, // 65538 bytes: over the cap
        { QByteArray("\xFF\xFF\xFF\xFF", 4), HandOverStatus::Malformed },
        { QByteArray("\x02\x00\x00\x00" "a\0b", 7), HandOverStatus::Malformed }, // a byte after the message
        { QByteArray("\x02\x00", 2), HandOverStatus::Incomplete },
        { QByteArray("\x00\x00\x01\x00", 4), HandOverStatus::Incomplete }, // exactly the cap is allowed
    };
    for (const auto& c : cases) {
        QString text;
        EXPECT_EQ(decodeHandOver(c.bytes, text), c.status) << c.bytes.toHex().constData();
    }
    // Text over the cap is cut to it when sent, never refused whole.
    QString huge(MaxHandOverBytes, QLatin1Char('x'));
    QString decoded;
    EXPECT_EQ(decodeHandOver(encodeHandOver(huge), decoded), HandOverStatus::Complete);
    EXPECT_EQ(decoded.size(), MaxHandOverBytes / 2);
}

TEST(InstanceEndpointTest, NamedPerExecutableInTheRuntimeFolder)
{
    auto first = instanceEndpoint(QStringLiteral("/usr/bin/zelbo-reader"));
    auto again = instanceEndpoint(QStringLiteral("/usr/bin/zelbo-reader"));
    auto other = instanceEndpoint(QStringLiteral("/opt/zelbo/zelbo-reader"));
    ASSERT_FALSE(first.lockPath.isEmpty());
    EXPECT_EQ(first.lockPath, again.lockPath);
    EXPECT_EQ(first.socketPath, again.socketPath);
    EXPECT_NE(first.lockPath, other.lockPath);
    EXPECT_NE(first.socketPath, other.socketPath);
    EXPECT_NE(first.lockPath, first.socketPath);
}

TEST(InstanceLockTest, SecondHolderIsRefusedUntilTheFirstGoes)
{
    test::TemporaryFolder folder;
    QString path = QString::fromStdString((folder / "instance.lock").string());
    std::unique_ptr<InstanceLock> first;
    ASSERT_EQ(InstanceLock::tryAcquire(path, first), InstanceLock::Result::Acquired);
    std::unique_ptr<InstanceLock> second;
    EXPECT_EQ(InstanceLock::tryAcquire(path, second), InstanceLock::Result::HeldElsewhere);
    EXPECT_EQ(second, nullptr);
    first.reset();
    EXPECT_EQ(InstanceLock::tryAcquire(path, second), InstanceLock::Result::Acquired);
    EXPECT_EQ(InstanceLock::tryAcquire(QString::fromStdString((folder / "no" / "x.lock").string()), first),
        InstanceLock::Result::Failed);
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

TEST_F(InstanceServerTest, NobodyListeningMeansNoHandOver)
{
    EXPECT_FALSE(sendHandOver(QString::fromStdString((folder / "absent.socket").string()), QStringLiteral("x"), 500));
}

TEST(PeerUidTest, ReportsTheUserAtTheOtherEnd)
{
    test::TemporaryFolder folder;
    QString socketPath = QString::fromStdString((folder / "peer.socket").string());
    QLocalServer server;
    ASSERT_TRUE(server.listen(socketPath));
    QLocalSocket client;
    client.connectToServer(socketPath);
    ASSERT_TRUE(client.waitForConnected(2000));
    ASSERT_TRUE(server.waitForNewConnection(2000));
    QLocalSocket* accepted = server.nextPendingConnection();
    ASSERT_NE(accepted, nullptr);
    EXPECT_EQ(peerUid(accepted->socketDescriptor()), static_cast<unsigned>(::getuid()));
    EXPECT_EQ(peerUid(client.socketDescriptor()), static_cast<unsigned>(::getuid()));
    EXPECT_EQ(peerUid(-1), std::nullopt);
}

}
}
