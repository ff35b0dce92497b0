// One deadline per conversation: a peer that stalls, or trickles its answer a byte at
// a time (each byte well within the bound of a single read), holds a call no longer
// than XMMS_CONVERSATION_TIMEOUT_MS in all; the call then counts as not reached.
#include "fakeplayer.h"
#include "testsupport.h"
#include "xmmsctrl.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <ostream>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using Reply = FakePlayer::Reply;

// A twelfth of the bound: a client that waited per read would take every byte.
constexpr int byteIntervalMs = XMMS_CONVERSATION_TIMEOUT_MS / 12;

// Sends `answer` on `fd`: the first `atOnce` bytes together, then one byte every
// byteIntervalMs (a trickle the size of the answer that outlasts the bound), then
// holds the connection until the other end goes or `wake` is signalled. Counts in
// `sent` the bytes that were delivered.
void playAnswer(int fd, int wake, const std::string &answer, size_t atOnce,
                std::atomic<size_t> *sent)
{
    atOnce = std::min(atOnce, answer.size());
    if (atOnce > 0 && send(fd, answer.data(), atOnce, MSG_NOSIGNAL) != ssize_t(atOnce))
        return;
    *sent = atOnce;
    auto idle = [&](int timeoutMs) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
        return poll(fds, 2, timeoutMs) == 0; // false: woken, or the other end went
    };
    for (size_t at = atOnce; at < answer.size(); ++at) {
        if (!idle(byteIntervalMs) || send(fd, answer.data() + at, 1, MSG_NOSIGNAL) != 1)
            return;
        ++*sent;
    }
    while (idle(-1)) {
    }
}

// A player that takes one request at the session's socket and answers it through
// playAnswer.
class ScriptedPeer
{
public:
    ScriptedPeer(std::string answer, size_t atOnce) : answer_(std::move(answer))
    {
        gchar *path =
            g_strdup_printf(XMMS_SOCKET_PATH_FORMAT, g_get_tmp_dir(), g_get_user_name(), 0);
        path_ = path;
        g_free(path);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
        listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        wakeFd_ = eventfd(0, EFD_CLOEXEC);
        if (bind(listenFd_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            listen(listenFd_, 4) != 0)
            throw std::runtime_error("ScriptedPeer: cannot listen at " + path_);
        thread_ = std::thread([this, atOnce] {
            pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
            if (poll(fds, 2, -1) <= 0 || fds[1].revents)
                return;
            int fd = accept(listenFd_, nullptr, nullptr);
            RequestPktHeader request;
            std::string payload(64, '\0');
            if (recv(fd, &request, sizeof request, MSG_WAITALL) == sizeof request &&
                (request.data_length == 0 ||
                 recv(fd, payload.data(), std::min<size_t>(request.data_length, 64), MSG_WAITALL) >
                     0))
                playAnswer(fd, wakeFd_, answer_, atOnce, &sent_);
            close(fd);
        });
    }
    ~ScriptedPeer()
    {
        finish();
        close(listenFd_);
        close(wakeFd_);
        unlink(path_.c_str());
    }

    // The bytes of the answer that reached the client before it hung up.
    size_t bytesSent()
    {
        if (thread_.joinable())
            thread_.join();
        return sent_;
    }

private:
    void finish()
    {
        uint64_t one = 1;
        if (write(wakeFd_, &one, sizeof one) != sizeof one)
            std::terminate(); // the peer's thread could never be stopped
        if (thread_.joinable())
            thread_.join();
    }

    std::string answer_;
    std::string path_;
    int listenFd_ = -1, wakeFd_ = -1;
    std::atomic<size_t> sent_{0};
    std::thread thread_;
};

std::string packet(uint32_t command, const std::string &data, uint32_t announced)
{
    ServerPktHeader header{XMMS_PROTOCOL_VERSION, uint16_t(command), announced};
    return std::string(reinterpret_cast<const char *>(&header), sizeof header) + data;
}

std::string packet(uint32_t command, const std::string &data)
{
    return packet(command, data, uint32_t(data.size()));
}

std::string text(char *owned)
{
    std::string result = owned ? owned : "(null)";
    g_free(owned);
    return result;
}

std::string position()
{
    return std::to_string(xmms_remote_get_playlist_pos(0));
}
std::string title()
{
    return text(xmms_remote_get_playlist_title(0, 0));
}
std::string running()
{
    return std::to_string(xmms_remote_is_running(0));
}
std::string volume()
{
    int left = -1, right = -1;
    xmms_remote_get_volume(0, &left, &right);
    return std::to_string(left) + "," + std::to_string(right);
}

struct PeerCase
{
    const char *name;
    std::string answer; // a whole answer would give another result than `expected`
    size_t atOnce;      // bytes sent together; the rest trickles, then the peer holds
    std::function<std::string()> call;
    std::string expected;
};

void PrintTo(const PeerCase &c, std::ostream *os)
{
    *os << c.name;
}

class SlowPeer : public testing::TestWithParam<PeerCase>
{
};

TEST_P(SlowPeer, EndsAtTheConversationDeadline)
{
    const PeerCase &c = GetParam();
    ScriptedPeer peer(c.answer, c.atOnce);
    EXPECT_EQ(c.call(), c.expected);
    EXPECT_EQ(xmms_remote_last_call_reached(), 0);
    EXPECT_EQ(xmms_remote_last_call_stalled(), 1);
    // A trickle outlasts the deadline but never the bound of one read: the call must
    // have hung up while the peer still had bytes to send.
    if (c.atOnce < c.answer.size()) {
        EXPECT_LT(peer.bytesSent(), c.answer.size()) << "the call waited for the whole answer";
    }
}

const std::string position42 = packet(XMMS_CMD_GET_PLAYLIST_POS, bytesOf(int32_t(42)));
const std::string ack = packet(XMMS_CMD_GET_PLAYLIST_POS, "");

INSTANTIATE_TEST_SUITE_P(
    Control, SlowPeer,
    testing::Values(
        // One byte at a time, each well within the bound of a single read.
        PeerCase{"trickled_value", position42 + ack, 0, position, "0"},
        PeerCase{"trickled_string",
                 packet(XMMS_CMD_GET_PLAYLIST_TITLE, std::string("a title\0", 8)) + ack, 0, title,
                 "(null)"},
        PeerCase{"trickled_ack_of_command", packet(XMMS_CMD_IS_RUNNING, "twelve bytes"), 0, running,
                 "0"},
        PeerCase{"value_then_trickled_ack", position42 + packet(7, "twelve bytes"),
                 position42.size(), position, "0"},
        // Silent after the request.
        PeerCase{"silent_getter", "", 0, position, "0"},
        PeerCase{"silent_command", "", 0, running, "0"},
        PeerCase{"silent_volume_untouched", "", 0, volume, "-1,-1"},
        // 60,000 bytes announced, 10 sent, then nothing: the part is not believed.
        PeerCase{"stalled_string", packet(XMMS_CMD_GET_PLAYLIST_TITLE, "0123456789", 60000), 18,
                 title, "(null)"},
        PeerCase{"stalled_int", packet(XMMS_CMD_GET_PLAYLIST_POS, "0123456789", 60000), 18,
                 position, "0"},
        // The value came whole, the acknowledgement never does.
        PeerCase{"value_then_silence", position42, position42.size(), position, "0"}),
    [](const testing::TestParamInfo<PeerCase> &info) { return std::string(info.param.name); });

// On a descriptor of the caller's the read has a deadline of its own, and the one that
// runs out shuts the connection down for whatever the caller asks next.
TEST(SlowPeerOnDescriptor, ReadEndsAtTheDeadlineAndShutsTheConnection)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    int wake = eventfd(0, EFD_CLOEXEC);
    const std::string answer = packet(XMMS_CMD_GET_PLAYLIST_TITLE, "twelve bytes");
    std::atomic<size_t> sent{0};
    std::thread trickler([&] { playAnswer(pair[1], wake, answer, 0, &sent); });

