// Following the player: what another controller (tovel-ctl here) changes shows on
// the screens within a second of ticks, at the cost of one request every third tick;
// with the setting off the ticks ask what they always asked.
#include "windowtest.h"

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>

namespace {

using Codes = std::vector<uint32_t>;

// A second of ticks.
const int followTicks = 20;

::testing::AssertionResult ctl(const QStringList &arguments)
{
    QProcess process;
    process.start(TOVEL_CTL_BINARY, arguments);
    // Blocks for at most ten seconds. A tool that failed to start also makes the wait return
    // false, and the exit code means something only after a normal exit, hence the order of the
    // three conditions.
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return ::testing::AssertionFailure()
               << "tovel-ctl " << arguments.join(' ').toStdString() << ": "
               << process.readAllStandardError().toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace

// A test builds the window with buildWith(), changes the player from outside, lets ticks() pass
// and reads the frame or the shared globals. Nothing tells the window of the change, so a check
// made before the ticks would still see the old state.
class WindowFollowing : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        player->update([](FakePlayer::State &s) {
            s.length = 2;
            s.titles = {"zero", "one"};
            s.times = {100000, 200000};
            s.playing = true;
            s.left = s.right = 40;
            // The same 40 that buildWith() puts into the window's volume, so the two agree until a
            // test changes one.
            s.channels = 2, s.bitrate = 128000, s.frequency = 44100;
        });
    }

    void buildWith(const char *setting)
    {
        EXPECT_TRUE(prepareBaseDir(baseDir, "Solid", skin = TestSkin::spaced()));
        // Appended, to keep what prepareBaseDir() wrote, and closed so that the setting is on disk
        // before the window is built.
        QFile config(baseDir + "/.xmms/config");
        ASSERT_TRUE(config.open(QIODevice::Append));
        config.write(QByteArray("[Tovel]\nFollowPlayer=") + setting + "\n");
        config.close();
        buildWindow();
        volume = vl = vr = 40;
        // No entry has position -1, so the tick below finds the playing entry as a new one.
        play_position = -1;
        window->screen = PlayerScreen;
        window->animate();
        // Drops the requests of the build and the first tick; tests that count requests see only
        // those of their own ticks.
        player->clearRequests();
    }

    void ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            window->animate();
    }

    void press(int key)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &event);
    }

    QColor at(const QRect &box) const { return pixel(frame(), box.center()); }
    int volumeBar() const
    {
        // The bar is one pixel long per unit of volume: 75 gives a run of 75 pixels.
        return runRight(frame(), spacedBox::volumeBar.x(), spacedBox::volumeBar.y(),
                        picture("volumebar.png"));
    }

    const QColor bg = picture("bg_play.png");
};

TEST_F(WindowFollowing, ChangesFromAnotherControllerShowOnThePlayerScreen)
{
    buildWith("on");
    ASSERT_EQ(at(spacedBox::playPause), picture("play.png"));
    ASSERT_EQ(volumeBar(), 40);

    // The steps share one window and one player, so their order matters: the first "pause" pauses,
    // the second resumes, "play" needs the "stop" before it, and "next" goes from entry 0 to entry
    // 1.
    const struct
    {
        QStringList command;
        std::function<void()> check;
    } steps[] = {
        {{"volume", "75"}, [&] { EXPECT_EQ(volumeBar(), 75); }},
        {{"pause"}, [&] { EXPECT_EQ(at(spacedBox::playPause), picture("pause.png")); }},
        {{"pause"}, [&] { EXPECT_EQ(at(spacedBox::playPause), picture("play.png")); }},
        {{"stop"}, [&] { EXPECT_EQ(at(spacedBox::playPause), picture("stop.png")); }},
        {{"play"}, [&] { EXPECT_EQ(at(spacedBox::playPause), picture("play.png")); }},
        {{"shuffle"}, [&] { EXPECT_EQ(at(spacedBox::shuffle), picture("shuffle.png")); }},
        {{"repeat", "on"}, [&] { EXPECT_EQ(at(spacedBox::repeat), picture("repeat.png")); }},
        {{"next"}, [&] { EXPECT_EQ(window->titleText, "one"); }},
    };
    for (const auto &step : steps) {
        ASSERT_TRUE(ctl(step.command));
        ticks(followTicks);
        SCOPED_TRACE(step.command.join(' ').toStdString());
        step.check();
    }
}

TEST_F(WindowFollowing, MuteStandsUntilAnotherControllerGivesSound)
{
    buildWith("on");
    press(Qt::Key_0);
    // Long enough for the volume to be asked at least once, so the mute has to outlast the
    // player's answer.
    ticks(followTicks);
    EXPECT_TRUE(mute);
    EXPECT_EQ(at(spacedBox::volumeIcon), picture("mute.png"));

    // Not the 40 from before the mute, so the bar proves that the new value arrived.
    ASSERT_TRUE(ctl({"volume", "60"}));
    ticks(followTicks);
    EXPECT_FALSE(mute);
    EXPECT_EQ(volumeBar(), 60);
    EXPECT_EQ(at(spacedBox::volumeIcon), picture("volume.png"));
}

