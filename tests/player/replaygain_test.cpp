// ReplayGain as heard: a 440 Hz tone at a quarter of full scale, in lossless FLAC
// files whose tags give its gain, recorded as played and measured against the
// tone as written. The setting lies in the saved state's group [ReplayGain].
#include "fixture.h"

#include <taglib/flacfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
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

// Tags no measurement gives, written as text into copies of a tone at -0.9 dBFS
// (0.9016 of full scale): raised as they ask, it would clip nearly every sample;
// brought down as they ask, it would be silence.
class HostileReplayGain : public ReplayGainHeard
{
protected:
    static constexpr double Amplitude = 0.9016;

    // The tone, untagged; made once for the test process.
    static const std::string &loudTone()
    {
        static const std::string path = [] {
            std::string made = makeDirectory("hostile-tracks") + "/loud.flac";
            EXPECT_TRUE(
                gstLaunch({"audiotestsrc", "volume=0.9016", "num-buffers=10",
                           "samplesperbuffer=4410", "!", "audio/x-raw,rate=44100,channels=2", "!",
                           "flacenc", "!", "filesink", "location=" + made}));
            return made;
        }();
        return path;
    }

    // A copy of the tone named `name` with `fields` (Vorbis comment, value) added.
    std::string tagged(const std::string &name,
                       const std::vector<std::pair<std::string, std::string>> &fields)
    {
        std::string path = daemon.home + "/" + name + ".flac";
        writeFile(path, readFile(loudTone()));
        TagLib::FLAC::File file(path.c_str());
        for (const auto &[key, value] : fields)
            file.xiphComment(true)->addField(key, value);
        EXPECT_TRUE(file.save()) << path;
        return path;
    }

    // Samples at the 16-bit rail or past it.
    static long clipped(const Recording &heard)
    {
        return std::count_if(heard.samples.begin(), heard.samples.end(),
                             [](float s) { return std::fabs(s) >= 32767.0f / 32768; });
    }

    static size_t occurrences(const std::string &text, const std::string &word)
    {
        size_t count = 0;
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
            ++count;
        return count;
    }

    static double level(const Recording &heard)
    {
        return levelDb(heard, 440, 4410, 35280) - 20 * std::log10(Amplitude);
    }
};

TEST_F(HostileReplayGain, NeitherClipsNorFallsSilentUnsaid)
{
    const double toFullScale = -20 * std::log10(Amplitude);
    struct Case
    {
        const char *name;
        std::vector<std::pair<std::string, std::string>> fields;
        double lowestDb, highestDb; // the level heard, against the tone as written
        bool warned;
    } cases[] = {
        {"peak-zero",
         {{"REPLAYGAIN_TRACK_GAIN", "+60 dB"}, {"REPLAYGAIN_TRACK_PEAK", "0"}},
         -0.05,
         0.05,
         false},
        {"peak-nan",
         {{"REPLAYGAIN_TRACK_GAIN", "+60 dB"}, {"REPLAYGAIN_TRACK_PEAK", "nan"}},
         -0.05,
         0.05,
         false},
        {"peak-negative",
         {{"REPLAYGAIN_TRACK_GAIN", "+60 dB"}, {"REPLAYGAIN_TRACK_PEAK", "-0.5"}},
         -0.05,
         0.05,
         false},
        // A peak that is a number, and a lie: the tone is raised to just under full scale.
        {"peak-tiny",
         {{"REPLAYGAIN_TRACK_GAIN", "+60 dB"}, {"REPLAYGAIN_TRACK_PEAK", "1e-9"}},
         0.0,
         toFullScale,
         false},
        {"gain-minus-infinity", {{"REPLAYGAIN_TRACK_GAIN", "-inf dB"}}, -0.05, 0.05, true},
        {"gain-nan-album-kept",
         {{"REPLAYGAIN_TRACK_GAIN", "nan"}, {"REPLAYGAIN_ALBUM_GAIN", "-6 dB"}},
         -6.05,
         -5.95,
         true},
        {"gain-huge-cut", {{"REPLAYGAIN_TRACK_GAIN", "-1e9 dB"}}, -24.05, -23.95, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = tagged(c.name, c.fields);
        Recording played = heard("", {file});
        ASSERT_EQ(played.frames(), 44100);
        EXPECT_EQ(clipped(played), 0);
        double heardDb = level(played);
        EXPECT_GE(heardDb, c.lowestDb);
        EXPECT_LE(heardDb, c.highestDb);
        EXPECT_EQ(occurrences(daemon.errors(), c.name), c.warned ? 1u : 0u) << daemon.errors();
    }
}

} // namespace
