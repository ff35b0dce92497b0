// Tovel the way a user meets it: the real front end driving the real player on a
// display of its own, keys typed through the X server, and what the screen shows
// read back from screenshots. Where pixels alone would be vague, the player is
// asked through the control client as a second opinion.
#include "processes.h"
#include "skinview.h"
#include "testmain.h"
#include "tovelsession.h"
#include "xdisplay.h"
#include "xmmsctrl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QStandardPaths>
#include <csignal>
#include <cstdlib>
#include <glib.h>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString processTmpDir;

// The tracks every session copies into its music root: short, distinct tones. A
// held seek key moves the first one on by a second per key repeat, 25 a second,
// until the test sees the seek and lets go; its length keeps a slow machine's
// delay in letting go from running past its end.
const struct
{
    const char *file;
    int seconds;
    int frequency;
} tracks[] = {{"Alpha.ogg", 30, 440}, {"Bravo.ogg", 8, 660}, {"Charlie.ogg", 8, 880}};

// Writes the tracks into `dir` unless they are there. They are made in a folder
// beside it and renamed into place, so that tests starting together never see
// half-written tracks.
bool makeMusic(const QString &dir, QString *error)
{
    if (QFile::exists(dir + "/" + tracks[2].file))
        return true;
    const QString making = dir + ".making." + QString::number(getpid());
    QDir(making).removeRecursively();
    QDir().mkpath(making);
    for (const auto &track : tracks) {
        const QStringList pipeline = {"gst-launch-1.0",
                                      "-q",
                                      "audiotestsrc",
                                      "wave=sine",
                                      QString("freq=%1").arg(track.frequency),
                                      "samplesperbuffer=4410",
                                      QString("num-buffers=%1").arg(track.seconds * 10),
                                      "!",
                                      "audio/x-raw,rate=44100,channels=2",
                                      "!",
                                      "audioconvert",
                                      "!",
                                      "vorbisenc",
                                      "!",
                                      "oggmux",
                                      "!",
                                      "filesink",
                                      QString("location=%1/%2").arg(making, track.file)};
        if (runProcess(pipeline, currentEnvironment(), nullptr, 60000) != 0) {
            *error = QString("gst-launch-1.0 could not make %1").arg(track.file);
            QDir(making).removeRecursively();
            return false;
        }
    }
    if (rename(QFile::encodeName(making).constData(), QFile::encodeName(dir).constData()) != 0)
        QDir(making).removeRecursively(); // another process was first
    return QFile::exists(dir + "/" + tracks[2].file);
}

const int waitMs = 20000; // bound of every wait for the screen or a program

