// The transport of the control client: connecting to a player's socket, framing one
// request, reading its replies, and the typed requests built on that. Every call is
// one conversation on a connection of its own.
#include "conversation.h"
#include "xmmsctrl.h"

#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds bound(XMMS_CONVERSATION_TIMEOUT_MS);

// Whether the calling thread's last conversation reached the player.
thread_local bool lastCallReached = true;

enum class Transfer { Complete, Ended, TimedOut };

// What is left of the deadline in whole milliseconds, rounded up so that a wait never
// ends just short of it; 0 once it has passed.
int millisecondsLeft(Clock::time_point deadline)
{
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero())
        return 0;
    return int(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

// The deadline has passed: the connection is shut down, so that whatever else is
// asked of it (also by a caller holding its own descriptor) ends at once.
Transfer expire(Conversation *conversation)
{
    if (!conversation->expired)
        shutdown(conversation->fd, SHUT_RDWR);
    conversation->expired = true;
    return Transfer::TimedOut;
}

// Waits until the descriptor is ready for `events`, at most until the deadline.
Transfer waitFor(Conversation *conversation, short events)
{
    for (;;) {
        const int left = millisecondsLeft(conversation->deadline);
        if (left == 0)
            return expire(conversation);
        pollfd ready{conversation->fd, events, 0};
        const int n = poll(&ready, 1, left);
        if (n > 0)
            return Transfer::Complete; // also a hang-up or error: the transfer then sees it
        if (n < 0 && errno != EINTR)
            return Transfer::Ended;
    }
}

// MSG_NOSIGNAL: a player that has already closed its end must not raise SIGPIPE,
// which would end the whole program.
void sendFully(Conversation *conversation, const void *buffer, size_t length)
{
    const char *at = static_cast<const char *>(buffer);
    while (length > 0 && !conversation->expired) {
        ssize_t n = send(conversation->fd, at, length, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            at += n;
            length -= size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (waitFor(conversation, POLLOUT) != Transfer::Complete)
                return;
        } else {
            return;
        }
    }
}

// Reads exactly `length` bytes, completed across partial transfers; bytes that never
// arrive (end of stream, the deadline) are left as they were. With read-ahead it
// takes what is there into the conversation's buffer; without, it takes exactly what
// it is asked for.
Transfer receive(Conversation *conversation, void *destination, size_t length)
{
    char *at = static_cast<char *>(destination);
    while (length > 0) {
        if (conversation->begin < conversation->end) {
            size_t n = std::min(length, conversation->end - conversation->begin);
            std::memcpy(at, conversation->buffer + conversation->begin, n);
            conversation->begin += n;
            at += n;
            length -= n;
            continue;
        }
        if (conversation->expired)
            return Transfer::TimedOut;
        const bool direct = !conversation->readAhead || length >= sizeof conversation->buffer;
        ssize_t n = recv(conversation->fd, direct ? at : conversation->buffer,
                         direct ? length : sizeof conversation->buffer, MSG_DONTWAIT);
        if (n > 0 && direct) {
            at += n;
            length -= size_t(n);
        } else if (n > 0) {
            conversation->begin = 0;
            conversation->end = size_t(n);
        } else if (n == 0) {
            return Transfer::Ended;
        } else if (errno == EINTR) {
            continue;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            Transfer ready = waitFor(conversation, POLLIN);
            if (ready != Transfer::Complete)
                return ready;
        } else {
            return Transfer::Ended;
        }
    }
    return Transfer::Complete;
}

// The connect step. The deadline covers it too: a player whose listen queue is full
// would otherwise block it (Linux applies the send timeout to local connects).
int connectBefore(int session, Clock::time_point deadline)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;

    sockaddr_un address;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;

    // The path is worked out under the effective user, as a set-user-id front end
    // would, then the ids are put back. Their results are of no consequence here.
    uid_t real = getuid();
    uid_t effective = geteuid();
    if (real != effective && setuid(effective) != 0) {
    }
    int length = snprintf(address.sun_path, sizeof address.sun_path, XMMS_SOCKET_PATH_FORMAT,
                          g_get_tmp_dir(), g_get_user_name(), session);
    if (real != effective && setreuid(real, effective) != 0) {
    }

    // A path cut to fit could name some other socket: refuse it instead.
    if (length < 0 || size_t(length) >= sizeof address.sun_path) {
        close(fd);
        return -1;
    }

    int connected = -1;
    for (int left = millisecondsLeft(deadline); left > 0; left = millisecondsLeft(deadline)) {
        timeval wait{left / 1000, (left % 1000) * 1000};
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
        connected = connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        if (connected == 0 || errno != EINTR)
            break;
    }

    // Only a player of our own user may be driven (or believed).
    ucred peer;
    socklen_t peerSize = sizeof peer;
    if (connected != 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) != 0 ||
        peer.uid != effective) {
        close(fd);
        return -1;
    }
    return fd;
}

// A step on a descriptor the caller holds: it has a deadline of its own, and reads
// exactly what it is asked for.
Conversation onDescriptor(int fd)
{
    Conversation conversation;
    conversation.fd = fd;
    conversation.deadline = Clock::now() + bound;
    conversation.readAhead = false;
    return conversation;
}

} // namespace

bool conversation_open(Conversation *conversation, int session)
{
    conversation->deadline = Clock::now() + bound;
    conversation->fd = connectBefore(session, conversation->deadline);
    if (conversation->fd < 0) {
        lastCallReached = false;
        return false;
    }
    return true;
}

