// The connection itself: finding the socket, refusing what must not be trusted, and
// staying alive and bounded whatever the peer does.
#include "fakeplayer.h"
#include "testsupport.h"
#include "xmmsctrl.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <ostream>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Declared outside the unnamed namespace so that it refers to the C library's variable; inside, it
// would name a different one.
extern char **environ;

namespace {

// Spells the path out by hand instead of using the client's format macro, which gives the tests a
// separate statement of where a session's socket lies.
std::string sessionPath(int session)
{
    return testDirectory() + "/xmms_" + g_get_user_name() + "." + std::to_string(session);
}

// Gives a listening descriptor, or -1 if the path does not fit or a call fails. bind creates a
// file at the path and fails if one is there already, so the caller has to unlink it as well as
// close the descriptor.
int listenAt(const std::string &path, int backlog)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return -1;
    memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(fd, backlog) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A bare player in a child process (so that it can become another user) that
// answers every request with the value 42 and an acknowledgement.
class ChildPlayer
{
public:
    // Returns only once the child is listening or has failed, which ready() tells apart. The path
    // with its closing zero must fit the address field, since the child copies it unchecked by
    // length.
    ChildPlayer(const std::string &path, uid_t uid) : path_(path)
    {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            memcpy(address.sun_path, path.c_str(), path.size() + 1);
            // The order below matters: bind comes first because creating the socket file needs
            // write access to the directory, which the other user may not have, and the change of
            // user comes before listen. The child leaves through _exit, so it neither runs the
            // exit handlers inherited from the test process nor flushes its buffered output a
            // second time.
            int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            // The peer's user is the one that called listen().
            if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
                (uid != getuid() && setuid(uid) != 0) || listen(fd, 4) != 0)
                _exit(3);
            // Sent after listen has succeeded, so a connect made once ready() is true finds the
            // socket open.
            if (write(ready[1], "x", 1) != 1)
                _exit(3);
            // Serves one connection at a time until it is killed or an exchange fails; a peer that
            // hangs up without a full request ends the child.
            for (;;) {
                int connection = accept(fd, nullptr, nullptr);
                RequestPktHeader request;
                if (connection < 0 || read(connection, &request, sizeof request) != 8)
                    _exit(4);
                char payload[64];
                // Without the check for 0, a request that has no payload would leave the child
                // waiting for bytes while the client waits for the reply.
                if (request.data_length > 0 &&
                    read(connection, payload, std::min<size_t>(request.data_length, 64)) <= 0)
                    _exit(4);
                // An 8-byte header announcing 4 bytes, the value 42, then a second header
                // announcing 0 bytes as the acknowledgement: 20 bytes in all.
                const char reply[] = {1, 0, 0, 0, 4, 0, 0, 0, 42, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
                if (send(connection, reply, sizeof reply, MSG_NOSIGNAL) != sizeof reply)
                    _exit(5);
                close(connection);
            }
        }
        // The parent has to drop its copy of the write end before reading. Otherwise a child that
        // died early would not show as end of file, and the read would wait forever.
        close(ready[1]);
        char byte;
        ready_ = read(ready[0], &byte, 1) == 1;
        close(ready[0]);
    }
    ~ChildPlayer()
    {
        // pid_ stays -1 when pipe or fork fails, and kill with -1 would signal every process this
        // user may signal.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            // Collects the killed child, so that no zombie is left and its socket is closed by the
            // time the path is removed.
            waitpid(pid_, nullptr, 0);
        }
        // Frees the path for the next player; both PeerUser cases bind the one for session 5.
        unlink(path_.c_str());
    }
    bool ready() const { return ready_; }

private:
    std::string path_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