class EndToEnd : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *tool : {"Xvfb", "xdotool", "gst-launch-1.0", "dbus-daemon"}) {
            if (QStandardPaths::findExecutable(tool).isEmpty())
                GTEST_SKIP() << tool << " is not installed (scripts/test installs it)";
        }
        if (!display) {
            display = std::make_unique<VirtualDisplay>();
            QString error;
            if (!display->start(240, 320, &error)) {
                display.reset();
                FAIL() << error.toStdString();
            }
        }

        QString error;
        ASSERT_TRUE(makeMusic(TOVEL_E2E_MUSIC_DIR, &error)) << error.toStdString();
        ASSERT_TRUE(skin.load(TOVEL_E2E_SKIN_DIR, &error)) << error.toStdString();

        const auto *info = testing::UnitTest::GetInstance()->current_test_info();
        testName = QString::fromUtf8(info->name());
        SessionPaths paths;
        paths.binDir = TOVEL_E2E_BIN_DIR;
        paths.skinDir = TOVEL_E2E_SKIN_DIR;
        paths.musicDir = TOVEL_E2E_MUSIC_DIR;
        // A short name keeps every socket path of the session within the address
        // field; the number keeps tests run in one process apart.
        static int sessions = 0;
        paths.workDir = processTmpDir + "/s" + QString::number(++sessions);
        paths.display = display->name();
        paths.authority = display->authority();
        ASSERT_TRUE(session.prepare(paths, &error)) << error.toStdString();
        // The session's music root, into which prepare() copied the tracks.
        arrangeMusic(paths.workDir + "/music");
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(session.launch(&error)) << error.toStdString();

        ASSERT_TRUE(waitFor("player screen", [&](const QImage &shot) {
            return skin.screenShown(shot) == SkinView::Screen::PlayerScreen;
        })) << "the player screen never appeared";
    }

    static void TearDownTestSuite() { display.reset(); }

    // Changes the music root before Tovel starts and writes its lists.
    virtual void arrangeMusic(const QString &) {}

    void TearDown() override
    {
        if (HasFailure())
            keepArtefacts();
        session.end();
    }

    QImage grab() { return display->grab(skin.windowRect()); }

    // Polls the screen until `condition` holds, at most waitMs. The last shot is
    // kept under `label` for the artefacts of a failed run.
    template <typename Condition> bool waitFor(const QString &label, Condition condition)
    {
        QImage shot;
        const bool reached = pollUntil(waitMs, [&] {
            shot = grab();
            return !shot.isNull() && condition(shot);
        });
        shots.append({reached ? label : label + " (not reached)", shot});
        return reached;
    }

    QImage keep(const QString &label)
    {
        const QImage shot = grab();
        shots.append({label, shot});
        return shot;
    }

    void keepArtefacts()
    {
        const QString dir = QString(TOVEL_E2E_ARTEFACTS_DIR) + "/" + testName;
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        for (int i = 0; i < shots.size(); ++i) {
            QString name = shots[i].first;
            name.replace(QRegularExpression("[^A-Za-z0-9]+"), "-");
            shots[i].second.save(
                QString("%1/%2-%3.png").arg(dir).arg(i, 2, 10, QChar('0')).arg(name));
        }
        QFile::copy(session.logPath(), dir + "/programs.log");
        std::cout << "Screenshots and program output of this run: " << dir.toStdString()
                  << std::endl;
    }

    // Text areas of the player screen, a little larger than the text.
    QRect textArea(int x, int y, int fontSize, int width) const
    {
        return QRect(x, y, width, fontSize * 2);
    }
    QRect currentTimeArea() const
    {
        const SkinLayout &l = skin.layout();
        return textArea(l.CurrentTime_X, l.CurrentTime_Y, l.CurrentTimeFontSize, 120);
    }
    QRect volumeTextArea() const
    {
        const SkinLayout &l = skin.layout();
        return textArea(l.VolumeText_X, l.VolumeText_Y, l.VolumeFontSize, 48);
    }
    QRect playlistDetailArea() const
    {
        const SkinLayout &l = skin.layout();
        return textArea(l.PlaylistDetail_X, l.PlaylistDetail_Y, l.DetailsFontSize, 60);
    }
    QRect titleArea() const
    {
        const SkinLayout &l = skin.layout();
        return QRect(l.NameText_X, l.NameText_Y, l.NameText_W, l.NameText_H);
    }

    // The volume bar's width for a volume, as the player screen works it out.
    int volumeBarWidth(int percent) const
    {
        return int(skin.picture("volumebar.png").width() / 100.0f * percent);
    }

    // `picture` rather than `other`, the picture the player screen shows in its place.
    bool pictureAt(const QImage &shot, const char *picture, const char *other, int x, int y) const
    {
        return skin.pictureShownRatherThan(shot, picture, other, "bg_play.png", x, y);
    }

    static std::unique_ptr<VirtualDisplay> display;
    SkinView skin;
    TovelSession session;
    QString testName;
    QList<QPair<QString, QImage>> shots;
};

std::unique_ptr<VirtualDisplay> EndToEnd::display;

bool differ(const QImage &a, const QImage &b, const QRect &area)
{
    return imageDistance(a, b, area) > 0;
}