    ServerPktHeader header;
    void *data = remote_read_packet(pair[0], &header);
    remote_read_ack(pair[0]);
    // Our end is still open: the trickle ends only because the read shut it down.
    trickler.join();
    EXPECT_EQ(data, nullptr);
    EXPECT_LT(sent, answer.size());
    g_free(data);
    close(pair[0]);
    close(pair[1]);
    close(wake);
}

// The derived setters ask before they set: a question that times out sets nothing,
// rather than holding the call for a second conversation.
struct DerivedCase
{
    const char *name;
    uint32_t question;
    std::function<void()> call;
};

void PrintTo(const DerivedCase &c, std::ostream *os)
{
    *os << c.name;
}

class StalledQuestion : public testing::TestWithParam<DerivedCase>
{
};

TEST_P(StalledQuestion, SetsNothing)
{
    FakePlayer player;
    player.script(GetParam().question, {Reply::NeverAnswer, ""});
    GetParam().call();
    EXPECT_EQ(xmms_remote_last_call_reached(), 0);
    EXPECT_EQ(player.commands(), std::vector<uint32_t>{GetParam().question});
}

INSTANTIATE_TEST_SUITE_P(Control, StalledQuestion,
                         testing::Values(DerivedCase{"main_volume", XMMS_CMD_GET_BALANCE,
                                                     [] { xmms_remote_set_main_volume(0, 80); }},
                                         DerivedCase{"balance", XMMS_CMD_GET_VOLUME,
                                                     [] { xmms_remote_set_balance(0, -30); }}),
                         [](const testing::TestParamInfo<DerivedCase> &info) {
                             return std::string(info.param.name);
                         });

// The flags follow each call: a player that answers or closes was reached; no player,
// or a refused path, was not, and failed at once rather than by stalling.
TEST(LastCallReached, TellsOfTheMostRecentCall)
{
    EXPECT_EQ(xmms_remote_get_playlist_pos(0), 0);
    EXPECT_EQ(xmms_remote_last_call_reached(), 0) << "no player";
    EXPECT_EQ(xmms_remote_last_call_stalled(), 0) << "no player";
    {
        const RefusingSocket dead;
        EXPECT_EQ(xmms_remote_get_playlist_pos(0), 0);
        EXPECT_EQ(xmms_remote_last_call_reached(), 0) << "refused";
        EXPECT_EQ(xmms_remote_last_call_stalled(), 0) << "refused";
    }

    FakePlayer player;
    player.update([](FakePlayer::State &s) { s.position = 2; });
    EXPECT_EQ(xmms_remote_get_playlist_pos(0), 2);
    EXPECT_EQ(xmms_remote_last_call_reached(), 1) << "answered";
    EXPECT_EQ(xmms_remote_last_call_stalled(), 0) << "answered";

    player.script(XMMS_CMD_GET_PLAYLIST_POS, {Reply::CloseAfterRequest, ""});
    xmms_remote_get_playlist_pos(0);
    EXPECT_EQ(xmms_remote_last_call_reached(), 1) << "closed after the request";

    EXPECT_EQ(xmms_connect_to_session(4), -1);
    EXPECT_EQ(xmms_remote_last_call_reached(), 0) << "connect to a session with no player";
    int fd = xmms_connect_to_session(0);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(xmms_remote_last_call_reached(), 1) << "connect";
    close(fd);
}

} // namespace
