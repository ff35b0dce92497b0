// Gapless playback: the next entry is queued before the current one ends, so the
// halves of one tone join without a sample between them, and the entry number,
// title and time the protocol reports change at the join.
#include "fixture.h"

#include <cmath>

namespace {

class Gapless : public PlayerTest
{
protected:
    const std::string wav = daemon.home + "/heard.wav";
};

TEST_F(Gapless, TheHalvesOfOneToneJoinWithoutASampleBetween)
{
    const std::vector<Tone> tone = {{440, 0.5}};
    const long half = 44100;
    std::string first = daemon.home + "/first half.wav", second = daemon.home + "/second half.wav";
    writeToneWav(first, tone, 0, half);
    writeToneWav(second, tone, half, half);
    startRecording({first, second, first}, wav);
    Recording heard = playToTheEnd(wav);

    ASSERT_EQ(heard.frames(), 3 * half) << "samples were inserted or lost";
    long wrong = 0;
    for (long frame = 0; frame < 3 * half; ++frame)
        for (int channel = 0; channel < 2; ++channel)
            wrong += std::fabs(heard.at(frame, channel) - toneAt(tone, frame % (2 * half))) >
                     1.5 / 32768;
    EXPECT_EQ(wrong, 0) << "samples differ from the tone";
}

TEST_F(Gapless, EntryTitleAndTimeChangeAtTheJoin)
{
    startWith({tracks().mp3, tracks().longOgg, tracks().mp3});
    xmms_remote_play(s);
    ASSERT_TRUE(progressing());
    ASSERT_TRUE(eventually([&] { return xmms_remote_get_playlist_pos(s) == 1; }));
    EXPECT_EQ(xmms_remote_is_playing(s), 1);
    EXPECT_EQ(taken(xmms_remote_get_playlist_title(s, xmms_remote_get_playlist_pos(s))),
              "Gamma - Long");
    EXPECT_LT(xmms_remote_get_output_time(s), 2000) << "time counts from the joining entry";
    EXPECT_TRUE(progressing());

    // A jump once the next entry may already be queued stays in this entry.
    xmms_remote_jump_to_time(s, 3900);
    xmms_remote_jump_to_time(s, 1000);
    EXPECT_GE(xmms_remote_get_output_time(s), 1000);
    EXPECT_EQ(xmms_remote_get_playlist_pos(s), 1);
    EXPECT_TRUE(eventually([&] { return xmms_remote_get_output_time(s) > 1100; }));
    EXPECT_EQ(xmms_remote_get_playlist_pos(s), 1);
}

} // namespace
