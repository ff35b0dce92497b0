#include "controlserver.h"

#include "packet.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <glib-unix.h>
#include <sys/socket.h>
#include <unistd.h>

struct ControlServer::Connection
{
    int fd = -1;
    guint watchId = 0;
    GIOCondition watching = GIOCondition(0);
    std::string in;
    std::string out;
    size_t sent = 0;
    gint64 accepted = 0; // its deadline counts from here
    bool quitAfter = false;
};

ControlServer::ControlServer(int listenFd, RequestHandler handler, std::function<void()> onQuit)
    : listenFd(listenFd), handler(std::move(handler)), onQuit(std::move(onQuit))
{
    listenWatch = g_unix_fd_add(listenFd, G_IO_IN, &ControlServer::onListenReady, this);
}

ControlServer::~ControlServer()
{
    if (listenWatch)
        g_source_remove(listenWatch);
    if (sweepTimer)
        g_source_remove(sweepTimer);
    for (auto &entry : connections) {
        if (entry.second->watchId)
            g_source_remove(entry.second->watchId);
        close(entry.first);
    }
}

gboolean ControlServer::onListenReady(gint, GIOCondition, gpointer self)
{
    static_cast<ControlServer *>(self)->acceptAll();
    return G_SOURCE_CONTINUE;
}

void ControlServer::acceptAll()
{
    for (;;) {
        int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return; // EAGAIN, or out of descriptors: the rest waits for the next round
        }
        // The socket's mode already keeps other users out; the peer check also
        // covers a socket file whose permissions were changed after we made it.
        struct ucred peer;
        socklen_t size = sizeof peer;
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) < 0 || peer.uid != getuid()) {
            close(fd);
            continue;
        }
        if (connections.size() >= MaxConnections)
            dropOldest();
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        connection->accepted = g_get_monotonic_time();
        Connection &added = *connection;
        connections[fd] = std::move(connection);
        watch(added, G_IO_IN);
        if (!sweepTimer)
            sweepTimer = g_timeout_add(SweepIntervalMs, &ControlServer::onSweep, this);
        // A prompt client's request has often arrived by now: answered at once, it
        // never holds a place that a crowd of new connections could take from it.
        if (!serve(added))
            finish(fd);
    }
}

// The oldest connection is the one nearest its deadline: a prompt client is
// answered long before it could be the oldest, a stalled one would be dropped
// at its deadline anyway.
void ControlServer::dropOldest()
{
    auto oldest =
        std::min_element(connections.begin(), connections.end(), [](const auto &a, const auto &b) {
            return a.second->accepted < b.second->accepted;
        });
    if (oldest != connections.end())
        drop(oldest->first);
}

void ControlServer::watch(Connection &connection, GIOCondition condition)
{
    if (connection.watchId && connection.watching == condition)
        return;
    if (connection.watchId)
        g_source_remove(connection.watchId);
    connection.watching = condition;
    connection.watchId =
        g_unix_fd_add(connection.fd, condition, &ControlServer::onConnectionReady, this);
}

gboolean ControlServer::onConnectionReady(gint fd, GIOCondition, gpointer self)
{
    auto *server = static_cast<ControlServer *>(self);
    auto found = server->connections.find(fd);
    if (found == server->connections.end())
        return G_SOURCE_REMOVE;
    Connection &connection = *found->second;
    if (server->serve(connection))
        return G_SOURCE_CONTINUE;
    connection.watchId = 0; // removed by returning G_SOURCE_REMOVE
    server->finish(fd);
    return G_SOURCE_REMOVE;
}

bool ControlServer::serve(Connection &connection)
{
    return connection.out.empty() ? readRequest(connection) : writeReply(connection);
}

void ControlServer::finish(int fd)
{
    auto found = connections.find(fd);
    if (found == connections.end())
        return;
    // A quit request is honoured even when its client left before the ack.
    bool quit = found->second->quitAfter;
    drop(fd);
    if (quit && onQuit)
        onQuit();
}

bool ControlServer::readRequest(Connection &connection)
{
    for (;;) {
        size_t wanted = sizeof(RequestPktHeader);
        if (connection.in.size() >= wanted) {
            RequestPktHeader header;
            std::memcpy(&header, connection.in.data(), sizeof header);
            if (header.data_length > XMMS_MAX_DATA_LENGTH)
                return false;
            wanted += header.data_length;
            if (connection.in.size() >= wanted) {
                answer(connection);
                return writeReply(connection);
            }
        }
        char buffer[4096];
        size_t room = std::min(sizeof buffer, wanted - connection.in.size());
        ssize_t got = recv(connection.fd, buffer, room, 0);
        if (got > 0) {
            connection.in.append(buffer, size_t(got));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        return false; // end of stream before a whole request, or an error
    }
}

void ControlServer::answer(Connection &connection)
{
    RequestPktHeader request;
    std::memcpy(&request, connection.in.data(), sizeof request);
    Reply reply = handler(request.command, connection.in.substr(sizeof request));

    auto appendPacket = [&](const std::string &data) {
        ServerPktHeader header{XMMS_PROTOCOL_VERSION, request.command, uint32_t(data.size())};
        connection.out.append(reinterpret_cast<const char *>(&header), sizeof header);
        connection.out.append(data);
    };
    if (reply.hasValue)
        appendPacket(reply.value);
    appendPacket(std::string()); // the acknowledgement carries no data
    connection.quitAfter = reply.quitAfter;
}

bool ControlServer::writeReply(Connection &connection)
{
    while (connection.sent < connection.out.size()) {
        ssize_t put = send(connection.fd, connection.out.data() + connection.sent,
                           connection.out.size() - connection.sent, MSG_NOSIGNAL);
        if (put > 0) {
            connection.sent += size_t(put);
            continue;
        }
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            watch(connection, G_IO_OUT);
            return true;
        }
        return false; // the client went away mid-reply
    }
    return false; // all sent: one request per connection, so we are done with it
}

void ControlServer::drop(int fd)
{
    auto found = connections.find(fd);
    if (found == connections.end())
        return;
    if (found->second->watchId)
        g_source_remove(found->second->watchId);
    close(fd);
    connections.erase(found);
}

gboolean ControlServer::onSweep(gpointer self)
{
    auto *server = static_cast<ControlServer *>(self);
    gint64 now = g_get_monotonic_time();
    for (auto it = server->connections.begin(); it != server->connections.end();) {
        int fd = it->first;
        bool overdue = now - it->second->accepted > RequestDeadlineMs * G_TIME_SPAN_MILLISECOND;
        ++it;
        if (overdue)
            server->drop(fd);
    }
    if (server->connections.empty()) {
        server->sweepTimer = 0;
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}
