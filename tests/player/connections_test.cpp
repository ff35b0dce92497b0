// Clients that misbehave cost only their own connection: playback and every other
// client go on.
#include "fixture.h"

#include "controlserver.h"
#include "packet.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

class Connections : public PlayerTest
{
protected:
    void SetUp() override
    {
        startWith({tracks().longOgg});
        xmms_remote_toggle_repeat(s); // keeps playing however long a test takes
        xmms_remote_play(s);
        ASSERT_TRUE(progressing());
    }

    int rawConnection()
    {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, daemon.socketPath().c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        return fd;
    }

    static void sendHeader(int fd, uint16_t command, uint32_t length, size_t bytes = 8)
    {
        RequestPktHeader header{XMMS_PROTOCOL_VERSION, command, length};
        ASSERT_EQ(send(fd, &header, bytes, MSG_NOSIGNAL), ssize_t(bytes));
    }

    // True when the daemon closes the connection within `boundMs`.
    static bool closedByPeer(int fd, int boundMs)
    {
        pollfd p{fd, POLLIN, 0};
        char byte;
        return poll(&p, 1, boundMs) == 1 && recv(fd, &byte, 1, 0) == 0;
    }

    // Another client is answered in full and playback still runs.
    void othersAreServed()
    {
        EXPECT_EQ(xmms_remote_get_playlist_length(s), 1);
        EXPECT_EQ(taken(xmms_remote_get_playlist_title(s, 0)), "Gamma - Long");
        EXPECT_EQ(xmms_remote_is_playing(s), 1);
        int now = xmms_remote_get_output_time(s);
        EXPECT_TRUE(eventually([&] { return xmms_remote_get_output_time(s) > now; }));
    }
};

TEST_F(Connections, SilentAndHalfSentRequestsDoNotHoldUpOthers)
{
    int silent = rawConnection();
    int half = rawConnection();
    sendHeader(half, XMMS_CMD_GET_PLAYLIST_LENGTH, 0, 5);
    int partPayload = rawConnection();
    sendHeader(partPayload, XMMS_CMD_GET_PLAYLIST_TITLE, 4);
    othersAreServed();

    // Each is dropped at its deadline, a few seconds after it connected.
    for (int fd : {silent, half, partPayload}) {
        EXPECT_TRUE(closedByPeer(fd, 15000));
        close(fd);
    }
    othersAreServed();
}

TEST_F(Connections, ACrowdOfSlowClientsShutsNoPromptClientOut)
{
    // As many slow clients as the daemon serves at once, each in the middle of its
    // request's header as one sending a byte every few seconds would be, and one
    // more before every prompt request.
    std::vector<int> crowd;
    auto joinCrowd = [&] {
        crowd.push_back(rawConnection());
        sendHeader(crowd.back(), XMMS_CMD_SET_SKIN, 1000, 1);
    };
    for (size_t i = 0; i < ControlServer::MaxConnections; ++i)
        joinCrowd();
    const int requests = 119;
    int served = 0;
    for (int i = 0; i < requests; ++i) {
        joinCrowd();
        served += xmms_remote_get_playlist_length(s) == 1;
    }
    EXPECT_EQ(served, requests) << "served " << served << " of " << requests;
    othersAreServed();
    for (int fd : crowd)
        close(fd);
}

TEST_F(Connections, ATricklingRequestIsCutOffAtItsDeadline)
{
    // One byte every half second is progress, but the request never completes.
    int fd = rawConnection();
    sendHeader(fd, XMMS_CMD_SET_SKIN, 1000);
    bool cut = false;
    for (int i = 0; i < 40 && !cut; ++i)
        cut = send(fd, "x", 1, MSG_NOSIGNAL) != 1 || closedByPeer(fd, 500);
    EXPECT_TRUE(cut) << "still connected after 20 s of trickling";
    close(fd);
    othersAreServed();
}

