/*
 * Implements both ends' framing of the hand-over and the sending side. The command line travels as
 * a little-endian byte count followed by UTF-16LE units. The lock and socket live in a private
 * runtime folder, named from a hash of the identity. sendHandOver puts these together:
 * localSocketAddress, then a nonblocking connect, a peer-uid check, the encoded frame, and one
 * acknowledgement byte, all within one deadline. encodeHandOver and decodeHandOver must keep the
 * same layout.
 */
#include "qt/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace zelbo {

QByteArray encodeHandOver(const QString& commandLine)
{
    // Oversized command lines are cut to what a receiver accepts, never sent
    // whole to be refused.
    auto units = std::min<qsizetype>(commandLine.size(), MaxHandOverBytes / 2);
    // The count is always even and at most MaxHandOverBytes. For example, "ab" encodes as 04 00 00
    // 00 61 00 62 00.
    auto byteCount = static_cast<quint32>(units * 2);
    QByteArray bytes;
    bytes.reserve(HandOverHeaderBytes + static_cast<qsizetype>(byteCount));
    for (int i = 0; i < HandOverHeaderBytes; ++i)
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
    // Fewer than four bytes cannot give the count yet, so the caller must wait for more.
    if (bytes.size() < HandOverHeaderBytes)
        return HandOverStatus::Incomplete;
    quint32 byteCount = 0;
    for (int i = 0; i < HandOverHeaderBytes; ++i)
        byteCount |= static_cast<quint32>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    // This is checked before waiting for the body, so an oversized or odd count is refused without
    // reading it.
    if (byteCount > MaxHandOverBytes || byteCount % 2 != 0)
        return HandOverStatus::Malformed;
    auto total = static_cast<qsizetype>(HandOverHeaderBytes + byteCount);
    if (bytes.size() < total)
        return HandOverStatus::Incomplete;
    if (bytes.size() > total)
        return HandOverStatus::Malformed; // one message per connection
    commandLine.clear();
    commandLine.reserve(static_cast<qsizetype>(byteCount / 2));
    for (qsizetype i = HandOverHeaderBytes; i < total; i += 2) {
        auto low = static_cast<unsigned char>(bytes[i]);
        auto high = static_cast<unsigned char>(bytes[i + 1]);
        // Each unit is rebuilt from its low and high byte, mirroring encodeHandOver.
        commandLine.append(QChar(static_cast<char16_t>(low | (high << 8))));
    }
    return HandOverStatus::Complete;
}

QString sessionDisplay()
{
    // When both variables are set, the Wayland display decides.
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (!wayland.isEmpty())
        return QStringLiteral("wayland:") + wayland;
    const QString x11 = qEnvironmentVariable("DISPLAY");
    if (!x11.isEmpty())
        return QStringLiteral("x11:") + x11;
    return {};
}