void conversation_send(Conversation *conversation, unsigned int command, const void *payload,
                       unsigned int length)
{
    RequestPktHeader header;
    header.version = XMMS_PROTOCOL_VERSION;
    header.command = uint16_t(command);
    header.data_length = length;
    sendFully(conversation, &header, sizeof header);
    if (length != 0 && payload)
        sendFully(conversation, payload, length);
}

void *conversation_read_packet(Conversation *conversation, ServerPktHeader *header)
{
    if (receive(conversation, header, sizeof *header) != Transfer::Complete)
        return nullptr;
    // An absurd length is no reply of this protocol: never allocate it, and read no
    // further data, so that what follows is taken as the acknowledgement.
    if (header->data_length == 0 || header->data_length > XMMS_MAX_DATA_LENGTH)
        return nullptr;
    // One zero byte beyond the data, so that a string reply that lacks its own
    // terminator still ends inside the buffer.
    // Bytes cut off by the end of the stream stay zero; a packet cut off by the
    // deadline is not believed at all.
    void *data = g_malloc0(header->data_length + 1);
    if (receive(conversation, data, header->data_length) == Transfer::TimedOut) {
        g_free(data);
        return nullptr;
    }
    return data;
}

void conversation_read_ack(Conversation *conversation)
{
    ServerPktHeader header;
    g_free(conversation_read_packet(conversation, &header));
}

bool conversation_close(Conversation *conversation)
{
    close(conversation->fd);
    conversation->fd = -1;
    lastCallReached = !conversation->expired;
    return lastCallReached;
}

int xmms_remote_last_call_reached()
{
    return lastCallReached ? 1 : 0;
}

int xmms_connect_to_session(int session)
{
    int fd = connectBefore(session, Clock::now() + bound);
    lastCallReached = fd >= 0;
    return fd;
}

void *remote_get_reply(int session, unsigned int command, const void *payload, unsigned int length,
                       ServerPktHeader *header)
{
    Conversation conversation;
    if (!conversation_open(&conversation, session))
        return nullptr;
    conversation_send(&conversation, command, payload, length);
    void *data = conversation_read_packet(&conversation, header);
    conversation_read_ack(&conversation);
    // A value that came before the player stalled is not believed either: the call
    // counts as not reached, with the results of that.
    if (!conversation_close(&conversation)) {
        g_free(data);
        return nullptr;
    }
    return data;
}

bool remote_get_bytes(int session, unsigned int command, const void *payload, unsigned int length,
                      void *value, size_t size)
{
    ServerPktHeader header;
    void *data = remote_get_reply(session, command, payload, length, &header);
    bool enough = data && header.data_length >= size;
    if (enough)
        std::memcpy(value, data, size);
    g_free(data);
    return enough;
}

void remote_send_data(int session, unsigned int command, const void *payload, unsigned int length)
{
    Conversation conversation;
    if (!conversation_open(&conversation, session))
        return;
    conversation_send(&conversation, command, payload, length);
    conversation_read_ack(&conversation);
    conversation_close(&conversation);
}

void remote_send_packet(int fd, unsigned int command, const void *data, unsigned int data_length)
{
    Conversation conversation = onDescriptor(fd);
    conversation_send(&conversation, command, data, data_length);
}

void *remote_read_packet(int fd, ServerPktHeader *header)
{
    Conversation conversation = onDescriptor(fd);
    return conversation_read_packet(&conversation, header);
}

void remote_read_ack(int fd)
{
    Conversation conversation = onDescriptor(fd);
    conversation_read_ack(&conversation);
}

// A player that stalls counts as not reached; one that closes still answered.
int remote_cmd(int session, unsigned int command)
{
    Conversation conversation;
    if (!conversation_open(&conversation, session))
        return 0;
    conversation_send(&conversation, command, nullptr, 0);
    conversation_read_ack(&conversation);
    return conversation_close(&conversation) ? 1 : 0;
}

void remote_send_guint32(int session, unsigned int command, unsigned int value)
{
    remote_send_data(session, command, &value, sizeof value);
}

void remote_send_boolean(int session, unsigned int command, int value)
{
    remote_send_data(session, command, &value, sizeof value);
}

void remote_send_gfloat(int session, unsigned int command, float value)
{
    remote_send_data(session, command, &value, sizeof value);
}

void remote_send_string(int session, unsigned int command, const char *string)
{
    remote_send_data(session, command, string, string ? unsigned(strlen(string) + 1) : 0);
}

int remote_get_gboolean(int session, int command)
{
    return remote_get_gint(session, command);
}

int remote_get_gint(int session, int command)
{
    int value = 0;
    remote_get_bytes(session, unsigned(command), nullptr, 0, &value, sizeof value);
    return value;
}

float remote_get_gfloat(int session, int command)
{
    float value = 0.0f;
    remote_get_bytes(session, unsigned(command), nullptr, 0, &value, sizeof value);
    return value;
}

char *remote_get_string(int session, int command)
{
    ServerPktHeader header;
    return static_cast<char *>(remote_get_reply(session, unsigned(command), nullptr, 0, &header));
}

char *remote_get_string_pos(int session, int command, unsigned int position)
{
    ServerPktHeader header;
    return static_cast<char *>(
        remote_get_reply(session, unsigned(command), &position, sizeof position, &header));
}
