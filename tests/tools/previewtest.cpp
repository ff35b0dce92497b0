// tovel-skin preview against the window's own frames for the same skin and state.
#include "fakeplayer.h"
#include "playlistgenerator.h"
#include "previewstate.h"
#include "screenlanguage.h"
#include "skintoolrun.h"
#include "testskin.h"
#include "tovelplayer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

namespace {

const char skinName[] = "solid";

QString skinDir()
{
    return QDir(testRoot()).filePath(QStringLiteral(".xmms/Skins/") + skinName);
}

FakePlayer::State previewPlayerState()
{
    FakePlayer::State state;
    state.position = preview::position;
    state.length = preview::total;
    state.outputTime = preview::outputTimeMs;
    state.titles.assign(preview::total, "another entry");
    state.titles[preview::position] = preview::title;
    state.times.assign(preview::total, 1000);
    state.times[preview::position] = preview::lengthMs;
    state.shuffle = preview::shuffle;
    state.repeat = preview::repeat;
    state.playing = true;
    state.bitrate = preview::bitrate;
    state.frequency = preview::frequency;
    state.channels = preview::channels;
    return state;
}

// The difference of two frames, or an empty string when they are equal.
std::string difference(const QImage &expected, const QImage &actual)
{
    if (actual.isNull())
        return "no picture";
    if (expected.size() != actual.size())
        return "size differs";
    const QImage a = expected.convertToFormat(QImage::Format_RGB32);
    const QImage b = actual.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("first difference at %1,%2: %3 instead of %4")
                    .arg(x)
                    .arg(y)
                    .arg(b.pixel(x, y), 8, 16)
                    .arg(a.pixel(x, y), 8, 16)
                    .toStdString();
        }
    }
    return std::string();
}

void expectPicture(const QImage &frame, int x, int y, const char *picture)
{
    EXPECT_EQ(frame.pixelColor(x, y).rgb(), testSkinColor(picture).rgb())
        << "at " << x << "," << y << " expected " << picture;
}