TEST_F(EndToEnd, PlayerScreenShowsTheElapsedTimeAdvancing)
{
    const QImage first = keep("first frame");
    const int start = skin.progressWidth(first);

    EXPECT_TRUE(waitFor("later frame",
                        [&](const QImage &shot) {
                            return skin.progressWidth(shot) >= start + 3 &&
                                   differ(shot, first, currentTimeArea());
                        }))
        << "progress bar stayed at " << start << " px";
    EXPECT_EQ(xmms_remote_is_playing(0), 1);
}

TEST_F(EndToEnd, PageUpRaisesTheVolumeTextAndBar)
{
    const QImage before = keep("before");
    EXPECT_NEAR(skin.volumeWidth(before), volumeBarWidth(50), 1);

    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(session.key("Page_Up"));

    EXPECT_TRUE(waitFor("after five steps", [&](const QImage &shot) {
        return qAbs(skin.volumeWidth(shot) - volumeBarWidth(60)) <= 1 &&
               differ(shot, before, volumeTextArea());
    }));
    int left = -1, right = -1;
    xmms_remote_get_volume(0, &left, &right);
    EXPECT_EQ(left, 60);
    EXPECT_EQ(right, 60);
}

TEST_F(EndToEnd, HeldRightSeeksWithinTheEntryAndATapSkipsToTheNext)
{
    const SkinLayout &l = skin.layout();
    // Once the entry is under way (its start is settled in the player), pause: the
    // elapsed time then moves only by seeking.
    ASSERT_TRUE(waitFor("playing", [&](const QImage &shot) {
        return skin.progressWidth(shot) > 0 && xmms_remote_get_output_time(0) > 0;
    }));
    ASSERT_TRUE(session.key("Up"));
    ASSERT_TRUE(waitFor("paused", [&](const QImage &shot) {
        return pictureAt(shot, "pause.png", "play.png", l.PlayPauseButton_X, l.PlayPauseButton_Y);
    }));
    ASSERT_EQ(xmms_remote_is_paused(0), 1);
    const int entry = xmms_remote_get_playlist_pos(0);
    const int entryLength = xmms_remote_get_playlist_time(0, entry);
    ASSERT_GT(entryLength, 0);
    const QImage before = keep("before holding");
    const int start = skin.progressWidth(before);

    // Held until the screen shows the seek picture, which it does from the third
    // press on, when seeking has begun.
    ASSERT_TRUE(session.keyDown("Right"));
    const bool seeking = waitFor("held", [&](const QImage &shot) {
        return pictureAt(shot, "forward.png", "next.png", l.NextButton_X, l.NextButton_Y);
    });
    ASSERT_TRUE(session.keyUp("Right"));
    ASSERT_TRUE(seeking) << "holding Right never showed the seek picture";
    // The release puts the next button back, in the same handler that would
    // change the entry after a tap.
    ASSERT_TRUE(waitFor("released", [&](const QImage &shot) {
        return pictureAt(shot, "next.png", "forward.png", l.NextButton_X, l.NextButton_Y);
    }));

    const int oneSecond = skin.picture("progressbar.png").width() * 1000 / entryLength;
    const QImage held = keep("after the hold");
    EXPECT_GE(skin.progressWidth(held), start + oneSecond - 1)
        << "a second of the entry is " << oneSecond << " px";
    EXPECT_FALSE(differ(held, before, playlistDetailArea())) << "the entry changed";
    EXPECT_EQ(xmms_remote_get_playlist_pos(0), entry);

    ASSERT_TRUE(session.key("Right"));
    EXPECT_TRUE(waitFor("after a tap", [&](const QImage &shot) {
        return differ(shot, before, playlistDetailArea()) && differ(shot, before, titleArea());
    }));
    EXPECT_EQ(xmms_remote_get_playlist_pos(0), entry + 1);
}

