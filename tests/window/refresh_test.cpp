// The refresh cycle: what it asks the player, what it paints, and incoming calls.
#include "windowtest.h"

#include "runtimedir.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QTimer>
#include <cstring>
#include <optional>
#include <string>

namespace {

using Codes = std::vector<uint32_t>;

// The call is signalled by the mere existence of the file, so it is left empty. Removing a file
// that is not there does no harm, which lets the fixture clear the flag at any time.
void setIncomingCall(bool on)
{
    const QString flag = tovelRuntimeDir() + "/incoming-call";
    if (on) {
        QFile file(flag);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    } else {
        QFile::remove(flag);
    }
}

// The position travels as four raw bytes. They are copied out because the payload is a byte buffer
// without any promise of alignment.
uint32_t positionIn(const FakePlayer::Request &request)
{
    uint32_t position = 0;
    EXPECT_EQ(request.payload.size(), 4u);
    std::memcpy(&position, request.payload.data(), 4);
    return position;
}

} // namespace

class WindowRefresh : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Every entry has its own title and time, so a value taken from the wrong position is
        // recognised.
        player->update([](FakePlayer::State &s) {
            s.position = 0;
            s.length = 3;
            s.titles = {"zero", "one", "two"};
            s.times = {100000, 200000, 300000};
            s.repeat = true;
            s.channels = 2, s.bitrate = 128000, s.frequency = 44100;
        });
        build();
        // A flag still set would make the first tick hide the window and send the player requests
        // that the tests do not expect.
        setIncomingCall(false);
    }
    void TearDown() override
    {
        // The flag is a file and does not disappear with the fixture's objects.
        setIncomingCall(false);
        WindowTest::TearDown();
    }
};

TEST_F(WindowRefresh, FirstPlayerTickFetchesTheWholeEntry)
{
    // Matches no position of the player, so the tick must treat the entry as new.
    play_position = -1;
    window->screen = PlayerScreen;
    window->animate();

    // Order and number of the requests are both compared. The position comes up again and again
    // because it is asked for anew before the title and before each track time.
    const Codes fetch = {XMMS_CMD_GET_PLAYLIST_POS, XMMS_CMD_GET_PLAYLIST_POS,
                         XMMS_CMD_GET_PLAYLIST_POS, XMMS_CMD_GET_PLAYLIST_TITLE, XMMS_CMD_IS_REPEAT,
                         XMMS_CMD_IS_SHUFFLE, XMMS_CMD_GET_PLAYLIST_POS, XMMS_CMD_GET_PLAYLIST_TIME,
                         XMMS_CMD_GET_PLAYLIST_POS, XMMS_CMD_GET_PLAYLIST_TIME,
                         XMMS_CMD_GET_PLAYLIST_LENGTH, XMMS_CMD_GET_INFO,
                         // the frame: progress bar and elapsed time
                         XMMS_CMD_GET_OUTPUT_TIME, XMMS_CMD_GET_OUTPUT_TIME};
    EXPECT_EQ(player->commands(), fetch);
    EXPECT_EQ(positionIn(player->requests(XMMS_CMD_GET_PLAYLIST_TITLE).at(0)), 0u);

    EXPECT_EQ(play_position, 0);
    EXPECT_EQ(window->titleText, "zero");
    // 100000 ms is 1 minute and 40 seconds.
    EXPECT_EQ(trackTime, "01:40");
    EXPECT_TRUE(repeat);
    EXPECT_FALSE(shuffle);
    EXPECT_EQ(play_total, 3);
    EXPECT_EQ(numberchannels, 2);
    EXPECT_EQ(window->progressBarHeight, 6);
    // Pixels per millisecond: the picture is 100 pixels wide and the entry lasts 100000 ms.
    EXPECT_FLOAT_EQ(window->progressBarScale, 100.0f / 100000.0f);
    EXPECT_EQ(window->titleWidth, QFontMetrics(window->nameFont).horizontalAdvance("zero"));
    // A spot near the lower left corner that no other picture covers, so it tells which background
    // was painted.
    EXPECT_EQ(pixel(frame(), 5, 195), picture("bg_play.png"));
}

TEST_F(WindowRefresh, UnchangedEntryAsksOnlyThePosition)
{
    window->screen = PlayerScreen;
    window->animate();
    player->clearRequests();
    // The title changes but the position does not. Only the position is compared, which keeps an
    // ordinary tick down to three requests.
    player->update([](FakePlayer::State &s) { s.titles = {"renamed", "one", "two"}; });

    window->animate();
    const Codes tick = {XMMS_CMD_GET_PLAYLIST_POS, XMMS_CMD_GET_OUTPUT_TIME,
                        XMMS_CMD_GET_OUTPUT_TIME};
    EXPECT_EQ(player->commands(), tick);
    EXPECT_EQ(window->titleText, "zero"); // same position: not noticed
}

