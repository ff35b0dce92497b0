// The intents that a key and a message share, asked for both ways: one table of
// cases each, a column saying which way a case takes.
#include "inputfixture.h"

#include "xmmsctrl.h"

#include <functional>
#include <string>

namespace {

// How a case asks for its intent. The tests branch on it and then hold both routes to the same
// expectations.
enum class Via { Key, Message };

} // namespace

// --- Volume step ------------------------------------------------------------------

struct VolumeCase
{
    const char *name;
    Via via; // Page Up / Page Down, or "volup" / "voldown" on "Tovel"
    bool up;
    int left, right; // as the player reports them
    bool muteBefore;
    int sentLeft, sentRight;
    // One number for all three, because the step leaves them at the new left level even when the
    // player's sides differ: 50 and 100 stepped up are sent as 52 and 100, and all three end at
    // 52.
    int after; // vl, vr and volume
    bool muteAfter;
};

class VolumeStep : public InputTest, public testing::WithParamInterface<VolumeCase>
{
};

TEST_P(VolumeStep, StepWithinLimits)
{
    const VolumeCase c = GetParam();
    player.update([&](FakePlayer::State &s) {
        s.left = c.left;
        s.right = c.right;
    });
    mute = c.muteBefore;

    if (c.via == Via::Key)
        press(c.up ? Qt::Key_PageUp : Qt::Key_PageDown);
    else
        ASSERT_TRUE(deliver("Tovel", c.up ? "volup" : "voldown"));

    // Comparing the whole list also shows that exactly one volume request went out, even at a
    // limit where the level does not change.
    EXPECT_EQ(volumesSent(), (Volumes{{c.sentLeft, c.sentRight}}));
    EXPECT_EQ(vl, c.after);
    EXPECT_EQ(vr, c.after);
    EXPECT_EQ(volume, c.after);
    EXPECT_EQ(mute, c.muteAfter);
}

// A step is 2, cut off at 0 and 100 on each side: 99 up gives 100, 1 down gives 0, 60 and 30 down
// give 58 and 28. Mute depends on whether the level could move. Stepping up from 99 clears it,
// while stepping up at 100 leaves it set; stepping down from 1 to 0 leaves it off, and a further
// step down at 0 turns it on.
INSTANTIATE_TEST_SUITE_P(
    KeysAndMessages, VolumeStep,
    testing::Values(
        VolumeCase{"KeyUpFrom99", Via::Key, true, 99, 99, true, 100, 100, 100, false},
        VolumeCase{"KeyUpAt100Muted", Via::Key, true, 100, 100, true, 100, 100, 100, true},
        VolumeCase{"KeyUpAt100", Via::Key, true, 100, 100, false, 100, 100, 100, false},
        VolumeCase{"KeyUpFrom50And100", Via::Key, true, 50, 100, false, 52, 100, 52, false},
        VolumeCase{"KeyDownFrom1", Via::Key, false, 1, 1, false, 0, 0, 0, false},
        VolumeCase{"KeyDownAt0", Via::Key, false, 0, 0, false, 0, 0, 0, true},
        VolumeCase{"KeyDownFrom60And30", Via::Key, false, 60, 30, false, 58, 28, 58, false},
        VolumeCase{"MessageUpFrom98", Via::Message, true, 98, 98, true, 100, 100, 100, false},
        VolumeCase{"MessageUpFrom99", Via::Message, true, 99, 99, false, 100, 100, 100, false},
        VolumeCase{"MessageUpAt100Muted", Via::Message, true, 100, 100, true, 100, 100, 100, true},
        VolumeCase{"MessageUpFrom50And100", Via::Message, true, 50, 100, false, 52, 100, 52, false},
        VolumeCase{"MessageDownAt0", Via::Message, false, 0, 0, false, 0, 0, 0, true}),
    caseName);

// --- Play and pause -----------------------------------------------------------------

struct PlayCase
{
    const char *name;
    Via via; // Up and F26, or "play/pause" on "/hardkey/bc"
    bool playing, paused;
    // The window's own flags before the request, chosen apart from the reported state so that
    // cases can show which of the two decides.
    bool pausedBefore, stoppedBefore;
    Codes sent; // after the two questions
    bool pausedAfter, stoppedAfter;
};