TEST(SkinPreview, DrawsWhatTheWindowDrawsForTheSameState)
{
    const TestSkin skin = TestSkin::spaced();
    ASSERT_TRUE(prepareBaseDir(testRoot(), skinName, skin));
    FakePlayer player;
    player.setState(previewPlayerState());

    const QString out = QDir(testRoot()).filePath("preview");
    const ToolRun run = runSkinTool({"preview", skinDir(), out});
    ASSERT_EQ(run.status, 0) << qPrintable(run.errors);
    // The preview has a player of its own and leaves the user's alone.
    EXPECT_TRUE(player.requests().empty());

    const QImage playerPng(out + "/player.png");
    const QImage settingsPng(out + "/settings.png");
    const QImage equalizerPng(out + "/equalizer.png");
    const QImage playlistsPng(out + "/playlists.png");

    // The window, brought to the same state: the refresh cycle fetches the entry
    // from the player, the rest is what the keys would have set.
    TovelPlayer window;
    window.screen = PlayerScreen;
    play_position = -1;
    window.animate();
    volume = vl = vr = preview::volume;
    mute = false;
    set_pos = preview::settingsRow;
    eq_band = preview::equalizerBand;
    for (int band = 0; band < 10; ++band)
        eq_val[band] = preview::bands[band];
    preamp_val = preview::preamp;
    // The lists of the preview's folders beside the two that the window's generator
    // wrote for the empty music folder, found as the screen opens; each holds a
    // track, as the screen offers no empty list.
    const auto holdATrack = [](const QString &name) {
        QFile list(QDir(testRoot()).filePath(QStringLiteral(".xmms/Playlist/") + name));
        return list.open(QIODevice::WriteOnly) && list.write("/music/a.mp3\n") > 0;
    };
    ASSERT_TRUE(holdATrack(looseTracksListName()) && holdATrack(allTracksListName()));
    for (const char *folder : preview::playlistFolders) {
        ASSERT_TRUE(holdATrack(QString::fromUtf8(folder) + QStringLiteral(".m3u"))) << folder;
        window.musicFolders << QString::fromUtf8(folder);
    }
    window.playlistChoice = preview::playlistChoice;
    window.openPlaylists();
    ASSERT_EQ(window.playlistFiles.size(), std::size(preview::playlistFolders) + 2);
    ASSERT_GT(window.titleWidth, skin.layout.NameText_W) << "the title must scroll";
    window.titleStep = 1;
    window.titleOffset = preview::titleOffset(window.titleWidth, skin.layout.NameText_W);

    window.paintPlayer();
    EXPECT_EQ(difference(window.backBuffer.toImage(), playerPng), "") << "player.png";
    window.screen = SettingsScreen;
    window.paintSettings();
    EXPECT_EQ(difference(window.backBuffer.toImage(), settingsPng), "") << "settings.png";
    window.screen = EqualizerScreen;
    window.paintEqual();
    EXPECT_EQ(difference(window.backBuffer.toImage(), equalizerPng), "") << "equalizer.png";
    window.paintPlaylists();
    EXPECT_EQ(difference(window.backBuffer.toImage(), playlistsPng), "") << "playlists.png";

    // And it is the state the preview promises: volume 64 of a 100-pixel bar, a
    // third of a 100-pixel progress bar, shuffle on, repeat off.
    const SkinLayout &l = skin.layout;
    expectPicture(playerPng, l.VolumeBar_X + 63, l.VolumeBar_Y + 3, "volumebar.png");
    expectPicture(playerPng, l.VolumeBar_X + 64, l.VolumeBar_Y + 3, "bg_play.png");
    expectPicture(playerPng, l.ProgressBar_X + 32, l.ProgressBar_Y + 3, "progressbar.png");
    expectPicture(playerPng, l.ProgressBar_X + 33, l.ProgressBar_Y + 3, "bg_play.png");
    expectPicture(playerPng, l.Shuffle_X + 5, l.Shuffle_Y + 5, "shuffle.png");
    expectPicture(playerPng, l.Repeat_X + 5, l.Repeat_Y + 5, "bg_play.png");
    // The cursor on the second row; shuffle on, repeat off.
    const int row = l.Settings_Interval;
    expectPicture(settingsPng, l.SettingsCursor_X + 5, l.SettingsCursor_Y + row + 5,
                  "setcursor.png");
    expectPicture(settingsPng, l.SettingsCursor_X + 5, l.SettingsCursor_Y + 5, "bg_eq.png");
    expectPicture(settingsPng, l.SettingsStatus_X + 5, l.SettingsCursor_Y + 5, "on.png");
    expectPicture(settingsPng, l.SettingsStatus_X + 5, l.SettingsCursor_Y + row + 5, "off.png");
    // Band 3 at +4 of a 100-pixel scale: 62 rows; the cursor on its column.
    const int x = l.Equal_X + 3 * l.Equal_Interval + 2;
    expectPicture(equalizerPng, x, l.Equal_Y - 62, "equal.png");
    expectPicture(equalizerPng, x, l.Equal_Y - 63, "bg_eq.png");
    expectPicture(equalizerPng, l.EqualCursor_X + 3 * l.Equal_Interval + 5, l.EqualCursor_Y + 5,
                  "equalcursor.png");
    // The cursor on the second list.
    expectPicture(playlistsPng, l.SettingsCursor_X + 5, l.SettingsCursor_Y + row + 5,
                  "setcursor.png");
    expectPicture(playlistsPng, l.SettingsCursor_X + 5, l.SettingsCursor_Y + 5, "bg_eq.png");
}

TEST(SkinPreview, DrawsInTheLanguageOfItsLocale)
{
    const TestSkin skin = TestSkin::spaced();
    ASSERT_TRUE(prepareBaseDir(testRoot(), skinName, skin));
    FakePlayer player;
    const QString out = QDir(testRoot()).filePath("preview-en");
    // LC_ALL, set for the tests, would win over LANG.
    const ToolRun run = runSkinTool({"preview", skinDir(), out}, {"LC_ALL=", "LANG=en_US.UTF-8"});
    ASSERT_EQ(run.status, 0) << qPrintable(run.errors);

    // The window's settings frame in the preview's state, in the language of `lang`.
    const auto settingsFrame = [](const char *lang) {
        const ScreenLanguage language(lang);
        TovelPlayer window;
        window.screen = SettingsScreen;
        set_pos = preview::settingsRow;
        shuffle = preview::shuffle;
        repeat = preview::repeat;
        window.paintSettings();
        return window.backBuffer.toImage();
    };
    const QImage settingsPng(out + "/settings.png");
    EXPECT_EQ(difference(settingsFrame("en_US.UTF-8"), settingsPng), "");
    EXPECT_NE(difference(settingsFrame("C.UTF-8"), settingsPng), "") << "Russian labels";
}

