// One player-screen tick (animate) against what it is made of: one paintPlayer frame
// and the three conversations it holds (position, output time twice) at the cost of
// bare socket exchanges, all in the same run with the default skin. Prints the tick
// as a share of the 50 ms refresh budget and the ratio tick / (frame + bare).
#include "answeringpeer.h"
#include "baseline.h"
#include "benchfolder.h"
#include "tovelplayer.h"
#include "xmmsctrl.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

int sink;

std::string ints(std::initializer_list<int32_t> values)
{
    std::string data;
    for (int32_t value : values)
        data.append(reinterpret_cast<const char *>(&value), sizeof value);
    return data;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string directory = enterBenchFolder();
    if (directory.empty())
        return 1;

    int failures = 0;
    {
        QApplication app(argc, argv);
        if (!prepareBaseDir("default", TOVEL_DEFAULT_SKIN_DIR)) {
            std::fprintf(stderr, "cannot prepare the base directory\n");
            return 1;
        }
        TovelPlayer window;
        window.show();
        window.refreshTimer->stop();
        window.screen = PlayerScreen;
        volume = 50;
        const int rounds = 15, frames = 200, calls = 2000;

        auto startPeer = [] {
            auto peer = std::make_unique<AnsweringPeer>();
            peer->setValue(XMMS_CMD_GET_PLAYLIST_LENGTH, 12);
            peer->setValue(XMMS_CMD_GET_PLAYLIST_TIME, 245000);
            peer->setValue(XMMS_CMD_GET_OUTPUT_TIME, 61000);
            const char title[] = "Artist - A title long enough to scroll";
            peer->setData(XMMS_CMD_GET_PLAYLIST_TITLE, std::string(title, sizeof title));
            peer->setData(XMMS_CMD_GET_INFO, ints({128000, 44100, 2}));
            return peer;
        };

        // The entry is fetched once, as at start-up; later ticks find it unchanged.
        auto peer = startPeer();
        play_position = -1;
        window.animate();
        if (play_total != 12 || window.titleText.isEmpty() || numberchannels != 2) {
            std::fprintf(stderr, "the window does not read the peer's answers\n");
            failures = 1;
        }

        // Each round measures the frame alone, showing the same entry: without a player
        // its two output-time questions fail at connect, and that cost is taken off.
        // Then, with the player back, the tick, the bare conversations and the same
        // conversations through the client, so that all see the same state of the machine.
        std::vector<double> frame, refused, tick, bare, client;
        for (int round = 0; round < rounds; ++round) {
            peer.reset();
            frame.push_back(microsecondsPerCall(frames, [&] { window.paintPlayer(); }));
            refused.push_back(
                microsecondsPerCall(calls, [] { sink += xmms_remote_get_output_time(0); }));

            peer = startPeer();
            const sockaddr_un address = socketAddress(peer->socketPath());
            tick.push_back(microsecondsPerCall(frames, [&] { window.animate(); }));
            bare.push_back(microsecondsPerCall(calls / 3, [&] {
                bareConversation(address, XMMS_CMD_GET_PLAYLIST_POS);
                bareConversation(address, XMMS_CMD_GET_OUTPUT_TIME);
                bareConversation(address, XMMS_CMD_GET_OUTPUT_TIME);
            }));
            client.push_back(microsecondsPerCall(calls / 3, [] {
                sink += xmms_remote_get_playlist_pos(0);
                sink += xmms_remote_get_output_time(0);
                sink += xmms_remote_get_output_time(0);
            }));
        }
        const double frameTime = median(frame) - 2 * median(refused);
        const double tickTime = median(tick), bareTime = median(bare);
        std::printf("window: frame %.1f us, its 3 conversations bare %.1f us (through the "
                    "client %.1f us), tick %.1f us\n",
                    frameTime, bareTime, median(client), tickTime);
        std::printf("window: tick uses %.2f%% of the 50 ms budget; tick / (frame + bare) %.2f "
                    "(target <= 1.2)\n",
                    100.0 * tickTime / 50000.0, tickTime / (frameTime + bareTime));
        // What the window adds beyond its frame and the client's own conversations.
        std::printf("window: tick / (frame + client conversations) %.2f\n",
                    tickTime / (frameTime + median(client)));
    }
    QDir(QString::fromStdString(directory)).removeRecursively();
    return failures;
}
