#include "controlserver.h"

#include "controlsocket.h"
#include "packet.h"

#include <algorithm>
#include <cerrno>
#include <glib-unix.h>
#include <sys/socket.h>
#include <unistd.h>

struct ControlServer::Connection
{
    int fd = -1;
    guint watchId = 0;
    GIOCondition watching = GIOCondition(0);
    control::RequestReader request;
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
    for (int accepted = 0; accepted < AcceptsPerWakeup; ++accepted) {
        int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return; // EAGAIN, or out of descriptors: the rest waits for the next round
        }
        // The socket's mode already keeps other users out; the peer check also
        // covers a socket file whose permissions were changed after we made it.
        if (!localsocket::peerIsOwnUser(fd)) {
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
        // A prompt client's request has often arrived by now: answered at once, it
        // never holds a place that a crowd of new connections could take from it,
        // and it costs no watch of its own.
        if (!serve(added)) {
            finish(fd);
            continue;
        }
        if (!added.watchId)
            watch(added, G_IO_IN);
        if (!sweepTimer)
            sweepTimer = g_timeout_add(SweepIntervalMs, &ControlServer::onSweep, this);
    }
    // Any more wait for the next turn of the loop, so that a stream of clients
    // cannot keep playback's own events waiting.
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

// Takes what has arrived, never waiting: the rest of a request comes with the next
// wake-up, until the conversation's deadline.
bool ControlServer::readRequest(Connection &connection)
{
    switch (connection.request.readFrom(connection.fd, localsocket::NoWait)) {
    case control::RequestReader::Status::Whole:
        answer(connection);
        return writeReply(connection);
    case control::RequestReader::Status::TimedOut:
        return true; // the rest has not arrived yet
    default:
        return false; // an absurd length, or the end of the stream before a whole request
    }
}

void ControlServer::answer(Connection &connection)
{
    const uint16_t command = connection.request.header().command;
    Reply reply = handler(command, connection.request.payload());
    if (reply.hasValue)
        connection.out = control::replyPacket(command, reply.value);
    connection.out += control::replyPacket(command, ""); // the acknowledgement carries no data
    connection.quitAfter = reply.quitAfter;
}

bool ControlServer::writeReply(Connection &connection)
{
    size_t put = 0;
    const localsocket::Transfer written =
        localsocket::writeFully(connection.fd, connection.out.data() + connection.sent,
                                connection.out.size() - connection.sent, localsocket::NoWait, &put);
    connection.sent += put;
    if (written == localsocket::Transfer::TimedOut) {
        watch(connection, G_IO_OUT);
        return true;
    }
    // All sent (one request per connection, so we are done with it), or the client
    // went away mid-reply.
    return false;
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