TEST_F(WindowRefresh, ChangeOnAnotherScreenIsNoticedBackOnThePlayerScreen)
{
    window->screen = PlayerScreen;
    window->animate();
    player->clearRequests();

    player->update([](FakePlayer::State &s) { s.position = 2; });
    // None of these screens shows the entry, so their ticks must not contact the player at all,
    // not even for the position.
    for (int screen : {EqualizerScreen, SettingsScreen, PlaylistScreen}) {
        window->screen = screen;
        window->animate();
    }
    EXPECT_TRUE(player->commands().empty());
    EXPECT_EQ(window->titleText, "zero");

    window->screen = PlayerScreen;
    window->animate();
    EXPECT_EQ(window->titleText, "two");
    EXPECT_EQ(play_position, 2);
    // 300000 ms, the time of entry 2; the old entry's time would read 01:40.
    EXPECT_EQ(trackTime, "05:00");
    EXPECT_EQ(positionIn(player->requests(XMMS_CMD_GET_PLAYLIST_TITLE).at(0)), 2u);
}

TEST_F(WindowRefresh, UnreachablePlayerEmptiesTheEntry)
{
    window->screen = PlayerScreen;
    window->animate();
    // Destroys the fake player, so from here on the window finds nobody to talk to.
    player.reset();
    play_position = 5; // the missing player's position 0 counts as a change

    window->animate();
    EXPECT_EQ(play_position, 0);
    EXPECT_TRUE(window->titleText.isEmpty());
    EXPECT_FALSE(repeat);
    // A scale of 0 keeps the bar at no width whatever the elapsed time, so nothing of the old
    // entry's bar remains.
    EXPECT_EQ(window->progressBarScale, 0.0f);
    EXPECT_EQ(runRight(frame(), window->layout.ProgressBar_X, window->layout.ProgressBar_Y,
                       picture("progressbar.png")),
              0);
}

TEST_F(WindowRefresh, NoScreenPaintsNothingButStillAsksForCalls)
{
    // Black serves as a marker: any painting by the tick would replace some of it.
    window->backBuffer.fill(Qt::black);
    window->screen = NoScreen;
    window->show();
    // Set again after show(), so that the tick finds NoScreen whatever showing the window did to
    // it.
    window->screen = NoScreen;
    // From here on ticks come only from the explicit animate() calls, which keeps the recorded
    // requests exact.
    window->refreshTimer->stop();

    window->animate();
    EXPECT_EQ(countIn(frame(), frame().rect(), Qt::black), 240 * 200);
    EXPECT_TRUE(player->commands().empty());
    EXPECT_TRUE(window->isVisible());

    player->update([](FakePlayer::State &s) { s.playing = true; });
    setIncomingCall(true);
    window->animate();
    EXPECT_EQ(countIn(frame(), frame().rect(), Qt::black), 240 * 200);
    // The state is asked for before the pause is sent, since the pause command toggles. There are
    // no other requests, as nothing is painted.
    EXPECT_EQ(player->commands(), (Codes{XMMS_CMD_IS_PLAYING, XMMS_CMD_IS_PAUSED, XMMS_CMD_PAUSE}));
    EXPECT_FALSE(window->isVisible());
}

// The pause must be sent only for a player that is playing and not already paused.
struct CallCase
{
    const char *name;
    bool playing, paused;
    bool pauseSent;
};

class WindowIncomingCall : public WindowRefresh, public ::testing::WithParamInterface<CallCase>
{
};

// The player's pause toggles: sent to a paused player it would start the music.
TEST_P(WindowIncomingCall, PausesOnlyAPlayingPlayerThenHides)
{
    const CallCase c = GetParam();
    player->update([&](FakePlayer::State &s) {
        s.playing = c.playing;
        s.paused = c.paused;
    });
    window->show();
    window->refreshTimer->stop();
    window->screen = EqualizerScreen;
    // Wipes out what show() painted, so the background seen below can only come from the tick.
    window->backBuffer.fill(Qt::black);
    // Showing the window may have sent requests of its own; the counts below must start from zero.
    player->clearRequests();

    setIncomingCall(true);
    window->animate();
    EXPECT_EQ(pixel(frame(), 235, 195), picture("bg_eq.png")); // painted once more
    EXPECT_EQ(player->requests(XMMS_CMD_PAUSE).size(), c.pauseSent ? 1u : 0u);
    EXPECT_FALSE(window->isVisible());

    // While the timer still runs, every tick sees the call again and must leave a
    // paused player paused.
    window->animate();
    // The count is the total of both ticks, so a second pause, which would start the music again,
    // fails here.
    EXPECT_EQ(player->requests(XMMS_CMD_PAUSE).size(), c.pauseSent ? 1u : 0u);
    EXPECT_EQ(player->state().playing, c.playing);
    // A playing player ends up paused and a paused one stays so; only the stopped one remains
    // unpaused.
    EXPECT_EQ(player->state().paused, c.playing || c.paused);
}

