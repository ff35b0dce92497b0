/*
 * Supplies the raw socket exchange used as a yardstick, and the helpers that time a callable and
 * reduce repeated timings to one figure.
 */
#include "baseline.h"

#include "packet.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Keeps the replies read, so that nothing of the conversation is optimised away.
volatile int sink;
} // namespace

sockaddr_un socketAddress(const std::string &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

void bareConversation(const sockaddr_un &address, uint16_t command)
{
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    const RequestPktHeader request{XMMS_PROTOCOL_VERSION, command, 0};
    send(fd, &request, sizeof request, MSG_NOSIGNAL);
    char replies[20]; // value packet (8 + 4) and acknowledgement (8)
    size_t got = 0;
    // A stream socket may deliver the 20 bytes in pieces, so reading goes on until they are all
    // in, or until the peer closes or an error ends it.
    while (got < sizeof replies) {
        ssize_t n = recv(fd, replies + got, sizeof replies - got, 0);
        if (n <= 0)
            break;
        got += size_t(n);
    }
    sink = sink + replies[8];
    close(fd);
}

double microsecondsPerCall(int calls, const std::function<void()> &call)
{
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i)
        call();
    std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / calls;
}

double median(std::vector<double> values)
{
    // Sorts its own copy, so the caller's order stays. The list must not be empty; an even count
    // yields the upper middle value, so 1, 2, 3, 4 gives 3 (index 4 / 2).
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
