// Every format the playlists list plays (the phone's five and the desktop's
// further types), each from a short file made at test time; a format whose demuxer or decoder is
// missing is named, with the Debian package that brings it.
#include "fixture.h"
#include "tovelsettings.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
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
        // The encoder and muxer of a file made here; none for the shared tracks.
        std::vector<std::string> encoding;
    };
    std::vector<Case> cases = {
        {"*.mp3", t.mp3, {}},
        {"*.ogg", t.ogg, {}},
        {"*.wav", t.wav, {}},
        {"*.wma", t.wma, {}},
        {"*.aac", t.aac, {}},
        // The desktop's further types.
        {"*.flac", "", {"flacenc"}},
        {"*.opus", "", {"audioresample", "!", "opusenc", "!", "oggmux"}},
        {"*.oga", "", {"vorbisenc", "!", "oggmux"}},
        {"*.m4a", "", {"avenc_aac", "!", "aacparse", "!", "mp4mux"}},
        {"*.wv", "", {"wavpackenc"}},
        {"*.spx", "", {"audioresample", "!", "speexenc", "quality=10", "!", "oggmux"}},
        {"*.mp2", "", {"avenc_mp2", "bitrate=192000"}},
        {"*.ac3", "", {"avenc_ac3", "bitrate=192000"}},
        {"*.mka", "", {"vorbisenc", "!", "matroskamux"}},
    };
    // Every type the desktop's lists take in is tried here.
    std::istringstream desktopTypes(settingKey("TrackTypes").desktopDefault);
    for (std::string pattern; desktopTypes >> pattern;)
        EXPECT_TRUE(std::any_of(cases.cbegin(), cases.cend(), [&](const Case &c) {
            return pattern == c.pattern;
        })) << pattern;
    for (Case &c : cases) {
        if (!c.encoding.empty()) {
            c.file = daemon.home + "/tone" + std::string(c.pattern + 1);
            std::vector<std::string> pipeline = {"audiotestsrc",
                                                 "num-buffers=10",
                                                 "samplesperbuffer=4410",
                                                 "!",
                                                 "audio/x-raw,rate=44100,channels=2",
                                                 "!",
                                                 "audioconvert",
                                                 "!"};
            pipeline.insert(pipeline.end(), c.encoding.begin(), c.encoding.end());
            pipeline.insert(pipeline.end(), {"!", "filesink", "location=" + c.file});
            ASSERT_TRUE(gstLaunch(pipeline)) << c.pattern;
        }
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pattern);
        startRecording({c.file}, wav);
        Recording heard = playToTheEnd(wav);
        // A second of the test tone, 440 Hz at 0.8, at the rate it was decoded at;
        // lossy encoders pad a little.
        ASSERT_GT(heard.rate, 0);
        EXPECT_NEAR(heard.frames(), heard.rate, heard.rate / 10);
        EXPECT_NEAR(levelDb(heard, 440, heard.rate / 10, heard.rate / 2), 20 * std::log10(0.8),
                    1.0);
    }
    EXPECT_EQ(daemon.errors().find("cannot play"), std::string::npos) << daemon.errors();
}

TEST_F(Formats, AMonoFilePlaysAtFullLevelOnBothChannels)
{
    const std::string mono = daemon.home + "/mono.ogg";
    ASSERT_TRUE(gstLaunch({"audiotestsrc", "num-buffers=10", "samplesperbuffer=4410", "!",
                           "audio/x-raw,rate=44100,channels=1", "!", "audioconvert", "!",
                           "vorbisenc", "!", "oggmux", "!", "filesink", "location=" + mono}));
    startRecording({mono}, wav);
    Recording heard = playToTheEnd(wav);
    ASSERT_EQ(heard.channels, 2);
    EXPECT_NEAR(heard.frames(), 44100, 4410);
    // audiotestsrc's tone is 440 Hz at 0.8; a stereo stage fed mono copies it.
    for (long frame = 4410; frame < 22050; frame += 997)
        EXPECT_FLOAT_EQ(heard.at(frame, 0), heard.at(frame, 1)) << frame;
    EXPECT_NEAR(levelDb(heard, 440, 4410, 22050), 20 * std::log10(0.8), 1.0);
}

// Each buffer costs the same at every element it passes, so the decoders are made
// to hand on a tenth of a second at a time; only the end of a stream may be less.
// (The libav decoders of WMA and AAC keep to their own lengths.)
TEST_F(Formats, DecodersHandOnATenthOfASecondAtATime)
{
    const Tracks &t = tracks();
    const uintmax_t tenthBytes = 4410 * 4; // 16-bit stereo at 44.1 kHz
    for (const std::string &file : {t.mp3, t.ogg}) {
        SCOPED_TRACE(file);
        const std::string buffers = makeDirectory("buffers-" + std::to_string(&file - &t.mp3));
        ASSERT_TRUE(daemon.start({file}, {"TOVEL_AUDIO_SINK=audioconvert ! "
                                          "audio/x-raw,format=S16LE,channels=2 ! multifilesink "
                                          "next-file=buffer location=" +
                                          buffers + "/%05d"}));
        ASSERT_TRUE(eventually([&] { return daemon.running(); })) << daemon.errors();
        xmms_remote_play(s);
        EXPECT_TRUE(eventually([&] { return xmms_remote_is_playing(s) == 0; }));
        ASSERT_EQ(daemon.quit(), 0) << daemon.errors();

        std::vector<uintmax_t> sizes; // in the order played: the names count up
        std::vector<std::filesystem::path> names;
        for (const auto &entry : std::filesystem::directory_iterator(buffers))
            names.push_back(entry.path());
        std::sort(names.begin(), names.end());
        uintmax_t total = 0;
        for (const auto &name : names) {
            sizes.push_back(std::filesystem::file_size(name));
            total += sizes.back();
        }
        ASSERT_GE(sizes.size(), 2u);
        for (size_t i = 0; i + 1 < sizes.size(); ++i)
            EXPECT_GE(sizes[i], tenthBytes) << "buffer " << i << " of " << sizes.size();
        // Nothing is held back or lost: the whole second arrives.
        EXPECT_NEAR(double(total), 10.0 * tenthBytes, tenthBytes);
    }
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
        // Every AAC decoder a machine may have, not only the one the package brings.
        {"avdec_aac,avdec_aac_fixed,faad,fdkaacdec", t.aac,
         "(AAC); the Debian package gstreamer1.0-libav"},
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
