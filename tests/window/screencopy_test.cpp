// What the window shows after each tick: the finished frame, copied to it where it
// differs from what the window was given before.
#include "windowtest.h"

#include "framerotation.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QScreen>
#include <QTimer>
#include <QTransform>
#include <QWindow>

#include <functional>
#include <vector>

namespace {

// The regions of the paint events that reach a widget.
class PaintLog : public QObject
{
public:
    explicit PaintLog(QWidget *widget) { widget->installEventFilter(this); }
    std::vector<QRegion> regions;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            regions.push_back(static_cast<QPaintEvent *>(event)->region());
        return false;
    }
};

int differingPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return -1;
    const QImage left = a.convertToFormat(QImage::Format_ARGB32);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32);
    int n = 0;
    for (int y = 0; y < left.height(); ++y)
        for (int x = 0; x < left.width(); ++x)
            n += left.pixel(x, y) != right.pixel(x, y);
    return n;
}

} // namespace

class WindowScreen : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Entry 0 scrolls its title, entry 1 centres it. The bar moves a pixel every
        // two seconds of entry 1.
        player->update([](FakePlayer::State &s) {
            s.position = 0;
            s.length = 2;
            s.titles = {"A title long enough that it has to scroll through its box", "short"};
            s.times = {100000, 200000};
            s.outputTime = 10000;
            s.channels = 2, s.bitrate = 128000, s.frequency = 44100;
        });
        skin = TestSkin::spaced();
        ASSERT_TRUE(prepareBaseDir(baseDir, "Solid", skin));
        if (rotation != 0) {
            QFile config(baseDir + "/.xmms/config");
            ASSERT_TRUE(config.open(QIODevice::Append));
            config.write(QByteArray("\n[Tovel]\nRotation=") + QByteArray::number(rotation) + "\n");
        }
        buildWindow();
        volume = 50;
        showWindow();
    }

    void showWindow()
    {
        window->show();
        for (int i = 0; i < 100 && !window->windowHandle()->isExposed(); ++i)
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        window->refreshTimer->stop();
        window->screen = PlayerScreen;
    }

    // What the screen holds of the window.
    QImage onScreen() const
    {
        return QGuiApplication::primaryScreen()->grabWindow(window->winId()).toImage();
    }
    // The frame as the window is to show it.
    QImage turnedFrame() const { return frame().transformed(QTransform().rotate(rotation)); }

    void expectEveryTickOnScreen();

    int rotation = 0;
};

// The window of a panel mounted sideways.
class TurnedWindowScreen : public WindowScreen, public ::testing::WithParamInterface<int>
{
protected:
    TurnedWindowScreen() { rotation = GetParam(); }
};

void WindowScreen::expectEveryTickOnScreen()
{
    struct Step
    {
        const char *what;
        std::function<void(TovelPlayer &, FakePlayer &)> change;
    };
    const std::vector<Step> steps = {
        {"the first tick", [](TovelPlayer &, FakePlayer &) {}},
        {"the title scrolls", [](TovelPlayer &, FakePlayer &) {}},
        {"the title scrolls on", [](TovelPlayer &, FakePlayer &) {}},
        {"the time goes on",
         [](TovelPlayer &, FakePlayer &p) {
             p.update([](FakePlayer::State &s) { s.outputTime = 31000; });
         }},
        {"the volume changes", [](TovelPlayer &, FakePlayer &) { volume = 80; }},
        {"muted", [](TovelPlayer &, FakePlayer &) { mute = true; }},
        {"the settings screen", [](TovelPlayer &w, FakePlayer &) { w.screen = SettingsScreen; }},
        {"the equalizer",
         [](TovelPlayer &w, FakePlayer &) {
             w.screen = EqualizerScreen;
             eq_val[3] = 8;
         }},
        {"the next entry on the player screen",
         [](TovelPlayer &w, FakePlayer &p) {
             w.screen = PlayerScreen;
             p.update([](FakePlayer::State &s) { s.position = 1; });
         }},
        {"a seek key held",
         [](TovelPlayer &w, FakePlayer &) {
             w.seekDirection = SeekForward;
             fw = 3;
         }},
        {"nothing changes", [](TovelPlayer &, FakePlayer &) {}},
    };
    play_position = -1;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.change(*window, *player);
        window->animate();
        EXPECT_EQ(differingPixels(onScreen(), turnedFrame()), 0);
    }
}

TEST_F(WindowScreen, EveryTickLeavesItsFrameOnScreen)
{
    expectEveryTickOnScreen();
}

// The frames drawn while hidden go to the window when it is shown; what it was given
// before it was hidden is no longer on it.
TEST_F(WindowScreen, AFrameDrawnWhileHiddenIsTheOneShownAgain)
{
    window->animate();
    window->hide();
    window->screen = PlayerScreen;
    volume = 90;
    window->animate();

    showWindow();
    EXPECT_EQ(differingPixels(onScreen(), frame()), 0);
    // Back to what the window showed before it was hidden.
    volume = 50;
    window->animate();
    EXPECT_EQ(differingPixels(onScreen(), frame()), 0);
}

TEST_F(WindowScreen, OnlyWhatChangedIsCopied)
{
    player->update([](FakePlayer::State &s) { s.position = 1; });
    play_position = -1;
    window->animate();
    PaintLog log(window.get());

    window->animate();
    EXPECT_TRUE(log.regions.empty()) << "an unchanged frame was copied";

    // One second on: the elapsed time changes, the bar stays.
    player->update([](FakePlayer::State &s) { s.outputTime = 11000; });
    window->animate();
    ASSERT_EQ(log.regions.size(), 1u);
    const QRect painted = log.regions[0].boundingRect();
    EXPECT_TRUE(spacedBox::times.contains(painted))
        << "painted " << painted.x() << "," << painted.y() << " " << painted.width() << "x"
        << painted.height();
    EXPECT_EQ(differingPixels(onScreen(), frame()), 0);
}

TEST_P(TurnedWindowScreen, CopiesOnlyWhatChangedAndLeavesEveryFrameTurned)
{
    EXPECT_EQ(window->size(), rotatedSize(window->backBuffer.size(), rotation));

    // One second on: only the turned box of the elapsed time is copied.
    player->update([](FakePlayer::State &s) { s.position = 1; });
    play_position = -1;
    window->animate();
    PaintLog log(window.get());
    player->update([](FakePlayer::State &s) { s.outputTime = 11000; });
    window->animate();
    ASSERT_EQ(log.regions.size(), 1u);
    const QRect painted = log.regions[0].boundingRect();
    const QRect times = rotatedRect(spacedBox::times, rotation, window->backBuffer.size());
    EXPECT_TRUE(times.contains(painted)) << "painted " << painted.x() << "," << painted.y() << " "
                                         << painted.width() << "x" << painted.height();
    EXPECT_EQ(differingPixels(onScreen(), turnedFrame()), 0);

    player->update([](FakePlayer::State &s) {
        s.position = 0;
        s.outputTime = 10000;
    });
    expectEveryTickOnScreen();
}

INSTANTIATE_TEST_SUITE_P(Rotations, TurnedWindowScreen, ::testing::Values(90, 180, 270));
