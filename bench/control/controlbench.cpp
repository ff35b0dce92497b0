// One xmms_remote_get_playlist_pos call against the bare conversation it stands on
// (connect, the same request bytes, read the same two replies, close, no checks),
// both against the same answering peer in the same run. Prints the ratio.
#include "answeringpeer.h"
#include "baseline.h"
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
        const sockaddr_un address = socketAddress(peer.socketPath());

        if (xmms_remote_get_playlist_pos(0) != 3) {
            std::fprintf(stderr, "the client does not read the peer's answer\n");
            failures = 1;
        }
        const int rounds = 15, calls = 2000;
        std::vector<double> client, bare;
        microsecondsPerCall(
            calls, [&] { bareConversation(address, XMMS_CMD_GET_PLAYLIST_POS); }); // warm up
        for (int round = 0; round < rounds; ++round) {
            // Alternate so that both see the same state of the machine.
            bare.push_back(microsecondsPerCall(
                calls, [&] { bareConversation(address, XMMS_CMD_GET_PLAYLIST_POS); }));
            client.push_back(
                microsecondsPerCall(calls, [] { sink += xmms_remote_get_playlist_pos(0); }));
        }
        double clientTime = median(client), bareTime = median(bare);
        std::printf("control: xmms_remote_get_playlist_pos %.1f us, bare conversation %.1f us, "
                    "ratio %.2f (target <= 1.25)\n",
                    clientTime, bareTime, clientTime / bareTime);
    }
    std::filesystem::remove_all(directory);
    return failures;
}
