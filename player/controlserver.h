// Serves the control protocol on a listening socket from the GLib main loop: one
// request per connection, answered with an optional value packet and then the
// acknowledgement. Every connection is non-blocking and has one deadline for its
// whole conversation, and a full table makes room by dropping its oldest
// connection, so slow or hostile clients cost only their own connections.
#ifndef TOVEL_PLAYER_CONTROLSERVER_H
#define TOVEL_PLAYER_CONTROLSERVER_H

#include <cstdint>
#include <functional>
#include <glib.h>
#include <map>
#include <memory>
#include <string>

struct Reply
{
    bool hasValue = false; // send a value packet before the acknowledgement
    std::string value;     // its data; may be empty (a packet of data length 0)
    bool quitAfter = false;
};

using RequestHandler = std::function<Reply(uint16_t command, const std::string &payload)>;

class ControlServer
{
public:
    // A conversation not over this long after its connection was accepted is
    // dropped, however steadily its bytes trickle in.
    static constexpr int RequestDeadlineMs = 5000;
    // At most this many conversations at once; a new one takes the place of the
    // oldest, which is the one nearest its deadline.
    static constexpr size_t MaxConnections = 128;
    // How often deadlines are looked at.
    static constexpr guint SweepIntervalMs = 1000;
    // Connections taken from the listening socket in one turn of the main loop.
    static constexpr int AcceptsPerWakeup = 32;

    // Takes ownership of nothing: `listenFd` stays the caller's.
    ControlServer(int listenFd, RequestHandler handler, std::function<void()> onQuit);
    ~ControlServer();
    ControlServer(const ControlServer &) = delete;
    ControlServer &operator=(const ControlServer &) = delete;

private:
    struct Connection;

    static gboolean onListenReady(gint fd, GIOCondition condition, gpointer self);
    static gboolean onConnectionReady(gint fd, GIOCondition condition, gpointer self);
    static gboolean onSweep(gpointer self);

    void acceptAll();
    void dropOldest();
    bool serve(Connection &connection);       // false: done with the connection
    void finish(int fd);                      // drops it, then honours a quit request
    bool readRequest(Connection &connection); // false: drop the connection
    bool writeReply(Connection &connection);  // false: drop or finished
    void answer(Connection &connection);
    void watch(Connection &connection, GIOCondition condition);
    void drop(int fd);

    int listenFd;
    guint listenWatch = 0;
    guint sweepTimer = 0;
    RequestHandler handler;
    std::function<void()> onQuit;
    std::map<int, std::unique_ptr<Connection>> connections;
};

#endif
