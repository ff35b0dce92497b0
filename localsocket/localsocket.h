// Unix stream sockets between processes of one user, for both ends of the player's
// control socket and for the message channels: making a listening socket without
// clobbering what lies at its path, connecting and moving bytes within an absolute
// deadline, and checking that the other end runs as our own user. "Our own user" is
// always the effective user id.
//
// What listenAt() does with what already lies at its path (lstat, so a link is never
// followed):
// - nothing: bind there;
// - a socket file of our own user that no socket holds any more (its process ended,
//   or closed it without removing it) is stale: it is removed and replaced;
// - anything else is left alone and refused with the reason: a file, a folder, a
//   link, another user's socket, and a live socket of ours. Live includes a socket
//   that is bound but not listening yet. A connect is refused there just as at a dead
//   one, but such a socket belongs to a running process between its bind and its
//   listen (a channel receiver starting up, a second player); removing it would leave
//   that process listening where nobody can reach it. So liveness is not asked with a
//   stream connect: a datagram connect is refused (ECONNREFUSED) only at a file that
//   no socket is bound to, and a stream socket bound there answers it with EPROTOTYPE,
//   listening or not.
#ifndef TOVEL_LOCALSOCKET_LOCALSOCKET_H
#define TOVEL_LOCALSOCKET_LOCALSOCKET_H

#include <chrono>
#include <cstddef>
#include <string>
#include <sys/types.h>
#include <sys/un.h>

namespace localsocket {

using Clock = std::chrono::steady_clock; // CLOCK_MONOTONIC
using Deadline = Clock::time_point;

// A wait that ends only when the peer acts, or when the descriptor is shut down.
constexpr Deadline NoDeadline = Deadline::max();
// No wait at all: a transfer takes what the socket has at once and reports TimedOut
// for the rest.
constexpr Deadline NoWait = Deadline::min();

enum class Transfer {
    Complete, // every byte moved (for waitFor: the descriptor is ready)
    Ended,    // the end of the stream, or an error: the peer has gone
    TimedOut, // the deadline came first
};

// The address of `path`; false when the path is empty or does not fit sun_path (it
// is never cut to fit: the shorter path could name some other socket).
bool addressOf(const std::string &path, sockaddr_un *address);

// A socket listening at a path of the file system, and the identity of the file it
// was bound to.
struct ListeningSocket
{
    int fd = -1;
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
};

// Listens at `path` following the rule above: close-on-exec, non-blocking, and the
// file has mode 0600 from its bind on (fchmod before bind, no umask). False, with the
// reason in `error` (naming the path), when the path is refused or anything fails.
bool listenAt(const std::string &path, ListeningSocket *socket, std::string *error);

// Closes the socket and removes its file if the file is still the one it bound; a
// file put there since is left alone. Does nothing once closed.
void closeListening(ListeningSocket *socket);

// `path` is a socket file (not a link) of our own user.
bool isOwnSocketFile(const std::string &path);
// `path` is a socket file of our own user that no socket holds: one listenAt()
// would replace.
bool isStaleSocket(const std::string &path);

// Connects a close-on-exec stream socket to `path`, giving up at `deadline` (also a
// listener whose queue is full does not hold it longer). The descriptor is blocking;
// the transfers below never block beyond their deadline on it. -1 with errno set on
// failure: ENAMETOOLONG for a path that does not fit, ETIMEDOUT when the deadline
// had passed before the connect could start.
int connectTo(const std::string &path, Deadline deadline);

// The process at the other end of the connected socket `fd` runs as our own user.
bool peerIsOwnUser(int fd);

// Waits until `fd` is ready for `events` (poll's), at most until `deadline`. A hang-up
// or an error counts as ready: the transfer that follows sees it.
Transfer waitFor(int fd, short events, Deadline deadline);

// Reads at least one byte and at most `capacity` (> 0) of what has arrived, waiting
// for the first until `deadline`; `*got` is how many.
Transfer readSome(int fd, void *buffer, size_t capacity, size_t *got, Deadline deadline);

// Reads exactly `length` bytes, across partial reads and interrupted calls. Bytes that
// never arrive leave the buffer as it was; `*got` (when given) counts those that did.
Transfer readFully(int fd, void *buffer, size_t length, Deadline deadline, size_t *got = nullptr);

// Writes all of `length` bytes, across partial writes and interrupted calls, never
// raising SIGPIPE; `*sent` (when given) counts those the peer took.
Transfer writeFully(int fd, const void *bytes, size_t length, Deadline deadline,
                    size_t *sent = nullptr);

} // namespace localsocket

#endif
