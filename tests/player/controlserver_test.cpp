// The control server takes a crowd of waiting clients in turns of the main loop,
// so that playback's own events are never held up behind them.
#include "controlserver.h"
#include "localsocket.h"
#include "packet.h"
#include "scratchfolder.h"

#include <chrono>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

namespace {

TEST(ControlServer, ACrowdOfClientsIsTakenInTurnsOfTheLoop)
{
    ScratchFolder folder("tovel-server");
    ASSERT_TRUE(folder.ok());
    localsocket::ListeningSocket listening;
    std::string error;
    ASSERT_TRUE(localsocket::listenAt(folder.path() + "/control", &listening, &error)) << error;
    int answered = 0;
    ControlServer server(
        listening.fd,
        [&answered](uint16_t, const std::string &) {
            ++answered;
            return Reply();
        },
        nullptr);

    // Three turns' worth of clients, each with its whole request already sent.
    const int crowd = 3 * ControlServer::AcceptsPerWakeup;
    const auto deadline = localsocket::Clock::now() + std::chrono::seconds(5);
    std::vector<int> clients;
    for (int i = 0; i < crowd; ++i) {
        int fd = localsocket::connectTo(listening.path, deadline);
        ASSERT_GE(fd, 0);
        RequestPktHeader header{XMMS_PROTOCOL_VERSION, XMMS_CMD_GET_PLAYLIST_LENGTH, 0};
        ASSERT_EQ(localsocket::writeFully(fd, &header, sizeof header, deadline),
                  localsocket::Transfer::Complete);
        clients.push_back(fd);
    }

    // Playback's bus watch is a source of the same priority: it gets its turn
    // while the crowd is still being served.
    struct Seen
    {
        const int *answered;
        int whenOthersRan = -1;
    } seen{&answered};
    g_timeout_add(
        0,
        [](gpointer data) {
            auto *seen = static_cast<Seen *>(data);
            seen->whenOthersRan = *seen->answered;
            return G_SOURCE_REMOVE;
        },
        &seen);
    g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(answered, ControlServer::AcceptsPerWakeup);

    for (int turn = 0; turn < 100 && answered < crowd; ++turn)
        g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(answered, crowd);
    EXPECT_GE(seen.whenOthersRan, 0);
    EXPECT_LT(seen.whenOthersRan, crowd);
    for (int fd : clients) {
        ServerPktHeader reply{};
        EXPECT_EQ(localsocket::readFully(fd, &reply, sizeof reply, deadline),
                  localsocket::Transfer::Complete);
        close(fd);
    }
    localsocket::closeListening(&listening);
}

} // namespace
