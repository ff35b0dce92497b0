#include "answeringpeer.h"

#include "packet.h"

#include <glib.h>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

bool readExact(int fd, char *buffer, size_t length)
{
    while (length > 0) {
        ssize_t n = recv(fd, buffer, length, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        buffer += n;
        length -= size_t(n);
    }
    return true;
}

std::string packet(uint32_t command, const std::string &data)
{
    ServerPktHeader header{XMMS_PROTOCOL_VERSION, uint16_t(command), uint32_t(data.size())};
    return std::string(reinterpret_cast<const char *>(&header), sizeof header) + data;
}

} // namespace

AnsweringPeer::AnsweringPeer(int session)
{
    gchar *path =
        g_strdup_printf(XMMS_SOCKET_PATH_FORMAT, g_get_tmp_dir(), g_get_user_name(), session);
    path_ = path;
    g_free(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path_.size() >= sizeof address.sun_path)
        throw std::runtime_error("AnsweringPeer: socket path too long: " + path_);
    std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
    unlink(path_.c_str());
    listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    wakeFd_ = eventfd(0, EFD_CLOEXEC);
    if (listenFd_ < 0 || wakeFd_ < 0 ||
        bind(listenFd_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(listenFd_, 64) != 0)
        throw std::runtime_error("AnsweringPeer: cannot listen at " + path_);
    thread_ = std::thread([this] { serve(); });
}

AnsweringPeer::~AnsweringPeer()
{
    uint64_t one = 1;
    if (write(wakeFd_, &one, sizeof one) != sizeof one)
        std::terminate();
    thread_.join();
    close(listenFd_);
    close(wakeFd_);
    unlink(path_.c_str());
}

void AnsweringPeer::setValue(uint32_t command, int32_t value)
{
    setData(command, std::string(reinterpret_cast<const char *>(&value), sizeof value));
}

void AnsweringPeer::setData(uint32_t command, std::string data)
{
    std::lock_guard<std::mutex> lock(mutex_);
    replies_[command] = std::move(data);
}

void AnsweringPeer::serve()
{
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        RequestPktHeader request;
        char payload[64];
        if (readExact(fd, reinterpret_cast<char *>(&request), sizeof request) &&
            request.data_length <= sizeof payload && readExact(fd, payload, request.data_length)) {
            std::string answer;
            if (xmms_command_has_value_reply(request.command)) {
                std::lock_guard<std::mutex> lock(mutex_);
                auto scripted = replies_.find(request.command);
                answer = packet(request.command, scripted != replies_.end() ? scripted->second
                                                                            : std::string(4, '\0'));
            }
            answer += packet(request.command, "");
            // One write for both packets: the peer should cost as little as it can.
            if (send(fd, answer.data(), answer.size(), MSG_NOSIGNAL) < 0) {
            }
        }
        close(fd);
    }
}
