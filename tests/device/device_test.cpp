// Tovel on a device as a board runs it: no X server, Qt's linuxfb on a framebuffer,
// buttons through Qt's evdev input, mapped by the config's button map. The
// framebuffer is a file of the test's and the buttons a FIFO, given to the programs
// by the preloaded stand-in of tests/fakedevice.
#include "processes.h"
#include "skinview.h"
#include "tovelsession.h"
#include "xmmsctrl.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTransform>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString processTmpDir;
const int waitMs = 20000;
const int screenWidth = 240, screenHeight = 320;

// evdev key codes.
constexpr int keyEscape = 1, keyF1 = 59, keyF2 = 60, keyVolumeUp = 115;

QString newWorkDir()
{
    // A short name keeps the session's socket paths within the address field.
    static int sessions = 0;
    return processTmpDir + "/s" + QString::number(++sessions);
}

// Sessions' common layout; the programs run without any display.
bool prepareSession(TovelSession &session, const QString &workDir, QString *error)
{
    SessionPaths paths;
    paths.binDir = TOVEL_DEVICE_BIN_DIR;
    paths.skinDir = TOVEL_DEVICE_SKIN_DIR;
    paths.musicDir = TOVEL_DEVICE_MUSIC_DIR;
    paths.workDir = workDir;
    if (!session.prepare(paths, error))
        return false;
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        session.setVariable(name, QString());
    return true;
}

struct Panel
{
    const char *name;
    int bits;
    // Degrees clockwise the screen is turned: a panel mounted sideways is 320 x 240.
    int rotation;
};

void PrintTo(const Panel &panel, std::ostream *out)
{
    *out << panel.name;
}

