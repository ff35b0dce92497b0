/*
 * Opens the listening Unix socket in steps that each may refuse: the path must fit an address,
 * whatever lies there is examined and, if it is a stale socket, unlinked, and then a new socket is
 * bound. The device and inode of the bound file go into the result, and closing compares them with
 * the file at the path before removing it. A refusal leaves the result untouched and puts the
 * reason in the error string.
 */
#include "listeningsocket.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

bool fillAddress(const std::string &path, sockaddr_un &address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The terminating zero must fit too: with the 108 bytes of Linux, a path of 107 passes and one
    // of 108 is refused.
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// A socket whose listener is gone refuses at once; a live one accepts or, with a
// full backlog, would block (EAGAIN on a non-blocking socket): both count as live.
bool refusesConnections(const sockaddr_un &address)
{
    int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // Without a probe nothing is known of the listener, so the file counts as live and stays.
    if (probe < 0)
        return false;
    int rc = connect(probe, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    bool refused = rc < 0 && errno == ECONNREFUSED;
    close(probe);
    return refused;
}

std::string describe(const struct stat &st)
{
    if (S_ISLNK(st.st_mode))
        return "a symbolic link";
    if (S_ISDIR(st.st_mode))
        return "a directory";
    if (S_ISREG(st.st_mode))
        return "a regular file";
    if (S_ISSOCK(st.st_mode))
        return st.st_uid == getuid() ? "a socket in use by a running player"
                                     : "a socket of another user";
    return "a file that is not a socket";
}

} // namespace

bool openListeningSocket(const std::string &path, ListeningSocket &result, std::string &error)
{
    sockaddr_un address;
    if (!fillAddress(path, address)) {
        error = "socket path is too long (" + std::to_string(path.size()) + " bytes, at most " +
                std::to_string(sizeof address.sun_path - 1) + "): " + path;
        return false;
    }

    struct stat st;
    // lstat does not follow a symbolic link, so a link is judged as itself and kept, even if it
    // leads to a stale socket.
    if (lstat(path.c_str(), &st) == 0) {
        bool staleOwnSocket =
            S_ISSOCK(st.st_mode) && st.st_uid == getuid() && refusesConnections(address);
        if (!staleOwnSocket) {
            error = path + " is " + describe(st) + "; leaving it alone";
            return false;
        }
        // ENOENT here means the file went away since the lstat, which serves as well.
        if (unlink(path.c_str()) < 0 && errno != ENOENT) {
            error = "cannot remove stale socket " + path + ": " + std::strerror(errno);
            return false;
        }
    } else if (errno != ENOENT) {
        error = "cannot examine " + path + ": " + std::strerror(errno);
        return false;
    }

    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("cannot create socket: ") + std::strerror(errno);
        return false;
    }
    // The mode given to the socket before bind becomes the file's mode: nobody but
    // this user may connect, and no process-wide umask is touched for it.
    if (fchmod(fd, S_IRUSR | S_IWUSR) < 0 ||
        bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) < 0 ||
        listen(fd, SOMAXCONN) < 0) {
        // The message is built before close, which may change errno.
        error = "cannot listen on " + path + ": " + std::strerror(errno);
        close(fd);
        return false;
    }
    if (lstat(path.c_str(), &st) == 0) {
        result.device = st.st_dev;
        result.inode = st.st_ino;
    }
    result.fd = fd;
    result.path = path;
    return true;
}

void closeListeningSocket(ListeningSocket &socket)
{
    // The -1 set below makes a second call do nothing.
    if (socket.fd < 0)
        return;
    close(socket.fd);
    socket.fd = -1;
    struct stat st;
    if (lstat(socket.path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) &&
        st.st_dev == socket.device && st.st_ino == socket.inode)
        unlink(socket.path.c_str());
}