QString runtimeFolder()
{
    const QByteArray given = qgetenv("XDG_RUNTIME_DIR");
    struct stat status {};
    // Only an absolute path to an existing folder is taken; anything else falls back to the
    // temporary folder.
    if (!given.isEmpty() && given.startsWith('/') && ::stat(given.constData(), &status) == 0 && S_ISDIR(status.st_mode))
        return QFile::decodeName(given);

    // The lock and the socket of a user must not be where another user can
    // put or remove files: a folder of the user's own, closed to others.
    const uid_t user = ::getuid();
    const QByteArray folder
        = QFile::encodeName(QDir::tempPath()) + "/zelbo-" + QByteArray::number(static_cast<qulonglong>(user));
    // A folder that already exists is accepted here but must pass the checks below.
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    // lstat does not follow links, so a link placed at this path fails the folder test, and a
    // folder owned by anyone else is refused.
    if (::lstat(folder.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != user)
        return {};
    // Group or other permission bits are removed; if that fails, there is no folder.
    if ((status.st_mode & 077) != 0 && ::chmod(folder.constData(), 0700) != 0)
        return {};
    return QFile::decodeName(folder);
}

InstanceEndpoint instanceEndpoint(const InstanceIdentity& identity, const QString& runtimeFolder)
{
    if (runtimeFolder.isEmpty())
        return {};
    // Parts joined by a character no path or display name holds.
    const QString key = identity.executablePath + QChar(0) + identity.settingsFolder + QChar(0) + identity.display;
    // The key is the first 16 hex digits of SHA-256, which keeps the name short;
    // localSocketAddress refuses paths that do not fit sun_path.
    QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    QString base = runtimeFolder + QStringLiteral("/zelbo-") + QString::fromLatin1(hash);
    return { base + QStringLiteral(".lock"), base + QStringLiteral(".socket") };
}

std::optional<unsigned> peerUid(qintptr socketDescriptor)
{
    if (socketDescriptor < 0)
        return std::nullopt;
    ucred credentials {};
    socklen_t length = sizeof credentials;
    // A short or failed read of the credentials gives nothing rather than a wrong uid.
    if (::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0
        || length != sizeof credentials)
        return std::nullopt;
    return static_cast<unsigned>(credentials.uid);
}

std::optional<sockaddr_un> localSocketAddress(const QString& socketPath)
{
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The length must be strictly below sun_path's size, so the zeroed address keeps a terminating
    // zero.
    if (path.isEmpty() || static_cast<size_t>(path.size()) >= sizeof address.sun_path)
        return std::nullopt;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    return address;
}

namespace {

// Waits until `socket` is ready for `events` or the deadline passes.
bool waitFor(int socket, short events, const QDeadlineTimer& deadline)
{
    for (;;) {
        pollfd entry { socket, events, 0 };
        auto left = deadline.remainingTime();
        // Each wait is capped at 60000 ms and the deadline is checked again. A remaining time of
        // -1 from a deadline that never expires makes poll wait without limit.
        int ready = ::poll(&entry, 1, static_cast<int>(std::min<qint64>(left, 60000)));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
        // poll timed out or was interrupted; it is tried again only while time is left.
        if (deadline.hasExpired())
            return false;
    }
}

// Connects to a local socket; a full backlog (the other start is busy) is
// tried again until the deadline.
bool connectTo(int socket, const sockaddr_un& address, const QDeadlineTimer& deadline)
{
    for (;;) {
        if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            return true;
        if (errno == EINTR)
            continue;
        // The nonblocking connect finishes later: once the socket is writable, SO_ERROR tells
        // whether it succeeded.
        if (errno == EINPROGRESS) {
            int error = 0;
            socklen_t length = sizeof error;
            return waitFor(socket, POLLOUT, deadline)
                && ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
        }
        // EAGAIN means the listener's backlog is full; it is retried every 10 ms until the
        // deadline.
        if (errno != EAGAIN || deadline.hasExpired())
            return false;
        ::usleep(10000);
    }
}

}

bool sendHandOver(const QString& socketPath, const QString& commandLine, int timeoutMs)
{
    const std::optional<sockaddr_un> address = localSocketAddress(socketPath);
    if (!address)
        return false;

    QDeadlineTimer deadline(timeoutMs);
    // The socket is nonblocking so that no call waits past the deadline, and it is not inherited
    // across exec.
    int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0)
        return false;
    // Every exit of the lambda leads to the single close below.
    auto answered = [&] {
        if (!connectTo(socket, *address, deadline))
            return false;
        // The runtime folder is the user's own, but a socket that another
        // user managed to put there gets nothing.
        auto uid = peerUid(socket);
        if (!uid || *uid != ::getuid())
            return false;
        const QByteArray message = encodeHandOver(commandLine);
        for (qsizetype sent = 0; sent < message.size();) {
            // MSG_NOSIGNAL makes a closed peer give an error instead of a SIGPIPE.
            ssize_t count = ::send(socket, message.constData() + sent, static_cast<size_t>(message.size() - sent),
                MSG_NOSIGNAL);
            if (count > 0)
                sent += count;
            else if (count < 0 && errno != EINTR && (errno != EAGAIN || !waitFor(socket, POLLOUT, deadline)))
                return false;
        }
        for (;;) {
            char answer = 0;
            ssize_t count = ::recv(socket, &answer, 1, 0);
            // Only the acknowledgement byte counts as handed over; any other byte is a refusal.
            if (count == 1)
                return answer == HandOverAck;
            // A count of 0 means the other start closed without answering.
            if (count == 0 || (errno != EINTR && (errno != EAGAIN || !waitFor(socket, POLLIN, deadline))))
                return false;
        }
    }();
    ::close(socket);
    return answered;
}

}