TEST_F(EndToEnd, SettingsOpenTheEqualizerWhoseBarsFollowTheKeys)
{
    const SkinLayout &l = skin.layout();
    auto settingsCursorOn = [&](const QImage &shot, int row) {
        return skin.screenShown(shot) == SkinView::Screen::SettingsOrEqualizer &&
               skin.pictureShown(shot, "setcursor.png", "bg_eq.png", l.SettingsCursor_X,
                                 l.SettingsCursor_Y + row * l.Settings_Interval);
    };
    const int barHeight = skin.picture("equal.png").height();
    // A band's bar as the equalizer screen works it out.
    auto bandBar = [&](float value) { return int((value + 16.0f) * (barHeight / 320.0f) * 10.0f); };

    ASSERT_TRUE(session.key("F1"));
    ASSERT_TRUE(waitFor("settings", [&](const QImage &shot) { return settingsCursorOn(shot, 0); }));
    ASSERT_TRUE(session.key("Up"));
    ASSERT_TRUE(
        waitFor("equalizer row", [&](const QImage &shot) { return settingsCursorOn(shot, 2); }));

    const float band0 = xmms_remote_get_eq_band(0, 0);
    const float band1 = xmms_remote_get_eq_band(0, 1);
    ASSERT_TRUE(session.key("Return"));
    ASSERT_TRUE(waitFor("equalizer", [&](const QImage &shot) {
        return !settingsCursorOn(shot, 2) &&
               qAbs(skin.equalizerHeight(shot, 0, 0) - bandBar(band0)) <= 1 &&
               qAbs(skin.equalizerHeight(shot, 1, 0) - bandBar(band1)) <= 1;
    }));

    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(session.key("Up"));
    EXPECT_TRUE(waitFor("band 0 raised", [&](const QImage &shot) {
        return qAbs(skin.equalizerHeight(shot, 0, 0) - bandBar(band0 + 2.0f)) <= 1;
    }));
    EXPECT_FLOAT_EQ(xmms_remote_get_eq_band(0, 0), band0 + 2.0f);

    ASSERT_TRUE(session.key("F2"));
    EXPECT_TRUE(waitFor("back on the player screen", [&](const QImage &shot) {
        return skin.screenShown(shot) == SkinView::Screen::PlayerScreen;
    }));
    EXPECT_TRUE(session.tovelRunning());
}

TEST_F(EndToEnd, VolupMessageRaisesTheVolume)
{
    const QImage before = keep("before");
    ASSERT_EQ(session.send("Tovel", "volup"), 0);

    EXPECT_TRUE(waitFor("after volup", [&](const QImage &shot) {
        return qAbs(skin.volumeWidth(shot) - volumeBarWidth(52)) <= 1 &&
               differ(shot, before, volumeTextArea());
    }));
    int left = -1, right = -1;
    xmms_remote_get_volume(0, &left, &right);
    EXPECT_EQ(left, 52);
    EXPECT_EQ(right, 52);
}

TEST_F(EndToEnd, SecondLaunchBringsTheHiddenWindowBack)
{
    ASSERT_TRUE(session.key("F3"));
    ASSERT_TRUE(waitFor("hidden", [&](const QImage &shot) {
        return skin.screenShown(shot) == SkinView::Screen::Nothing;
    }));

    EXPECT_EQ(session.launchAgain(), 0);
    ASSERT_TRUE(waitFor("shown again", [&](const QImage &shot) {
        return skin.screenShown(shot) == SkinView::Screen::PlayerScreen;
    }));
    // Live again, not the last frame shown once more: the refresh cycle runs, which
    // it does once the window has the focus back.
    const QImage shown = keep("shown");
    ASSERT_TRUE(waitFor(
        "refreshing", [&](const QImage &shot) { return differ(shot, shown, currentTimeArea()); }));
    EXPECT_TRUE(session.tovelRunning());
    EXPECT_EQ(session.playerCount(), 1);
    ASSERT_TRUE(session.key("F1"));
    EXPECT_TRUE(waitFor("settings", [&](const QImage &shot) {
        return skin.screenShown(shot) == SkinView::Screen::SettingsOrEqualizer;
    }));
}

