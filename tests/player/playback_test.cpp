// Play, pause and stop as the protocol reports them, moving through the list by
// hand and at the end of an entry, repeat and shuffle, jumps and stream figures.
#include "fixture.h"

#include <set>

namespace {

// Adds nothing to PlayerTest; it only gives these tests a suite name of their own.
class Playback : public PlayerTest
{
};

TEST_F(Playback, AnswersBeforePlayingAndReportsNothingPlaying)
{
    startWith({tracks().mp3, tracks().ogg});
    EXPECT_EQ(xmms_remote_is_running(s), 1);
    EXPECT_EQ(xmms_remote_get_playlist_length(s), 2);
    EXPECT_EQ(xmms_remote_get_playlist_pos(s), 0);
    EXPECT_EQ(xmms_remote_is_playing(s), 0);
    EXPECT_EQ(xmms_remote_is_paused(s), 0);
    EXPECT_EQ(xmms_remote_get_output_time(s), 0);
    // The -1 values show that the call really wrote its zeros.
    int rate = -1, frequency = -1, channels = -1;
    xmms_remote_get_info(s, &rate, &frequency, &channels);
    EXPECT_EQ(rate, 0);
    EXPECT_EQ(frequency, 0);
    EXPECT_EQ(channels, 0);
}

TEST_F(Playback, PlayingStaysTrueWhilePausedAndStopClearsBoth)
{
    startWith({tracks().longOgg});
    xmms_remote_play(s);
    EXPECT_EQ(xmms_remote_is_playing(s), 1);
    EXPECT_EQ(xmms_remote_is_paused(s), 0);
    ASSERT_TRUE(progressing());

    xmms_remote_pause(s);
    EXPECT_EQ(xmms_remote_is_playing(s), 1);
    EXPECT_EQ(xmms_remote_is_paused(s), 1);
    int frozen = xmms_remote_get_output_time(s);
    // Long enough for a clock that was still running to move on visibly.
    g_usleep(150 * 1000);
    EXPECT_EQ(xmms_remote_get_output_time(s), frozen) << "time moved while paused";

    xmms_remote_pause(s); // pause toggles
    EXPECT_EQ(xmms_remote_is_paused(s), 0);
    EXPECT_TRUE(eventually([&] { return xmms_remote_get_output_time(s) > frozen; }));

    xmms_remote_play_pause(s);
    EXPECT_EQ(xmms_remote_is_paused(s), 1);
    xmms_remote_play(s); // play resumes from pause
    EXPECT_EQ(xmms_remote_is_paused(s), 0);
    EXPECT_EQ(xmms_remote_is_playing(s), 1);

    xmms_remote_stop(s);
    EXPECT_EQ(xmms_remote_is_playing(s), 0);
    EXPECT_EQ(xmms_remote_is_paused(s), 0);
    // Stop forgets the place: the time reads 0 and not where playback ended.
    EXPECT_EQ(xmms_remote_get_output_time(s), 0);
    xmms_remote_pause(s); // nothing to pause
    EXPECT_EQ(xmms_remote_is_paused(s), 0);

    xmms_remote_play_pause(s); // from stopped: starts
    EXPECT_EQ(xmms_remote_is_playing(s), 1);
    EXPECT_TRUE(progressing());
}

TEST_F(Playback, EndOfEntryMovesOnAndTheEndOfTheListStops)
{
    startWith({tracks().mp3, tracks().wav});
    xmms_remote_play(s);
    // The position goes from 0 to 1 and back to 0, so a poll has to fall while the second entry is
    // playing.
    EXPECT_TRUE(eventually([&] { return xmms_remote_get_playlist_pos(s) == 1; }));
    EXPECT_EQ(xmms_remote_is_playing(s), 1);
    EXPECT_TRUE(eventually([&] { return xmms_remote_is_playing(s) == 0; }));
    // Stopped at the end, ready to play the list again from its start.
    EXPECT_EQ(xmms_remote_get_playlist_pos(s), 0);
}

TEST_F(Playback, NextAndPrevStayInsideTheListUnlessRepeating)
{
    startWith({tracks().mp3, tracks().ogg, tracks().wav});
    // Without repeat neither end wraps: prev stays at 0 here, and a third next further down stays
    // at 2.
    xmms_remote_playlist_prev(s);
    EXPECT_EQ(xmms_remote_get_playlist_pos(s), 0);
    xmms_remote_playlist_next(s);
    xmms_remote_playlist_next(s);
    EXPECT_EQ(xmms_remote_get_playlist_pos(s), 2);
    xmms_remote_playlist_next(s);
    EXPECT_EQ(xmms_remote_get_playlist_pos(s), 2);
    EXPECT_EQ(xmms_remote_is_playing(s), 0) << "moving while stopped must not start playback";

    // With repeat on both ends wrap, so next goes from 2 to 0 and prev from 0 back to 2.
    xmms_remote_toggle_repeat(s);
    xmms_remote_playlist_next(s);
    EXPECT_EQ(xmms_remote_get_playlist_pos(s), 0);
    xmms_remote_playlist_prev(s);
    EXPECT_EQ(xmms_remote_get_playlist_pos(s), 2);

    xmms_remote_set_playlist_pos(s, 1);
    EXPECT_EQ(xmms_remote_get_playlist_pos(s), 1);
    // Valid positions are 0 to 2. Both calls are ignored and not moved to the nearest end, so 1
    // has to remain.
    xmms_remote_set_playlist_pos(s, 3);
    xmms_remote_set_playlist_pos(s, -1);
    EXPECT_EQ(xmms_remote_get_playlist_pos(s), 1);
}

TEST_F(Playback, MovingWhilePlayingPlaysTheNewEntry)
{
    // One file three times over: only the position tells the entries apart, and each is long
    // enough not to end during the checks.
    startWith({tracks().longOgg, tracks().longOgg, tracks().longOgg});
    xmms_remote_play(s);
    ASSERT_TRUE(progressing());
    xmms_remote_set_playlist_pos(s, 2);
    EXPECT_EQ(xmms_remote_get_playlist_pos(s), 2);
    EXPECT_EQ(xmms_remote_is_playing(s), 1);
    EXPECT_TRUE(progressing());
    xmms_remote_pause(s);
    // Moving by hand while paused ends the pause and plays the new entry.
    xmms_remote_playlist_prev(s);
    EXPECT_EQ(xmms_remote_get_playlist_pos(s), 1);
    EXPECT_EQ(xmms_remote_is_paused(s), 0);
    EXPECT_TRUE(progressing());
}

TEST_F(Playback, RepeatGoesBackToTheStartAtTheEndOfTheList)
{
    startWith({tracks().wav, tracks().mp3});
    EXPECT_EQ(xmms_remote_is_repeat(s), 0);
    xmms_remote_toggle_repeat(s);
    EXPECT_EQ(xmms_remote_is_repeat(s), 1);
    // Starting on the last entry means only one track has to play out before the wrap.
    xmms_remote_set_playlist_pos(s, 1);
    xmms_remote_play(s);
    EXPECT_TRUE(eventually([&] { return xmms_remote_get_playlist_pos(s) == 0; }));
    EXPECT_EQ(xmms_remote_is_playing(s), 1);
    xmms_remote_toggle_repeat(s);
    EXPECT_EQ(xmms_remote_is_repeat(s), 0);
}

TEST_F(Playback, ShuffleVisitsEveryEntryOnceByHand)
{
    startWith({tracks().mp3, tracks().ogg, tracks().wav, tracks().mp3, tracks().ogg});
    xmms_remote_toggle_shuffle(s);
    EXPECT_EQ(xmms_remote_is_shuffle(s), 1);
    // The entry that is current when shuffle goes on counts as visited. Five entries therefore
    // take four moves, and a repeated one would leave the set short.
    std::set<int> seen = {xmms_remote_get_playlist_pos(s)};
    for (int i = 0; i < 4; ++i) {
        xmms_remote_playlist_next(s);
        seen.insert(xmms_remote_get_playlist_pos(s));
    }
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3, 4}));
    int last = xmms_remote_get_playlist_pos(s);
    xmms_remote_playlist_next(s); // the order is used up and repeat is off
    EXPECT_EQ(xmms_remote_get_playlist_pos(s), last);
}

