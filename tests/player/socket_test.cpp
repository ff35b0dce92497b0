// Where the daemon listens, what it refuses to replace, and how it leaves.
#include "fixture.h"

#include <csignal>
#include <cstring>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

class Socket : public PlayerTest
{
};

TEST_F(Socket, ListensAtThePathForItsSessionOnlyForThisUser)
{
    startWith({});
    struct stat st;
    // lstat does not follow links, so a symbolic link at the path would fail the socket check
    // below instead of passing for its target.
    ASSERT_EQ(lstat(daemon.socketPath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // The mask drops the file type bits, leaving the permissions: 0600 lets the owner read and
    // write and gives group and others nothing.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, getuid());
    EXPECT_EQ(xmms_remote_get_playlist_length(s), 0);
}

TEST_F(Socket, QuitAndTerminationEndCleanlyAndReleaseTheSocket)
{
    startWith({tracks().longOgg});
    xmms_remote_play(s);
    EXPECT_EQ(daemon.quit(), 0) << daemon.errors();
    struct stat st;
    // A failing lstat means the name itself is gone, not just that nobody listens there.
    EXPECT_NE(lstat(daemon.socketPath().c_str(), &st), 0);
    EXPECT_EQ(xmms_remote_is_running(s), 0);

    ASSERT_TRUE(daemon.startAndWait({tracks().longOgg}));
    // Added only in this second run: the list saved by the quit above held longOgg alone, so
    // finding the mp3 in the file later proves that SIGTERM saved it.
    xmms_remote_playlist_add_url_string(s, tracks().mp3.c_str());
    ASSERT_EQ(kill(daemon.pid(), SIGTERM), 0);
    EXPECT_EQ(daemon.waitForExit(), 0);
    EXPECT_NE(lstat(daemon.socketPath().c_str(), &st), 0);
    // Termination saves like quit does.
    EXPECT_NE(readFile(daemon.home + "/.xmms/tovel-player.m3u").find(tracks().mp3),
              std::string::npos);
}

TEST_F(Socket, WhatIsNotAStaleSocketOfOursIsLeftAlone)
{
    std::string path = daemon.socketPath();
    std::string target = daemon.home + "/target";
    writeFile(target, "keep me");
    struct Case
    {
        const char *what;
        std::function<void()> make;
        std::function<void()> remove;
    } cases[] = {
        {"a regular file", [&] { writeFile(path, "keep me"); }, [&] { unlink(path.c_str()); }},
        {"a directory", [&] { mkdir(path.c_str(), 0700); }, [&] { rmdir(path.c_str()); }},
        {"a symbolic link", [&] { ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0); },
         [&] { unlink(path.c_str()); }},
    };
    for (const Case &c : cases) {
        c.make();
        struct stat before, after;
        ASSERT_EQ(lstat(path.c_str(), &before), 0) << c.what;
        // Started without waiting for it to answer, since this daemon is expected to exit with an
        // error.
        ASSERT_TRUE(daemon.start());
        EXPECT_NE(daemon.waitForExit(), 0) << c.what;
        EXPECT_NE(daemon.errors().find(path), std::string::npos) << c.what << daemon.errors();
        ASSERT_EQ(lstat(path.c_str(), &after), 0) << c.what << " was removed";
        EXPECT_EQ(after.st_ino, before.st_ino) << c.what;
        // The mode includes the file type, so a socket put in the entry's place would show here
        // even if it got the same inode number.
        EXPECT_EQ(after.st_mode, before.st_mode) << c.what;
        c.remove();
    }
    // The link's own inode and mode would stay the same if something wrote through it, so the
    // target's content is checked too.
    EXPECT_EQ(readFile(target), "keep me");
}

TEST_F(Socket, ALiveSocketIsNotTakenOver)
{
    startWith({tracks().mp3});
    // The same home and session give the second daemon the first one's socket path. Its two tracks
    // tell them apart: an answer of 1 comes from the first player, 2 would come from the second.
    Daemon second(daemon.home, daemon.session);
    ASSERT_TRUE(second.start({tracks().wav, tracks().wav}));
    EXPECT_NE(second.waitForExit(), 0);
    EXPECT_EQ(xmms_remote_get_playlist_length(s), 1) << "the first player lost its socket";
}

// A socket bound at the daemon's path, as a player leaves it that is starting (bound,
// not listening yet) or has died (nothing holds it any more).
int bindAt(const std::string &path)
{
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copying at most one byte less than the array holds keeps the last zero of the cleared
    // address as the terminator.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    // The caller owns the descriptor. Closing it leaves the socket's file in place, which is what
    // makes a stale socket.
    return fd;
}

TEST_F(Socket, AStaleSocketOfOursIsReplaced)
{
    int stale = bindAt(daemon.socketPath());
    ASSERT_GE(stale, 0);
    close(stale); // bound, then closed: nothing holds it, as after a player that died
    startWith({tracks().mp3});
    EXPECT_EQ(xmms_remote_get_playlist_length(s), 1);
}

// It refuses a connect as a dead one does, but its process is about to listen there.
TEST_F(Socket, ASocketBoundButNotListeningYetIsNotTakenOver)
{
    const std::string path = daemon.socketPath();
    // Held open until the daemon has exited; closed earlier, this would be the stale socket of the
    // test above.
    int starting = bindAt(path);
    ASSERT_GE(starting, 0);
    struct stat before, after;
    ASSERT_EQ(lstat(path.c_str(), &before), 0);
    ASSERT_TRUE(daemon.start({tracks().mp3}));
    EXPECT_NE(daemon.waitForExit(), 0);
    EXPECT_NE(daemon.errors().find(path), std::string::npos) << daemon.errors();
    ASSERT_EQ(lstat(path.c_str(), &after), 0) << "the starting socket lost its file";
    EXPECT_EQ(after.st_ino, before.st_ino);
    close(starting);
    unlink(path.c_str());
}

TEST_F(Socket, APathTooLongForTheAddressIsRefused)
{
    // On Linux sun_path has 108 bytes, so a 100-character directory name leaves 8 for the rest of
    // the path and its terminator.
    std::string deep = makeDirectory(std::string(100, 'd'));
    ASSERT_TRUE(daemon.start({}, {"TMPDIR=" + deep}));
    EXPECT_NE(daemon.waitForExit(), 0);
    EXPECT_NE(daemon.errors().find("too long"), std::string::npos) << daemon.errors();
}

} // namespace
