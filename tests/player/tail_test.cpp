// At a stop, what the output still holds (the hand-over's queue and the sink's
// own buffer) is played out while the player waits, as a sound card would play
// it: the end of the last entry is heard at once, and the next play starts with
// its own first samples. The recording sink here holds audio back by the latency
// it reports, and is read while the player runs; places are counted in frames.
#include "fixture.h"

#include <cmath>

namespace {

constexpr long Rate = 44100;

// Like a card, the sink takes audio at once into a buffer of its own (the queue)
// and plays it out later, by the latency it reports: render-delay counts in the
// latency (and renders that much early), ts-offset holds each buffer back as much.
// Unbuffered, each buffer is in the file once played.
std::string cardSink(const std::string &path)
{
    return "audioconvert ! audio/x-raw,format=F32LE ! wavenc ! queue ! filesink sync=true "
           "render-delay=300000000 ts-offset=300000000 buffer-mode=unbuffered location=\"" +
           path + "\"";
}

class Tail : public PlayerTest
{
protected:
    void SetUp() override
    {
        writeToneWav(firstFile, first, 0, FirstFrames);
        writeToneWav(secondFile, second, 0, SecondFrames);
    }

    long recordedFrames() const { return readRecording(wav).frames(); }

    // The frame from `from` where the recording leaves `tones` (from their own
    // frame 0 at `from`), or -1 when it keeps to them until `until`.
    static long departure(const Recording &heard, const std::vector<Tone> &tones, long from,
                          long until)
    {
        const double exact = 1.5 / 32768;
        for (long frame = from; frame < until; ++frame)
            if (frame >= heard.frames() ||
                std::fabs(heard.at(frame) - toneAt(tones, frame - from)) > exact)
                return frame;
        return -1;
    }

    // Plays the second entry to the end of the list and quits; the frames that
    // had been recorded when it was asked for.
    long playTheSecondAndQuit()
    {
        long before = recordedFrames();
        xmms_remote_set_playlist_pos(s, 1);
        xmms_remote_play(s);
        EXPECT_TRUE(eventually([&] { return xmms_remote_is_playing(s) == 1; }));
        EXPECT_TRUE(eventually([&] { return xmms_remote_is_playing(s) == 0; }));
        EXPECT_TRUE(eventually([&] { return recordedFrames() >= before + SecondFrames; }))
            << recordedFrames() - before << " frames of the second entry";
        EXPECT_EQ(daemon.quit(), 0) << daemon.errors();
        return before;
    }

    static constexpr long FirstFrames = Rate, SecondFrames = Rate / 2;
    // The first tone is at zero at no tenth of a second, where a stop may fall
    // (the output's buffers are that long): there it would match the second
    // tone's first frame, and the place of the stop would be found one late.
    const std::vector<Tone> first = {{440.5, 0.2}}, second = {{1000, 0.2}};
    const std::string wav = daemon.home + "/heard.wav";
    const std::string firstFile = daemon.home + "/first.wav";
    const std::string secondFile = daemon.home + "/second.wav";
};

TEST_F(Tail, TheEndOfTheListIsHeardWholeWhileThePlayerWaits)
{
    ASSERT_TRUE(daemon.start({firstFile}, {"TOVEL_AUDIO_SINK=" + cardSink(wav)}));
    ASSERT_TRUE(eventually([&] { return daemon.running(); })) << daemon.errors();
    xmms_remote_play(s);
    ASSERT_TRUE(eventually([&] { return xmms_remote_is_playing(s) == 1; }));
    ASSERT_TRUE(eventually([&] { return xmms_remote_is_playing(s) == 0; }));
    // Held back, the last frames would wait for the next play or the exit.
    ASSERT_TRUE(eventually([&] { return recordedFrames() >= FirstFrames; }))
        << FirstFrames - recordedFrames() << " frames of the entry's end not heard";

    // The next play, of an entry added meanwhile, follows the first with nothing
    // of it left over.
    xmms_remote_playlist_add_url_string(s, secondFile.c_str());
    ASSERT_TRUE(eventually([&] { return xmms_remote_get_playlist_length(s) == 2; }));
    EXPECT_EQ(playTheSecondAndQuit(), FirstFrames)
        << "the first entry went on being heard after the stop";
    Recording recording = readRecording(wav);
    EXPECT_EQ(departure(recording, first, 0, FirstFrames), -1) << "the first entry is not whole";
    EXPECT_EQ(departure(recording, second, FirstFrames, FirstFrames + SecondFrames), -1)
        << "the next play did not start with the second entry's first frame";
    EXPECT_EQ(recording.frames(), FirstFrames + SecondFrames);
}

TEST_F(Tail, WhatWasPlayingAtAStopCommandIsHeardBeforeTheNextPlay)
{
    ASSERT_TRUE(daemon.start({firstFile, secondFile}, {"TOVEL_AUDIO_SINK=" + cardSink(wav)}));
    ASSERT_TRUE(eventually([&] { return daemon.running(); })) << daemon.errors();
    xmms_remote_play(s);
    ASSERT_TRUE(eventually([&] { return xmms_remote_get_output_time(s) > 400; }));
    // All of this had been handed over to the output when the stop came, but for
    // what a late streaming thread had not yet passed on; well within what the
    // sink holds back.
    long handedOver = long(xmms_remote_get_output_time(s)) * Rate / 1000 - Rate / 10;
    xmms_remote_stop(s);
    ASSERT_TRUE(eventually([&] { return xmms_remote_is_playing(s) == 0; }));
    ASSERT_TRUE(eventually([&] { return recordedFrames() >= handedOver; }))
        << handedOver - recordedFrames() << " frames played before the stop not heard";

    playTheSecondAndQuit();

    // The first entry from its start up to the stop, then the second whole, and
    // nothing after it.
    Recording recording = readRecording(wav);
    long boundary = departure(recording, first, 0, FirstFrames);
    ASSERT_GE(boundary, handedOver);
    EXPECT_EQ(departure(recording, second, boundary, boundary + SecondFrames), -1)
        << "the next play did not start with the second entry's first frame";
    EXPECT_EQ(recording.frames(), boundary + SecondFrames);
}

} // namespace
