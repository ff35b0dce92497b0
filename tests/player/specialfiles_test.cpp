// Entries that are no regular file, such as a FIFO or a device, whether added so
// or put in a track's place after the list was read: the daemon neither opens
// them for tags nor plays them, and stays responsive to clients and signals. Nor
// does a FIFO in the place of a file it reads at start-up hold it up.
#include "fixture.h"

#include "packet.h"

#include <csignal>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class SpecialFiles : public PlayerTest
{
protected:
    // Answers at once (a blocked daemon leaves the client to its deadline) and
    // ends on SIGTERM.
    void staysResponsive(Daemon &player)
    {
        EXPECT_EQ(xmms_remote_is_running(player.session), 1);
        ASSERT_EQ(kill(player.pid(), SIGTERM), 0);
        EXPECT_EQ(player.waitForExit(), 0) << player.errors();
    }
};

TEST_F(SpecialFiles, HaveNoTagsAndArePassedOverInPlay)
{
    auto fifo = [](const std::string &path) { return mkfifo(path.c_str(), 0600) == 0; };
    auto device = [](const std::string &path) { return symlink("/dev/zero", path.c_str()) == 0; };
    // Files of the kernel's trees that stat calls regular.
    auto linkTo = [](const char *target) {
        return [target](const std::string &path) { return symlink(target, path.c_str()) == 0; };
    };
    struct Case
    {
        const char *what;
        bool addedByRequest; // else a track in the list at start, replaced afterwards
        std::function<bool(const std::string &)> make;
    } cases[] = {
        {"a FIFO added by request", true, fifo},
        {"a track replaced by a FIFO", false, fifo},
        {"a device added by request", true, device},
        {"a track replaced by a device", false, device},
        {"a file under /proc added by request", true, linkTo("/proc/self/status")},
        {"a track replaced by a file under /proc", false, linkTo("/proc/self/status")},
        {"a file under /sys added by request", true, linkTo("/sys/kernel/uevent_seqnum")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string home = daemon.home + "/" + std::to_string(&c - cases);
        ASSERT_EQ(g_mkdir_with_parents(home.c_str(), 0700), 0);
        Daemon player(home, Daemon::freshSession());
        int session = player.session;
        std::string entry = home + "/entry.mp3";
        if (c.addedByRequest) {
            ASSERT_TRUE(player.startAndWait({})) << player.errors();
            ASSERT_TRUE(c.make(entry));
            xmms_remote_playlist_add_url_string(session, entry.c_str());
            xmms_remote_playlist_add_url_string(session, tracks().longOgg.c_str());
        } else {
            writeFile(entry, readFile(tracks().mp3));
            ASSERT_TRUE(player.startAndWait({entry, tracks().longOgg})) << player.errors();
            ASSERT_EQ(unlink(entry.c_str()), 0);
            ASSERT_TRUE(c.make(entry));
        }
        ASSERT_EQ(xmms_remote_get_playlist_length(session), 2);
        EXPECT_EQ(taken(xmms_remote_get_playlist_file(session, 0)), entry);
        EXPECT_EQ(taken(xmms_remote_get_playlist_title(session, 0)), "entry");
        EXPECT_EQ(xmms_remote_get_playlist_time(session, 0), -1);

        xmms_remote_play(session);
        EXPECT_TRUE(eventually([&] { return xmms_remote_get_playlist_pos(session) == 1; }));
        EXPECT_TRUE(eventually([&] { return xmms_remote_get_output_time(session) > 0; }));
        // Refused before anything opens it, not failed in the pipeline.
        EXPECT_TRUE(player.errors().find("cannot play " + entry + ": ") != std::string::npos)
            << player.errors();
        EXPECT_EQ(player.errors().find("GStreamer"), std::string::npos) << player.errors();
        staysResponsive(player);
    }
}

TEST_F(SpecialFiles, APlaylistThatIsAFifoAddsNothing)
{
    startWith({tracks().mp3});
    std::string list = daemon.home + "/list.m3u";
    ASSERT_EQ(mkfifo(list.c_str(), 0600), 0);
    xmms_remote_playlist_add_url_string(s, list.c_str());
    EXPECT_EQ(xmms_remote_get_playlist_length(s), 1);
    staysResponsive(daemon);
}

TEST_F(SpecialFiles, AFifoInPlaceOfTheSavedStateOrListDoesNotHoldUpStartUp)
{
    struct Case
    {
        const char *what;
        std::vector<std::string> fifos; // below the home's .xmms folder
    } cases[] = {
        {"the saved state", {"tovel-player.state"}},
        {"the saved playlist", {"tovel-player.m3u"}},
        {"both, and the all-tracks list",
         {"tovel-player.state", "tovel-player.m3u", "Playlist/Все треки.m3u"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string home = daemon.home + "/" + std::to_string(&c - cases);
        ASSERT_EQ(g_mkdir_with_parents((home + "/.xmms/Playlist").c_str(), 0700), 0);
        for (const std::string &name : c.fifos)
            ASSERT_EQ(mkfifo((home + "/.xmms/" + name).c_str(), 0600), 0) << name;
        Daemon player(home, Daemon::freshSession());
        ASSERT_TRUE(player.startAndWait({})) << player.errors();
        EXPECT_EQ(xmms_remote_get_playlist_length(player.session), 0);
        EXPECT_EQ(xmms_remote_get_main_volume(player.session), XMMS_VOLUME_MAX) << "not answered";
        staysResponsive(player);
    }
}

} // namespace
