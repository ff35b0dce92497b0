/*
 * Offers Unix stream sockets to Qt code, taking paths as QByteArray and bounding waits with the
 * fixed WaitMs instead of a caller's deadline. listenAt() uses connectTo() as its probe of an
 * existing socket file and decides from the errno it leaves, so connectTo() must keep that value
 * intact through its clean-up. Both build their address with fillAddress(). writeAll() sets the
 * socket's send time-out anew before each send, so that partial writes share one time limit.
 */
#include "localsocket.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace LocalSocket {

namespace {

bool fillAddress(const QByteArray &path, sockaddr_un *address)
{
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    // A path that does not fit is refused, never cut short.
    if (path.isEmpty() || size_t(path.size()) >= sizeof(address->sun_path))
        return false;
    // Copies no terminator: the memset above supplies it, and the size check leaves at least one
    // zero byte after the path.
    std::memcpy(address->sun_path, path.constData(), path.size());
    return true;
}

QString errorText(const char *what, const QByteArray &path, int error)
{
    // The three-argument arg() replaces all markers in one pass, so a path that itself contains
    // "%3" is shown as it is.
    return QStringLiteral("%1 %2: %3")
        .arg(QString::fromLatin1(what), QString::fromLocal8Bit(path),
             QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

bool isOwnSocketFile(const QByteArray &path)
{
    struct stat st;
    return lstat(path.constData(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == geteuid();
}

bool peerIsOwnUser(int fd)
{
    struct ucred peer;
    socklen_t length = sizeof(peer);
    // The kernel writes back how much it filled in; a short answer is treated like a failed call,
    // and the peer is not accepted.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || length != sizeof(peer))
        return false;
    return peer.uid == geteuid();
}

int connectTo(const QByteArray &path)
{
    sockaddr_un address;
    if (!fillAddress(path, &address)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // On a Unix socket the send time-out also bounds a connect that waits for
    // room in a full backlog.
    timeval wait{WaitMs / 1000, (WaitMs % 1000) * 1000};
    // Must be set before the connect to have an effect on it. WaitMs of 2000 gives 2 s and 0 us.
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof(wait));
    int result;
    do {
        result = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address));
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        // close() may change errno, and listenAt() chooses between replacing and refusing by this
        // value.
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    // One deadline for the whole message: a peer that takes a little at a time
    // must not stretch the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitMs);
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const auto remaining = std::chrono::duration_cast<std::chrono::microseconds>(
            deadline - std::chrono::steady_clock::now());
        // This test also keeps a zero time-out from reaching setsockopt(), where it would mean
        // waiting without limit.
        if (remaining.count() <= 0)
            return false;
        // 1500000 us left becomes 1 s and 500000 us.
        timeval wait{time_t(remaining.count() / 1000000), suseconds_t(remaining.count() % 1000000)};
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof(wait));
        const ssize_t written = ::send(fd, data, size_t(left), MSG_NOSIGNAL);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            // A send that times out before taking a byte ends here too, with EAGAIN. Part of the
            // message may already be in the stream, so the connection cannot simply be reused for
            // another one.
            return false;
        }
        data += written;
        left -= written;
    }
    // Empty input also ends here, without a send.
    return true;
}

int listenAt(const QByteArray &path, QString *error)
{
    sockaddr_un address;
    if (!fillAddress(path, &address)) {
        *error = QStringLiteral("socket path too long: %1").arg(QString::fromLocal8Bit(path));
        return -1;
    }

    struct stat st;
    if (lstat(path.constData(), &st) == 0) {
        // Checked before the probe, so connectTo() is not tried on a file of another kind or
        // another user.
        if (!S_ISSOCK(st.st_mode) || st.st_uid != geteuid()) {
            *error = QStringLiteral("refusing to replace %1: not a socket of ours")
                         .arg(QString::fromLocal8Bit(path));
            return -1;
        }
        const int probe = connectTo(path);
        // Read at once, before another call can change it; it has a meaning only when the probe
        // failed.
        const int probeError = errno;
        if (probe >= 0) {
            close(probe);
            *error = QStringLiteral("refusing to replace %1: a live socket is listening there")
                         .arg(QString::fromLocal8Bit(path));
            return -1;
        }
        // Other errors do not show that the socket is dead. A listener with a full backlog, for
        // instance, makes the probe time out with EAGAIN, and its file must stay.
        if (probeError != ECONNREFUSED) {
            *error = errorText("refusing to replace", path, probeError);
            return -1;
        }
        // Ours, and nobody listens: left behind by a process that is gone.
        if (unlink(path.constData()) != 0 && errno != ENOENT) {
            *error = errorText("cannot remove the stale socket", path, errno);
            return -1;
        }
    } else if (errno != ENOENT) {
        *error = errorText("cannot examine", path, errno);
        return -1;
    }

    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        *error = errorText("cannot create a socket for", path, errno);
        return -1;
    }
    // bind() gives the file the socket's mode: only our user may connect.
    if (fchmod(fd, 0600) != 0 ||
        bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
        *error = errorText("cannot bind", path, errno);
        // The file is not removed here, because a failed bind() did not create it.
        close(fd);
        return -1;
    }
    if (listen(fd, SOMAXCONN) != 0) {
        *error = errorText("cannot listen on", path, errno);
        // By now bind() has made the file, so it is removed again; the message comes first because
        // unlink() may change errno.
        unlink(path.constData());
        close(fd);
        return -1;
    }
    // The caller owns the descriptor. Closing it does not remove the socket file at the path.
    return fd;
}

} // namespace LocalSocket
