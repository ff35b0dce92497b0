// The player's control socket as both of its ends meet it: where it lies, how a
// request is read off a connection and how a reply packet is framed. The daemon and
// the peers that stand in for it (tests, benchmarks, the skin preview) read requests
// with the one RequestReader; the control client finds the socket with
// control::socketPath(). The sockets themselves are the local socket module's.
#ifndef TOVEL_CONTROL_CONTROLSOCKET_H
#define TOVEL_CONTROL_CONTROLSOCKET_H

#include "localsocket.h"
#include "packet.h"

#include <cstdint>
#include <string>

namespace control {

// XMMS_SOCKET_PATH_FORMAT filled with g_get_tmp_dir(), g_get_user_name() and the
// session. The name is that of the effective user, as for a set-user-id program.
// GLib reads TMPDIR and the user once per process, at the first call that needs them.
std::string socketPath(int session);

// One request as it arrives: its 8-byte header, then the payload the header announces,
// which may be at most XMMS_MAX_DATA_LENGTH bytes.
class RequestReader
{
public:
    enum class Status {
        Whole,     // header and payload are in
        Oversized, // the header announces more than the protocol allows; nothing more read
        Ended,     // the stream ended (or failed) before the request was whole
        TimedOut,  // the deadline came first; with NoWait: the rest has not arrived yet
    };

    // Reads what is still missing of the request, never a byte beyond it, so that
    // whatever the client sends next stays in the socket. May be called again after
    // TimedOut to go on where it stopped.
    Status readFrom(int fd, localsocket::Deadline deadline);

    // The header and as much of the payload as has arrived.
    const std::string &bytes() const { return m_bytes; }
    bool hasHeader() const { return m_bytes.size() >= sizeof(RequestPktHeader); }
    RequestPktHeader header() const; // all zero until hasHeader()
    std::string payload() const;     // what has arrived of it

private:
    std::string m_bytes;
};

// A reply packet: the header for `command` announcing `data`'s length, then `data`.
std::string replyPacket(uint16_t command, const std::string &data);
// The same announcing `announced` bytes, whatever `data` holds.
std::string replyPacket(uint16_t command, const std::string &data, uint32_t announced);

} // namespace control

#endif
