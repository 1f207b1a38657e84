#include "qt/SingleInstance.h"

#include "tests/support/TestSupport.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <gtest/gtest.h>

#include <unistd.h>

namespace zelbo {
namespace {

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

TEST(HandOverSendTest, NobodyListeningMeansNoHandOver)
{
    test::TemporaryFolder folder;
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
