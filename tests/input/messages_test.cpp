// The six messages of the channels "Tovel" and "/hardkey/bc", sent through the
// message channels themselves and handled by the window's slot.
#include "inputfixture.h"

#include "xmmsctrl.h"

#include <QCoreApplication>
#include <cctype>

namespace {
// Sends messages by name through a channel with `deliver` and checks what they cause: the requests
// the fake player received, the volume pairs sent to it, and the window's screen and pause or stop
// flags. A test first puts the player and the window into a known state, then delivers, then
// compares. The parameterised suite runs the same table on both channels, while the single tests
// cover states where one message acts differently or must do nothing.
const QByteArray appChannel = "Tovel";
const QByteArray hardkeyChannel = "/hardkey/bc";
} // namespace

// --- Every message, on either channel -------------------------------------------

struct MessageCase
{
    const char *message;
    // Compared as a whole list, so order counts and an extra request fails the case; an empty list
    // means the player is not contacted.
    std::vector<uint32_t> commands; // what the player receives
};

// GoogleTest allows only letters, digits and underscores in these names, so "play/pause" on the
// first channel becomes "Tovel_play_pause". The channel prefix keeps the names unique across the
// two channels.
std::string channelCaseName(const testing::TestParamInfo<std::tuple<QByteArray, MessageCase>> &info)
{
    const auto &[channel, c] = info.param;
    std::string name = channel == appChannel ? "Tovel_" : "Hardkey_";
    for (const char *p = c.message; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

class EachChannel : public InputTest,
                    public testing::WithParamInterface<std::tuple<QByteArray, MessageCase>>
{
};

TEST_P(EachChannel, MessageReachesTheWindow)
{
    const auto [channel, c] = GetParam();
    // Playing and not paused is what makes "play/pause" end in a pause request; a stopped player
    // would get a play request instead.
    player.update([](FakePlayer::State &s) { s.playing = true; });
    window->pausedFlag = false;

    ASSERT_TRUE(deliver(channel, c.message));
    EXPECT_EQ(commands(), c.commands);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, EachChannel,
    testing::Combine(
        testing::Values(appChannel, hardkeyChannel),
        testing::Values(MessageCase{"volup", {XMMS_CMD_GET_VOLUME, XMMS_CMD_SET_VOLUME}},
                        MessageCase{"voldown", {XMMS_CMD_GET_VOLUME, XMMS_CMD_SET_VOLUME}},
                        MessageCase{"play/pause",
                                    {XMMS_CMD_IS_PLAYING, XMMS_CMD_IS_PAUSED, XMMS_CMD_PAUSE}},
                        MessageCase{"next", {XMMS_CMD_PLAYLIST_NEXT}},
                        MessageCase{"prew", {XMMS_CMD_PLAYLIST_PREV}}, MessageCase{"show", {}})),
    channelCaseName);

TEST_F(InputTest, ShowBringsBackTheHiddenWindowOnThePlayerScreen)
{
    // Start away from the player screen, or the last check would pass without any change.
    window->screen = SettingsScreen;
    window->hide();
    ASSERT_TRUE(deliver(appChannel, "show"));
    EXPECT_TRUE(window->isVisible());
    // Shown windows get the keypad's focus, which shows the player screen as well.
    EXPECT_EQ(window->screen, PlayerScreen);
}

// --- Volume -------------------------------------------------------------------------

TEST_F(InputTest, VoldownReachesZeroThenMutes)
{
    // One step above silence: the first "voldown" must stop at 0 without muting, and only the
    // second, finding 0 already, mutes. Both send the pair 0, 0.
    player.update([](FakePlayer::State &s) { s.left = s.right = 1; });

    ASSERT_TRUE(deliver(appChannel, "voldown"));
    EXPECT_FALSE(mute);
    EXPECT_EQ(volume, 0);
    ASSERT_TRUE(deliver(appChannel, "voldown"));
    EXPECT_TRUE(mute);
    EXPECT_EQ(volumesSent(), (Volumes{{0, 0}, {0, 0}}));
}

// --- Play and pause -------------------------------------------------------------------

TEST_F(InputTest, PlayPauseRightAfterTheStopKeyStartsPlayback)
{
    player.update([](FakePlayer::State &s) { s.playing = true; });
    window->pausedFlag = true;
    press(Qt::Key_Down);
    ASSERT_TRUE(window->stoppedFlag);
    // Drop what the stop key sent, so that the list below holds the message's requests alone.
    player.clearRequests();

    ASSERT_TRUE(deliver(appChannel, "play/pause"));

    EXPECT_EQ(commands(), (Codes{XMMS_CMD_IS_PLAYING, XMMS_CMD_IS_PAUSED, XMMS_CMD_PLAY}));
    EXPECT_FALSE(window->stoppedFlag);
    EXPECT_FALSE(window->pausedFlag);
    EXPECT_TRUE(player.state().playing);
}

TEST_F(InputTest, SkippingClearsThePauseLookAtOnce)
{
    // The middle of three tracks leaves room both ways: "next" moves from 1 to 2 and "prew" back
    // to 1.
    player.update([](FakePlayer::State &s) {
        s.playing = s.paused = true;
        s.length = 3;
        s.position = 1;
    });
    for (const char *message : {"next", "prew"}) {
        window->pausedFlag = true;
        ASSERT_TRUE(deliver(appChannel, message));
        EXPECT_FALSE(window->pausedFlag) << message;
    }
    EXPECT_EQ(player.state().position, 1);
    // No status query appears in between, so the flag was cleared without asking the player.
    EXPECT_EQ(commands(), (Codes{XMMS_CMD_PLAYLIST_NEXT, XMMS_CMD_PLAYLIST_PREV}));
}

// --- Names that are not ours ------------------------------------------------------------

TEST_F(InputTest, OnlyExactNamesAreMessages)
{
    window->screen = SettingsScreen;
    window->pausedFlag = true;
    // The explicit length 5 keeps the zero byte in the last name; without it the array would end
    // at "next", which is a real message.
    for (const QByteArray &message :
         {QByteArray("Show"), QByteArray("show "), QByteArray("VOLUP"), QByteArray("volup "),
          QByteArray("Voldown"), QByteArray("play/pause "), QByteArray("Next"), QByteArray("prew "),
          QByteArray("prev"), QByteArray(""), QByteArray("next\0", 5)}) {
        ASSERT_TRUE(deliver(hardkeyChannel, message)) << message.constData();
    }

    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(window->screen, SettingsScreen);
    EXPECT_TRUE(window->pausedFlag);
    EXPECT_EQ(volume, 50);
    EXPECT_EQ(vl, 50);
}