INSTANTIATE_TEST_SUITE_P(States, WindowIncomingCall,
                         ::testing::Values(CallCase{"Playing", true, false, true},
                                           CallCase{"Paused", true, true, false},
                                           CallCase{"Stopped", false, false, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// --- A player that takes requests and never answers -----------------------------
// Each request it is sent holds the window up until the conversation's deadline, so
// these tests count the conversations that a tick attempts.

class WindowUnansweringPlayer : public WindowRefresh
{
protected:
    // One good tick loads entry 2 before the player falls silent. The tests can then tell an
    // emptied entry from one that was never loaded, and position 0, which a failed request yields,
    // differs from the current one.
    void SetUp() override
    {
        WindowRefresh::SetUp();
        player->update([](FakePlayer::State &s) { s.position = 2; });
        window->screen = PlayerScreen;
        window->animate();
        ASSERT_EQ(window->titleText, "two");
        player->clearRequests();
        // Every command code up to this one is scripted, so no request, whatever it asks, gets an
        // answer.
        for (uint32_t code = 0; code <= XMMS_CMD_IS_EQ_ACTIVE; ++code)
            player->script(code, {FakePlayer::Reply::NeverAnswer, {}});
    }

    void pressKey(int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &press);
    }

    // The entry as an unreachable player gives it: position 0, nothing else.
    void expectTheEmptyEntry()
    {
        // These values must replace "two" and 05:00 at once; the old entry must not stay on the
        // screen while the player is silent.
        EXPECT_EQ(play_position, 0);
        EXPECT_TRUE(window->titleText.isEmpty());
        EXPECT_EQ(trackTime, "00:00");
        EXPECT_FALSE(repeat);
        EXPECT_EQ(runRight(frame(), spacedBox::progressBar.x(), spacedBox::progressBar.y(),
                           picture("progressbar.png")),
                  0);
        EXPECT_EQ(pixel(frame(), 5, 195), picture("bg_play.png"));
    }
};

TEST_F(WindowUnansweringPlayer, TickGivesUpAtTheFirstRequestAndShowsTheEmptyEntry)
{
    window->animate();
    // A fetch normally takes a dozen requests, and each would wait for its own deadline. After the
    // first failure the rest of the tick must go without the player.
    EXPECT_EQ(player->commands(), (Codes{XMMS_CMD_GET_PLAYLIST_POS}));
    expectTheEmptyEntry();
}

TEST_F(WindowUnansweringPlayer, PausesThenTriesAgain)
{
    window->animate();
    player->clearScripts(); // answering again, but not asked during the pause
    player->clearRequests();
    // The pause is counted in ticks, not in time. All retryPauseTicks of them must stay silent,
    // and the very next tick has to ask again.
    for (int tick = 0; tick < retryPauseTicks; ++tick)
        window->animate();
    EXPECT_TRUE(player->commands().empty());
    expectTheEmptyEntry();

    window->animate();
    const Codes asked = player->commands();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), XMMS_CMD_GET_PLAYLIST_POS);
    // The failure left position 0 behind, so the answer 2 counts as a change and brings the title
    // back with it.
    EXPECT_EQ(play_position, 2);
    EXPECT_EQ(window->titleText, "two");
}

TEST_F(WindowUnansweringPlayer, KeysStillSendDuringThePause)
{
    window->animate();
    player->clearScripts();
    player->clearRequests();

    // On the player screen this key stops playback. The pause holds back only the requests of the
    // ticks, so a key press reaches the player at once.
    pressKey(Qt::Key_Down);
    EXPECT_EQ(player->commands(), (Codes{XMMS_CMD_STOP}));
    EXPECT_TRUE(window->stoppedFlag);
    window->animate(); // the pause goes on
    // Still the one command from the key: sending it successfully does not end the pause early.
    EXPECT_EQ(player->commands(), (Codes{XMMS_CMD_STOP}));
}

// F2 right after a key that waited for the player out: the tick that fell due
// meanwhile asks nothing, so the quit waits for no second deadline, and tovel sends
// no quit to a player that was not reached.
TEST_F(WindowUnansweringPlayer, AKeyThatWasNotAnsweredPausesTheTicksToo)
{
    for (int key : {Qt::Key_Down, Qt::Key_Right}) {
        SCOPED_TRACE(key);
        window->ticksBeforeRetry = 0;
        player->clearRequests();
        pressKey(key);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &release);
        EXPECT_EQ(player->commands().size(), 1u); // Down's stop, or Right's tap: next
        window->animate();
        pressKey(Qt::Key_F2);
        EXPECT_EQ(player->commands().size(), 1u) << "a conversation after the timeout";
        EXPECT_FALSE(xmms_remote_last_call_reached());
        window->screen = PlayerScreen;
    }
}

