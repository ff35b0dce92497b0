// What is heard, recorded in real time as a sound card would take it: a setting
// changes the audio within a tenth of a second of the sample that was playing when
// the command was answered, and a new entry goes to the same output, so nothing
// recorded before it is lost. Places in the recording are counted in samples.
#include "fixture.h"

#include <cmath>
#include <functional>
#include <tuple>

namespace {

constexpr long Rate = 44100;

class Output : public PlayerTest
{
protected:
    // The first frame from `from` where what was heard leaves `expected` by more
    // than `tolerance`, or -1.
    static long firstDeparture(const Recording &heard, long from,
                               const std::function<double(long)> &expected, double tolerance)
    {
        for (long frame = std::max(from, 0L); frame < heard.frames(); ++frame)
            if (std::fabs(heard.at(frame) - expected(frame)) > tolerance)
                return frame;
        return -1;
    }

    // Plays on until the entry's time has passed `ms`.
    void playPast(int ms)
    {
        ASSERT_TRUE(eventually([&] { return xmms_remote_get_output_time(s) > ms; }))
            << xmms_remote_get_output_time(s);
    }

    const std::string wav = daemon.home + "/heard.wav";
};

// The times the entry had reached just before the command was sent and just after
// it was answered, in frames.
struct Answered
{
    long before, after;
};

TEST_F(Output, VolumeAndEqualizerChangesAreHeardWithinATenthOfASecond)
{
    // 500 Hz lies in band 4 (474 Hz).
    const std::vector<Tone> tone = {{500, 0.1}};
    std::string file = daemon.home + "/tone.wav";
    writeToneWav(file, tone, 0, 4 * Rate);
    startRecording({file}, wav, true);
    xmms_remote_play(s);
    auto command = [&](const std::function<void()> &send) {
        Answered at{};
        at.before = long(xmms_remote_get_output_time(s)) * Rate / 1000;
        send();
        at.after = long(xmms_remote_get_output_time(s)) * Rate / 1000;
        return at;
    };
    playPast(1000);
    Answered volume = command([&] { xmms_remote_set_volume(s, 50, 50); });
    playPast(int(volume.after * 1000 / Rate) + 700);
    Answered band = command([&] { xmms_remote_set_eq_band(s, 4, 12.0f); });
    playPast(int(band.after * 1000 / Rate) + 500);
    xmms_remote_stop(s);
    ASSERT_EQ(daemon.quit(), 0) << daemon.errors();
    Recording heard = readRecording(wav);
    ASSERT_GT(heard.frames(), band.after + Rate / 4);

    const double tolerance = 0.02; // of full scale; the tone's peaks move by 0.05 or more
    long halved = firstDeparture(
        heard, 0, [&](long frame) { return toneAt(tone, frame); }, tolerance);
    long raised = firstDeparture(
        heard, halved, [&](long frame) { return 0.5 * toneAt(tone, frame); }, tolerance);
    ASSERT_GE(halved, 0) << "the volume never changed";
    ASSERT_GE(raised, 0) << "the equalizer never changed";
    for (auto [name, at, changed] :
         {std::tuple{"volume", volume, halved}, {"band", band, raised}}) {
        SCOPED_TRACE(name);
        EXPECT_GE(changed, at.before) << "heard before it was asked for";
        EXPECT_LE(changed, at.after + Rate / 10)
            << double(changed - at.after) / Rate << " s after the command was answered";
    }
    // The changes heard are the ones asked for: half the volume, then +12 dB at 474 Hz.
    const double written = 20 * std::log10(0.1);
    EXPECT_NEAR(levelDb(heard, 500, halved + Rate / 50, Rate / 5) - written, -6.02, 0.1);
    EXPECT_GT(levelDb(heard, 500, raised + Rate / 10, Rate / 5) - written, -6.02 + 9.0);
}

TEST_F(Output, ARecordingKeepsWhatWasPlayedBeforeANext)
{
    const std::vector<Tone> first = {{440, 0.2}}, second = {{1000, 0.2}};
    std::string firstFile = daemon.home + "/first.wav", secondFile = daemon.home + "/second.wav";
    writeToneWav(firstFile, first, 0, 4 * Rate);
    writeToneWav(secondFile, second, 0, Rate);
    startRecording({firstFile, secondFile}, wav, true);
    xmms_remote_play(s);
    playPast(500);
    xmms_remote_playlist_next(s);
    ASSERT_TRUE(eventually([&] { return xmms_remote_is_playing(s) == 0; }));
    ASSERT_EQ(daemon.quit(), 0) << daemon.errors();
    Recording heard = readRecording(wav);

    // The first entry from its start, then the whole second one to the end of the
    // recording.
    ASSERT_GE(heard.frames(), Rate / 2 + Rate);
    const double exact = 1.5 / 32768;
    long firstHeard = firstDeparture(
        heard, 0, [&](long frame) { return toneAt(first, frame); }, exact);
    EXPECT_GE(firstHeard, Rate / 2) << "the first entry's start was lost";
    long secondStart = heard.frames() - Rate;
    EXPECT_EQ(firstDeparture(
                  heard, secondStart,
                  [&](long frame) { return toneAt(second, frame - secondStart); }, exact),
              -1)
        << "the second entry is not whole at the end";
}

} // namespace
