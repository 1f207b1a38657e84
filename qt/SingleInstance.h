#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <sys/un.h>

#include <optional>

namespace zelbo {

// The hand-over between two starts of the same reader. The first start holds
// a lock file (InstanceLock) and listens on a local socket (InstanceServer),
// both named from a hash of what makes a reader the same one (its executable,
// its settings folder and the display it shows on) and kept in the user's
// runtime folder; a second start that finds the lock taken sends its command
// line through the socket, waits for the first to acknowledge it, and ends.
//
// A message is a 32-bit little-endian byte count followed by that many bytes
// of UTF-16LE text (no terminating zero): the start's arguments, its book's
// path absolute, separated by zero characters. The count is even and at most
// MaxHandOverBytes; anything else is dropped unread. The answer is one byte.
inline constexpr int HandOverHeaderBytes = 4;
inline constexpr quint32 MaxHandOverBytes = 65536;
inline constexpr char HandOverAck = '\x06';

QByteArray encodeHandOver(const QString& commandLine);

// What a receiver makes of the bytes it has so far.
enum class HandOverStatus { Incomplete, Complete, Malformed };
HandOverStatus decodeHandOver(const QByteArray& bytes, QString& commandLine);

// What a start hands over to only when it is the same for both: a reader
// of another settings folder would keep the book's state there, and one on
// another display (another login, a remote session) shows a window this
// start's user cannot see.
struct InstanceIdentity {
    QString executablePath;
    QString settingsFolder; // absolute
    QString display; // sessionDisplay()
};

// The display this process shows on: "wayland:" and WAYLAND_DISPLAY when it
// is set, else "x11:" and DISPLAY; empty without either.
QString sessionDisplay();

// The user's runtime folder: XDG_RUNTIME_DIR when it names a folder; else a
// folder under the temporary folder that belongs to this user and is open to
// no one else, "zelbo-" and the user id, made when missing. Empty when there
// is no safe one (the place is taken by someone else's file or a link).
QString runtimeFolder();

// The names of the lock file and the socket in a runtime folder: "zelbo-"
// plus 16 hex digits of a hash of the identity. Empty without a folder.
struct InstanceEndpoint {
    QString lockPath;
    QString socketPath;
};
InstanceEndpoint instanceEndpoint(const InstanceIdentity& identity, const QString& runtimeFolder);

// The sending side, run by a start that found the lock taken: connects, sends
// the command line and waits for the acknowledgement. False when there is no
// one to take it (the other start is still starting or gone, or the socket
// belongs to another user); the caller then runs normally.
bool sendHandOver(const QString& socketPath, const QString& commandLine, int timeoutMs);

// The uid of the process at the other end of a connected local socket.
std::optional<unsigned> peerUid(qintptr socketDescriptor);

// The address of the local socket at `socketPath`; nothing when the path is
// too long for one.
std::optional<sockaddr_un> localSocketAddress(const QString& socketPath);

}
