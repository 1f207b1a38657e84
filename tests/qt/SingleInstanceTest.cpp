/*
 * Checks the parts a second launch uses to find and reach a running reader. It covers the
 * hand-over message, which is a 4-byte header followed by UTF-16 text, and the three outcomes of
 * decoding it. It covers the lock and socket paths derived from an identity of executable,
 * settings folder and display under a runtime folder, and how the display and runtime folder are
 * read from the environment. It also covers the socket helpers that send a hand-over and report
 * the user at the other end. ScopedEnvironment puts back every variable a test changes, and each
 * socket or folder lives in a temporary folder.
 */
#include "qt/SingleInstance.h"

#include "tests/support/TestSupport.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zelbo {
namespace {

TEST(HandOverMessageTest, EncodesAndDecodesUtf16Text)
{
    // A null string, a plain path, Cyrillic with a backslash, and a character outside the basic
    // plane, which takes two UTF-16 units.
    const QString texts[] = {
        QString(),
        QStringLiteral("/home/reader/books/book.fb2"),
        QStringLiteral("/книги/Война и мир.fb2.zip\\war.fb2"),
        QString::fromUtf16(u"\U0001F4D6 \"quoted\""),
    };
    for (const auto& text : texts) {
        QByteArray bytes = encodeHandOver(text);
        // The size is four header bytes plus two per UTF-16 unit: in the last case the book emoji
        // counts as two units, the space as one and the quoted word as eight, so 4 + 2 × 11 = 26
        // bytes.
        ASSERT_EQ(bytes.size(), 4 + 2 * text.size());
        // Filled beforehand so that a match proves the decoder overwrote it, including with the
        // null text of the first case.
        QString decoded = QStringLiteral("unchanged");
        EXPECT_EQ(decodeHandOver(bytes, decoded), HandOverStatus::Complete);
        EXPECT_EQ(decoded, text);
        // Dropping the last byte of a non-empty message leaves a whole header that promises more
        // than follows, which must read as waiting for more rather than as broken.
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
    // Malformed is final, while Incomplete means more bytes may still arrive; a too-short header
    // is Incomplete, and so is a header at the cap whose text has not come yet.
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
        // The hex of the failing bytes is printed so the failing case can be told apart.
        EXPECT_EQ(decodeHandOver(c.bytes, text), c.status) << c.bytes.toHex().constData();
    }
    // Text over the cap is cut to it when sent, never refused whole.
    QString huge(MaxHandOverBytes, QLatin1Char('x'));
    // MaxHandOverBytes characters would need twice that many bytes; the sender cuts them to
    // MaxHandOverBytes bytes, which decode back to MaxHandOverBytes / 2 characters.
    QString decoded;
    EXPECT_EQ(decodeHandOver(encodeHandOver(huge), decoded), HandOverStatus::Complete);
    EXPECT_EQ(decoded.size(), MaxHandOverBytes / 2);
}

TEST(InstanceEndpointTest, NamedPerExecutableSettingsFolderAndDisplay)
{
    const InstanceIdentity reader { QStringLiteral("/usr/bin/zelbo-reader"), QStringLiteral("/home/me/.config/zelbo"),
        QStringLiteral("x11::0") };
    const QString runtime = QStringLiteral("/run/user/1000");
    // The same identity asked twice must give the same paths, so a second launch finds the first
    // one's socket.
    auto first = instanceEndpoint(reader, runtime);
    ASSERT_FALSE(first.lockPath.isEmpty());
    // Both paths sit in the runtime folder under a fixed name prefix, and the lock and the socket
    // never share a path.
    EXPECT_TRUE(first.lockPath.startsWith(runtime + QStringLiteral("/zelbo-"))) << first.lockPath.toStdString();
    EXPECT_TRUE(first.socketPath.startsWith(runtime + QStringLiteral("/zelbo-")));
    EXPECT_NE(first.lockPath, first.socketPath);
    EXPECT_EQ(instanceEndpoint(reader, runtime).socketPath, first.socketPath);

    struct Case {
        const char* name;
        InstanceIdentity identity;
    };
    // Each case changes one part of the identity, or leaves out the display; every change must
    // move both the lock path and the socket path.
    const Case others[] = {
        { "executable", { QStringLiteral("/opt/zelbo/zelbo-reader"), reader.settingsFolder, reader.display } },
        { "settings folder", { reader.executablePath, QStringLiteral("/tmp/other"), reader.display } },
        { "display", { reader.executablePath, reader.settingsFolder, QStringLiteral("x11::1") } },
        { "no display", { reader.executablePath, reader.settingsFolder, QString() } },
        // Parts are kept apart: moving a character from one to the next is another reader.
        { "split", { QStringLiteral("/usr/bin/zelbo-reader/"), QStringLiteral("home/me/.config/zelbo"), reader.display } },
    };
    for (const auto& other : others) {
        auto endpoint = instanceEndpoint(other.identity, runtime);
        EXPECT_NE(endpoint.lockPath, first.lockPath) << other.name;
        EXPECT_NE(endpoint.socketPath, first.socketPath) << other.name;
    }
    // Without a runtime folder there is nowhere to put the socket, so the path comes back empty.
    EXPECT_TRUE(instanceEndpoint(reader, QString()).socketPath.isEmpty()) << "no runtime folder, no endpoint";
}

// Sets environment variables for the life of the object and puts back what
// was there.
class ScopedEnvironment {
public:
    void set(const char* name, const QByteArray& value)
    {
        remember(name);
        qputenv(name, value);
    }
    void unset(const char* name)
    {
        remember(name);
        qunsetenv(name);
    }
    // Puts back each remembered variable: its saved value, or unset if it was unset before the
    // first change.
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                qputenv(name.c_str(), *value);
            else
                qunsetenv(name.c_str());
        }
    }