// --- A player that is absent or refuses ------------------------------------------
// Either fails at once, so no pause follows: the tick after it is back finds it.

struct GoneCase
{
    const char *name;
    bool leavesSocket; // a socket file that refuses, as a player that died leaves it
};

class WindowGonePlayer : public WindowRefresh, public ::testing::WithParamInterface<GoneCase>
{
};

TEST_P(WindowGonePlayer, IsAskedAgainAtTheNextTick)
{
    window->screen = PlayerScreen;
    window->animate();
    ASSERT_EQ(window->titleText, "zero");
    player.reset();
    std::optional<RefusingSocket> dead;
    if (GetParam().leavesSocket)
        dead.emplace();
    play_position = 5;
    window->animate();
    EXPECT_EQ(play_position, 0);
    EXPECT_TRUE(window->titleText.isEmpty());

    dead.reset();
    player = std::make_unique<FakePlayer>();
    player->update([](FakePlayer::State &s) {
        s.position = 2;
        s.length = 3;
        s.titles = {"zero", "one", "two"};
    });
    window->animate();
    const Codes asked = player->commands();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), XMMS_CMD_GET_PLAYLIST_POS);
    EXPECT_EQ(play_position, 2);
    EXPECT_EQ(window->titleText, "two");
}

INSTANTIATE_TEST_SUITE_P(Ways, WindowGonePlayer,
                         ::testing::Values(GoneCase{"Missing", false}, GoneCase{"Refusing", true}),
                         [](const auto &info) { return std::string(info.param.name); });

// --- Long titles ----------------------------------------------------------------------

struct LongTitleCase
{
    const char *name;
    std::string title; // UTF-8, as the player sends it
    // Counted in the units of QString, so it can differ from both the bytes sent and the
    // characters seen.
    int shown;         // UTF-16 units kept
};

class WindowLongTitle : public WindowRefresh, public ::testing::WithParamInterface<LongTitleCase>
{
};

TEST_P(WindowLongTitle, IsLaidOutCutWhereACharacterEnds)
{
    const LongTitleCase c = GetParam();
    // A single title is enough, because the player stands at position 0.
    player->update([&](FakePlayer::State &s) { s.titles = {c.title}; });
    play_position = -1;
    window->screen = PlayerScreen;
    window->animate();

    const QString cut = QString::fromUtf8(c.title).left(c.shown);
    // Checked apart from the text, as left() would hand back the whole title if it were shorter
    // than c.shown.
    EXPECT_EQ(window->titleText.size(), c.shown);
    EXPECT_EQ(window->titleText, cut);
    // The width must belong to the cut text, since the scrolling is worked out from it.
    EXPECT_EQ(window->titleWidth, QFontMetrics(window->nameFont).horizontalAdvance(cut));
}

// Where the bound falls inside a character, the whole character goes: the pair starts at the last
// allowed unit and is dropped entirely. The letter before the accent is dropped too, although it
// would fit alone. Both leave titleMaxLength - 1 units.
INSTANTIATE_TEST_SUITE_P(
    Titles, WindowLongTitle,
    ::testing::Values(
        LongTitleCase{"AtTheBound", std::string(titleMaxLength, 'a'), titleMaxLength},
        LongTitleCase{"NearlyTheLongestReply", std::string(60000, 'a'), titleMaxLength},
        // U+1F3B5 takes two UTF-16 units, the second of them past the bound.
        LongTitleCase{"PairAcrossTheBound",
                      std::string(titleMaxLength - 1, 'a') + "\xF0\x9F\x8E\xB5" + "tail",
                      titleMaxLength - 1},
        // A combining acute accent belongs to the letter before it.
        LongTitleCase{"AccentAfterTheBound", std::string(titleMaxLength, 'e') + "\xCC\x81" + "tail",
                      titleMaxLength - 1}),
    [](const auto &info) { return std::string(info.param.name); });

// The frame shown while the player starts asks it nothing and shows the player screen.
TEST_F(WindowRefresh, FirstFrameAsksThePlayerNothing)
{
    window->paintFirstFrame();
    EXPECT_TRUE(player->commands().empty());
    EXPECT_EQ(pixel(frame(), 5, 195), picture("bg_play.png"));
    EXPECT_EQ(pixel(frame(), spacedBox::playPause.center()), picture("play.png"));
}