TEST_F(EndToEnd, F2OnThePlayerScreenEndsBothPrograms)
{
    ASSERT_EQ(session.playerCount(), 1);
    ASSERT_TRUE(session.key("F2"));

    int status = -1;
    ASSERT_TRUE(session.waitForTovel(waitMs, &status)) << "tovel did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    QString report;
    EXPECT_TRUE(session.waitForPlayers(waitMs, &report)) << report.toStdString();
    // The player quit as asked, saving its state, rather than being left to die.
    EXPECT_TRUE(QFileInfo(session.baseDir() + "/.xmms/tovel-player.state").isFile());
    // Nothing the two started stays behind them, such as a bus made for the display.
    const QStringList left = session.programsLeft({display->pid()});
    EXPECT_TRUE(left.isEmpty()) << "still running: " << left.join(", ").toStdString();
    keep("after quitting");
}

// Two of the tracks in a folder of their own, which so gets a list.
class EndToEndWithAFolder : public EndToEnd
{
protected:
    void arrangeMusic(const QString &musicRoot) override
    {
        QDir root(musicRoot);
        ASSERT_TRUE(root.mkdir("Second"));
        for (const char *track : {"Bravo.ogg", "Charlie.ogg"})
            ASSERT_TRUE(root.rename(track, QString("Second/") + track)) << track;
    }

    static QString taken(char *text)
    {
        const QString result = QString::fromUtf8(text);
        g_free(text);
        return result;
    }
};

TEST_F(EndToEndWithAFolder, ChoosingTheFoldersListPlaysItsTracks)
{
    const SkinLayout &l = skin.layout();
    auto cursorOn = [&](const QImage &shot, int row) {
        return skin.screenShown(shot) == SkinView::Screen::SettingsOrEqualizer &&
               skin.pictureShown(shot, "setcursor.png", "bg_eq.png", l.SettingsCursor_X,
                                 l.SettingsCursor_Y + row * l.Settings_Interval);
    };
    // The player starts on the list of all tracks, where the folder's first track is
    // the second entry.
    ASSERT_TRUE(pollUntil(waitMs, [] { return xmms_remote_get_playlist_length(0) == 3; }));
    const QString folderFirstTitle = taken(xmms_remote_get_playlist_title(0, 1));
    ASSERT_TRUE(taken(xmms_remote_get_playlist_file(0, 1)).endsWith("/Second/Bravo.ogg"));
    const QImage before = keep("before");

    // The lists: the loose track's, the folder's, all tracks'.
    ASSERT_TRUE(session.key("Return"));
    ASSERT_TRUE(waitFor("playlists", [&](const QImage &shot) { return cursorOn(shot, 0); }));
    ASSERT_TRUE(session.key("Down"));
    ASSERT_TRUE(
        waitFor("the folder's list", [&](const QImage &shot) { return cursorOn(shot, 1); }));
    ASSERT_TRUE(session.key("Return"));

    EXPECT_TRUE(waitFor("back on the player screen", [&](const QImage &shot) {
        return skin.screenShown(shot) == SkinView::Screen::PlayerScreen &&
               differ(shot, before, playlistDetailArea());
    })) << "the player screen did not come back showing another playlist";
    EXPECT_EQ(xmms_remote_get_playlist_length(0), 2);
    EXPECT_TRUE(taken(xmms_remote_get_playlist_file(0, 0)).endsWith("/Second/Bravo.ogg"));
    EXPECT_EQ(taken(xmms_remote_get_playlist_title(0, 0)), folderFirstTitle);
    EXPECT_EQ(xmms_remote_get_playlist_pos(0), 0);
    EXPECT_EQ(xmms_remote_is_playing(0), 1);
}