TEST_F(Playback, ShuffleIsHonouredAtTheEndOfEachEntry)
{
    startWith({tracks().mp3, tracks().ogg, tracks().wav});
    xmms_remote_toggle_shuffle(s);
    xmms_remote_play(s);
    std::set<int> seen;
    // Each poll notes the position until playback stops. An entry is recorded only if a poll falls
    // within it, so the tracks have to last longer than the gap between polls.
    EXPECT_TRUE(eventually([&] {
        seen.insert(xmms_remote_get_playlist_pos(s));
        return xmms_remote_is_playing(s) == 0;
    }));
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
}

TEST_F(Playback, JumpSetsTheOutputTimeAndPastTheEndMovesOn)
{
    startWith({tracks().longOgg, tracks().longOgg});
    xmms_remote_jump_to_time(s, 2000); // stopped: nothing to jump in
    EXPECT_EQ(xmms_remote_get_output_time(s), 0);

    xmms_remote_play(s);
    // Sent right after play with no wait for progress, so the jump must hold even when playback
    // has barely begun.
    xmms_remote_jump_to_time(s, 2500);
    EXPECT_GE(xmms_remote_get_output_time(s), 2500);
    EXPECT_TRUE(eventually([&] { return xmms_remote_get_output_time(s) > 2500; }));
    EXPECT_EQ(xmms_remote_get_playlist_pos(s), 0);

    xmms_remote_jump_to_time(s, -1000); // the front end sends what it computed
    int time = xmms_remote_get_output_time(s);
    // A negative time is taken as the start. The player runs on meanwhile, so the time may already
    // be a little above 0, but it has to be below the 2500 it came from.
    EXPECT_GE(time, 0);
    EXPECT_LT(time, 2500);

    // A jump past the end acts like the end of the entry: the next one is current and playing at
    // once.
    xmms_remote_jump_to_time(s, 60000);
    EXPECT_EQ(xmms_remote_get_playlist_pos(s), 1);
    EXPECT_EQ(xmms_remote_is_playing(s), 1);
}

