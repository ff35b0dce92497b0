// The Unix stream sockets behind the message channels: making a listening socket
// without clobbering what is at its path, connecting with a bounded wait, and
// checking that the other end belongs to our own user.
#ifndef TOVEL_PLATFORM_LOCALSOCKET_H
#define TOVEL_PLATFORM_LOCALSOCKET_H

#include <QByteArray>
#include <QString>

namespace LocalSocket {

// How long a connect or a write may wait on one peer before giving up on it.
constexpr int WaitMs = 2000;

// Listens on `path` (close-on-exec, non-blocking, mode 0600). Nothing at the path:
// bind there. A socket of our own user that refuses connections is stale and is
// replaced. Anything else (a file, a folder, a link, a live socket, another user's
// socket) is left alone: -1, with the reason in `error`.
int listenAt(const QByteArray &path, QString *error);

// Connects to `path`, waiting at most WaitMs; the returned socket keeps that
// bound for its writes. -1 with errno set on failure.
int connectTo(const QByteArray &path);

// True when the process at the other end of the connected socket `fd` runs as
// our own user.
bool peerIsOwnUser(int fd);

// True when `path` is a socket file (not a link) owned by our user.
bool isOwnSocketFile(const QByteArray &path);

// Writes all of `bytes`, across partial writes and interruptions, never raising
// SIGPIPE. False when the peer went away or did not take them within the wait.
bool writeAll(int fd, const QByteArray &bytes);

} // namespace LocalSocket

#endif
