// The keypad and focus handlers of the window, against the fake player.
#include "inputfixture.h"

#include "testskin.h"
#include "xmmsctrl.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QImage>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <map>
#include <string>
#include <utility>

namespace {

// Drives the player window's key, focus and message handlers with synthetic events and checks what
// reaches the fake player, the window's members and globals such as fw, volume and eq_val. Tests
// typically set a screen and some globals, send keys through the fixture, then compare request
// codes, payloads and the resulting state. The parameterised suites each take their cases from a
// table. Because the globals outlive a window, the tests depend on the fixture's reset, and those
// whose preparation talks to the player clear its requests before the step under test. Only the
// quit tests enter the event loop with exec().
int count(const std::vector<uint32_t> &codes, uint32_t code)
{
    return int(std::count(codes.begin(), codes.end(), code));
}

} // namespace

// --- Seek keys: a tap changes the entry, a hold seeks ---------------------------

struct SeekKey
{
    // Becomes part of the test's name through caseName, so it must be unique within the suite and
    // hold only letters, digits or underscores. The other case tables follow the same rule.
    const char *name;
    int key;
    // The request that a tap must send once and a hold must not send at all.
    uint32_t skipCommand;
    int direction; // +1 forward, -1 rewind
};

// Runs each test below for every key in the table, with the direction choosing the expected
// counter and sign.
class SeekKeys : public InputTest, public testing::WithParamInterface<SeekKey>
{
protected:
    // A reference to the global itself, so each call reads the count as it stands after the latest
    // event.
    int &counter() { return GetParam().direction > 0 ? fw : rw; }
};

TEST_P(SeekKeys, TapSkipsOnceWithoutSeeking)
{
    // Set beforehand so that the later check proves the skip clears it; a flag that was false
    // already would show nothing.
    window->pausedFlag = true;
    press(GetParam().key);
    release(GetParam().key);

    const auto sent = commands();
    EXPECT_EQ(count(sent, GetParam().skipCommand), 1);
    EXPECT_EQ(count(sent, XMMS_CMD_JUMP_TO_TIME), 0);
    EXPECT_FALSE(window->pausedFlag);
    EXPECT_EQ(counter(), 0);
    EXPECT_EQ(window->seekDirection, NoSeek);
}

// Five presses without a release stand for a held key. Presses one and two send no jump, and
// presses three, four and five send one each.
TEST_P(SeekKeys, HoldSeeksFromTheThirdPressAndDoesNotSkip)
{
    // High enough for three rewinds to stay above zero: Left gives 4000, 3000 and 2000, Right
    // gives 6000, 7000 and 8000. The range below zero has a test of its own.
    player.update([](FakePlayer::State &s) { s.outputTime = 5000; });
    const int step = 1000 * GetParam().direction;

    press(GetParam().key);
    press(GetParam().key);
    EXPECT_TRUE(arguments(XMMS_CMD_JUMP_TO_TIME).empty());
    press(GetParam().key);
    press(GetParam().key);
    press(GetParam().key);
    // Each target is worked out from the time the player reports at that press.
    EXPECT_EQ(arguments(XMMS_CMD_JUMP_TO_TIME),
              (Ints{5000 + step, 5000 + 2 * step, 5000 + 3 * step}));
    // The counter takes in every press, also the two that came before seeking began.
    EXPECT_EQ(counter(), 5);
    EXPECT_EQ(window->seekDirection, GetParam().direction > 0 ? SeekForward : SeekRewind);

    // The release has to tell a hold from a tap by the counter: after seeking it only resets and
    // must not skip as well.
    release(GetParam().key);
    EXPECT_EQ(count(commands(), GetParam().skipCommand), 0);
    EXPECT_EQ(counter(), 0);
    EXPECT_EQ(window->seekDirection, NoSeek);
}

// Two presses are the gap between the cases: too many for a tap and one short of the third press
// that starts seeking. The release then only resets the counter.
TEST_P(SeekKeys, TwoPressesNeitherSeekNorSkip)
{
    press(GetParam().key);
    press(GetParam().key);
    release(GetParam().key);

    const auto sent = commands();
    EXPECT_EQ(count(sent, GetParam().skipCommand), 0);
    EXPECT_EQ(count(sent, XMMS_CMD_JUMP_TO_TIME), 0);
    EXPECT_EQ(counter(), 0);
}

// Two keys share each direction, and the three tests above run for all four, which makes twelve
// tests.
INSTANTIATE_TEST_SUITE_P(Keys, SeekKeys,
                         testing::Values(SeekKey{"Left", Qt::Key_Left, XMMS_CMD_PLAYLIST_PREV, -1},
                                         SeekKey{"F28", Qt::Key_F28, XMMS_CMD_PLAYLIST_PREV, -1},
                                         SeekKey{"Right", Qt::Key_Right, XMMS_CMD_PLAYLIST_NEXT,
                                                 +1},
                                         SeekKey{"F29", Qt::Key_F29, XMMS_CMD_PLAYLIST_NEXT, +1}),
                         caseName);

// The third press works out 300 - 1000 = -700, and the window passes that on without raising it to
// zero.
TEST_F(InputTest, RewindTargetBelowZeroIsSentAsComputed)
{
    player.update([](FakePlayer::State &s) { s.outputTime = 300; });
    for (int i = 0; i < 3; ++i)
        press(Qt::Key_Left);
    EXPECT_EQ(arguments(XMMS_CMD_JUMP_TO_TIME), (Ints{-700}));
}