class PlayPause : public InputTest, public testing::WithParamInterface<PlayCase>
{
protected:
    // A vector, since the key route has two keys to try and the message route one. The lambdas
    // capture this, so they must not outlive the test object. The ASSERT returns from its lambda
    // alone, so after a failed delivery the expectations behind ask() still run.
    std::vector<std::function<void()>> ways()
    {
        if (GetParam().via == Via::Key)
            return {[this] { press(Qt::Key_Up); }, [this] { press(Qt::Key_F26); }};
        return {[this] { ASSERT_TRUE(deliver("/hardkey/bc", "play/pause")); }};
    }
};

TEST_P(PlayPause, ActsOnWhatThePlayerReports)
{
    const PlayCase c = GetParam();
    int way = 0;
    for (const auto &ask : ways()) {
        SCOPED_TRACE(testing::Message() << "way " << ++way);
        // The ways run on one window, so the request list, the player's state and both flags are
        // put back before each; otherwise the second key would start from the result of the first.
        player.clearRequests();
        player.update([&](FakePlayer::State &s) {
            s.playing = c.playing;
            s.paused = c.paused;
        });
        window->pausedFlag = c.pausedBefore;
        window->stoppedFlag = c.stoppedBefore;

        ask();

        // Both questions are expected in this order, whatever the first answer is.
        Codes expected = {XMMS_CMD_IS_PLAYING, XMMS_CMD_IS_PAUSED};
        expected.insert(expected.end(), c.sent.begin(), c.sent.end());
        EXPECT_EQ(commands(), expected);
        EXPECT_EQ(is_playing, int(c.playing));
        EXPECT_EQ(is_paused, int(c.paused));
        EXPECT_EQ(window->stoppedFlag, c.stoppedAfter);
        EXPECT_EQ(window->pausedFlag, c.pausedAfter);
    }
}

// The command follows the reported state. When PAUSE is sent, pausedFlag is inverted from what it
// was, so the same command gives a paused look in one case and ends it in another. With neither
// playing nor paused, PLAY is sent and both flags end false. The routes differ in stoppedFlag: a
// key that sends PAUSE clears it, while a message that does so leaves it as it was.
INSTANTIATE_TEST_SUITE_P(
    KeysAndMessages, PlayPause,
    testing::Values(
        PlayCase{
            "KeyStoppedPlays", Via::Key, false, false, true, true, {XMMS_CMD_PLAY}, false, false},
        PlayCase{"KeyPausedNotPlayingStops",
                 Via::Key,
                 false,
                 true,
                 true,
                 false,
                 {XMMS_CMD_STOP},
                 true,
                 true},
        PlayCase{"KeyPausedNotPlayingStopsKeepingLook",
                 Via::Key,
                 false,
                 true,
                 false,
                 false,
                 {XMMS_CMD_STOP},
                 false,
                 true},
        PlayCase{
            "KeyPlayingPauses", Via::Key, true, false, false, true, {XMMS_CMD_PAUSE}, true, false},
        PlayCase{"KeyPlayingPausedLookResumes",
                 Via::Key,
                 true,
                 false,
                 true,
                 true,
                 {XMMS_CMD_PAUSE},
                 false,
                 false},
        PlayCase{
            "KeyPausedResumes", Via::Key, true, true, true, true, {XMMS_CMD_PAUSE}, false, false},
        PlayCase{"MessageStoppedPlays",
                 Via::Message,
                 false,
                 false,
                 true,
                 true,
                 {XMMS_CMD_PLAY},
                 false,
                 false},
        PlayCase{"MessagePlayingPauses",
                 Via::Message,
                 true,
                 false,
                 false,
                 true,
                 {XMMS_CMD_PAUSE},
                 true,
                 true},
        PlayCase{"MessagePlayingPausedLookResumes",
                 Via::Message,
                 true,
                 false,
                 true,
                 false,
                 {XMMS_CMD_PAUSE},
                 false,
                 false},
        PlayCase{"MessagePausedResumes",
                 Via::Message,
                 true,
                 true,
                 true,
                 false,
                 {XMMS_CMD_PAUSE},
                 false,
                 false},
        // Unlike the play key, the message leaves this state alone.
        PlayCase{"MessagePausedNotPlayingLeftAlone",
                 Via::Message,
                 false,
                 true,
                 true,
                 true,
                 {},
                 true,
                 true}),
    caseName);
