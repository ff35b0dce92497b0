// Reading a request off a connection as the daemon and the stand-in players do, and
// the stand-ins' serving loop.
#include "answeringloop.h"
#include "controlsocket.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <mutex>
#include <ostream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using control::RequestReader;
using localsocket::Clock;
using Status = RequestReader::Status;

// The announced length is separate from the payload so that a header can claim more than follows
// it: the oversized case sends the three bytes "abc" under a claim of XMMS_MAX_DATA_LENGTH + 1.
std::string requestBytes(uint16_t command, const std::string &payload, uint32_t announced)
{
    const RequestPktHeader header{XMMS_PROTOCOL_VERSION, command, announced};
    // The header goes out as its bytes lie in memory. Its size is passed explicitly because a zero
    // byte inside it would otherwise end the string.
    return std::string(reinterpret_cast<const char *>(&header), sizeof header) + payload;
}

std::string requestBytes(uint16_t command, const std::string &payload)
{
    return requestBytes(command, payload, uint32_t(payload.size()));
}

// `taken` must be a beginning of `sent`: the test expects everything in `sent` after that many
// bytes to be still in the socket.
struct ReadCase
{
    const char *name;
    std::string sent;  // what the client writes, then it closes
    Status status;     // how reading ends
    std::string taken; // what the reader has taken
};

// Found by GoogleTest through the argument's namespace; without it a failure would print the
// struct's raw bytes instead of the case's name.
void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReadingARequest : public testing::TestWithParam<ReadCase>
{
};

TEST_P(ReadingARequest, TakesTheRequestAndNothingBeyondIt)
{
    const ReadCase &c = GetParam();
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // Written from a second thread so that the reader meets a request that is still arriving, and
    // so that a payload larger than the socket's buffer cannot block the test before reading
    // begins.
    std::thread client([&] {
        // In pieces across the header and the payload.
        for (size_t at = 0; at < c.sent.size(); at += 3)
            if (send(pair[1], c.sent.data() + at, std::min<size_t>(3, c.sent.size() - at), 0) < 0)
                break;
        // Ends the stream while the descriptor stays open. The cut cases depend on it: without it
        // the reader would wait out its five seconds instead of reporting Ended.
        shutdown(pair[1], SHUT_WR);
    });
    RequestReader reader;
    EXPECT_EQ(reader.readFrom(pair[0], Clock::now() + std::chrono::seconds(5)), c.status);
    // Joined before the leftovers are examined, since bytes the client had not yet sent would look
    // as if the reader had taken them.
    client.join();
    EXPECT_EQ(reader.bytes(), c.taken);
    std::string rest(c.sent.size(), '\0');
    // Does not wait, and a result of 0 or -1 counts as nothing left. After "whole_then_more" the
    // four bytes of "next" are found here; after "oversized", "abc".
    const ssize_t left = recv(pair[0], rest.data(), rest.size(), MSG_DONTWAIT);
    EXPECT_EQ(std::string(rest.data(), size_t(std::max<ssize_t>(left, 0))),
              c.sent.substr(c.taken.size()))
        << "the bytes after what the reader took must stay in the socket";
    close(pair[0]);
    close(pair[1]);
}

// The length 5 keeps the closing zero byte in the payload; built from the literal alone, the
// string would stop at "blue".
const std::string setSkin = requestBytes(XMMS_CMD_SET_SKIN, std::string("blue\0", 5));

// An oversized request is given up once its header is read, so only the header counts as taken.
// The cuts at 10 and 5 bytes fall inside the payload and inside the header.
INSTANTIATE_TEST_SUITE_P(
    Framing, ReadingARequest,
    testing::Values(
        ReadCase{"whole_then_more", setSkin + "next", Status::Whole, setSkin},
        ReadCase{"no_payload", requestBytes(XMMS_CMD_PLAY, ""), Status::Whole,
                 requestBytes(XMMS_CMD_PLAY, "")},
        ReadCase{"largest_payload",
                 requestBytes(XMMS_CMD_SET_SKIN, std::string(XMMS_MAX_DATA_LENGTH, 's')),
                 Status::Whole,
                 requestBytes(XMMS_CMD_SET_SKIN, std::string(XMMS_MAX_DATA_LENGTH, 's'))},
        ReadCase{"oversized", requestBytes(XMMS_CMD_SET_SKIN, "abc", XMMS_MAX_DATA_LENGTH + 1),
                 Status::Oversized, requestBytes(XMMS_CMD_SET_SKIN, "", XMMS_MAX_DATA_LENGTH + 1)},
        ReadCase{"cut_payload", setSkin.substr(0, 10), Status::Ended, setSkin.substr(0, 10)},
        ReadCase{"cut_header", setSkin.substr(0, 5), Status::Ended, setSkin.substr(0, 5)}),
    [](const testing::TestParamInfo<ReadCase> &info) { return std::string(info.param.name); });

// The daemon reads without waiting: it stops where the bytes stop and goes on there.
TEST(Framing, ReadingWithoutWaitingGoesOnWhereItStopped)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    RequestReader reader;
    // With nothing sent yet, TimedOut only means that no more bytes are there for now; the same
    // reader is used again below.
    EXPECT_EQ(reader.readFrom(pair[0], localsocket::NoWait), Status::TimedOut);
    // Nine bytes are the eight of the header and the first of the payload, so the header can be
    // read while the request is still incomplete.
    ASSERT_EQ(send(pair[1], setSkin.data(), 9, 0), 9);
    EXPECT_EQ(reader.readFrom(pair[0], localsocket::NoWait), Status::TimedOut);
    ASSERT_TRUE(reader.hasHeader());
    EXPECT_EQ(reader.header().command, XMMS_CMD_SET_SKIN);
    // Only the remaining four bytes are sent, so Whole is reached only if the reader kept the
    // first nine.
    ASSERT_EQ(send(pair[1], setSkin.data() + 9, setSkin.size() - 9, 0),
              ssize_t(setSkin.size() - 9));
    EXPECT_EQ(reader.readFrom(pair[0], localsocket::NoWait), Status::Whole);
    EXPECT_EQ(reader.payload(), std::string("blue\0", 5));
    close(pair[0]);
    close(pair[1]);
}