// Qt on X11 delivers a held key as a press, then release/press pairs marked as
// auto-repeated, then a plain release.
TEST_F(InputTest, AutoRepeatedKeyIsALongPressNotAStringOfSkips)
{
    // One plain press and four repeated ones make five, so jumps come from the last three: 11000,
    // 12000 and 13000. If the repeated releases got through, each pair would count as a tap and
    // send a skip.
    player.update([](FakePlayer::State &s) { s.outputTime = 10000; });
    press(Qt::Key_Right);
    for (int i = 0; i < 4; ++i) {
        release(Qt::Key_Right, true);
        press(Qt::Key_Right, true);
    }
    release(Qt::Key_Right);

    EXPECT_EQ(count(commands(), XMMS_CMD_PLAYLIST_NEXT), 0);
    EXPECT_EQ(arguments(XMMS_CMD_JUMP_TO_TIME), (Ints{11000, 12000, 13000}));
    EXPECT_EQ(fw, 0);
}

// The release of Up resets the direction, whichever key was held, but leaves the count of Right at
// 2, since that key has not been released.
TEST_F(InputTest, ReleaseOfAnotherKeyEndsTheSeekLookOnly)
{
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    release(Qt::Key_Up);
    EXPECT_EQ(window->seekDirection, NoSeek);
    EXPECT_EQ(fw, 2);
    EXPECT_EQ(count(commands(), XMMS_CMD_PLAYLIST_NEXT), 0);
}

// Leaving the player screen ends a hold: the release then arrives elsewhere and
// must not leave a counter behind that would turn the next tap into half a hold.
struct LeaveCase
{
    const char *name;
    bool byFocus; // else `key` to another screen and F2 back
    // Not used when byFocus is true; that case passes 0.
    int key;
};

// Gives both ways of leaving one interface, so a single test body covers them. leave() and
// comeBack() belong together: each uses the same way as the other.
class LeavingThePlayerScreen : public InputTest, public testing::WithParamInterface<LeaveCase>
{
protected:
    void leave() { GetParam().byFocus ? focus(QEvent::FocusOut) : tap(GetParam().key); }
    // F2 on another screen returns to the player screen, whereas on the player screen it would
    // quit, so this must follow leave().
    void comeBack() { GetParam().byFocus ? focus(QEvent::FocusIn) : tap(Qt::Key_F2); }
    void tap(int key)
    {
        press(key);
        release(key);
    }
    // The event is sent straight to the widget and handled before sendEvent() returns, so no
    // window manager or real focus change is involved.
    void focus(QEvent::Type type)
    {
        QFocusEvent event(type);
        QCoreApplication::sendEvent(window.get(), &event);
    }
};