TEST_F(WindowFollowing, SettingsScreenShowsShuffleAndRepeatFromOutside)
{
    buildWith("on");
    window->openScreen(SettingsScreen);
    const SkinLayout &l = window->layout;
    // Row 0 is shuffle and row 1 repeat; the pixel lies 5 inside the mark.
    const auto mark = [&](int row) {
        return pixel(frame(), l.SettingsStatus_X + 5,
                     l.SettingsCursor_Y + row * l.Settings_Interval + 5);
    };
    ticks(1);
    ASSERT_EQ(mark(0), picture("off.png"));

    ASSERT_TRUE(ctl({"shuffle", "on"}));
    ASSERT_TRUE(ctl({"repeat", "on"}));
    ticks(followTicks);
    EXPECT_EQ(mark(0), picture("on.png"));
    EXPECT_EQ(mark(1), picture("on.png"));
}

// A playlist replaced at the same position: its new length has the entry fetched anew.
TEST_F(WindowFollowing, NewPlaylistAtTheSamePositionIsFetchedAnew)
{
    buildWith("on");
    // The position stays 0, so only the length, 2 before and 3 now, gives the change away.
    player->update([](FakePlayer::State &s) {
        s.length = 3;
        s.titles = {"new zero", "new one", "new two"};
    });
    ticks(followTicks);
    EXPECT_EQ(window->titleText, "new zero");
    EXPECT_EQ(play_total, 3);
}

// A player that went away is not taken for a stopped, silent one.
TEST_F(WindowFollowing, UnreachedPlayerChangesNothing)
{
    buildWith("on");
    // The player had shuffle off and the window now has it on: a failed request read as 0 would
    // clear it, as it would bring the volume down from 40.
    shuffle = true;
    player.reset();
    const RefusingSocket gone;
    ticks(followTicks);
    EXPECT_EQ(volume, 40);
    EXPECT_FALSE(window->stoppedFlag);
    EXPECT_FALSE(window->pausedFlag);
    EXPECT_TRUE(shuffle);
}

// A volume reply that is cut short leaves the volume shown.
TEST_F(WindowFollowing, VolumeReplyWithoutValueChangesNothing)
{
    buildWith("on");
    player->script(XMMS_CMD_GET_VOLUME, {FakePlayer::Reply::NoData, {}});
    ticks(followTicks);
    EXPECT_EQ(volume, 40);
    EXPECT_EQ(volumeBar(), 40);
}

// On: every tick asks what it asked before, and every third tick exactly one request
// more. Off: exactly what it asked before, on every screen.
TEST_F(WindowFollowing, EachTickAsksAtMostOneRequestMore)
{
    // Compared as a whole, so the order counts too, and the output time is expected twice.
    const Codes playerTick = {XMMS_CMD_GET_PLAYLIST_POS, XMMS_CMD_GET_OUTPUT_TIME,
                              XMMS_CMD_GET_OUTPUT_TIME};
    // Six questions, one every third tick, take 18 ticks at most, so a round fits into the 20
    // wherever it starts.
    const Codes followed = {XMMS_CMD_GET_VOLUME, XMMS_CMD_IS_PLAYING, XMMS_CMD_IS_PAUSED,
                            XMMS_CMD_IS_SHUFFLE, XMMS_CMD_IS_REPEAT,  XMMS_CMD_GET_PLAYLIST_LENGTH};
    for (const char *setting : {"on", "off"}) {
        SCOPED_TRACE(setting);
        const bool on = std::string(setting) == "on";
        buildWith(setting);
        Codes asked;
        int lastAsking = -1;
        for (int i = 0; i < followTicks; ++i) {
            player->clearRequests();
            window->animate();
            Codes tick = player->commands();
            // The additional request has to come first: it is taken off and the rest must equal
            // the usual three. Two additional ones make five, nothing is removed and the
            // comparison fails, as it does for a single one with the setting off.
            if (on && tick.size() == playerTick.size() + 1) {
                // Three ticks apart, whichever of them comes first.
                if (lastAsking >= 0) {
                    EXPECT_EQ(i - lastAsking, 3) << "tick " << i;
                }
                lastAsking = i;
                asked.push_back(tick.front());
                tick.erase(tick.begin());
            }
            EXPECT_EQ(tick, playerTick) << "tick " << i;
        }
        // Every one of them is asked within the second.
        for (uint32_t code : on ? followed : Codes())
            EXPECT_NE(std::find(asked.begin(), asked.end(), code), asked.end()) << code;

        // These screens ask nothing of their own. Any three ticks in a row hold exactly one that
        // asks, so the total is 1 whatever the phase at the switch.
        for (int screen : {SettingsScreen, EqualizerScreen}) {
            window->screen = screen;
            player->clearRequests();
            for (int i = 0; i < 3; ++i)
                window->animate();
            EXPECT_EQ(player->commands().size(), on ? 1u : 0u) << "screen " << screen;
        }
    }
}
