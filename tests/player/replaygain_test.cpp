// ReplayGain as heard: a 440 Hz tone at a quarter of full scale, in lossless FLAC
// files whose tags give its gain, recorded as played and measured against the
// tone as written. The setting lies in the saved state's group [ReplayGain].
#include "fixture.h"

#include <cmath>

namespace {

struct GainFiles
{
    std::string tagged; // track -6 dB (peak 0.25), album -10 dB (peak 0.3)
    std::string raised; // track +9 dB, its peak given as 0.8: +1.94 dB lifts that to full scale
    std::string plain;  // no tags
};

// Made once for the test process.
const GainFiles &gainFiles()
{
    static const GainFiles files = [] {
        std::string dir = makeDirectory("gain-tracks");
        GainFiles made{dir + "/tagged.flac", dir + "/raised.flac", dir + "/plain.flac"};
        auto flac = [](const std::string &tags, const std::string &path) {
            std::vector<std::string> words = {
                "audiotestsrc",          "volume=0.25", "num-buffers=10",
                "samplesperbuffer=4410", "!",           "audio/x-raw,rate=44100,channels=2"};
            if (!tags.empty())
                words.insert(words.end(), {"!", "taginject", "tags=" + tags});
            words.insert(words.end(), {"!", "flacenc", "!", "filesink", "location=" + path});
            return gstLaunch(words);
        };
        bool ok = flac("replaygain-track-gain=(double)-6.0,replaygain-track-peak=(double)0.25,"
                       "replaygain-album-gain=(double)-10.0,replaygain-album-peak=(double)0.3",
                       made.tagged) &&
                  flac("replaygain-track-gain=(double)9.0,replaygain-track-peak=(double)0.8",
                       made.raised) &&
                  flac("", made.plain);
        EXPECT_TRUE(ok) << "gst-launch-1.0 could not make the tagged files";
        return made;
    }();
    return files;
}

class ReplayGainHeard : public PlayerTest
{
protected:
    // Gain in dB of `frames` frames from `first` against the tone as written.
    static double gain(const Recording &heard, long first, long frames = 35280)
    {
        return levelDb(heard, 440, first, frames) - 20 * std::log10(0.25);
    }

    // Plays `files` with the group [ReplayGain] holding `setting` (none: no group).
    Recording heard(const std::string &setting, const std::vector<std::string> &files)
    {
        g_mkdir_with_parents(xmms.c_str(), 0700);
        writeFile(state, setting.empty() ? "" : "[ReplayGain]\n" + setting);
        startRecording(files, wav);
        return playToTheEnd(wav);
    }

    const std::string xmms = daemon.home + "/.xmms";
    const std::string state = xmms + "/tovel-player.state";
    const std::string wav = daemon.home + "/heard.wav";
};

TEST_F(ReplayGainHeard, TheTaggedGainIsAppliedAsSet)
{
    const GainFiles &f = gainFiles();
    const double lifted = 20 * std::log10(1 / 0.8);
    struct Case
    {
        const char *setting;
        std::string file;
        double gain;
    } cases[] = {
        {"", f.tagged, -6.0},
        {"", f.plain, 0.0},
        {"", f.raised, lifted},
        {"mode=album\n", f.tagged, -10.0},
        {"mode=album\n", f.raised, lifted}, // no album gain: the track's
        {"mode=off\n", f.tagged, 0.0},
        {"preamp=3.5\n", f.tagged, -2.5},
        {"preamp=3.5\n", f.plain, 0.0},
        {"prevent_clipping=false\n", f.raised, 9.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.setting) + " " + c.file);
        Recording played = heard(c.setting, {c.file});
        ASSERT_EQ(played.frames(), 44100);
        EXPECT_NEAR(gain(played, 4410), c.gain, 0.05);
    }
}

TEST_F(ReplayGainHeard, EachEntryOfAGaplessJoinPlaysAtItsOwnGain)
{
    const GainFiles &f = gainFiles();
    Recording played = heard("", {f.tagged, f.plain, f.tagged});
    ASSERT_EQ(played.frames(), 3 * 44100);
    EXPECT_NEAR(gain(played, 4410), -6.0, 0.05);
    EXPECT_NEAR(gain(played, 44100 + 4410), 0.0, 0.05);
    EXPECT_NEAR(gain(played, 2 * 44100 + 4410), -6.0, 0.05);
}

TEST_F(ReplayGainHeard, TheSettingIsWrittenForEditingAndKeptAsEdited)
{
    startWith({});
    ASSERT_EQ(daemon.quit(), 0);
    std::string written = readFile(state);
    EXPECT_NE(written.find("[ReplayGain]\nmode=track\npreamp=0\nprevent_clipping=true\n"),
              std::string::npos)
        << written;

    writeFile(state, "# mine\n[ReplayGain]\nmode=album\npreamp=-2\n");
    startWith({});
    ASSERT_EQ(daemon.quit(), 0);
    written = readFile(state);
    EXPECT_EQ(written.find("# mine\n"), 0u) << written;
    EXPECT_NE(written.find("[ReplayGain]\nmode=album\npreamp=-2\n"), std::string::npos) << written;
    EXPECT_NE(written.find("[Player]"), std::string::npos) << written;
}

} // namespace
