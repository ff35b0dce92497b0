/*
 * Makes, connects and uses Unix stream sockets, with waits bounded by an absolute deadline.
 * listenAt() examines the path, probes a socket file of our own user with a throwaway datagram
 * socket, and binds only when the path is free or nobody holds that socket. It records the
 * identity of the bound file, which closeListening() compares before removing anything. The
 * transfers try the system call first and sleep in waitFor() only when it would block;
 * millisecondsLeft() turns the deadline into a time-out before each sleep.
 */
#include "localsocket.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace localsocket {

namespace {

// What is left of `deadline` in whole milliseconds for poll(): rounded up, so that a
// wait never ends just short of it; 0 once it has passed, -1 for no deadline.
int millisecondsLeft(Deadline deadline)
{
    if (deadline == NoDeadline)
        return -1;
    const Deadline now = Clock::now();
    // Must come before the subtraction: NoWait is the lowest time point, and taking the current
    // time from it would overflow.
    if (deadline <= now)
        return 0;
    // With 1.2 ms left this gives 2. A wait beyond INT_MAX is clamped; waitFor() then simply polls
    // again for the rest.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    return left > INT_MAX ? INT_MAX : int(left);
}

// Only Nobody allows a removal. Unknown covers a probe that failed for another reason, and files
// listenAt() does not probe at all.
enum class Holder { Nobody, Live, Unknown };

// Whether a socket is bound to the socket file at `address`, listening or not: the
// kernel refuses a datagram connect only where no socket is bound, and answers
// EPROTOTYPE where a socket of another type is.
Holder holderOf(const sockaddr_un &address, int *error)
{
    const int probe = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0) {
        *error = errno;
        return Holder::Unknown;
    }
    const int result = connect(probe, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    *error = result == 0 ? 0 : errno;
    // The outcome is already in *error, because close() may change errno.
    close(probe);
    if (result == 0 || *error == EPROTOTYPE)
        return Holder::Live;
    return *error == ECONNREFUSED ? Holder::Nobody : Holder::Unknown;
}

bool isOwnSocket(const struct stat &st)
{
    return S_ISSOCK(st.st_mode) && st.st_uid == geteuid();
}

// What lies at a path that is not ours to replace, for the refusal.
std::string describe(const struct stat &st, Holder holder, int probeError)
{
    if (S_ISLNK(st.st_mode))
        return "a symbolic link";
    if (S_ISDIR(st.st_mode))
        return "a directory";
    if (S_ISREG(st.st_mode))
        return "a regular file";
    if (!S_ISSOCK(st.st_mode))
        return "a file that is not a socket";
    if (st.st_uid != geteuid())
        return "a socket of another user";
    if (holder == Holder::Live)
        return "a live socket, held by a running process";
    // Reached only for a socket of our own user, so the probe has run and probeError holds its
    // reason; the other cases, where it is still 0, have returned above.
    return std::string("a socket whose state is unknown (") + std::strerror(probeError) + ")";
}

std::string failure(const char *what, const std::string &path, int error)
{
    return std::string(what) + " " + path + ": " + std::strerror(error);
}

} // namespace

