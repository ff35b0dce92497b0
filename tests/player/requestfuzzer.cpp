// libFuzzer target: the input is what one client writes to the daemon's control
// socket, played through the real listening socket, request framing and command
// table. Each whole request at the input's start is sent on a connection of its
// own, as clients do, so that one input drives a sequence of commands; whatever
// follows the last whole request (a cut header or payload, an absurd length) goes
// on a final connection. Every whole request must be answered with one packet, or
// two when its code gets a value, and every other conversation with nothing.
//
// The player is never started: play requests are acknowledged without being
// passed on, so no pipeline is built and no sound, file or stream is played.
#include "commands.h"
#include "controlserver.h"
#include "localsocket.h"
#include "packet.h"
#include "player.h"
#include "scratchfolder.h"

#include <glib-unix.h>
#include <glib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const ScratchFolder scratch("tovel-fuzz");
localsocket::ListeningSocket listening;

void closeListening()
{
    localsocket::closeListening(&listening);
}

void fail(const char *what, uint16_t code)
{
    std::fprintf(stderr, "request code %u: %s\n", unsigned(code), what);
    std::abort();
}

// One connection: `request` is sent and the write side shut, then everything the
// daemon writes is read until it closes. Both ends run on the default context.
class Conversation
{
public:
    explicit Conversation(std::string request) : request(std::move(request))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, listening.path.c_str(), listening.path.size() + 1);
        fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0 || connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            std::abort();
    }
    ~Conversation() { close(fd); }

    std::string run()
    {
        writeWatch = g_unix_fd_add(fd, G_IO_OUT, &Conversation::onWritable, this);
        readWatch = g_unix_fd_add(fd, G_IO_IN, &Conversation::onReadable, this);
        while (readWatch)
            g_main_context_iteration(nullptr, TRUE);
        if (writeWatch)
            g_source_remove(writeWatch);
        return reply;
    }

private:
    static gboolean onWritable(gint, GIOCondition, gpointer self)
    {
        auto *c = static_cast<Conversation *>(self);
        while (c->sent < c->request.size()) {
            ssize_t put =
                send(c->fd, c->request.data() + c->sent, c->request.size() - c->sent, MSG_NOSIGNAL);
            if (put > 0) {
                c->sent += size_t(put);
                continue;
            }
            if (put < 0 && (errno == EAGAIN || errno == EINTR))
                return G_SOURCE_CONTINUE;
            break; // the daemon has let the connection go
        }
        shutdown(c->fd, SHUT_WR);
        c->writeWatch = 0;
        return G_SOURCE_REMOVE;
    }

    static gboolean onReadable(gint, GIOCondition, gpointer self)
    {
        auto *c = static_cast<Conversation *>(self);
        char buffer[4096];
        for (;;) {
            ssize_t got = recv(c->fd, buffer, sizeof buffer, 0);
            if (got > 0) {
                c->reply.append(buffer, size_t(got));
                continue;
            }
            if (got < 0 && (errno == EAGAIN || errno == EINTR))
                return G_SOURCE_CONTINUE;
            c->readWatch = 0; // closed, or reset by the daemon
            return G_SOURCE_REMOVE;
        }
    }

    int fd = -1;
    std::string request;
    size_t sent = 0;
    std::string reply;
    guint writeWatch = 0;
    guint readWatch = 0;
};

// Packets of `reply` for a request of `code`: each a header with the protocol's
// version and the request's code, then its data; the acknowledgement comes last
// and is empty.
int packetsIn(const std::string &reply, uint16_t code)
{
    int packets = 0;
    size_t at = 0;
    uint32_t lastLength = 0;
    while (at < reply.size()) {
        ServerPktHeader header;
        if (reply.size() - at < sizeof header)
            fail("a reply ends inside a packet header", code);
        std::memcpy(&header, reply.data() + at, sizeof header);
        if (header.version != XMMS_PROTOCOL_VERSION || header.command != code)
            fail("a reply packet has another version or code", code);
        if (reply.size() - at - sizeof header < header.data_length)
            fail("a reply ends inside a packet's data", code);
        at += sizeof header + header.data_length;
        lastLength = header.data_length;
        ++packets;
    }
    if (packets > 0 && lastLength != 0)
        fail("the last reply packet is no empty acknowledgement", code);
    return packets;
}

Playlist twoEntries()
{
    Playlist list;
    list.add("/music/one.ogg");
    list.add("/music/two.ogg");
    return list;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    std::string error;
    if (!scratch.ok() ||
        !localsocket::listenAt(scratch.path() + "/xmms_fuzz.0", &listening, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::abort();
    }
    atexit(closeListening);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string input(reinterpret_cast<const char *>(data), size);
    Player player(twoEntries());
    CommandHandler commands(player);
    bool quit = false;
    ControlServer server(
        listening.fd,
        [&commands](uint16_t code, const std::string &payload) {
            if (code == XMMS_CMD_PLAY || code == XMMS_CMD_PLAY_PAUSE)
                return Reply();
            return commands.handle(code, payload);
        },
        [&quit] { quit = true; });

    size_t at = 0;
    while (at < input.size() && !quit) {
        RequestPktHeader header{};
        bool whole = input.size() - at >= sizeof header;
        if (whole) {
            std::memcpy(&header, input.data() + at, sizeof header);
            whole = header.data_length <= XMMS_MAX_DATA_LENGTH &&
                    input.size() - at - sizeof header >= header.data_length;
        }
        const size_t length = whole ? sizeof header + header.data_length : input.size() - at;
        const std::string reply = Conversation(input.substr(at, length)).run();
        at += length;

        if (!whole) {
            if (!reply.empty())
                fail("a request that is not whole was answered", header.command);
            continue;
        }
        const Command *command = findCommand(header.command);
        const bool acted = command && header.data_length >= command->minPayload;
        const int expected = acted && xmms_command_has_value_reply(header.command) ? 2 : 1;
        if (packetsIn(reply, header.command) != expected)
            fail(expected == 2 ? "no value before the acknowledgement"
                               : "more than the acknowledgement",
                 header.command);
    }
    return 0;
}