// A client of the loop: connects, sends `request` and keeps its end open.
int connectAndSend(const std::string &path, const std::string &request)
{
    const int fd = localsocket::connectTo(path, Clock::now() + std::chrono::seconds(2));
    // An empty request writes nothing and still returns a connected descriptor, which the silent
    // client's test uses. On success the caller must close it; on a failed write it is closed
    // here.
    if (fd >= 0 &&
        localsocket::writeFully(fd, request.data(), request.size(), localsocket::NoDeadline) !=
            localsocket::Transfer::Complete) {
        close(fd);
        return -1;
    }
    return fd;
}

// Answers run on the loop's thread while the test's own thread goes on, so `seen` is touched only
// under `mutex`, through record() and statuses().
class Loop : public testing::Test
{
protected:
    void SetUp() override { path = testDirectory() + "/loop"; }
    void record(const AnsweringLoop::Conversation &conversation)
    {
        std::lock_guard<std::mutex> lock(mutex);
        seen.push_back(conversation.status);
    }
    std::vector<Status> statuses()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return seen;
    }

    std::string path;
    std::string error;
    std::mutex mutex;
    std::vector<Status> seen;
    AnsweringLoop loop; // last: stopped before what its answers touch
};

// Every conversation is handed over, whole or not, one after the other; the client
// sees the answer and then the close.
TEST_F(Loop, HandsOverEveryConversationAndClosesIt)
{
    const auto answer = [this](AnsweringLoop::Conversation &conversation) {
        record(conversation);
        conversation.send(control::replyPacket(conversation.request.header().command, ""));
    };
    ASSERT_TRUE(loop.start(path, {nullptr, answer}, std::nullopt, &error)) << error;

    const int whole = connectAndSend(path, requestBytes(XMMS_CMD_PLAY, ""));
    const int cut = connectAndSend(path, requestBytes(XMMS_CMD_PLAY, "").substr(0, 4));
    ASSERT_GE(whole, 0);
    ASSERT_GE(cut, 0);
    // Marks the end of the four bytes sent, so the cut request ends as Ended; the loop has no time
    // bound here that would end it otherwise.
    shutdown(cut, SHUT_WR);
    // Larger than the expected reply on purpose: the read cannot fill it, so it returns Ended only
    // once the loop has closed the connection, and `got` tells how much came before.
    char reply[16];
    size_t got = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    EXPECT_EQ(localsocket::readFully(whole, reply, sizeof reply, deadline, &got),
              localsocket::Transfer::Ended);
    EXPECT_EQ(got, sizeof(ServerPktHeader));
    EXPECT_EQ(localsocket::readFully(cut, reply, sizeof reply, deadline, &got),
              localsocket::Transfer::Ended);
    EXPECT_EQ(got, sizeof(ServerPktHeader)) << "a cut request is handed over too";
    close(whole);
    close(cut);
    loop.stop();
    EXPECT_EQ(statuses(), (std::vector<Status>{Status::Whole, Status::Ended}));
}

// stop() returns while a client holds its conversation open, and what the owner
// wrote before still reaches the client.
TEST_F(Loop, StopEndsAConversationTheClientHolds)
{
    // Recording comes after sending, so a client that has the answer cannot assume the status is
    // there yet; the test looks at it only after stop(). readToEnd() then keeps the conversation
    // open, as the client never closes its end.
    const auto answer = [this](AnsweringLoop::Conversation &conversation) {
        conversation.send("answer");
        record(conversation);
        conversation.readToEnd();
    };
    ASSERT_TRUE(loop.start(path, {nullptr, answer}, std::nullopt, &error)) << error;
    const int client = connectAndSend(path, requestBytes(XMMS_CMD_QUIT, ""));
    ASSERT_GE(client, 0);
    // Exactly the length of "answer", so the read completes without waiting for a close that would
    // not come before stop().
    char reply[6];
    ASSERT_EQ(
        localsocket::readFully(client, reply, sizeof reply, Clock::now() + std::chrono::seconds(5)),
        localsocket::Transfer::Complete);
    loop.stop(); // the client is still connected and silent
    EXPECT_EQ(std::string(reply, sizeof reply), "answer");
    EXPECT_EQ(statuses(), (std::vector<Status>{Status::Whole}));
    EXPECT_NE(access(path.c_str(), F_OK), 0) << "the socket file is still there after stop";
    close(client);
}

TEST_F(Loop, ABoundEndsASilentClientsConversation)
{
    const auto answer = [this](AnsweringLoop::Conversation &conversation) { record(conversation); };
    // The bound of 100 ms is far below the client's five seconds, so a loop that ignored it would
    // show as a timed-out read, not as Ended.
    ASSERT_TRUE(loop.start(path, {nullptr, answer}, std::chrono::milliseconds(100), &error))
        << error;
    const int client = connectAndSend(path, "");
    ASSERT_GE(client, 0);
    char byte;
    EXPECT_EQ(localsocket::readFully(client, &byte, 1, Clock::now() + std::chrono::seconds(5)),
              localsocket::Transfer::Ended)
        << "the loop did not let the silent client go";
    close(client);
    loop.stop();
    // A conversation that ran out of time is still handed to the answer, with TimedOut as its
    // status.
    EXPECT_EQ(statuses(), (std::vector<Status>{Status::TimedOut}));
}

} // namespace