// scripts/run-headless as scripts/run starts it where there is no display: the
// commands it prints must reach Tovel from a shell that has none of the run's
// variables, and stopping it must leave nothing behind.
class HeadlessRun : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *tool : {"Xvfb", "xauth", "xwd", "xwdtopnm", "pnmtopng", "xdotool",
                                 "gst-launch-1.0", "dbus-daemon"}) {
            if (QStandardPaths::findExecutable(tool).isEmpty())
                GTEST_SKIP() << tool << " is not installed (scripts/test installs it)";
        }
        QString error;
        ASSERT_TRUE(makeMusic(TOVEL_E2E_MUSIC_DIR, &error)) << error.toStdString();
        ASSERT_TRUE(skin.load(TOVEL_E2E_SKIN_DIR, &error)) << error.toStdString();
        SessionPaths paths;
        paths.binDir = TOVEL_E2E_BIN_DIR;
        paths.skinDir = TOVEL_E2E_SKIN_DIR;
        paths.musicDir = TOVEL_E2E_MUSIC_DIR;
        paths.workDir = processTmpDir + "/h";
        ASSERT_TRUE(session.prepare(paths, &error)) << error.toStdString();
        // The runtime folder stays, as scripts/run gives one to the run.
        const QStringList environment = withVariable(session.environment(), "DISPLAY", QString());
        runner = spawnProcess({TOVEL_E2E_SCRIPTS_DIR "/run-headless"}, environment,
                              session.baseDir(), -1, session.logPath());
        ASSERT_GT(runner, 0);
    }

    void TearDown() override
    {
        if (runner > 0)
            endProcess(runner);
        session.end();
        if (HasFailure()) {
            const QString dir = QString(TOVEL_E2E_ARTEFACTS_DIR) + "/HeadlessRun";
            QDir().mkpath(dir);
            QFile::remove(dir + "/programs.log");
            QFile::copy(session.logPath(), dir + "/programs.log");
            std::cout << "Output of this run: " << dir.toStdString() << std::endl;
        }
    }

    QStringList printed() const
    {
        QFile log(session.logPath());
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLocal8Bit(log.readAll()).split('\n');
    }

    // The printed command on the line that starts with `label`, or on the line
    // after it, without the note in parentheses.
    QString command(const QString &label, int lineAfter = 0) const
    {
        const QStringList lines = printed();
        for (qsizetype i = 0; i + lineAfter < lines.size(); ++i) {
            if (lines[i].startsWith(label)) {
                QString text = lines[i + lineAfter];
                if (lineAfter == 0)
                    text = text.mid(label.size());
                return text.section("   (", 0, 0).trimmed();
            }
        }
        return QString();
    }

    // Runs a printed command in a shell of a user who has no display, no
    // runtime folder and no cookie.
    int runInAnotherShell(const QString &command) const
    {
        QStringList environment = session.environment();
        for (const char *name : {"DISPLAY", "XAUTHORITY", "XDG_RUNTIME_DIR"})
            environment = withVariable(environment, name, QString());
        return runProcess({"bash", "-c", command}, environment);
    }

    bool screenshotShows(SkinView::Screen screen) const
    {
        const QImage shot(session.baseDir() + "/screen.png");
        return !shot.isNull() && skin.screenShown(shot.copy(skin.windowRect())) == screen;
    }

    // Stops the run as scripts/run does on Ctrl-C, with `terms` TERMs 50 ms apart.
    void stopAndExpectNothingLeft(int terms)
    {
        const QString keys = command("Keys:");
        for (int i = 0; i < terms; ++i) {
            if (i > 0)
                usleep(50 * 1000);
            ASSERT_EQ(kill(runner, SIGTERM), 0);
        }
        int status = 0;
        ASSERT_TRUE(waitForExit(runner, waitMs, &status)) << "run-headless did not stop";
        runner = -1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 143) << "wait status " << status;
        QString report;
        EXPECT_TRUE(session.waitForPlayers(waitMs, &report)) << report.toStdString();
        const QStringList left = session.programsLeft();
        EXPECT_TRUE(left.isEmpty()) << "still running: " << left.join(", ").toStdString();
        // The display's folder, where its cookie was.
        const QString cookie = keys.section("XAUTHORITY=", 1).section(' ', 0, 0);
        ASSERT_FALSE(cookie.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(cookie).path())) << cookie.toStdString();
    }

    SkinView skin;
    TovelSession session;
    pid_t runner = -1;
};