TEST(SkinPreview, LeavesOutPicturesBeyondTheScreenAsTheWindowDoes)
{
    TestSkin withLargeMark = TestSkin::spaced();
    withLargeMark.sizes["shuffle.png"] = {5600, 5600};
    const QString markSkin = QDir(testRoot()).filePath("large-mark");
    ASSERT_TRUE(writeTestSkin(markSkin, withLargeMark));
    const QString markOut = QDir(testRoot()).filePath("large-mark-out");
    const ToolRun markRun = runSkinTool({"preview", markSkin, markOut});
    ASSERT_EQ(markRun.status, 0) << qPrintable(markRun.errors);
    EXPECT_TRUE(markRun.errors.contains("shuffle.png is 5600x5600")) << qPrintable(markRun.errors);
    // Shuffle is on in the preview, yet its place shows the background.
    const SkinLayout &l = withLargeMark.layout;
    expectPicture(QImage(markOut + "/player.png"), l.Shuffle_X + 5, l.Shuffle_Y + 5, "bg_play.png");

    // Without its background the window has nothing to draw on.
    TestSkin withTallBackground = TestSkin::spaced();
    withTallBackground.sizes["bg_play.png"] = {240, 321};
    const QString tallSkin = QDir(testRoot()).filePath("tall-background");
    ASSERT_TRUE(writeTestSkin(tallSkin, withTallBackground));
    const QString tallOut = QDir(testRoot()).filePath("tall-background-out");
    const ToolRun tallRun = runSkinTool({"preview", tallSkin, tallOut});
    EXPECT_EQ(tallRun.status, 1);
    EXPECT_TRUE(tallRun.errors.contains("bg_play.png is 240x321")) << qPrintable(tallRun.errors);
    EXPECT_FALSE(QFileInfo::exists(tallOut + "/player.png"));
}

TEST(SkinPreview, DrawsAStandInCoverInTheCoverBox)
{
    // A box wider than high: the square stand-in fills its height, centred.
    TestSkin withCover = TestSkin::spaced();
    withCover.cover = {20, 160, 60, 40};
    const QString coverSkin = QDir(testRoot()).filePath("cover-box");
    ASSERT_TRUE(writeTestSkin(coverSkin, withCover));
    const QString out = QDir(testRoot()).filePath("cover-box-out");
    const ToolRun run = runSkinTool({"preview", coverSkin, out});
    ASSERT_EQ(run.status, 0) << qPrintable(run.errors);
    const QImage player(out + "/player.png");
    // The box's 40 x 40 picture runs from x 30 to 69; left and right of it the
    // background shows, and its corners show the stand-in's two halves.
    expectPicture(player, 25, 180, "bg_play.png");
    expectPicture(player, 74, 180, "bg_play.png");
    EXPECT_EQ(player.pixelColor(32, 162), QColor(200, 120, 40));
    EXPECT_EQ(player.pixelColor(67, 197), QColor(40, 70, 120));
}

TEST(SkinPreview, RefusesNoSkinAndAnUnwritableFolder)
{
    ASSERT_TRUE(writeTestSkin(QDir(testRoot()).filePath("skin"), TestSkin::spaced()));
    ASSERT_TRUE(QDir(testRoot()).mkpath("empty"));
    QFile blocker(QDir(testRoot()).filePath("a-file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const struct
    {
        const char *skin, *out;
        int status;
        const char *message;
    } cases[] = {
        {"nowhere", "out1", 2, "no such folder"},
        {"empty", "out2", 2, "not a skin"},
        {"skin", "a-file/out", 1, "a-file/out"},
        {"skin", "a-file", 1, "a-file"},
    };
    for (const auto &c : cases) {
        const QString out = QDir(testRoot()).filePath(c.out);
        const ToolRun run = runSkinTool({"preview", QDir(testRoot()).filePath(c.skin), out});
        EXPECT_EQ(run.status, c.status) << c.skin << " " << c.out;
        EXPECT_TRUE(run.errors.contains(c.message)) << qPrintable(run.errors);
        EXPECT_FALSE(QFileInfo::exists(out + "/player.png")) << c.out;
    }
    EXPECT_FALSE(QFileInfo::exists(QDir(testRoot()).filePath("out1")));
}

} // namespace