class Framebuffer : public testing::TestWithParam<Panel>
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("gst-launch-1.0").isEmpty() ||
            QStandardPaths::findExecutable("dbus-daemon").isEmpty())
            GTEST_SKIP() << "gst-launch-1.0 or dbus-daemon is missing (scripts/test installs them)";
        QString error;
        ASSERT_TRUE(skin.load(TOVEL_DEVICE_SKIN_DIR, &error)) << error.toStdString();
        const QString workDir = newWorkDir();
        ASSERT_TRUE(prepareSession(session, workDir, &error)) << error.toStdString();

        fbPath = workDir + "/fb";
        QFile fb(fbPath);
        ASSERT_TRUE(fb.open(QIODevice::WriteOnly) &&
                    fb.resize(qint64(panelWidth()) * panelHeight() * bits() / 8));
        const QByteArray keys = QFile::encodeName(workDir + "/keys");
        ASSERT_EQ(mkfifo(keys.constData(), 0600), 0);
        // Read and write: the FIFO always has a writer, so tovel never reads its end.
        buttons = open(keys.constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(buttons, 0);

        // Not the keypad's keys as Qt's keymap gives them: only the map makes them so.
        QFile config(session.baseDir() + "/.xmms/config");
        ASSERT_TRUE(config.open(QIODevice::Append));
        config.write("[Tovel]\nButtons=115:PageUp, 114:PageDown, 1:F1\nRotation=" +
                     QByteArray::number(GetParam().rotation) + "\n");
        config.close();

        session.setVariable("LD_PRELOAD", TOVEL_DEVICE_FAKE_LIBRARY);
        session.setVariable("TOVEL_FAKE_FB", "/dev/fb0=" + fbPath);
        session.setVariable("TOVEL_FAKE_FB_MODE",
                            QString("%1x%2x%3").arg(panelWidth()).arg(panelHeight()).arg(bits()));
        session.setVariable("TOVEL_FAKE_INPUT", "/dev/input/event0=" + workDir + "/keys");
        session.setVariable("QT_QPA_EVDEV_KEYBOARD_PARAMETERS", "/dev/input/event0");
    }

    void TearDown() override
    {
        session.end();
        if (buttons >= 0)
            close(buttons);
    }

    int bits() const { return GetParam().bits; }
    bool sideways() const { return GetParam().rotation % 180 != 0; }
    int panelWidth() const { return sideways() ? screenHeight : screenWidth; }
    int panelHeight() const { return sideways() ? screenWidth : screenHeight; }

    // Where the window lies on the panel: its place on the portrait screen, turned
    // with the screen.
    QRect place() const
    {
        const QRect r = skin.windowRect();
        switch (GetParam().rotation) {
        case 90:
            return QRect(screenHeight - r.bottom() - 1, r.left(), r.height(), r.width());
        case 270:
            return QRect(r.top(), screenWidth - r.right() - 1, r.height(), r.width());
        default:
            return r;
        }
    }

    // The whole screen as the panel shows it.
    QImage screen() const
    {
        QFile fb(fbPath);
        if (!fb.open(QIODevice::ReadOnly))
            return {};
        const QByteArray pixels = fb.readAll();
        const QImage::Format format = bits() == 16 ? QImage::Format_RGB16 : QImage::Format_RGB32;
        return QImage(reinterpret_cast<const uchar *>(pixels.constData()), panelWidth(),
                      panelHeight(), panelWidth() * bits() / 8, format)
            .convertToFormat(QImage::Format_RGB32)
            .copy(); // its own pixels, not the file's bytes
    }
    // The window as the skin draws it: upright.
    QImage window() const
    {
        return screen().copy(place()).transformed(QTransform().rotate(-GetParam().rotation));
    }

    template <typename Condition> bool waitFor(Condition condition)
    {
        return pollUntil(waitMs, [&] { return condition(window()); });
    }

    bool press(int code)
    {
        return event(EV_KEY, code, 1) && event(EV_SYN, SYN_REPORT, 0) && event(EV_KEY, code, 0) &&
               event(EV_SYN, SYN_REPORT, 0);
    }
    bool event(int type, int code, int value)
    {
        input_event e{};
        e.type = quint16(type);
        e.code = quint16(code);
        e.value = value;
        return write(buttons, &e, sizeof e) == ssize_t(sizeof e);
    }

    // How many pixels of the shot lie within the panel's rounding of the player
    // screen's background.
    double shareLikeBackground(const QImage &shot) const
    {
        const QImage background = skin.picture("bg_play.png").convertToFormat(QImage::Format_RGB32);
        const int tolerance = bits() == 16 ? 8 : 0;
        int like = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QRgb a = shot.pixel(x, y), b = background.pixel(x, y);
                like += qAbs(qRed(a) - qRed(b)) <= tolerance &&
                        qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
                        qAbs(qBlue(a) - qBlue(b)) <= tolerance;
            }
        return double(like) / (shot.width() * shot.height());
    }

    SkinView skin;
    TovelSession session;
    QString fbPath;
    int buttons = -1;
};

