// One xmms_remote_get_playlist_pos call against the bare conversation it stands on
// (connect, the same request bytes, read the same two replies, close, no checks),
// both against the same answering peer in the same run. Prints the ratio.
#include "answeringpeer.h"
#include "xmmsctrl.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

int sink;

void bareConversation(const sockaddr_un &address)
{
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    const RequestPktHeader request{XMMS_PROTOCOL_VERSION, XMMS_CMD_GET_PLAYLIST_POS, 0};
    send(fd, &request, sizeof request, MSG_NOSIGNAL);
    char replies[20]; // value packet (8 + 4) and acknowledgement (8)
    size_t got = 0;
    while (got < sizeof replies) {
        ssize_t n = recv(fd, replies + got, sizeof replies - got, 0);
        if (n <= 0)
            break;
        got += size_t(n);
    }
    sink += replies[8];
    close(fd);
}

template <typename F> double nanosecondsPerCall(int calls, F call)
{
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i)
        call();
    std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / calls;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main()
{
    // A socket directory of our own, set before GLib first reads TMPDIR.
    std::string directory =
        (std::filesystem::temp_directory_path() / "tovel-bench-XXXXXX").string();
    if (!mkdtemp(directory.data()))
        return 1;
    setenv("TMPDIR", directory.c_str(), 1);

    int failures = 0;
    {
        AnsweringPeer peer;
        peer.setValue(XMMS_CMD_GET_PLAYLIST_POS, 3);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, peer.socketPath().c_str(), sizeof address.sun_path - 1);

        if (xmms_remote_get_playlist_pos(0) != 3) {
            std::fprintf(stderr, "the client does not read the peer's answer\n");
            failures = 1;
        }
        const int rounds = 15, calls = 2000;
        std::vector<double> client, bare;
        nanosecondsPerCall(calls, [&] { bareConversation(address); }); // warm up
        for (int round = 0; round < rounds; ++round) {
            // Alternate so that both see the same state of the machine.
            bare.push_back(nanosecondsPerCall(calls, [&] { bareConversation(address); }));
            client.push_back(
                nanosecondsPerCall(calls, [] { sink += xmms_remote_get_playlist_pos(0); }));
        }
        double clientTime = median(client), bareTime = median(bare);
        std::printf("control: xmms_remote_get_playlist_pos %.1f us, bare conversation %.1f us, "
                    "ratio %.2f (target <= 1.25)\n",
                    clientTime / 1000, bareTime / 1000, clientTime / bareTime);
    }
    std::filesystem::remove_all(directory);
    return failures;
}
