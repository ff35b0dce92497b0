/*
 * Names the control socket and turns packets into bytes and back. RequestReader keeps nothing but
 * the bytes received so far; the header, the payload and the amount still missing are worked out
 * from them each time, which lets readFrom() resume after a timeout. Replies are the header's
 * memory image followed by the data.
 */
#include "controlsocket.h"

#include <glib.h>

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace control {

std::string socketPath(int session)
{
    // The path is worked out under the effective user, as a set-user-id program
    // would, then the ids are put back. Their results are of no consequence here.
    const uid_t real = getuid();
    const uid_t effective = geteuid();
    if (real != effective && setuid(effective) != 0) {
    }
    // With /tmp, a user named user and session 0 this gives /tmp/xmms_user.0.
    gchar *path =
        g_strdup_printf(XMMS_SOCKET_PATH_FORMAT, g_get_tmp_dir(), g_get_user_name(), session);
    if (real != effective && setreuid(real, effective) != 0) {
    }
    std::string result = path;
    g_free(path);
    return result;
}

RequestPktHeader RequestReader::header() const
{
    RequestPktHeader header{};
    if (hasHeader())
        std::memcpy(&header, m_bytes.data(), sizeof header);
    return header;
}

std::string RequestReader::payload() const
{
    return hasHeader() ? m_bytes.substr(sizeof(RequestPktHeader)) : std::string();
}

RequestReader::Status RequestReader::readFrom(int fd, localsocket::Deadline deadline)
{
    for (;;) {
        // For a request announcing 4 bytes, `wanted` is 8 until the header is in, then 12; the
        // read below then asks for 4 at most.
        size_t wanted = sizeof(RequestPktHeader);
        if (hasHeader()) {
            const uint32_t length = header().data_length;
            if (length > XMMS_MAX_DATA_LENGTH)
                return Status::Oversized;
            wanted += length;
        }
        if (m_bytes.size() >= wanted)
            return Status::Whole;
        char buffer[4096];
        size_t got = 0;
        const localsocket::Transfer read = localsocket::readSome(
            fd, buffer, std::min(sizeof buffer, wanted - m_bytes.size()), &got, deadline);
        // Appended before the outcome is examined, so bytes that came with a failed read still
        // count.
        m_bytes.append(buffer, got);
        if (read == localsocket::Transfer::Ended)
            return Status::Ended;
        if (read == localsocket::Transfer::TimedOut)
            return Status::TimedOut;
    }
}

std::string replyPacket(uint16_t command, const std::string &data)
{
    return replyPacket(command, data, uint32_t(data.size()));
}

std::string replyPacket(uint16_t command, const std::string &data, uint32_t announced)
{
    const ServerPktHeader header{XMMS_PROTOCOL_VERSION, command, announced};
    // The size is passed because the header contains zero bytes, where a C string would end.
    std::string packet(reinterpret_cast<const char *>(&header), sizeof header);
    return packet + data;
}

} // namespace control