TEST_P(Framebuffer, ShowsThePlayerScreenAndFollowsTheButtons)
{
    QString error;
    ASSERT_TRUE(session.launch(&error)) << error.toStdString();
    ASSERT_TRUE(waitFor([&](const QImage &shot) {
        return skin.screenShown(shot) == SkinView::Screen::PlayerScreen;
    })) << "the player screen never reached the framebuffer";

    // The frame, pixel for pixel in the panel's format and turned as the panel is
    // mounted, at the bottom of the portrait screen; nothing beside it.
    const QImage shot = window();
    EXPECT_EQ(shot.size(), skin.windowRect().size());
    EXPECT_GT(shareLikeBackground(shot), 0.6);
    EXPECT_NEAR(skin.volumeWidth(shot), int(skin.picture("volumebar.png").width() * 0.5f), 1);
    const QImage panel = screen();
    for (int y = 0; y < panel.height(); y += 7)
        for (int x = y % 5; x < panel.width(); x += 5)
            if (!place().contains(x, y))
                ASSERT_EQ(panel.pixel(x, y), qRgb(0, 0, 0)) << "at " << x << "," << y;

    // A key as Qt's evdev keymap makes it, and one only the map makes a keypad key.
    ASSERT_TRUE(press(keyF1));
    EXPECT_TRUE(waitFor([&](const QImage &s) {
        return skin.screenShown(s) == SkinView::Screen::SettingsOrEqualizer;
    })) << "F1 did not open the settings";
    ASSERT_TRUE(press(keyF2));
    ASSERT_TRUE(waitFor([&](const QImage &s) {
        return skin.screenShown(s) == SkinView::Screen::PlayerScreen;
    })) << "F2 did not lead back to the player screen";
    ASSERT_TRUE(press(keyEscape));
    EXPECT_TRUE(waitFor([&](const QImage &s) {
        return skin.screenShown(s) == SkinView::Screen::SettingsOrEqualizer;
    })) << "the mapped Escape did not open the settings";
    ASSERT_TRUE(press(keyF2));
    ASSERT_TRUE(waitFor(
        [&](const QImage &s) { return skin.screenShown(s) == SkinView::Screen::PlayerScreen; }));

    // Volume buttons reach the player and the bar.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(press(keyVolumeUp));
    EXPECT_TRUE(pollUntil(waitMs, [] {
        int left = -1, right = -1;
        xmms_remote_get_volume(0, &left, &right);
        return left == 60 && right == 60;
    })) << "the volume button did not reach the player";
    EXPECT_TRUE(waitFor([&](const QImage &s) {
        return qAbs(skin.volumeWidth(s) - int(skin.picture("volumebar.png").width() * 0.6f)) <= 1;
    }));
}

INSTANTIATE_TEST_SUITE_P(Panels, Framebuffer,
                         testing::Values(Panel{"16bit", 16, 0}, Panel{"32bit", 32, 0},
                                         Panel{"16bit_sideways", 16, 90},
                                         Panel{"32bit_sideways_the_other_way", 32, 270}),
                         [](const testing::TestParamInfo<Panel> &info) { return info.param.name; });

// Where the window cannot be shown, tovel says so in one line and starts no player.
TEST(NoPlatform, EndsWithOneLineBeforeThePlayerStarts)
{
    if (access("/dev/fb0", F_OK) == 0)
        GTEST_SKIP() << "this machine has a framebuffer";
    const struct
    {
        const char *platform; // null: none chosen
        const char *named;    // what the line names
    } cases[] = {
        {nullptr, "QT_QPA_PLATFORM"},
        {"linuxfb:fb=/dev/fb9", "/dev/fb9"},
    };
    for (const auto &c : cases) {
        TovelSession session;
        QString error;
        const QString workDir = newWorkDir();
        ASSERT_TRUE(prepareSession(session, workDir, &error)) << error.toStdString();
        if (c.platform)
            session.setVariable("QT_QPA_PLATFORM", c.platform);
        const QString log = workDir + "/tovel.log";
        const pid_t tovel = spawnProcess({QString(TOVEL_DEVICE_BIN_DIR) + "/tovel"},
                                         session.environment(), session.baseDir(), -1, log);
        int status = 0;
        ASSERT_TRUE(waitForExit(tovel, waitMs, &status));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "wait status " << status;
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines[0].contains(c.named)) << lines[0].toStdString();
        EXPECT_EQ(session.playerCount(), 0);
    }
}

} // namespace

int main(int argc, char **argv)
{
    const QByteArray parent =
        qEnvironmentVariableIsEmpty("TMPDIR") ? QByteArray("/tmp") : qgetenv("TMPDIR");
    QByteArray root = parent + "/tovel-device-XXXXXX";
    if (!mkdtemp(root.data())) {
        perror("mkdtemp");
        return 1;
    }
    setenv("TMPDIR", root.constData(), 1);
    processTmpDir = QString::fromLocal8Bit(root);
    becomeSubreaper();

    // Only for reading the skin's pictures.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_RUNTIME_DIR", root.constData(), 1);
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    QDir(processTmpDir).removeRecursively();
    return result;
}
