// Making a listening socket never replaces what does not belong to us, and the
// transfers end at their deadline whatever the peer does.
#include "localsocket.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

namespace {

using localsocket::Clock;
using localsocket::Transfer;

// Added to now it is a near deadline, subtracted from now it is one already past.
constexpr std::chrono::milliseconds shortWait(100);

// A file that cannot be opened reads as empty.
std::string contentsOf(const std::string &path)
{
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// lstat looks at the name itself and follows no link; 0 stands for a name that does not exist.
ino_t inodeOf(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class ListeningSocket : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = testBaseDir() + "/sockets";
        mkdir(dir.c_str(), 0700);
        path = dir + "/s";
    }
    void TearDown() override
    {
        // Plain closes leave the socket files behind, and remove_all takes them away with the
        // folder. A test that closes a descriptor itself must also clear `fds`, or it would be
        // closed twice here.
        for (int fd : fds)
            close(fd);
        std::filesystem::remove_all(dir);
    }
    // Keeps only the descriptor and lets the ListeningSocket go, so nothing here removes the file
    // when the descriptor is closed. That is how the tests make stale sockets. The error text
    // stays in `lastError`.
    int listenAt(const std::string &at)
    {
        localsocket::ListeningSocket socket;
        std::string error;
        const bool listening = localsocket::listenAt(at, &socket, &error);
        lastError = error;
        if (!listening)
            return -1;
        fds.push_back(socket.fd);
        return socket.fd;
    }
    int connectTo(const std::string &at)
    {
        return localsocket::connectTo(at, Clock::now() + std::chrono::seconds(2));
    }

    std::string dir, path;
    std::string lastError;
    std::vector<int> fds;
};

TEST_F(ListeningSocket, FreePathGetsAPrivateSocket)
{
    const int fd = listenAt(path);
    ASSERT_GE(fd, 0) << lastError;
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // Only the owner may read or write, whatever umask the test runs under.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
    EXPECT_TRUE(fcntl(fd, F_GETFL) & O_NONBLOCK);
    // The connect succeeds without an accept, because the kernel queues it in the listening
    // socket's backlog.
    const int client = connectTo(path);
    ASSERT_GE(client, 0);
    EXPECT_TRUE(localsocket::peerIsOwnUser(client));
    close(client);
}

TEST_F(ListeningSocket, StaleSocketOfOursIsReplaced)
{
    const int old = listenAt(path);
    ASSERT_GE(old, 0);
    close(old); // the file stays, nobody listens
    // The only descriptor in the list is closed already, and its number may be given out again by
    // the next listenAt.
    fds.clear();
    EXPECT_TRUE(localsocket::isStaleSocket(path));
    EXPECT_GE(listenAt(path), 0) << lastError;
    const int client = connectTo(path);
    EXPECT_GE(client, 0);
    close(client);
}

TEST_F(ListeningSocket, LiveSocketIsLeftAlone)
{
    ASSERT_GE(listenAt(path), 0);
    // The second attempt has to fail and also keep its hands off the file; the connect below shows
    // that the path still leads to the first socket.
    EXPECT_EQ(listenAt(path), -1);
    EXPECT_NE(lastError.find("live"), std::string::npos) << lastError;
    const int client = connectTo(path);
    EXPECT_GE(client, 0) << "the first socket must still be listening";
    close(client);
}

// A socket that is bound but not listening yet refuses a connect like a dead one, but
// its process is alive, between its bind and its listen: it keeps its file.
TEST_F(ListeningSocket, BoundSocketThatDoesNotListenYetIsLeftAlone)
{
    sockaddr_un address;
    ASSERT_TRUE(localsocket::addressOf(path, &address));
    // Made by hand, since listenAt would bind and listen in one go and leave no moment in between
    // to look at.
    const int starting = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(bind(starting, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    // If the file were replaced by a new socket, the path would still exist; the inode tells the
    // two apart.
    const ino_t inode = inodeOf(path);

    EXPECT_FALSE(localsocket::isStaleSocket(path));
    EXPECT_EQ(listenAt(path), -1);
    EXPECT_NE(lastError.find("live"), std::string::npos) << lastError;
    EXPECT_EQ(inodeOf(path), inode) << "the starting socket lost its file";
    // Once it listens, a connect through the path shows that the file still belongs to this
    // socket.
    ASSERT_EQ(listen(starting, 1), 0);
    const int client = connectTo(path);
    EXPECT_GE(client, 0) << "the starting socket cannot be reached";
    close(client);

    // The same file now counts as stale: what changed is that no open socket is bound to it any
    // more.
    close(starting); // now it is dead
    EXPECT_TRUE(localsocket::isStaleSocket(path));
    EXPECT_GE(listenAt(path), 0) << lastError;
}

TEST_F(ListeningSocket, FileFolderAndLinkAreLeftAlone)
{
    std::ofstream(path) << "keep me";
    EXPECT_EQ(listenAt(path), -1);
    // The contents are compared too, as a file emptied or written anew would still exist.
    EXPECT_EQ(contentsOf(path), "keep me");

    const std::string folder = dir + "/folder";
    mkdir(folder.c_str(), 0700);
    EXPECT_EQ(listenAt(folder), -1);
    struct stat st;
    EXPECT_TRUE(lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode));

    // A link to a stale socket of ours: the link is not ours to replace.
    const std::string target = dir + "/target";
    const int stale = listenAt(target);
    ASSERT_GE(stale, 0);
    close(stale);
    fds.clear();
    const std::string link = dir + "/link";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(listenAt(link), -1);
    // lstat reports the link itself; stat would follow it to the socket and hide a replaced link.
    EXPECT_TRUE(lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode));

    // A stale socket of another user is not ours to replace either.
    if (geteuid() == 0) {
        // Only root can give a file away, hence the condition above. The target is still the stale
        // socket from before, so its owner is all that differs from a replaceable one.
        ASSERT_EQ(chown(target.c_str(), 65534, 65534), 0);
        EXPECT_EQ(listenAt(target), -1);
        EXPECT_TRUE(lstat(target.c_str(), &st) == 0 && st.st_uid == 65534);
    }
}

TEST_F(ListeningSocket, PathTooLongIsRefusedNotCut)
{
    // A socket address on Linux has 108 bytes for the path with its closing zero. The 120 letters
    // alone exceed that, however short the folder's name is.
    const std::string longPath = dir + '/' + std::string(120, 'p');
    EXPECT_EQ(listenAt(longPath), -1);
    EXPECT_NE(lastError.find("too long"), std::string::npos) << lastError;
    // The name that a bind would make if the path were cut to the 107 characters that fit.
    const std::string cut = longPath.substr(0, 107);
    EXPECT_NE(access(cut.c_str(), F_OK), 0);
    EXPECT_EQ(connectTo(longPath), -1);
    EXPECT_EQ(errno, ENAMETOOLONG);
}

TEST_F(ListeningSocket, ClosingRemovesOnlyTheFileItBound)
{
    localsocket::ListeningSocket first, second;
    std::string error;
    ASSERT_TRUE(localsocket::listenAt(path, &first, &error)) << error;
    // Unlike a plain close, closeListening also removes the file it bound.
    localsocket::closeListening(&first);
    EXPECT_NE(access(path.c_str(), F_OK), 0) << "its own file stays";

    // Someone removed our file and listens there now: that file is not ours.
    ASSERT_TRUE(localsocket::listenAt(path, &first, &error)) << error;
    // Frees the name, so that `second` can bind it while `first` is still open on its old,
    // nameless socket.
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_TRUE(localsocket::listenAt(path, &second, &error)) << error;
    // `first` still carries the same path, so the path alone cannot decide whether the file may be
    // removed.
    localsocket::closeListening(&first);
    const int client = connectTo(path);
    EXPECT_GE(client, 0) << "the newer socket lost its file";
    close(client);
    localsocket::closeListening(&second);
}

class Transfers : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0); }
    void TearDown() override
    {
        for (int fd : pair)
            if (fd >= 0)
                close(fd);
    }
    // -1 marks an end that is not open, so that TearDown skips it; a test that closes an end sets
    // it back to -1.
    int pair[2] = {-1, -1};
};

