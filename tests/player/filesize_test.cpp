// Under a limit on the size of the files it may write (ulimit -f), the daemon
// plays on: a write past the limit fails as on a full disk and is reported,
// instead of the signal that would end the process.
#include "fixture.h"

namespace {

class FileSizeLimit : public PlayerTest
{
};

TEST_F(FileSizeLimit, PlaysUnderItAndReportsAWritePastIt)
{
    // One second recorded is 352,800 bytes of samples and a header. Held in a
    // buffer larger than that, the recording is written only as the output ends
    // at the exit.
    struct Case
    {
        const char *what;
        long blocks; // of 1024 bytes, as ulimit -f counts them
        const char *sinkOptions;
        bool wholeRecording;
    } cases[] = {
        {"ulimit -f 1000", 1000, "", true},
        {"a limit below the recording", 100, "", false},
        {"a limit below the recording, written at the exit", 100,
         " buffer-mode=full buffer-size=1048576", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string home = daemon.home + "/" + std::to_string(&c - cases);
        ASSERT_EQ(g_mkdir_with_parents(home.c_str(), 0700), 0);
        Daemon player(home, Daemon::freshSession());
        player.fileSizeLimit = c.blocks * 1024;
        std::string wav = home + "/heard.wav";
        ASSERT_TRUE(player.start({tracks().wav},
                                 {"TOVEL_AUDIO_SINK=" + recordingSink(wav) + c.sinkOptions}));
        ASSERT_TRUE(eventually([&] { return player.running(); })) << player.errors();
        xmms_remote_play(player.session);
        EXPECT_TRUE(eventually([&] { return xmms_remote_is_playing(player.session) == 0; }));
        EXPECT_EQ(xmms_remote_is_running(player.session), 1) << player.errors();
        xmms_remote_quit(player.session);
        ASSERT_EQ(player.waitForExit(), 0) << player.errors();
        if (c.wholeRecording) {
            EXPECT_EQ(readRecording(wav).frames(), 44100) << player.errors();
        } else {
            // GStreamer's own words for the failed write.
            EXPECT_NE(player.errors().find("Could not write"), std::string::npos)
                << player.errors();
            EXPECT_LE(readFile(wav).size(), size_t(c.blocks * 1024));
        }
    }
}

} // namespace
