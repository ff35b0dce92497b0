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
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

enum class Transfer { Complete, Ended, TimedOut };

// A stalled transfer shuts the connection down, so that the rest of the conversation
// ends at once instead of waiting out the bound once more per packet.
Transfer failed(int fd)
{
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
        shutdown(fd, SHUT_RDWR);
        return Transfer::TimedOut;
    }
    return Transfer::Ended;
}

// MSG_NOSIGNAL: a player that has already closed its end must not raise SIGPIPE,
// which would end the whole program.
void writeFully(int fd, const void *buffer, size_t length)
{
    const char *at = static_cast<const char *>(buffer);
    while (length > 0) {
        ssize_t n = send(fd, at, length, MSG_NOSIGNAL);
        if (n > 0) {
            at += n;
            length -= size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            failed(fd);
            return;
        }
    }
}

// Reads the replies of one conversation. On a connection of our own it reads ahead:
// the connection carries nothing else and is closed afterwards, so the packets that
// usually arrive together cost one system call. On a caller's descriptor it takes
// exactly what it is asked for. Reads are completed across partial transfers; bytes
// that never arrive (end of stream, a stalled peer) are left as they were.
class ReplyReader
{
public:
    ReplyReader(int fd, bool readAhead) : fd_(fd), readAhead_(readAhead) {}

    Transfer read(void *destination, size_t length)
    {
        char *at = static_cast<char *>(destination);
        while (length > 0) {
            if (begin_ < end_) {
                size_t n = std::min(length, end_ - begin_);
                std::memcpy(at, buffer_ + begin_, n);
                begin_ += n;
                at += n;
                length -= n;
                continue;
            }
            const bool direct = !readAhead_ || length >= sizeof buffer_;
            ssize_t n = recv(fd_, direct ? at : buffer_, direct ? length : sizeof buffer_, 0);
            if (n > 0 && direct) {
                at += n;
                length -= size_t(n);
            } else if (n > 0) {
                begin_ = 0;
                end_ = size_t(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n == 0) {
                return Transfer::Ended;
            } else {
                Transfer result = failed(fd_);
                timedOut_ = timedOut_ || result == Transfer::TimedOut;
                return result;
            }
        }
        return Transfer::Complete;
    }

    bool timedOut() const { return timedOut_; }

private:
    int fd_;
    bool readAhead_;
    bool timedOut_ = false;
    char buffer_[256];
    size_t begin_ = 0, end_ = 0;
};

void *readPacket(ReplyReader &reader, ServerPktHeader *header)
{
    if (reader.read(header, sizeof *header) != Transfer::Complete)
        return nullptr;
    // An absurd length is no reply of this protocol: never allocate it, and read no
    // further data, so that what follows is taken as the acknowledgement.
    if (header->data_length == 0 || header->data_length > XMMS_MAX_DATA_LENGTH)
        return nullptr;
    // One zero byte beyond the data, so that a string reply that lacks its own
    // terminator still ends inside the buffer.
    void *data = g_malloc0(header->data_length + 1);
    reader.read(data, header->data_length);
    return data;
}

// False when the player stalled instead of acknowledging.
bool readAck(ReplyReader &reader)
{
    ServerPktHeader header;
    g_free(readPacket(reader, &header));
    return !reader.timedOut();
}

} // namespace

int xmms_connect_to_session(int session)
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

    // The bound covers the connect too: a player whose listen queue is full would
    // otherwise block it (Linux applies the send timeout to local connects).
    timeval bound{XMMS_CONVERSATION_TIMEOUT_MS / 1000,
                  (XMMS_CONVERSATION_TIMEOUT_MS % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);

    int connected;
    do {
        connected = connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    } while (connected != 0 && errno == EINTR);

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

void *remote_get_reply(int session, unsigned int command, const void *payload, unsigned int length,
                       ServerPktHeader *header)
{
    int fd = xmms_connect_to_session(session);
    if (fd < 0)
        return nullptr;
    remote_send_packet(fd, command, payload, length);
    ReplyReader reader(fd, true);
    void *data = readPacket(reader, header);
    readAck(reader);
    close(fd);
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
    int fd = xmms_connect_to_session(session);
    if (fd < 0)
        return;
    remote_send_packet(fd, command, payload, length);
    ReplyReader reader(fd, true);
    readAck(reader);
    close(fd);
}

void remote_send_packet(int fd, unsigned int command, const void *data, unsigned int data_length)
{
    RequestPktHeader header;
    header.version = XMMS_PROTOCOL_VERSION;
    header.command = uint16_t(command);
    header.data_length = data_length;
    writeFully(fd, &header, sizeof header);
    if (data_length != 0 && data)
        writeFully(fd, data, data_length);
}

void *remote_read_packet(int fd, ServerPktHeader *header)
{
    ReplyReader reader(fd, false);
    return readPacket(reader, header);
}

void remote_read_ack(int fd)
{
    ReplyReader reader(fd, false);
    readAck(reader);
}

int remote_cmd(int session, unsigned int command)
{
    int fd = xmms_connect_to_session(session);
    if (fd < 0)
        return 0;
    remote_send_packet(fd, command, nullptr, 0);
    // A player that stalls counts as not reached; one that closes still answered.
    ReplyReader reader(fd, true);
    bool answered = readAck(reader);
    close(fd);
    return answered ? 1 : 0;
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
