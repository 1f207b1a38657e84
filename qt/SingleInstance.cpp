#include "qt/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelbo {

QByteArray encodeHandOver(const QString& commandLine)
{
    // Oversized command lines are cut to what a receiver accepts, never sent
    // whole to be refused.
    auto units = std::min<qsizetype>(commandLine.size(), MaxHandOverBytes / 2);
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
    if (bytes.size() < HandOverHeaderBytes)
        return HandOverStatus::Incomplete;
    quint32 byteCount = 0;
    for (int i = 0; i < HandOverHeaderBytes; ++i)
        byteCount |= static_cast<quint32>(static_cast<unsigned char>(bytes[i])) << (8 * i);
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
        commandLine.append(QChar(static_cast<char16_t>(low | (high << 8))));
    }
    return HandOverStatus::Complete;
}

QString sessionDisplay()
{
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
    if (!given.isEmpty() && given.startsWith('/') && ::stat(given.constData(), &status) == 0 && S_ISDIR(status.st_mode))
        return QFile::decodeName(given);

    // The lock and the socket of a user must not be where another user can
    // put or remove files: a folder of the user's own, closed to others.
    const uid_t user = ::getuid();
    const QByteArray folder
        = QFile::encodeName(QDir::tempPath()) + "/zelbo-" + QByteArray::number(static_cast<qulonglong>(user));
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    if (::lstat(folder.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != user)
        return {};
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

}