TEST_P(LeavingThePlayerScreen, EndsAHeldSeekKey)
{
    // Both directions run in one test, one after the other, so anything left behind by the first
    // would also disturb the second.
    for (const auto &[key, skip] : {std::pair{Qt::Key_Right, XMMS_CMD_PLAYLIST_NEXT},
                                    std::pair{Qt::Key_Left, XMMS_CMD_PLAYLIST_PREV}}) {
        SCOPED_TRACE(key);
        // Drops the skip sent in the previous round, so the counts below start from zero.
        player.clearRequests();
        press(key);
        leave();
        // Checked before the key is released, which shows that leaving itself ends the hold.
        EXPECT_EQ(rw + fw + window->seekDirection, 0);
        release(key); // on the other screen, or without focus
        comeBack();

        // The full tap shows that nothing was left over: with a counter still at 1, this press
        // would be the second and its release would send no skip. A count of exactly one also
        // shows that the earlier release sent none.
        tap(key);
        EXPECT_EQ(count(commands(), skip), 1);
        EXPECT_EQ(count(commands(), XMMS_CMD_JUMP_TO_TIME), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, LeavingThePlayerScreen,
                         testing::Values(LeaveCase{"ToTheSettings", false, Qt::Key_F1},
                                         LeaveCase{"ToThePlaylists", false, Qt::Key_Return},
                                         LeaveCase{"LosingFocus", true, 0}),
                         caseName);

// --- Volume ---------------------------------------------------------------------

TEST_F(InputTest, VolumeStepUsesLastValuesWhenThePlayerIsSilent)
{
    // The player gives no volume, so the step of 2 starts from the last known channel values: 40
    // becomes 42 and 44 becomes 46. Afterwards the expected vr is 42, the left level, and not the
    // 46 sent for the right channel.
    player.script(XMMS_CMD_GET_VOLUME, {FakePlayer::Reply::NoData, {}});
    vl = 40;
    vr = 44;
    press(Qt::Key_PageUp);
    EXPECT_EQ(volumesSent(), (Volumes{{42, 46}}));
    EXPECT_EQ(volume, 42);
    EXPECT_EQ(vr, 42);
}

// Muting sends 0 for both channels but leaves `volume` at 60 and keeps a copy in vol_s; the second
// press sends 60 again. The last check shows that neither press asks the player for its volume.
TEST_F(InputTest, MuteKeepsTheVolumeAndRestoresIt)
{
    volume = 60;
    press(Qt::Key_0);
    EXPECT_TRUE(mute);
    EXPECT_EQ(vol_s, 60);
    EXPECT_EQ(volume, 60);

    press(Qt::Key_0);
    EXPECT_FALSE(mute);
    EXPECT_EQ(volumesSent(), (Volumes{{0, 0}, {60, 60}}));
    EXPECT_EQ(volume, 60);
    EXPECT_EQ(count(commands(), XMMS_CMD_GET_VOLUME), 0);
}

// After every key and message the screen shows the player's volume: its level as
// the bar, or the mute icon while the player is silent.
struct VolumeSequence
{
    const char *name;
    // Given to the player and to the window's globals alike, so that the first step does not begin
    // with a difference between them.
    int start;                       // the player's volume and the one on screen
    std::vector<const char *> steps; // keys "0", "PageUp", "PageDown", or a message
};

// Adds nothing to the fixture; it exists to bind the tests to their own parameter type. Toggles
// and EqualizerKeys do the same.
class VolumeOnScreen : public InputTest, public testing::WithParamInterface<VolumeSequence>
{
};

TEST_P(VolumeOnScreen, FollowsThePlayerAfterEveryStep)
{
    const VolumeSequence c = GetParam();
    player.update([&](FakePlayer::State &s) { s.left = s.right = c.start; });
    volume = vl = vr = c.start;

    // A step found here is pressed as a key; any other string is sent as a message on the hardkey
    // channel, so a misspelt key name would go out as a message.
    const std::map<std::string, int> keys = {
        {"0", Qt::Key_0}, {"PageUp", Qt::Key_PageUp}, {"PageDown", Qt::Key_PageDown}};
    int done = 0;
    for (const char *step : c.steps) {
        const auto key = keys.find(step);
        if (key != keys.end())
            press(key->second);
        else
            ASSERT_TRUE(deliver("/hardkey/bc", step));
        // Set after the step, so it labels the checks below. The number is needed because the same
        // step can occur more than once in a sequence.
        SCOPED_TRACE(testing::Message() << "after step " << ++done << ", " << step);

        // The expectation is what the player really holds after the step, not a number from the
        // table. So the test checks agreement between screen and player, not the size of a step.
        const int level = player.state().left;
        const ShownVolume shown = shownVolume();
        EXPECT_EQ(shown.bar, level);
        EXPECT_EQ(shown.muteIcon, level == 0);
    }
}

// The cases mute with one key and then change the volume by key or by message before pressing "0"
// again. In the last one the first two presses of "0" mute and unmute at 4, so a kept volume
// exists before the steps down reach mute.
INSTANTIATE_TEST_SUITE_P(
    Steps, VolumeOnScreen,
    testing::Values(VolumeSequence{"MutePageDownUnmute", 50, {"0", "PageDown", "0"}},
                    VolumeSequence{"MutePageUpMute", 50, {"0", "PageUp", "0"}},
                    VolumeSequence{"MuteVoldownUnmute", 50, {"0", "voldown", "0"}},
                    VolumeSequence{"MuteVolupMute", 50, {"0", "volup", "0"}},
                    // muted by stepping below 0, then unmuted to the volume kept before
                    VolumeSequence{"StepsIntoMuteThenUnmute",
                                   4,
                                   {"0", "0", "PageDown", "PageDown", "PageDown", "0"}}),
    caseName);

// --- Shuffle and repeat -----------------------------------------------------------

struct ToggleCase
{
    const char *name;
    int screen;
    // Has no part in the cases on the player screen, which pass 0.
    int row; // set_pos on the settings screen
    int key;
    uint32_t command;
    // Points at the global, so the table can be built before any test runs and still read the
    // current value.
    bool *flag;
};

class Toggles : public InputTest, public testing::WithParamInterface<ToggleCase>
{
};

// The window's flag starts false while the player's is true. If the window took over the player's
// value and inverted it, the first press would give false and fail the check.
TEST_P(Toggles, SendThenInvertWithoutAsking)
{
    const ToggleCase c = GetParam();
    // Assigned directly instead of reached by keys, so no other handler has a part in the result.
    window->screen = c.screen;
    set_pos = c.row;
    // The player's own setting differs, to show that it is not asked.
    player.update([](FakePlayer::State &s) { s.shuffle = s.repeat = true; });

    press(c.key);
    EXPECT_TRUE(*c.flag);
    press(c.key);
    EXPECT_FALSE(*c.flag);
    // The whole list is compared, which rules out a query before, between or after the two
    // toggles.
    EXPECT_EQ(commands(), (Codes{c.command, c.command}));
    EXPECT_EQ(window->screen, c.screen);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Toggles,
    testing::Values(ToggleCase{"HashShuffles", PlayerScreen, 0, Qt::Key_NumberSign,
                               XMMS_CMD_TOGGLE_SHUFFLE, &shuffle},
                    ToggleCase{"StarRepeats", PlayerScreen, 0, Qt::Key_Asterisk,
                               XMMS_CMD_TOGGLE_REPEAT, &repeat},
                    ToggleCase{"ShuffleRow", SettingsScreen, 0, Qt::Key_Return,
                               XMMS_CMD_TOGGLE_SHUFFLE, &shuffle},
                    ToggleCase{"RepeatRow", SettingsScreen, 1, Qt::Key_Return,
                               XMMS_CMD_TOGGLE_REPEAT, &repeat}),
    caseName);

// --- Stop ---------------------------------------------------------------------------

TEST_F(InputTest, StopKeepsThePauseLook)
{
    // Set first to show that stopping adds its own flag and does not clear this one; both are true
    // afterwards.
    window->pausedFlag = true;
    press(Qt::Key_Down);
    EXPECT_EQ(commands(), (Codes{XMMS_CMD_STOP}));
    EXPECT_TRUE(window->stoppedFlag);
    EXPECT_TRUE(window->pausedFlag);
}

// --- Settings screen ----------------------------------------------------------------

TEST_F(InputTest, SettingsCursorWrapsAround)
{
    // There are three rows, 0 to 2, and the cursor starts at 0. Up goes to 2 and Down back to 0;
    // three more presses of Down make a full round.
    window->screen = SettingsScreen;
    press(Qt::Key_Up);
    EXPECT_EQ(set_pos, 2);
    press(Qt::Key_Down);
    EXPECT_EQ(set_pos, 0);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    EXPECT_EQ(set_pos, 0);
    EXPECT_TRUE(commands().empty());
}

TEST_F(InputTest, EqualizerRowLoadsBandsAndPreampThenOpensTheEqualizer)
{
    // The ten bands get -4.5 to 4.5 in steps of one. Every value differs, so a band that is missed
    // or stored in the wrong place shows up.
    player.update([](FakePlayer::State &s) {
        for (int band = 0; band < eqBandCount; ++band)
            s.bands[band] = band - 4.5f;
        s.preamp = 3.25f;
    });
    window->screen = SettingsScreen;
    set_pos = 2;
    // Any value other than 0 would do; it shows that opening the equalizer does not reset the
    // cursor.
    eq_band = 7; // where the cursor was left last time

    press(Qt::Key_Return);

    EXPECT_EQ(window->screen, EqualizerScreen);
    EXPECT_EQ(eq_band, 7);
    for (int band = 0; band < eqBandCount; ++band)
        EXPECT_FLOAT_EQ(eq_val[band], band - 4.5f) << "band " << band;
    EXPECT_FLOAT_EQ(preamp_val, 3.25f);
    // Each band is asked for exactly once and in ascending order, and the preamp once besides.
    EXPECT_EQ(arguments(XMMS_CMD_GET_EQ_BAND), (Ints{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(player.requests(XMMS_CMD_GET_EQ_PREAMP).size(), 1u);
}

// --- Equalizer screen ---------------------------------------------------------------

TEST_F(InputTest, EqualizerCursorWrapsAroundThroughThePreamp)
{
    // The preamp sits between the last band and the first: Left from band 0 reaches it and Right
    // from there returns to band 0. Moving the cursor sends nothing.
    window->screen = EqualizerScreen;
    press(Qt::Key_Left);
    EXPECT_EQ(eq_band, preampColumn);
    press(Qt::Key_Right);
    EXPECT_EQ(eq_band, 0);
    press(Qt::Key_Right);
    EXPECT_EQ(eq_band, 1);
    EXPECT_TRUE(commands().empty());
}

struct EqualizerCase
{
    const char *name;
    int column; // a band, or preampColumn
    float before;
    int key;
    // The value the window must hold afterwards. It can change even when nothing is sent, as when
    // 15.9 is limited to 16.
    float stored;
    // Whether the step must reach the player. When false, no request of any kind is allowed.
    bool sent;
};

class EqualizerKeys : public InputTest, public testing::WithParamInterface<EqualizerCase>
{
};

TEST_P(EqualizerKeys, StepStopsAtTheLimits)
{
    const EqualizerCase c = GetParam();
    // Chooses between the two places a value can live, for setting it up as well as for reading it
    // back.
    const bool preamp = c.column == preampColumn;
    window->screen = EqualizerScreen;
    eq_band = c.column;
    (preamp ? preamp_val : eq_val[c.column]) = c.before;

    press(c.key);

    EXPECT_FLOAT_EQ(preamp ? preamp_val : eq_val[c.column], c.stored);
    const auto bands = player.requests(XMMS_CMD_SET_EQ_BAND);
    const auto preamps = player.requests(XMMS_CMD_SET_EQ_PREAMP);
    if (!c.sent) {
        // The check covers every command, so a step beyond the limit may not cause a query either.
        EXPECT_TRUE(commands().empty());
    } else if (preamp) {
        ASSERT_EQ(preamps.size(), 1u);
        EXPECT_TRUE(bands.empty());
        // The preamp's payload starts with the value itself; a band's starts with a 32-bit band
        // number, which puts its value at offset 4.
        EXPECT_FLOAT_EQ(payloadAt<float>(preamps[0].payload, 0), c.stored);
    } else {
        ASSERT_EQ(bands.size(), 1u);
        EXPECT_TRUE(preamps.empty());
        EXPECT_EQ(payloadAt<int32_t>(bands[0].payload, 0), c.column);
        EXPECT_FLOAT_EQ(payloadAt<float>(bands[0].payload, 4), c.stored);
    }
}

// A step is 0.25. From 15.75 it lands on 16 and is sent; from 15.9 it would give 16.15, so 16 is
// stored and nothing is sent. Bands have the same rule at -16. The preamp's lower limit is 0: Down
// from -5 stores 0 without sending, yet Up from -5 sends -4.75, as the lower limit is not applied
// on the way up.
INSTANTIATE_TEST_SUITE_P(
    Keys, EqualizerKeys,
    testing::Values(
        EqualizerCase{"BandPastTop", 3, 15.9f, Qt::Key_Up, 16.0f, false},
        EqualizerCase{"BandOntoTop", 3, 15.75f, Qt::Key_Up, 16.0f, true},
        EqualizerCase{"BandUp", 9, 0.0f, Qt::Key_Up, 0.25f, true},
        EqualizerCase{"BandOntoBottom", 0, -15.75f, Qt::Key_Down, -16.0f, true},
        EqualizerCase{"BandPastBottom", 0, -15.9f, Qt::Key_Down, -16.0f, false},
        EqualizerCase{"PreampAtZeroDown", preampColumn, 0.0f, Qt::Key_Down, 0.0f, false},
        EqualizerCase{"PreampNegativeDown", preampColumn, -5.0f, Qt::Key_Down, 0.0f, false},
        EqualizerCase{"PreampNegativeUp", preampColumn, -5.0f, Qt::Key_Up, -4.75f, true},
        EqualizerCase{"PreampOntoZero", preampColumn, 0.25f, Qt::Key_Down, 0.0f, true},
        EqualizerCase{"PreampPastTop", preampColumn, 15.9f, Qt::Key_Up, 16.0f, false}),
    caseName);

// --- Playlist screen -----------------------------------------------------------------

// A music folder of three sub-folders and a loose track, under a window built anew so
// that its generator writes their lists. The folders' names make the generator's
// order differ from a case-sensitive sort.
class PlaylistKeys : public InputTest
{
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        // The fixture's window was built before the folders below existed, so it is dropped, and a
        // new one is made once they are in place.
        window.reset();
        for (const char *folder : {"alpha", "Beta", "gamma"}) {
            ASSERT_TRUE(music().mkpath(folder));
            touch(music().filePath(QString(folder) + "/track.ogg"));
        }
        touch(music().filePath("loose.ogg"));
        window = std::make_unique<TovelPlayer>();
        // Repeats what the fixture does for its own window: without a running timer, only the key
        // under test talks to the player.
        window->refreshTimer->stop();
        window->screen = PlayerScreen;
        // Forgets what building the window may have sent, so the tests can compare the complete
        // list of commands.
        player.clearRequests();
    }

    void TearDown() override
    {
        InputTest::TearDown();
        // The other tests of this process find an empty music folder and no lists.
        QDir folder = music();
        // This removes the music folder itself too, which is why it is created again, empty, on
        // the next line.
        folder.removeRecursively();
        folder.mkpath(".");
        // Hidden files must be asked for by name of the filter, or the ".hidden.m3u" written by a
        // test below would stay behind.
        for (const QString &file : QDir(listFolder()).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(listFolder() + "/" + file);
    }

    static QDir music() { return QDir(qEnvironmentVariable("TOVEL_MUSIC_DIR")); }
    // Depends on the working directory, which must be the base directory the window uses.
    static QString listFolder() { return QDir::currentPath() + "/.xmms/Playlist"; }
    static void touch(const QString &path)
    {
        QFile file(path);
        // A failed ASSERT returns from this helper only; the caller goes on, with the test marked
        // as failed.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    }
    void tap(int key)
    {
        press(key);
        release(key);
    }
};

TEST_F(PlaylistKeys, ReturnOpensTheListsLooseFirstThenTheFoldersThenTheRestThenAll)
{
    // A list of a folder that has gone since, one of the user's own, and what is no
    // list: a hidden one, another kind of file and a folder.
    for (const char *file : {"Aardvark.m3u", "Mix.M3U", ".hidden.m3u", "notes.txt"}) {
        QFile list(listFolder() + "/" + file);
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        // The file is closed at the end of each round, when `list` is destroyed, so the contents
        // are on disk before the key is pressed.
        ASSERT_GT(list.write("/music/a.mp3\n"), 0);
    }
    ASSERT_TRUE(QDir(listFolder()).mkpath("folder.m3u"));

    tap(Qt::Key_Return);

    EXPECT_EQ(window->screen, PlaylistScreen);
    // The lists of the folders ignore case, where a case-sensitive sort would put "Beta" first.
    // The two foreign lists follow them although "Aardvark" would sort ahead, and "Mix.M3U" shows
    // that the extension matches in either case. The hidden file, the text file and the folder are
    // absent.
    EXPECT_EQ(window->playlistFiles,
              QStringList({"Неназначенные треки.m3u", "alpha.m3u", "Beta.m3u", "gamma.m3u",
                           "Aardvark.m3u", "Mix.M3U", "Все треки.m3u"}));
    // Row for row the same order as the files, with the extension removed.
    EXPECT_EQ(window->playlistRows, QStringList({"Неназначенные треки", "alpha", "Beta", "gamma",
                                                 "Aardvark", "Mix", "Все треки"}));
    EXPECT_TRUE(commands().empty());
}

TEST_F(PlaylistKeys, UpAndDownGoRoundTheLists)
{
    tap(Qt::Key_Return);
    // The fixture makes five lists: the loose tracks, three folders and all tracks. Up from 0
    // therefore goes to 4, and Down from 4 goes back to 0.
    const struct
    {
        int key;
        int choice;
    } steps[] = {{Qt::Key_Up, 4}, {Qt::Key_Down, 0}, {Qt::Key_Down, 1}, {Qt::Key_Up, 0}};
    for (const auto &step : steps) {
        tap(step.key);
        EXPECT_EQ(window->playlistChoice, step.choice) << "after key " << step.key;
    }
    EXPECT_EQ(window->screen, PlaylistScreen);
    EXPECT_TRUE(commands().empty());
}

TEST_F(PlaylistKeys, ReturnLoadsTheChosenListPlaysItAndShowsItsFirstEntry)
{
    player.update([](FakePlayer::State &s) {
        s.length = 3;
        s.titles = {"old first", "old second", "old third"};
    });
    // No entry has this position, so the tick takes position 0 as new and fetches its title. The
    // ASSERT confirms that the old title is in place, without which the final check would prove
    // little.
    play_position = -1;
    window->animate();
    ASSERT_EQ(window->titleText, "old first");
    // Set so that the check after loading shows it being cleared.
    window->stoppedFlag = true;

    // Return opens the screen with choice 0; two presses of Down pass "alpha" and reach "Beta" at
    // 2.
    tap(Qt::Key_Return);
    tap(Qt::Key_Down);
    tap(Qt::Key_Down);
    player.clearRequests();
    press(Qt::Key_Return);

    // The order matters: clearing first keeps the old entries out of the new list, and playing
    // comes last, when there is something to play.
    EXPECT_EQ(commands(),
              (Codes{XMMS_CMD_PLAYLIST_CLEAR, XMMS_CMD_PLAYLIST_ADD_URL_STRING, XMMS_CMD_PLAY}));
    const auto added = player.requests(XMMS_CMD_PLAYLIST_ADD_URL_STRING);
    ASSERT_EQ(added.size(), 1u);
    // The list is handed over as the full path of its file, encoded for the file system and closed
    // by one zero byte; its entries are not sent one by one.
    EXPECT_EQ(added[0].payload,
              QFile::encodeName(listFolder() + "/Beta.m3u").toStdString() + std::string(1, '\0'));
    EXPECT_EQ(window->screen, PlayerScreen);
    EXPECT_FALSE(window->stoppedFlag);

    // The player has put the list's entries in place of the old ones, and stays at
    // position 0: the next tick shows the new entry all the same.
    player.update([](FakePlayer::State &s) {
        s.length = 1;
        s.titles = {"first of Beta"};
    });
    window->animate();
    EXPECT_EQ(window->titleText, "first of Beta");
    EXPECT_EQ(play_total, 1);
}

TEST_F(InputTest, WithoutListsThePlaylistScreenOffersNothingToChoose)
{
    // A relative path, resolved against the working directory, and so the same folder as
    // listFolder() in the class above.
    const QDir lists(".xmms/Playlist");
    for (const QString &file : lists.entryList(QDir::Files))
        ASSERT_TRUE(QFile::remove(lists.filePath(file)));
    press(Qt::Key_Return);
    ASSERT_EQ(window->screen, PlaylistScreen);
    EXPECT_TRUE(window->playlistFiles.isEmpty());
    // One row is shown although no file stands behind it, so the keys below must not treat it as a
    // list.
    EXPECT_EQ(window->playlistRows.size(), 1);

    for (int key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Return}) {
        press(key);
        release(key);
    }
    EXPECT_EQ(window->screen, PlaylistScreen);
    // With nothing to choose, Up and Down must leave the choice at 0 and not wrap to a row that
    // has no file.
    EXPECT_EQ(window->playlistChoice, 0);
    EXPECT_TRUE(commands().empty());
}

// --- Screens, quitting and hiding ---------------------------------------------------

TEST_F(InputTest, F1OpensSettingsOnlyFromThePlayerScreen)
{
    // A value other than 0 shows that opening the settings keeps the cursor where it was.
    set_pos = 1;
    press(Qt::Key_F1);
    EXPECT_EQ(window->screen, SettingsScreen);
    EXPECT_EQ(set_pos, 1);

    press(Qt::Key_F1);
    EXPECT_EQ(window->screen, SettingsScreen);
    window->screen = EqualizerScreen;
    press(Qt::Key_F1);
    EXPECT_EQ(window->screen, EqualizerScreen);
    EXPECT_TRUE(commands().empty());
}

// The keys tried here are the player screen's own. Return, the arrows and F1 to F3 are left out,
// as other tests cover what they do on these screens.
TEST_F(InputTest, KeysOfThePlayerScreenDoNothingElsewhere)
{
    for (int screen : {SettingsScreen, EqualizerScreen, PlaylistScreen}) {
        window->screen = screen;
        for (int key : {Qt::Key_NumberSign, Qt::Key_Asterisk, Qt::Key_0, Qt::Key_PageUp,
                        Qt::Key_PageDown, Qt::Key_F26, Qt::Key_F28, Qt::Key_F29, Qt::Key_A}) {
            press(key);
            release(key);
        }
        EXPECT_EQ(window->screen, screen);
    }
    EXPECT_TRUE(commands().empty());
    // The fixture's starting value, so no volume key has changed the window's own copy.
    EXPECT_EQ(volume, 50);
    EXPECT_FALSE(mute || shuffle || repeat);
}

// Whether a key pressed inside the running event loop asks the application to quit.
// Quitting delivers a Quit event to the application at once; without one the loop
// is left by hand.
static bool keyQuits(const std::function<void()> &pressKey)
{
    struct QuitWatch : QObject
    {
        bool seen = false;
        bool eventFilter(QObject *object, QEvent *event) override
        {
            // The filter only watches: it returns false, so the event still reaches the
            // application and the quit takes its normal course.
            if (object == qApp && event->type() == QEvent::Quit)
                seen = true;
            return false;
        }
    } watch;
    qApp->installEventFilter(&watch);
    // A timer of zero fires once exec() is running, so the key is pressed inside the loop.
    // Capturing by reference is sound because exec() does not return before the lambda has run.
    QTimer::singleShot(0, [&] {
        pressKey();
        // Without this, a key that does not quit would leave exec() running for good.
        if (!watch.seen)
            QCoreApplication::exit(1);
    });
    QApplication::exec();
    qApp->removeEventFilter(&watch);
    return watch.seen;
}

TEST_F(InputTest, F2OnThePlayerScreenStopsTheTimerAndQuits)
{
    // The fixture stopped the timer; it is started again so that finding it inactive after the key
    // means something.
    window->refreshTimer->start(50);
    EXPECT_TRUE(keyQuits([this] {
        press(Qt::Key_F2);
        // Checked directly after the key, still inside the loop, so the timer has to be stopped by
        // the handler and not by what follows the quit.
        EXPECT_FALSE(window->refreshTimer->isActive());
    }));
    EXPECT_EQ(window->screen, PlayerScreen);
}

TEST_F(InputTest, F2ElsewhereReturnsToThePlayerScreenWithoutQuitting)
{
    for (int screen : {SettingsScreen, EqualizerScreen, PlaylistScreen}) {
        window->screen = screen;
        // F2 is pressed inside a running loop here as well, since a request to quit would
        // otherwise go unnoticed.
        EXPECT_FALSE(keyQuits([this] { press(Qt::Key_F2); })) << "screen " << screen;
        EXPECT_EQ(window->screen, PlayerScreen);
    }
    EXPECT_TRUE(commands().empty());
}

// Notes the screen at the moment the window loses focus, before its handler runs.
class ScreenAtFocusOut : public QObject
{
public:
    explicit ScreenAtFocusOut(TovelPlayer *window) : window(window)
    {
        // A filter sees an event before the window does, so `screen` still has its earlier value.
        // Qt drops the filter when this object is destroyed.
        window->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Keeps the first report only; a later one would find the screen already changed by the
        // handler.
        if (event->type() == QEvent::FocusOut && seen < 0)
            seen = window->screen;
        return false;
    }
    TovelPlayer *window;
    // Negative until a focus loss is seen, which the test uses to tell whether the platform
    // reported one.
    int seen = -1;
};

TEST_F(InputTest, F3HidesTheWindowOnEveryScreen)
{
    for (int screen : {PlayerScreen, SettingsScreen, EqualizerScreen, PlaylistScreen}) {
        // Each round hides the window, so it is shown again. The screen is set only afterwards,
        // because gaining focus would switch it to the player screen.
        window->show();
        window->screen = screen;
        ScreenAtFocusOut focusOut(window.get());
        press(Qt::Key_F3);
        EXPECT_TRUE(window->isHidden()) << "screen " << screen;
        // The key leaves the screen as it is; hiding then takes the focus away,
        // which the platform may report at once.
        if (focusOut.seen >= 0) {
            EXPECT_EQ(focusOut.seen, screen);
            EXPECT_EQ(window->screen, NoScreen);
        } else {
            // Without a report of lost focus, nothing but the key has acted, and the key must not
            // change the screen.
            EXPECT_EQ(window->screen, screen);
        }
    }
    EXPECT_TRUE(commands().empty());
}

// --- Without focus, and focus itself ------------------------------------------------

TEST_F(InputTest, NothingHappensWithoutFocus)
{
    // Shown and then without focus, as after losing it.
    window->show();
    // Lets the events caused by showing the window arrive now. A focus event handled later would
    // bring back the player screen and start the timer in the middle of the test.
    QCoreApplication::processEvents();
    window->screen = NoScreen;
    window->refreshTimer->stop();
    player.clearRequests();
    player.update([](FakePlayer::State &s) { s.playing = true; });
    const int keys[] = {Qt::Key_NumberSign, Qt::Key_Asterisk, Qt::Key_0,     Qt::Key_Return,
                        Qt::Key_Left,       Qt::Key_Up,       Qt::Key_Right, Qt::Key_Down,
                        Qt::Key_PageUp,     Qt::Key_PageDown, Qt::Key_F1,    Qt::Key_F2,
                        Qt::Key_F3,         Qt::Key_F26,      Qt::Key_F28,   Qt::Key_F29};
    for (int key : keys) {
        // Three presses are enough to start a seek, so both the jump on the third press and
        // whatever the release might do are covered.
        press(key);
        press(key);
        press(key);
        release(key);
    }

    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(window->screen, NoScreen);
    EXPECT_FALSE(window->isHidden());
    EXPECT_EQ(volume, 50);
    EXPECT_EQ(vl, 50);
    EXPECT_FALSE(mute || shuffle || repeat || window->pausedFlag || window->stoppedFlag);
    EXPECT_EQ(rw + fw + set_pos + eq_band + window->seekDirection, 0);
}

TEST_F(InputTest, FocusShowsThePlayerScreenAndDrivesTheTimer)
{
    // Starts away from the player screen, so the switch made by gaining focus is visible.
    window->screen = EqualizerScreen;
    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(window.get(), &in);
    EXPECT_EQ(window->screen, PlayerScreen);
    EXPECT_TRUE(window->refreshTimer->isActive());
    // The timer must tick every 50 ms and go on by itself, hence the check below that it is not a
    // single shot.
    EXPECT_EQ(window->refreshTimer->interval(), 50);
    EXPECT_FALSE(window->refreshTimer->isSingleShot());

    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(window.get(), &out);
    EXPECT_EQ(window->screen, NoScreen);
    EXPECT_FALSE(window->refreshTimer->isActive());
}

// --- A player that takes requests and never answers ---------------------------------
// Each key still sends, but waits for the conversation's deadline once at most; what
// it changed is painted on the next tick.

struct UnansweredKey
{
    const char *name;
    int screen;
    int row; // set_pos
    int key;
    // The complete list of recorded commands must equal this one code, so a second attempt after
    // the first goes unanswered would fail the test.
    uint32_t asked; // the one request attempted
    // What the key did, from the answers of a player that was not reached.
    void (*expectDone)(const TovelPlayer &window);
    // After the next tick on the settings screen, the picture at the changed place;
    // none for a key of the player screen, whose tick would ask the player again.
    const char *shown;
};

class UnansweringPlayer : public InputTest, public testing::WithParamInterface<UnansweredKey>
{
protected:
    void SetUp() override
    {
        // The fixture runs first, against a player that still answers; the silence is scripted
        // only after the window exists.
        InputTest::SetUp();
        // Covers every code from 0 up to and including this last one, so that no request a key
        // might send gets an answer.
        for (uint32_t code = 0; code <= XMMS_CMD_IS_EQ_ACTIVE; ++code)
            player.script(code, {FakePlayer::Reply::NeverAnswer, {}});
    }
};

TEST_P(UnansweringPlayer, KeyAttemptsOneConversation)
{
    const UnansweredKey c = GetParam();
    window->screen = c.screen;
    set_pos = c.row;
    // These values differ from the results expected in the table, so a handler that did nothing
    // would be noticed: band 0 must go from 5 to 0, and the volume from 40 to 42.
    eq_band = 3;
    eq_val[0] = 5.0f;
    vl = vr = 40;

    press(c.key);
    // Opening the equalizer normally takes eleven requests, ten bands and the preamp. Here the
    // first one stays unanswered and the others must not be tried.
    EXPECT_EQ(commands(), (Codes{c.asked}));
    c.expectDone(*window);

    if (c.shown) {
        // The timer is stopped, so the tick is made by hand; only after it is the back buffer
        // expected to show the change.
        window->animate();
        const QImage frame = window->backBuffer.toImage();
        const SkinLayout &l = window->layout;
        // The point lies 5 pixels inside the picture that should have been drawn. On the equalizer
        // that is the cursor at band 3, three intervals to the right of the first column.
        const QPoint at =
            window->screen == EqualizerScreen
                ? QPoint(l.EqualCursor_X + eq_band * l.Equal_Interval + 5, l.EqualCursor_Y + 5)
                : QPoint(l.SettingsStatus_X + 5, l.SettingsCursor_Y + 5);
        EXPECT_EQ(frame.pixelColor(at), testSkinColor(c.shown));
        // The same list as before, so the tick itself asked the player nothing.
        EXPECT_EQ(commands(), (Codes{c.asked}));
    }
}

// Each row shows what is left when no answer comes: shuffle is inverted regardless, the equalizer
// opens with its bands at 0, the play key sets neither flag, and the volume steps from the last
// known 40 to 42.
INSTANTIATE_TEST_SUITE_P(
    Keys, UnansweringPlayer,
    testing::Values(
        UnansweredKey{"ShuffleRow", SettingsScreen, 0, Qt::Key_Return, XMMS_CMD_TOGGLE_SHUFFLE,
                      [](const TovelPlayer &) { EXPECT_TRUE(shuffle); }, "on.png"},
        UnansweredKey{"EqualizerRow", SettingsScreen, 2, Qt::Key_Return, XMMS_CMD_GET_EQ_BAND,
                      [](const TovelPlayer &w) {
                          EXPECT_EQ(w.screen, EqualizerScreen);
                          EXPECT_EQ(eq_val[0], 0.0f);
                      },
                      "equalcursor.png"},
        UnansweredKey{"PlayKey", PlayerScreen, 0, Qt::Key_Up, XMMS_CMD_IS_PLAYING,
                      [](const TovelPlayer &w) { EXPECT_FALSE(w.stoppedFlag || w.pausedFlag); },
                      nullptr},
        UnansweredKey{"VolumeKey", PlayerScreen, 0, Qt::Key_PageUp, XMMS_CMD_GET_VOLUME,
                      [](const TovelPlayer &) { EXPECT_EQ(volume, 42); }, nullptr}),
    caseName);