bool addressOf(const std::string &path, sockaddr_un *address)
{
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    // One byte is kept for the terminator: a 108-byte sun_path takes at most 107 bytes of path. An
    // empty path is refused because on Linux a leading zero byte does not name a file.
    if (path.empty() || path.size() >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool isOwnSocketFile(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && isOwnSocket(st);
}

bool isStaleSocket(const std::string &path)
{
    sockaddr_un address;
    int error = 0;
    // The order matters: the probe runs only once the path fits and the file is known to be a
    // socket of our own user.
    return addressOf(path, &address) && isOwnSocketFile(path) &&
           holderOf(address, &error) == Holder::Nobody;
}

// On failure *socket is left untouched, so a default one keeps fd -1 and closeListening() on it
// does nothing. On success the caller owns the descriptor and the file.
bool listenAt(const std::string &path, ListeningSocket *socket, std::string *error)
{
    sockaddr_un address;
    if (!addressOf(path, &address)) {
        *error = "socket path is too long (" + std::to_string(path.size()) + " bytes, at most " +
                 std::to_string(sizeof address.sun_path - 1) + "): " + path;
        return false;
    }

    struct stat st;
    if (lstat(path.c_str(), &st) == 0) {
        int probeError = 0;
        const Holder holder = isOwnSocket(st) ? holderOf(address, &probeError) : Holder::Unknown;
        if (holder != Holder::Nobody) {
            *error = path + " is " + describe(st, holder, probeError) + "; leaving it alone";
            return false;
        }
        // ENOENT means somebody else removed it first, which serves as well. If a new file appears
        // before the bind below, bind() fails with EADDRINUSE instead of replacing it.
        if (unlink(path.c_str()) != 0 && errno != ENOENT) {
            *error = failure("cannot remove the stale socket", path, errno);
            return false;
        }
    } else if (errno != ENOENT) {
        *error = failure("cannot examine", path, errno);
        return false;
    }

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        *error = failure("cannot create a socket for", path, errno);
        return false;
    }
    // The socket's mode becomes the file's at bind: only our user may connect.
    if (fchmod(fd, S_IRUSR | S_IWUSR) != 0 ||
        bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        *error = failure("cannot bind", path, errno);
        // No unlink here: when bind() fails, whatever lies at the path was not made by this call.
        close(fd);
        return false;
    }
    // The second lstat() reads the device and inode of the file just bound. From here on the file
    // is ours, so a failure removes it, after the message has been built from errno.
    if (listen(fd, SOMAXCONN) != 0 || lstat(path.c_str(), &st) != 0) {
        *error = failure("cannot listen on", path, errno);
        unlink(path.c_str());
        close(fd);
        return false;
    }
    *socket = ListeningSocket{fd, path, st.st_dev, st.st_ino};
    return true;
}

void closeListening(ListeningSocket *socket)
{
    if (socket->fd < 0)
        return;
    close(socket->fd);
    socket->fd = -1;
    struct stat st;
    // The path alone proves nothing, since another process may have removed our file and bound its
    // own there. Device and inode tell the two apart.
    if (lstat(socket->path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) &&
        st.st_dev == socket->device && st.st_ino == socket->inode)
        unlink(socket->path.c_str());
}

int connectTo(const std::string &path, Deadline deadline)
{
    sockaddr_un address;
    if (!addressOf(path, &address)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int result = -1;
    // Reported when the deadline has already passed: the loop body then never runs and result
    // stays -1.
    errno = ETIMEDOUT;
    // The time left is worked out again after each interrupted connect, so signals do not stretch
    // the wait. NoDeadline gives -1, which enters the loop but sets no time-out.
    for (int left = millisecondsLeft(deadline); left != 0; left = millisecondsLeft(deadline)) {
        // Linux bounds a local connect that waits for room in a full listen queue by
        // the send time-out.
        if (left > 0) {
            // 2500 ms becomes 2 s and 500000 us. Zero never gets here, which matters because an
            // all-zero time-out means waiting without limit.
            timeval wait{left / 1000, (left % 1000) * 1000};
            setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
        }
        result = connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        if (result == 0 || errno != EINTR)
            break;
    }
    if (result != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

bool peerIsOwnUser(int fd)
{
    ucred peer;
    socklen_t length = sizeof peer;
    // The kernel recorded these credentials when the connection was set up. If they cannot be
    // read, the peer counts as foreign.
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && length == sizeof peer &&
           peer.uid == geteuid();
}

Transfer waitFor(int fd, short events, Deadline deadline)
{
    for (;;) {
        const int left = millisecondsLeft(deadline);
        // Tested before poll(), so a passed deadline gives TimedOut even if the descriptor is
        // ready. This is how NoWait avoids sleeping.
        if (left == 0)
            return Transfer::TimedOut;
        pollfd ready{fd, events, 0};
        const int n = poll(&ready, 1, left);
        if (n > 0)
            return Transfer::Complete;
        // A poll() that ran out or was interrupted goes round again; only the deadline test above
        // reports TimedOut.
        if (n < 0 && errno != EINTR)
            return Transfer::Ended;
    }
}

Transfer readSome(int fd, void *buffer, size_t capacity, size_t *got, Deadline deadline)
{
    *got = 0;
    for (;;) {
        // Try first: the bytes are often there already, and then no wait is needed.
        const ssize_t n = recv(fd, buffer, capacity, MSG_DONTWAIT);
        if (n > 0) {
            *got = size_t(n);
            return Transfer::Complete;
        }
        if (n == 0)
            return Transfer::Ended;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return Transfer::Ended;
        // Ready is only a hint: the loop goes back to recv(), and waits again under the same
        // deadline if the bytes are gone.
        const Transfer ready = waitFor(fd, POLLIN, deadline);
        if (ready != Transfer::Complete)
            return ready;
    }
}

Transfer readFully(int fd, void *buffer, size_t length, Deadline deadline, size_t *got)
{
    char *at = static_cast<char *>(buffer);
    size_t done = 0;
    Transfer result = Transfer::Complete;
    // For a length of 8, if 3 bytes come first, the next read asks for 5 at offset 3. The deadline
    // is shared by all reads, so a slow peer cannot extend it. A length of 0 is Complete without
    // touching the socket.
    while (done < length) {
        size_t n = 0;
        result = readSome(fd, at + done, length - done, &n, deadline);
        done += n;
        if (result != Transfer::Complete)
            break;
    }
    if (got)
        *got = done;
    return result;
}

Transfer writeFully(int fd, const void *bytes, size_t length, Deadline deadline, size_t *sent)
{
    const char *at = static_cast<const char *>(bytes);
    size_t done = 0;
    Transfer result = Transfer::Complete;
    while (done < length) {
        // MSG_NOSIGNAL: a peer that has closed its end must not end this process.
        const ssize_t n = send(fd, at + done, length - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            result = waitFor(fd, POLLOUT, deadline);
            if (result == Transfer::Complete)
                continue;
        } else {
            result = Transfer::Ended;
        }
        // Reached after a failed wait, with its TimedOut or Ended, or after a send error. Bytes
        // already accepted stay in the stream, so the caller needs *sent to know where the message
        // was cut.
        break;
    }
    if (sent)
        *sent = done;
    return result;
}

} // namespace localsocket