// Does nothing, but has to be installed: the default action of SIGALRM ends the process.
void ignoreSignal(int) {}

// Bytes that come in pieces are read whole, while a timer interrupts the waits
// between them (a handler without SA_RESTART, so that poll fails with EINTR).
TEST_F(Transfers, ReadIsCompletedAcrossPiecesAndInterruptions)
{
    struct sigaction interrupt
    {
    }, previous{};
    interrupt.sa_handler = ignoreSignal;
    ASSERT_EQ(sigaction(SIGALRM, &interrupt, &previous), 0);
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    // The writer inherits a mask that blocks the alarm, so that it lands on the reader.
    pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
    const std::string message = "header--and the payload";
    // The 23 bytes go out as four pieces of 5 and one of 3, each after 30 milliseconds, so the
    // alarm strikes several times during each wait.
    std::thread writer([&] {
        for (size_t at = 0; at < message.size(); at += 5) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            if (send(pair[1], message.data() + at, std::min<size_t>(5, message.size() - at), 0) < 0)
                return;
        }
    });
    // Only now, as the writer has taken its copy of the mask; the reader must receive the alarm
    // again.
    pthread_sigmask(SIG_UNBLOCK, &alarm, nullptr);
    // The first pair is the repeat interval and the second the first expiry, each in seconds and
    // microseconds.
    const itimerval every5ms{{0, 5000}, {0, 5000}};
    setitimer(ITIMER_REAL, &every5ms, nullptr);

    std::string received(message.size(), '\0');
    size_t got = 0;
    const Transfer read = localsocket::readFully(pair[0], received.data(), received.size(),
                                                 localsocket::NoDeadline, &got);
    // An all-zero value stops the timer. It has to stop before the old handler comes back, or a
    // late alarm could end the process.
    const itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    writer.join();
    sigaction(SIGALRM, &previous, nullptr);

    EXPECT_EQ(read, Transfer::Complete);
    EXPECT_EQ(got, message.size());
    EXPECT_EQ(received, message);
}

