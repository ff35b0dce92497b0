// Every format the playlists list plays, each from a short file made at test
// time; a format whose demuxer or decoder is missing is named, with the Debian
// package that brings it.
#include "fixture.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <unistd.h>

namespace {

class Formats : public PlayerTest
{
protected:
    const std::string wav = daemon.home + "/heard.wav";
};

TEST_F(Formats, EveryPatternOfThePlaylistsPlays)
{
    const Tracks &t = tracks();
    struct Case
    {
        const char *pattern;
        std::string file;
    } cases[] = {
        {"*.mp3", t.mp3}, {"*.ogg", t.ogg}, {"*.wav", t.wav}, {"*.wma", t.wma}, {"*.aac", t.aac}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pattern);
        startRecording({c.file}, wav);
        Recording heard = playToTheEnd(wav);
        // Lossy encoders pad a little; the tone is the test tone's 440 Hz at 0.8.
        EXPECT_NEAR(heard.frames(), 44100, 4410);
        EXPECT_NEAR(levelDb(heard, 440, 4410, 22050), 20 * std::log10(0.8), 1.0);
    }
    EXPECT_EQ(daemon.errors().find("cannot play"), std::string::npos) << daemon.errors();
}

TEST_F(Formats, AMissingDecoderIsNamedWithTheDebianPackageThatBringsIt)
{
    const Tracks &t = tracks();
    struct Case
    {
        const char *hidden; // GStreamer elements taken out of use
        std::string file;
        const char *said;
    } cases[] = {
        {"asfdemux", t.wma, "(WMA); the Debian package gstreamer1.0-plugins-ugly brings it"},
        {"avdec_wmav2", t.wma, "(WMA); the Debian package gstreamer1.0-libav brings it"},
        {"avdec_aac,avdec_aac_fixed", t.aac, "(AAC); the Debian package gstreamer1.0-libav"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hidden);
        std::string ranks;
        for (const char *name = c.hidden; *name;) {
            const char *end = std::strchr(name, ',');
            std::string feature = end ? std::string(name, end) : std::string(name);
            ranks += (ranks.empty() ? "" : ",") + feature + ":NONE";
            name = end ? end + 1 : name + feature.size();
        }
        ASSERT_EQ(unlink((daemon.home + "/stderr.txt").c_str()) == 0 || errno == ENOENT, true);
        ASSERT_TRUE(daemon.start({c.file, t.longOgg}, {"GST_PLUGIN_FEATURE_RANK=" + ranks}));
        ASSERT_TRUE(eventually([&] { return daemon.running(); })) << daemon.errors();
        xmms_remote_play(s);
        EXPECT_TRUE(eventually([&] { return xmms_remote_get_playlist_pos(s) == 1; }));
        std::string said = "cannot play " + c.file + ": no ";
        EXPECT_NE(daemon.errors().find(said), std::string::npos) << daemon.errors();
        EXPECT_NE(daemon.errors().find(c.said), std::string::npos) << daemon.errors();
        ASSERT_EQ(daemon.quit(), 0);
    }
}

} // namespace