TEST_F(HeadlessRun, PrintedCommandsDriveTovelAndStoppingLeavesNothing)
{
    ASSERT_TRUE(pollUntil(waitMs, [&] { return printed().contains("Ctrl-C stops it."); }))
        << printed().join('\n').toStdString();
    ASSERT_TRUE(pollUntil(waitMs, [&] { return screenshotShows(SkinView::Screen::PlayerScreen); }))
        << "no screenshot of the player screen";

    const QString keys = command("Keys:");
    ASSERT_TRUE(keys.endsWith("xdotool key F1")) << keys.toStdString();
    EXPECT_EQ(runInAnotherShell(keys), 0) << keys.toStdString();
    EXPECT_TRUE(pollUntil(waitMs, [&] {
        return screenshotShows(SkinView::Screen::SettingsOrEqualizer);
    })) << "F1 did not open the settings";

    const QString show = command("Messages:");
    ASSERT_TRUE(show.endsWith("tovel-send Tovel show")) << show.toStdString();
    EXPECT_EQ(runInAnotherShell(show), 0) << show.toStdString();
    EXPECT_TRUE(pollUntil(waitMs, [&] { return screenshotShows(SkinView::Screen::PlayerScreen); }))
        << "show did not bring the player screen back";

    const QString volup = command("Messages:", 1);
    ASSERT_TRUE(volup.endsWith("tovel-send /hardkey/bc volup")) << volup.toStdString();
    EXPECT_EQ(runInAnotherShell(volup), 0) << volup.toStdString();
    EXPECT_TRUE(pollUntil(waitMs, [] { return xmms_remote_get_main_volume(0) == 52; }));

    stopAndExpectNothingLeft(1);
}

// Ctrl-C pressed twice: scripts/run passes each on as TERM, and the second comes
// while the first is still stopping everything.
TEST_F(HeadlessRun, ASecondSignalWhileStoppingLeavesNothing)
{
    ASSERT_TRUE(pollUntil(waitMs, [&] { return printed().contains("Ctrl-C stops it."); }))
        << printed().join('\n').toStdString();
    ASSERT_TRUE(pollUntil(waitMs, [] { return xmms_remote_is_playing(0) == 1; }));
    stopAndExpectNothingLeft(2);
}

} // namespace

namespace {
// "--make-music": only write the tracks that the tests share, once per run.
int makeMusicOnce(int argc, char **argv)
{
    if (argc != 2 || std::string(argv[1]) != "--make-music")
        return -1;
    if (QStandardPaths::findExecutable("gst-launch-1.0").isEmpty()) {
        std::cout << "gst-launch-1.0 is not installed: no tracks, the tests skip" << std::endl;
        return 0;
    }
    QString error;
    if (!makeMusic(TOVEL_E2E_MUSIC_DIR, &error)) {
        std::cerr << error.toStdString() << std::endl;
        return 1;
    }
    return 0;
}

bool prepare(const TestFolders &folders)
{
    processTmpDir = QString::fromStdString(folders.root());
    becomeSubreaper();
    return true;
}
} // namespace

// Everything this process and its programs keep lies in folders of its own, set
// before anything can ask GLib for TMPDIR; each session gets a runtime folder of its
// own. The offscreen platform is only for reading the skin's pictures: the programs
// under test get a display.
const TestProcess testProcess = {"tovel-e2e",
                                 TestProcess::WorkingDir::Unchanged,
                                 TestProcess::Offscreen,
                                 runInside<QGuiApplication>,
                                 prepare,
                                 makeMusicOnce};
