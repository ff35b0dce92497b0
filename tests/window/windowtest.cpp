/*
 * Runs each window test in a directory of its own and reads the results from the pixels of the
 * back buffer. SetUp() enters the directory, resets the global player state and creates the fake
 * player; only then can a test call one of the build methods, which write or expect the skin files
 * there and construct the window. TearDown() undoes this in reverse. The free functions measure
 * frames or compare them with references painted by the test itself.
 */
#include "windowtest.h"

#include "testmain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

QString processDir()
{
    return QString::fromStdString(testFolders().root());
}
// Counts through the whole process, so no two of its tests share a directory: the first gets
// test1, the next test2.
int testNumber = 0;

// These are globals that outlive a test, so whatever one test sets would reach the next. Playlist
// positions count from 0, so -1 stands for no entry.
void resetPlayerState()
{
    volume = vl = vr = vol_s = 0;
    mute = false;
    is_playing = is_paused = 0;
    play_total = 0;
    play_position = -1;
    repeat = shuffle = false;
    trackTime.clear();
    curTime.clear();
    trkTim = 0;
    bitrate = frequency = numberchannels = 0;
    rw = fw = 0;
    set_pos = 0;
    eq_band = 0;
    for (float &value : eq_val)
        value = 0;
    preamp_val = 0;
}

} // namespace

void WindowTest::SetUp()
{
    baseDir = processDir() + QString("/test%1").arg(++testNumber);
    ASSERT_TRUE(QDir().mkpath(baseDir));
    ASSERT_EQ(chdir(QFile::encodeName(baseDir).constData()), 0);
    resetPlayerState();
    player = std::make_unique<FakePlayer>();
    // A music folder with a track, as a player has; without one the window says so.
    QFile track(musicTrack());
    // Opening is enough to create the track as an empty file. It lies outside baseDir, so the
    // tests of a process share it.
    ASSERT_TRUE(track.open(QIODevice::WriteOnly));
}

QString WindowTest::musicTrack()
{
    return qEnvironmentVariable("TOVEL_MUSIC_DIR") + "/track.mp3";
}

void WindowTest::TearDown()
{
    // The window goes first so that it never outlives the player. Both resets also work if SetUp()
    // stopped early and there is nothing to destroy.
    window.reset();
    player.reset();
    ASSERT_EQ(chdir(QFile::encodeName(processDir()).constData()), 0);
}

TovelPlayer &WindowTest::build(const TestSkin &testSkin)
{
    skin = testSkin;
    // Not an ASSERT, which can only be used in functions returning void. After a failure here the
    // window is still built.
    EXPECT_TRUE(prepareBaseDir(baseDir, "Solid", skin));
    buildWindow();
    return *window;
}

void WindowTest::buildWindow()
{
    window = std::make_unique<TovelPlayer>();
    window->refreshTimer->stop();
    // Drops the requests made during construction, so that a test sees only those it causes
    // itself.
    player->clearRequests();
}

void WindowTest::buildDefaultSkin()
{
    const QString dir = baseDir + "/.xmms/Skins/default/";
    ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_TRUE(QDir().mkpath(baseDir + "/.xmms/Playlist"));
    const QDir source(TOVEL_DEFAULT_SKIN_DIR);
    // QFile::copy() does not overwrite, so this can run only once per test.
    for (const QString &name : source.entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(source.filePath(name), dir + name));
    QFile config(baseDir + "/.xmms/config");
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("[Winskin]\nCurrentSkin = default\n");
    config.close();
    buildWindow();
    // A null background means that the skin was not loaded.
    ASSERT_FALSE(window->bgPlayPixmap.isNull());
}

QImage WindowTest::reference(const QColor &background,
                             const std::function<void(QPainter &)> &draw) const
{
    // A pixmap of the same size as the back buffer, so that text is rendered the same way in both
    // and can be compared pixel by pixel.
    QPixmap buffer(window->backBuffer.size());
    buffer.fill(background);
    QPainter painter(&buffer);
    draw(painter);
    // The painter must be finished before the pixmap is read.
    painter.end();
    return buffer.toImage();
}

QImage WindowTest::textReference(const QFont &font, const QColor &color, int x, int y, int size,
                                 const QString &text, const QColor &background) const
{
    return reference(background, [&](QPainter &p) {
        p.setFont(font);
        p.setPen(color);
        p.drawText(x, y + size, text);
    });
}

QColor pixel(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y);
}

// Counts the starting pixel too, and gives 0 if that one already differs. A bar filled from x 10
// to 59 gives 50 when started at 10.
int runRight(const QImage &image, int x, int y, const QColor &color)
{
    int n = 0;
    while (x + n < image.width() && image.pixelColor(x + n, y) == color)
        ++n;
    return n;
}

// Start at the bottom row of a bar: filled from y 40 to 45, it gives 6 from y 45.
int runUp(const QImage &image, int x, int y, const QColor &color)
{
    int n = 0;
    while (y - n >= 0 && image.pixelColor(x, y - n) == color)
        ++n;
    return n;
}

int countIn(const QImage &image, const QRect &box, const QColor &color)
{
    int n = 0;
    // A box wholly outside the image leaves an empty rectangle, and the count is 0.
    const QRect inside = box & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            n += image.pixelColor(x, y) == color;
    return n;
}

::testing::AssertionResult sameInBox(const QImage &actual, const QImage &expected, const QRect &box,
                                     const QColor &background)
{
    const QRect inside = box & expected.rect();
    // Also catches a box outside the reference, where both sides are 0. The box is clipped to the
    // reference alone, so `actual` must be at least as large.
    if (countIn(expected, inside, background) == inside.width() * inside.height())
        return ::testing::AssertionFailure() << "the reference shows nothing in the box";
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (actual.pixelColor(x, y) != expected.pixelColor(x, y))
                return ::testing::AssertionFailure()
                       << "pixel " << x << "," << y << " is "
                       << actual.pixelColor(x, y).name().toStdString() << ", expected "
                       << expected.pixelColor(x, y).name().toStdString();
    return ::testing::AssertionSuccess();
}

// Each test process gets a private temporary directory, runtime directory and music
// root before Qt or GLib read the environment.
const TestProcess testProcess = {"tovel-window", TestProcess::WorkingDir::Root,
                                 TestProcess::Offscreen, runInside<QApplication>};
