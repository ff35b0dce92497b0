#include "simulatedplayer.h"

#include "packet.h"
#include "previewstate.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

bool readFully(int fd, void *buffer, size_t length)
{
    auto *bytes = static_cast<char *>(buffer);
    while (length > 0) {
        const ssize_t n = recv(fd, bytes, length, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        length -= size_t(n);
    }
    return true;
}

bool writeFully(int fd, const void *buffer, size_t length)
{
    const auto *bytes = static_cast<const char *>(buffer);
    while (length > 0) {
        const ssize_t n = send(fd, bytes, length, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        length -= size_t(n);
    }
    return true;
}

bool sendPacket(int fd, uint16_t command, const void *data, uint32_t length)
{
    const ServerPktHeader header{XMMS_PROTOCOL_VERSION, command, length};
    return writeFully(fd, &header, sizeof header) && (length == 0 || writeFully(fd, data, length));
}

// The value reply to a request, empty for requests that only get an acknowledgement.
std::vector<char> answer(uint32_t command)
{
    std::vector<char> reply;
    const auto put = [&reply](const auto &value) {
        const char *bytes = reinterpret_cast<const char *>(&value);
        reply.insert(reply.end(), bytes, bytes + sizeof value);
    };
    switch (command) {
    case XMMS_CMD_GET_PLAYLIST_POS:
        put(int32_t(preview::position));
        break;
    case XMMS_CMD_GET_PLAYLIST_LENGTH:
        put(int32_t(preview::total));
        break;
    case XMMS_CMD_GET_OUTPUT_TIME:
        put(int32_t(preview::outputTimeMs));
        break;
    case XMMS_CMD_GET_PLAYLIST_TIME:
        put(int32_t(preview::lengthMs));
        break;
    case XMMS_CMD_GET_PLAYLIST_TITLE:
        reply.assign(preview::title, preview::title + std::strlen(preview::title) + 1);
        break;
    case XMMS_CMD_GET_INFO:
        put(int32_t(preview::bitrate));
        put(int32_t(preview::frequency));
        put(int32_t(preview::channels));
        break;
    default:
        break;
    }
    return reply;
}

} // namespace

SimulatedPlayer::~SimulatedPlayer()
{
    stop();
}

bool SimulatedPlayer::start(const std::string &socketPath, std::string *error)
{
    sockaddr_un address{};
    if (socketPath.size() >= sizeof address.sun_path) {
        *error = "socket path too long: " + socketPath;
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);

    m_listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0 || pipe2(m_wakeFds, O_CLOEXEC) != 0) {
        *error = std::string("cannot create a socket: ") + std::strerror(errno);
        stop();
        return false;
    }
    // Only our own user may connect; set before bind, never through the umask.
    fchmod(m_listenFd, 0600);
    if (bind(m_listenFd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(m_listenFd, 8) != 0) {
        *error = "cannot listen on " + socketPath + ": " + std::strerror(errno);
        stop();
        return false;
    }
    m_path = socketPath;
    m_thread = std::thread(&SimulatedPlayer::run, this);
    return true;
}

void SimulatedPlayer::stop()
{
    if (m_thread.joinable()) {
        const char wake = 0;
        ssize_t ignored = write(m_wakeFds[1], &wake, 1);
        (void)ignored;
        m_thread.join();
    }
    for (int *fd : {&m_listenFd, &m_wakeFds[0], &m_wakeFds[1]}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
    if (!m_path.empty())
        unlink(m_path.c_str());
    m_path.clear();
}

void SimulatedPlayer::run()
{
    for (;;) {
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakeFds[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents != 0)
            return;
        const int client = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        serve(client);
        close(client);
    }
}

void SimulatedPlayer::serve(int fd)
{
    // The window is the only client; a bounded wait keeps a stuck one from
    // holding the thread.
    const timeval timeout{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

    RequestPktHeader request{};
    if (!readFully(fd, &request, sizeof request) || request.data_length > XMMS_MAX_DATA_LENGTH)
        return;
    std::vector<char> payload(request.data_length);
    if (!payload.empty() && !readFully(fd, payload.data(), payload.size()))
        return;

    const std::vector<char> reply = answer(request.command);
    if (!reply.empty() && !sendPacket(fd, request.command, reply.data(), uint32_t(reply.size())))
        return;
    sendPacket(fd, request.command, nullptr, 0);
}