// Runs this test binary as a probe with the given TMPDIR; its status is the playlist
// length that session 0 reported there.
int probeWithTmpdir(const std::string &tmpdir)
{
    // The inherited TMPDIR is left out below, since with two entries of that name it would be
    // unclear which one the probe sees.
    std::vector<std::string> environment = {"TMPDIR=" + tmpdir};
    for (char **variable = environ; *variable; ++variable)
        if (strncmp(*variable, "TMPDIR=", 7) != 0)
            environment.push_back(*variable);
    // Filled only once `environment` is complete: another push_back there could move the strings
    // and leave these pointers dangling.
    std::vector<char *> envp;
    for (std::string &variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    // Names the running binary without needing argv[0]. Both strings are arrays because the
    // argument list takes pointers to non-const characters.
    char self[] = "/proc/self/exe";
    char probe[] = "--probe-playlist-length";
    char *argv[] = {self, probe, nullptr};
    pid_t pid;
    if (posix_spawn(&pid, self, nullptr, nullptr, argv, envp.data()) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // The length travels as an exit status, so just its low 8 bits arrive. -1 means that the probe
    // did not start or did not exit normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A client call made while nobody listens, and the text its result must give.
struct UnreachableCase
{
    const char *name;
    std::function<std::string()> call;
    std::string expected;
};

void PrintTo(const UnreachableCase &c, std::ostream *os)
{
    *os << c.name;
}

class NoPlayer : public testing::TestWithParam<UnreachableCase>
{
};

TEST_P(NoPlayer, GivesTheFailureResult)
{
    // No player is created here, so the cases rely on session 0 having no listener in this
    // process's own temporary directory. A test that puts a player there has to remove it again.
    EXPECT_EQ(GetParam().call(), GetParam().expected);
}

std::string text(char *owned)
{
    std::string result = owned ? owned : "(null)";
    g_free(owned);
    return result;
}

// The outputs differ by getter: volume and info leave the caller's variables alone, while the
// equalizer query sets the preamp to 0 and the band pointer to null. xmms_exit gives 1 even with
// no player, unlike a play command, which gives 0.
INSTANTIATE_TEST_SUITE_P(
    Control, NoPlayer,
    testing::Values(
        UnreachableCase{"connect", [] { return std::to_string(xmms_connect_to_session(0)); }, "-1"},
        UnreachableCase{"command", [] { return std::to_string(xmms_remote_play(0)); }, "0"},
        UnreachableCase{"is_running", [] { return std::to_string(xmms_remote_is_running(0)); },
                        "0"},
        UnreachableCase{"int", [] { return std::to_string(xmms_remote_get_output_time(0)); }, "0"},
        UnreachableCase{"truth_value", [] { return std::to_string(xmms_remote_is_repeat(0)); },
                        "0"},
        UnreachableCase{"entry_time",
                        [] { return std::to_string(xmms_remote_get_playlist_time(0, 0)); }, "0"},
        UnreachableCase{"real", [] { return std::to_string(xmms_remote_get_eq_preamp(0)); },
                        "0.000000"},
        UnreachableCase{"band", [] { return std::to_string(xmms_remote_get_eq_band(0, 1)); },
                        "0.000000"},
        UnreachableCase{"string", [] { return text(xmms_remote_get_playlist_title(0, 0)); },
                        "(null)"},
        UnreachableCase{"main_volume",
                        [] { return std::to_string(xmms_remote_get_main_volume(0)); }, "0"},
        UnreachableCase{"volume_untouched",
                        [] {
                            // Two different values, so that swapped outputs would show as well as
                            // overwritten ones.
                            int left = 7, right = 8;
                            xmms_remote_get_volume(0, &left, &right);
                            return std::to_string(left) + "," + std::to_string(right);
                        },
                        "7,8"},
        UnreachableCase{"info_untouched",
                        [] {
                            int a = 1, b = 2, c = 3;
                            xmms_remote_get_info(0, &a, &b, &c);
                            return std::to_string(a) + std::to_string(b) + std::to_string(c);
                        },
                        "123"},
        UnreachableCase{"eq_cleared",
                        [] {
                            // Both start out set, so "0.000000null" can only come from the getter
                            // clearing them.
                            float preamp = 5;
                            float *bands = &preamp;
                            xmms_remote_get_eq(0, &preamp, &bands);
                            return std::to_string(preamp) + (bands ? "bands" : "null");
                        },
                        "0.000000null"},
        UnreachableCase{"exit", [] { return std::to_string(xmms_exit()); }, "1"}),
    [](const testing::TestParamInfo<UnreachableCase> &info) {
        return std::string(info.param.name);
    });

TEST(SessionPath, NamesTheSession)
{
    FakePlayer player(3);
    player.update([](FakePlayer::State &s) { s.length = 9; });
    EXPECT_EQ(player.socketPath(), sessionPath(3));
    EXPECT_EQ(xmms_remote_get_playlist_length(3), 9);
    // Session 0 has no player, so a client that ignored the number and always used one path would
    // fail one of these two checks.
    EXPECT_EQ(xmms_remote_get_playlist_length(0), 0);
}

// A path longer than the address field is refused. Cut to fit, it would name a
// socket that is not the player's: one waits there to catch that.
TEST(SessionPath, TooLongIsRefusedNotCut)
{
    // Too long for the address field by itself, whatever the test directory is called, yet still
    // valid as a single folder name.
    std::string longDirectory = testDirectory() + "/" + std::string(120, 'd');
    ASSERT_EQ(mkdir(longDirectory.c_str(), 0700), 0);
    std::string fullPath = longDirectory + "/xmms_" + g_get_user_name() + ".0";
    // As many characters as the address field holds before its closing zero. The cut falls within
    // the run of d's, so this names a socket directly in the test directory.
    std::string cutPath = fullPath.substr(0, sizeof(sockaddr_un::sun_path) - 1);
    ChildPlayer impostor(cutPath, getuid());
    ASSERT_TRUE(impostor.ready());

    // The impostor would answer 42, so 0 shows that the probe did not reach it.
    EXPECT_EQ(probeWithTmpdir(longDirectory), 0);

    // The probe does reach a player where the path fits.
    ChildPlayer player(sessionPath(0), getuid());
    ASSERT_TRUE(player.ready());
    EXPECT_EQ(probeWithTmpdir(testDirectory()), 42);
}

// A player run under `uid`, with the answers the client must give for it.
struct PeerCase
{
    const char *name;
    uid_t uid;
    int expectedLength, expectedRunning;
};

void PrintTo(const PeerCase &c, std::ostream *os)
{
    *os << c.name;
}

class PeerUser : public testing::TestWithParam<PeerCase>
{
};

TEST_P(PeerUser, OnlyOurOwnIsBelieved)
{
    // Only root can switch to another user, and the same_user case, with uid 0, matches the
    // client's user only when the tests run as root.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run a player as another user";
    ChildPlayer player(sessionPath(5), GetParam().uid);
    ASSERT_TRUE(player.ready());
    EXPECT_EQ(xmms_remote_get_playlist_length(5), GetParam().expectedLength);
    EXPECT_EQ(xmms_remote_is_running(5), GetParam().expectedRunning);
}

// Both players would send the same 42; the different results come from who is listening.
INSTANTIATE_TEST_SUITE_P(Control, PeerUser,
                         testing::Values(PeerCase{"same_user", 0, 42, 1},
                                         PeerCase{"other_user", 65534, 0, 0}),
                         [](const testing::TestParamInfo<PeerCase> &info) {
                             return std::string(info.param.name);
                         });

// A player that never accepts (its listen queue full) does not block the connect
// for good either.
TEST(BoundedWait, EndsAConnectThatIsNeverAccepted)
{
    // With a backlog of 0, Linux still queues one connection. The filler below takes that place,
    // so the client's connect finds the queue full.
    int listener = listenAt(sessionPath(6), 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    strcpy(address.sun_path, sessionPath(6).c_str());
    int filler = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(connect(filler, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);

    // There is no timer in the test itself: were the client's connect unbounded, this line would
    // hang instead of failing.
    EXPECT_EQ(xmms_remote_is_running(6), 0);
    close(filler);
    close(listener);
    unlink(sessionPath(6).c_str());
}

// Writing to a peer that has gone must not raise SIGPIPE, which would end the program.
TEST(BrokenPipe, DoesNotKillTheProcess)
{
    // Run in a child, so that a SIGPIPE would end just that process and show up in its wait
    // status.
    pid_t pid = fork();
    if (pid == 0) {
        // An ignored SIGPIPE is inherited across fork and would hide the problem, so the default
        // action is restored first.
        signal(SIGPIPE, SIG_DFL);
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
            _exit(2);
        // Closed before the send, so that the write is certain to meet a peer that is gone.
        close(pair[1]);
        remote_send_packet(pair[0], XMMS_CMD_SET_SKIN, "abc", 4);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A reply that arrives in pieces is read whole.
TEST(Framing, ReadsAReplyThatArrivesInPieces)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // The header announces 4 bytes, the value follows, and "rest" stands for data that belongs to
    // whatever comes next.
    const std::string packet =
        std::string("\1\0\7\0\4\0\0\0", 8) + bytesOf(int32_t(0x01020304)) + "rest";
    std::thread writer([&] {
        // The pieces are 3, 5, 2 and 6 bytes long: the first cut splits the header, the second
        // falls right after it and the third splits the value. The last piece carries the end of
        // the value together with "rest".
        const size_t cuts[] = {0, 3, 8, 10, packet.size()};
        for (size_t i = 0; i + 1 < std::size(cuts); ++i) {
            if (send(pair[1], packet.data() + cuts[i], cuts[i + 1] - cuts[i], 0) < 0)
                return;
            // Gives the reader time to take each piece, since pieces sent back to back could be
            // read as one.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    ServerPktHeader header;
    void *data = remote_read_packet(pair[0], &header);
    // Joined before the first ASSERT, because returning with a joinable thread would call
    // std::terminate.
    writer.join();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(header.data_length, 4u);
    EXPECT_EQ(*static_cast<int32_t *>(data), 0x01020304);
    g_free(data);
    char rest[4];
    // MSG_DONTWAIT turns missing bytes into a failed check: had the reader taken "rest" too, a
    // blocking recv would wait for good.
    EXPECT_EQ(recv(pair[0], rest, 4, MSG_DONTWAIT), 4) << "read beyond the packet";
    close(pair[0]);
    close(pair[1]);
}

// When the stream ends early the bytes that never came stay zero.
TEST(Framing, LeavesMissingBytesZeroAtEndOfStream)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // The escapes are octal, so \10 announces 8 bytes, of which only three follow.
    const std::string packet = std::string("\1\0\7\0\10\0\0\0", 8) + "\xff\xff\xff";
    ASSERT_EQ(send(pair[1], packet.data(), packet.size(), 0), ssize_t(packet.size()));
    // Closing this end is what tells the reader that the other five bytes are not coming.
    close(pair[1]);
    ServerPktHeader header;
    auto *data = static_cast<unsigned char *>(remote_read_packet(pair[0], &header));
    ASSERT_NE(data, nullptr);
    // Looks at all 8 announced bytes: the three that arrived, then five zeros.
    EXPECT_EQ(hex(std::string(reinterpret_cast<char *>(data), 8)), "ffffff0000000000");
    g_free(data);
    close(pair[0]);
}

} // namespace