TEST_F(Transfers, EndOfStreamKeepsWhatArrivedAndLeavesTheRest)
{
    ASSERT_EQ(send(pair[1], "abc", 3, 0), 3);
    close(pair[1]);
    // Tells TearDown that this end is closed already.
    pair[1] = -1;
    char buffer[8];
    // The dots show that nothing is written behind the three bytes that arrived.
    std::memset(buffer, '.', sizeof buffer);
    size_t got = 0;
    EXPECT_EQ(localsocket::readFully(pair[0], buffer, sizeof buffer, localsocket::NoDeadline, &got),
              Transfer::Ended);
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(std::string(buffer, sizeof buffer), "abc.....");
}

// A peer that neither sends nor takes anything holds a transfer until its deadline;
// with NoWait only what can move at once moves.
TEST_F(Transfers, AStalledPeerEndsEachTransferAtItsDeadline)
{
    // Two bytes for a buffer of four: the read gets something and then has to wait.
    ASSERT_EQ(send(pair[1], "ab", 2, 0), 2);
    char buffer[4];
    size_t got = 0;
    EXPECT_EQ(
        localsocket::readFully(pair[0], buffer, sizeof buffer, Clock::now() + shortWait, &got),
        Transfer::TimedOut);
    EXPECT_EQ(got, 2u);
    // Both bytes were taken by the read above, so there is nothing left to move at once.
    EXPECT_EQ(localsocket::readSome(pair[0], buffer, sizeof buffer, &got, localsocket::NoWait),
              Transfer::TimedOut);

    const std::string lot(8 * 1024 * 1024, 'x'); // more than the socket buffers hold
    size_t sent = 0;
    EXPECT_EQ(
        localsocket::writeFully(pair[0], lot.data(), lot.size(), Clock::now() + shortWait, &sent),
        Transfer::TimedOut);
    // Part of the data went into the socket buffers before the writer stalled, and `sent` has to
    // report that part even though the transfer timed out.
    EXPECT_GT(sent, 0u);
    EXPECT_LT(sent, lot.size());
    // Nobody has read from the other end, so the buffers are still full and not even a first byte
    // can go.
    EXPECT_EQ(localsocket::writeFully(pair[0], lot.data(), lot.size(), localsocket::NoWait),
              Transfer::TimedOut);
}

TEST_F(Transfers, ConnectAfterItsDeadlineDoesNotStart)
{
    const std::string path = testBaseDir() + "/late";
    localsocket::ListeningSocket listening;
    std::string error;
    ASSERT_TRUE(localsocket::listenAt(path, &listening, &error)) << error;
    // A listener is there and would take the connection, so only the past deadline can make this
    // fail.
    EXPECT_EQ(localsocket::connectTo(path, Clock::now() - shortWait), -1);
    EXPECT_EQ(errno, ETIMEDOUT);
    // The same path with time left connects, which shows that the failure above was not due to the
    // socket.
    const int fd = localsocket::connectTo(path, Clock::now() + std::chrono::seconds(2));
    EXPECT_GE(fd, 0);
    close(fd);
    localsocket::closeListening(&listening);
}

} // namespace