TEST_F(Playback, StreamInfoDescribesWhatIsPlaying)
{
    startWith({tracks().mp3, tracks().wav});
    xmms_remote_play(s);
    ASSERT_TRUE(progressing());
    int bitrate = 0, frequency = 0, channels = 0;
    xmms_remote_get_info(s, &bitrate, &frequency, &channels);
    // In bits per second, not kilobits.
    EXPECT_EQ(bitrate, 128000);
    EXPECT_EQ(frequency, 44100);
    EXPECT_EQ(channels, 2);

    xmms_remote_playlist_next(s);
    ASSERT_TRUE(progressing());
    xmms_remote_get_info(s, &bitrate, &frequency, &channels);
    // 44100 samples of 16 bits in 2 channels make 1411200 bits per second. The lower bound admits
    // the same figure cut to whole kilobits, 1411000.
    EXPECT_GE(bitrate, 1411000) << "16-bit stereo PCM at 44.1 kHz";
    EXPECT_LE(bitrate, 1411200);
    EXPECT_EQ(frequency, 44100);

    xmms_remote_stop(s);
    xmms_remote_get_info(s, &bitrate, &frequency, &channels);
    EXPECT_EQ(bitrate + frequency + channels, 0);
}

TEST_F(Playback, AnEntryThatCannotBePlayedIsSkipped)
{
    startWith({tracks().broken, tracks().longOgg});
    xmms_remote_play(s);
    EXPECT_TRUE(eventually([&] { return xmms_remote_get_playlist_pos(s) == 1; }));
    EXPECT_TRUE(progressing());
    // The skipped entry must be named in the daemon's error output, so that the user learns why it
    // was not heard.
    EXPECT_NE(daemon.errors().find("broken.mp3"), std::string::npos) << daemon.errors();
}

TEST_F(Playback, MessagesSpellFileNamesInTheLocalesCharacterSet)
{
    std::string name = daemon.home + "/Сломанная песня.mp3";
    writeFile(name, readFile(tracks().broken));
    // LC_ALL outranks the other locale variables, so the outcome does not depend on the locale of
    // whoever runs the test. start() does not wait by itself here, hence the check on the next
    // line.
    ASSERT_TRUE(daemon.start({name}, {"LC_ALL=C.UTF-8"}));
    ASSERT_TRUE(eventually([&] { return daemon.running(); })) << daemon.errors();
    xmms_remote_play(s);
    EXPECT_TRUE(eventually([&] { return xmms_remote_is_playing(s) == 0; }));
    // The name has to appear byte for byte, Cyrillic letters included, with no escapes or question
    // marks in their place.
    EXPECT_NE(daemon.errors().find("cannot play " + name + ":"), std::string::npos)
        << daemon.errors();
}

TEST_F(Playback, GoingBackPassesOverAnEntryThatCannotBePlayed)
{
    startWith({tracks().longOgg, tracks().broken, tracks().longOgg, tracks().longOgg});
    // Going back from 2 meets the broken entry 1. Skipping it forwards, as at the end of an entry,
    // would lead straight back to 2, so the direction has to be kept until 0.
    xmms_remote_set_playlist_pos(s, 2);
    xmms_remote_play(s);
    ASSERT_TRUE(progressing());
    xmms_remote_playlist_prev(s);
    EXPECT_TRUE(eventually([&] { return xmms_remote_get_playlist_pos(s) == 0; }, 3000));
    EXPECT_TRUE(progressing());
    // Asked again after playback has progressed, to show that the player settled there.
    EXPECT_EQ(xmms_remote_get_playlist_pos(s), 0);
    // The fixture's daemon is started afresh for the second half, so the first run has to be over.
    ASSERT_EQ(daemon.quit(), 0);

    // Nothing before it to go back to: stopped there.
    startWith({tracks().broken, tracks().longOgg});
    xmms_remote_set_playlist_pos(s, 1);
    xmms_remote_play(s);
    ASSERT_TRUE(progressing());
    xmms_remote_playlist_prev(s);
    EXPECT_TRUE(eventually([&] { return xmms_remote_is_playing(s) == 0; }, 3000));
    // It stays on the broken entry it was sent to and does not return to 1.
    EXPECT_EQ(xmms_remote_get_playlist_pos(s), 0);
}

TEST_F(Playback, AListOfNothingPlayableStops)
{
    // Two kinds of failure: a file that cannot be decoded and a path where no file exists.
    startWith({tracks().broken, tracks().broken + ".missing"});
    // Repeat makes this the hard case: with no end of the list to stop at, the daemon has to
    // notice that nothing plays, or it would go round for good.
    xmms_remote_toggle_repeat(s);
    xmms_remote_play(s);
    EXPECT_TRUE(eventually([&] { return xmms_remote_is_playing(s) == 0; }));
    // Playback has stopped, but the daemon itself still answers.
    EXPECT_EQ(xmms_remote_is_running(s), 1);
}

} // namespace