private:
    // Only the first call for a name records anything, so a variable changed twice is restored to
    // what it was before either change; an empty optional stands for unset, which is not the same
    // as set to an empty value.
    void remember(const char* name)
    {
        if (std::none_of(m_saved.begin(), m_saved.end(), [&](const auto& saved) { return saved.first == name; }))
            m_saved.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<QByteArray>>> m_saved;
};

TEST(InstanceEndpointTest, DisplayOfTheSession)
{
    struct Case {
        const char* wayland;
        const char* x11;
        QString display;
    };
    // A non-empty WAYLAND_DISPLAY wins over DISPLAY; an empty one counts as absent, so the third
    // case falls back to DISPLAY; with neither set, the display is a null string.
    const Case cases[] = {
        { "wayland-1", ":0", QStringLiteral("wayland:wayland-1") },
        { nullptr, ":1", QStringLiteral("x11::1") },
        { "", "localhost:10.0", QStringLiteral("x11:localhost:10.0") },
        { nullptr, nullptr, QString() },
    };
    for (const auto& c : cases) {
        // One environment per case, so each case's variables are restored before the next case
        // sets its own.
        ScopedEnvironment environment;
        c.wayland ? environment.set("WAYLAND_DISPLAY", c.wayland) : environment.unset("WAYLAND_DISPLAY");
        c.x11 ? environment.set("DISPLAY", c.x11) : environment.unset("DISPLAY");
        EXPECT_EQ(sessionDisplay(), c.display) << (c.x11 ? c.x11 : "none");
    }
}

TEST(InstanceEndpointTest, RuntimeFolderOrAPrivateOneUnderTheTemporaryFolder)
{
    test::TemporaryFolder folder;
    const QString given = QString::fromStdString((folder / "runtime").string());
    std::filesystem::create_directories(folder / "runtime");
    ScopedEnvironment environment;
    environment.set("XDG_RUNTIME_DIR", given.toUtf8());
    // An existing folder named by XDG_RUNTIME_DIR is used as given.
    EXPECT_EQ(runtimeFolder(), given);

    // Unset, or naming no folder: a folder of this user's own under TMPDIR.
    environment.set("TMPDIR", QByteArray::fromStdString((folder / "tmp").string()));
    std::filesystem::create_directories(folder / "tmp");
    // The fallback is a folder under TMPDIR named with a fixed prefix and this user's numeric id.
    const auto own = folder / "tmp" / ("zelbo-" + std::to_string(::getuid()));
    // An unset XDG_RUNTIME_DIR and one naming a folder that does not exist both lead to the
    // fallback, which is created on the first pass and reused on the second.
    for (bool unset : { true, false }) {
        if (unset)
            environment.unset("XDG_RUNTIME_DIR");
        else
            environment.set("XDG_RUNTIME_DIR", QByteArray::fromStdString((folder / "missing").string()));
        EXPECT_EQ(runtimeFolder().toStdString(), own.string());
        EXPECT_TRUE(std::filesystem::is_directory(own));
        // Only the owner may read, write and enter the folder; group and others get nothing.
        EXPECT_EQ(std::filesystem::status(own).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
    }

    // Made open to others since: closed again.
    std::filesystem::permissions(own, std::filesystem::perms::group_all | std::filesystem::perms::others_all,
        std::filesystem::perm_options::add);
    // After group and others were given every right, a new lookup returns the same folder with
    // those rights taken away again.
    EXPECT_EQ(runtimeFolder().toStdString(), own.string());
    EXPECT_EQ(std::filesystem::status(own).permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_all);

    // A link or a file in its place is nobody's runtime folder.
    std::filesystem::remove(own);
    // A link is refused even when it points to a real folder: the result is empty rather than the
    // link's target.
    std::filesystem::create_directory_symlink(folder / "runtime", own);
    EXPECT_TRUE(runtimeFolder().isEmpty());
    std::filesystem::remove(own);
    // A plain file at the fallback path is refused in the same way.
    test::writeFileBytes(own, "x");
    EXPECT_TRUE(runtimeFolder().isEmpty());
}

TEST(HandOverSendTest, NobodyListeningMeansNoHandOver)
{
    test::TemporaryFolder folder;
    // The socket path names nothing, so the send reports false.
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
    // The client's connection is confirmed before the server is asked for it, so the accepted
    // socket is the client's other end.
    ASSERT_TRUE(client.waitForConnected(2000));
    ASSERT_TRUE(server.waitForNewConnection(2000));
    QLocalSocket* accepted = server.nextPendingConnection();
    ASSERT_NE(accepted, nullptr);
    // Both ends belong to this process, so each reports the current user's id.
    EXPECT_EQ(peerUid(accepted->socketDescriptor()), static_cast<unsigned>(::getuid()));
    EXPECT_EQ(peerUid(client.socketDescriptor()), static_cast<unsigned>(::getuid()));
    // An invalid descriptor gives no user at all.
    EXPECT_EQ(peerUid(-1), std::nullopt);
}

}
}
