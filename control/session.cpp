// The transport of the control client: connecting to a player's socket, framing one
// request, reading its replies, and the typed requests built on that. Every call is
// one conversation on a connection of its own.
#include "controlsocket.h"
#include "conversation.h"
#include "xmmsctrl.h"

#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using localsocket::Clock;
using localsocket::Transfer;

constexpr std::chrono::milliseconds bound(XMMS_CONVERSATION_TIMEOUT_MS);

// Whether the calling thread's last conversation reached the player, and whether it
// failed by running out of time rather than at once.
thread_local bool lastCallReached = true;
thread_local bool lastCallStalled = false;

// The deadline has passed: the connection is shut down, so that whatever else is
// asked of it (also by a caller holding its own descriptor) ends at once.
Transfer expire(Conversation *conversation)
{
    if (!conversation->expired)
        shutdown(conversation->fd, SHUT_RDWR);
    conversation->expired = true;
    return Transfer::TimedOut;
}

// Writes all of it; a player that does not take it before the deadline expires the
// conversation.
void sendFully(Conversation *conversation, const void *buffer, size_t length)
{
    if (!conversation->expired &&
        localsocket::writeFully(conversation->fd, buffer, length, conversation->deadline) ==
            Transfer::TimedOut)
        expire(conversation);
}

// Reads exactly `length` bytes; bytes that never arrive (end of stream, the deadline)
// are left as they were. With read-ahead it takes what is there into the
// conversation's buffer; without, it takes exactly what it is asked for.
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
        Transfer read;
        if (!conversation->readAhead || length >= sizeof conversation->buffer) {
            read = localsocket::readFully(conversation->fd, at, length, conversation->deadline);
            length = 0;
        } else {
            size_t got = 0;
            read = localsocket::readSome(conversation->fd, conversation->buffer,
                                         sizeof conversation->buffer, &got, conversation->deadline);
            conversation->begin = 0;
            conversation->end = got;
        }
        if (read == Transfer::TimedOut)
            return expire(conversation);
        if (read != Transfer::Complete)
            return read;
    }
    return Transfer::Complete;
}

// The connect step, within the conversation's deadline; only a player of our own user
// may be driven (or believed).
int connectBefore(int session, Clock::time_point deadline)
{
    int fd = localsocket::connectTo(control::socketPath(session), deadline);
    // A listener whose queue stays full holds the connect until the deadline; no
    // socket, nobody listening or a path that does not fit fail at once.
    lastCallStalled = fd < 0 && (errno == ETIMEDOUT || errno == EAGAIN || errno == EINPROGRESS);
    if (fd >= 0 && !localsocket::peerIsOwnUser(fd)) {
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
    lastCallStalled = conversation->expired;
    return lastCallReached;
}

int xmms_remote_last_call_reached()
{
    return lastCallReached ? 1 : 0;
}

int xmms_remote_last_call_stalled()
{
    return lastCallStalled ? 1 : 0;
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