TEST_F(Connections, AHugeAnnouncedPayloadDropsTheConnectionAtOnce)
{
    int fd = rawConnection();
    sendHeader(fd, XMMS_CMD_SET_SKIN, XMMS_MAX_DATA_LENGTH + 1);
    EXPECT_TRUE(closedByPeer(fd, 2000)) << "expected the connection closed unanswered";
    close(fd);
    othersAreServed();
}

TEST_F(Connections, ClientsLeavingBeforeTheReplyCostNothing)
{
    for (int i = 0; i < 50; ++i) {
        int fd = rawConnection();
        uint32_t position = 0;
        sendHeader(fd, XMMS_CMD_GET_PLAYLIST_TITLE, sizeof position);
        send(fd, &position, sizeof position, MSG_NOSIGNAL);
        close(fd);
    }
    othersAreServed();
}

TEST_F(Connections, ARequestOfAnyVersionIsAnsweredAsOneOfVersionOne)
{
    // A request's layout does not depend on its version field, so the field is not
    // looked at: a client of another version of the protocol is served the same.
    const std::string title = "Gamma - Long";
    for (uint16_t version :
         {uint16_t(XMMS_PROTOCOL_VERSION), uint16_t(0), uint16_t(2), uint16_t(0xFFFF)}) {
        SCOPED_TRACE(testing::Message() << "version " << version);
        int fd = rawConnection();
        int32_t position = 0;
        RequestPktHeader header{version, XMMS_CMD_GET_PLAYLIST_TITLE, sizeof position};
        std::string request(reinterpret_cast<const char *>(&header), sizeof header);
        request.append(reinterpret_cast<const char *>(&position), sizeof position);
        ASSERT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL), ssize_t(request.size()));

        std::string reply(8 + title.size() + 1 + 8, '\0');
        ASSERT_EQ(recv(fd, reply.data(), reply.size(), MSG_WAITALL), ssize_t(reply.size()));
        ServerPktHeader value, ack;
        std::memcpy(&value, reply.data(), 8);
        std::memcpy(&ack, reply.data() + reply.size() - 8, 8);
        EXPECT_EQ(value.data_length, title.size() + 1);
        EXPECT_EQ(reply.substr(8, title.size() + 1), title + '\0');
        EXPECT_EQ(ack.data_length, 0u);
        EXPECT_TRUE(closedByPeer(fd, 2000)) << "one request per connection";
        close(fd);
    }
    othersAreServed();
}

TEST_F(Connections, UnknownCodesAndStrayBytesAreAcknowledged)
{
    for (uint16_t code : {0, 1, 21, 22, 40, 50, 51, 999}) {
        int fd = rawConnection();
        sendHeader(fd, code, 0);
        ServerPktHeader ack{};
        ASSERT_EQ(recv(fd, &ack, sizeof ack, MSG_WAITALL), ssize_t(sizeof ack)) << code;
        EXPECT_EQ(ack.data_length, 0u) << code;
        EXPECT_TRUE(closedByPeer(fd, 2000)) << "one request per connection";
        close(fd);
    }
    // A value request: reply packet, then the acknowledgement with no data.
    int fd = rawConnection();
    sendHeader(fd, XMMS_CMD_GET_PLAYLIST_POS, 0);
    char reply[8 + 4 + 8];
    ASSERT_EQ(recv(fd, reply, sizeof reply, MSG_WAITALL), ssize_t(sizeof reply));
    ServerPktHeader value, ack;
    std::memcpy(&value, reply, 8);
    std::memcpy(&ack, reply + 12, 8);
    EXPECT_EQ(value.data_length, 4u);
    EXPECT_EQ(ack.data_length, 0u);
    close(fd);
    othersAreServed();
}

TEST_F(Connections, OtherUsersCannotConnect)
{
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    std::string path = daemon.socketPath();
    pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        bool connected = connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        _exit(connected ? 1 : 0);
    }
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "another user reached the control socket";
    othersAreServed();
}

} // namespace
