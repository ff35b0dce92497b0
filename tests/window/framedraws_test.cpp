// Frames drawn only where their draws changed: the same pixels as frames drawn whole,
// whatever changed between them, and nothing drawn again that did not change.
#include "windowtest.h"

#include "cachedtext.h"
#include "framedraws.h"

#include <QLinearGradient>

#include <functional>
#include <vector>

namespace {

// The gradient runs from corner to corner and blends the alpha of the two colours as well, so one
// end of a picture may be see-through and the other solid.
QImage gradientPicture(const QSize &size, const QColor &from, const QColor &to)
{
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage holds whatever was in its memory, and the gradient is blended over that, so the
    // image is cleared first.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    return image;
}

// A picture as a panel of 16-bit pixels holds it: opaque ones in its own format,
// others premultiplied beside it.
QPixmap sixteenBitPixmap(const QPixmap &pixmap)
{
    if (pixmap.isNull())
        return pixmap;
    const QImage::Format format =
        pixmap.hasAlphaChannel() ? QImage::Format_ARGB8565_Premultiplied : QImage::Format_RGB16;
    // Without NoFormatConversion, Qt may turn the picture back into the display's own format, and
    // the sixteen-bit run would then repeat the one before it.
    return QPixmap::fromImage(pixmap.toImage().convertToFormat(format), Qt::NoFormatConversion);
}

} // namespace

enum class FrameSkin { Default, Piled, PiledSixteenBits };

class WindowFrameDraws : public WindowTest, public ::testing::WithParamInterface<FrameSkin>
{
protected:
    // The player's state is set before the window is built. The two see-through pictures come
    // after, because they replace the ones the build put there.
    void SetUp() override
    {
        WindowTest::SetUp();
        player->update([](FakePlayer::State &s) {
            s.position = 0;
            s.length = 2;
            s.titles = {"A title long enough that it has to scroll through its box, and on",
                        "short"};
            s.times = {100000, 200000};
            s.outputTime = 10000;
            s.channels = 2, s.bitrate = 128000, s.frequency = 44100;
        });
        if (GetParam() == FrameSkin::Default)
            buildDefaultSkin();
        else
            build(piled());
        // Pictures that let what lies under them show through.
        window->playPixmap = QPixmap::fromImage(
            gradientPicture(QSize(72, 72), QColor(255, 0, 0, 40), QColor(0, 0, 255, 220)));
        window->nextPixmap = QPixmap::fromImage(
            gradientPicture(QSize(56, 56), QColor(0, 255, 0, 0), QColor(255, 255, 0, 255)));
        if (GetParam() == FrameSkin::PiledSixteenBits) {
            // This has to follow the replacing of the pictures above, so that those are converted
            // too. The back buffer they are drawn on gets the same depth.
            window->backBuffer = sixteenBitPixmap(window->backBuffer);
            for (QPixmap *pixmap :
                 {&window->bgPlayPixmap, &window->playPixmap, &window->pausePixmap,
                  &window->stopPixmap, &window->nextPixmap, &window->prewPixmap,
                  &window->forwardPixmap, &window->rewindPixmap, &window->volumeBarPixmap,
                  &window->progressBarPixmap, &window->shufflePixmap, &window->repeatPixmap,
                  &window->volumePixmap, &window->mutePixmap})
                *pixmap = sixteenBitPixmap(*pixmap);
        }
        // These are globals that outlive a window, so they start from known values here. No entry
        // has position -1, so the first tick takes entry 0 as new and fetches it.
        volume = 50;
        mute = false;
        shuffle = repeat = false;
        play_position = -1;
        window->screen = PlayerScreen;
    }

    // Every picture and text of the player screen over the others, the title box
    // across the time, the buttons and the volume.
    static TestSkin piled()
    {
        TestSkin skin = TestSkin::spaced();
        skin.pictureSize = QSize(40, 40);
        // From its corner at 20, 30 the playing picture covers x 20 to 91 and y 30 to 101. Both
        // time texts, the volume bar and the next button start inside that square.
        skin.sizes["play.png"] = skin.sizes["pause.png"] = skin.sizes["stop.png"] = {72, 72};
        SkinLayout &l = skin.layout;
        l.PlayPauseButton_X = 20, l.PlayPauseButton_Y = 30;
        l.PrewButton_X = 10, l.PrewButton_Y = 40;
        l.NextButton_X = 60, l.NextButton_Y = 40;
        l.Shuffle_X = 30, l.Shuffle_Y = 20, l.Repeat_X = 45, l.Repeat_Y = 25;
        l.VolumeMute_X = 40, l.VolumeMute_Y = 50;
        l.VolumeBar_X = 20, l.VolumeBar_Y = 60;
        l.ProgressBar_X = 15, l.ProgressBar_Y = 55;
        l.VolumeText_X = 35, l.VolumeText_Y = 45;
        l.CurrentTime_X = 25, l.CurrentTime_Y = 40;
        l.TrackTime_X = 60, l.TrackTime_Y = 50;
        l.PlaylistDetail_X = 30, l.PlaylistDetail_Y = 60;
        l.TrackDetail_X = 5, l.TrackDetail_Y = 70;
        // The title box spans x 10 to 99 and y 48 to 67, so a scrolling title keeps changing
        // pixels that other pieces also cover.
        l.NameText_X = 10, l.NameText_Y = 48, l.NameText_W = 90, l.NameText_H = 20;
        l.NameFontSize = 14, l.CurrentTimeFontSize = 20;
        return skin;
    }

    // The tick's frame, drawn where it changed after the frame before, against the same
    // tick drawn whole over a buffer something else painted on.
    void expectTickAsDrawnWhole()
    {
        // A tick moves the title on, so offset and step are kept here and put back before the
        // second tick. Otherwise the two frames would show the title at different places.
        const int offset = window->titleOffset, step = window->titleStep;
        window->animate();
        const QImage drawnWhereChanged = frame().copy();
        window->titleOffset = offset, window->titleStep = step;
        // Filling the buffer from outside makes the next frame a whole one, and a spot that frame
        // failed to cover would stay magenta and differ.
        window->backBuffer.fill(Qt::magenta);
        window->animate();
        // The whole frame stays in the buffer as the base for the next step, so a wrong pixel in
        // one step is not carried into the following ones.
        EXPECT_TRUE(drawnWhereChanged == frame());
    }
};

TEST_P(WindowFrameDraws, EveryChangeGivesTheFrameDrawnWhole)
{
    struct Step
    {
        const char *what;
        std::function<void(TovelPlayer &, FakePlayer &)> change;
    };
    // Makes a step that sets the elapsed time. The value is captured by copy at both levels, since
    // the step runs long after this call has returned.
    const auto outputTime = [](int ms) {
        return [ms](TovelPlayer &, FakePlayer &p) {
            p.update([ms](FakePlayer::State &s) { s.outputTime = ms; });
        };
    };
    // The steps build on each other in this order: "stopped" still has the paused flag set, and
    // "shuffle off" leaves repeat on. Steps with an empty change rely on the tick alone to move
    // the title.
    const std::vector<Step> steps = {
        {"the first tick", [](TovelPlayer &, FakePlayer &) {}},
        {"the title scrolls", [](TovelPlayer &, FakePlayer &) {}},
        {"the title scrolls on", [](TovelPlayer &, FakePlayer &) {}},
        {"the time goes on", outputTime(11000)},
        {"the bar moves on", outputTime(61000)},
        {"the volume changes", [](TovelPlayer &, FakePlayer &) { volume = 80; }},
        {"muted", [](TovelPlayer &, FakePlayer &) { mute = true; }},
        {"sound on again", [](TovelPlayer &, FakePlayer &) { mute = false; }},
        {"shuffle on", [](TovelPlayer &, FakePlayer &) { shuffle = true; }},
        {"repeat on", [](TovelPlayer &, FakePlayer &) { repeat = true; }},
        {"shuffle off", [](TovelPlayer &, FakePlayer &) { shuffle = false; }},
        {"paused", [](TovelPlayer &w, FakePlayer &) { w.pausedFlag = true; }},
        {"stopped", [](TovelPlayer &w, FakePlayer &) { w.stoppedFlag = true; }},
        {"playing again",
         [](TovelPlayer &w, FakePlayer &) { w.pausedFlag = w.stoppedFlag = false; }},
        {"seeking forward",
         [](TovelPlayer &w, FakePlayer &) {
             w.seekDirection = SeekForward;
             // In the WindowSeekButtons cases 3 is the value that brings the forward picture,
             // while 2 leaves the place bare.
             fw = 3;
         }},
        {"seeking back",
         [](TovelPlayer &w, FakePlayer &) {
             w.seekDirection = SeekRewind;
             fw = 0, rw = 3;
         }},
        {"the seek key let go",
         [](TovelPlayer &w, FakePlayer &) {
             w.seekDirection = NoSeek;
             rw = 0;
         }},
        {"another picture for the playing state",
         [](TovelPlayer &w, FakePlayer &) {
             // Same size and same place as the picture before, so only the pixmap itself tells the
             // frames apart. It is not converted in the sixteen-bit run, which then mixes depths.
             w.playPixmap = QPixmap::fromImage(
                 gradientPicture(QSize(72, 72), QColor(0, 255, 255, 90), QColor(255, 0, 255, 160)));
         }},
        {"the settings screen", [](TovelPlayer &w, FakePlayer &) { w.screen = SettingsScreen; }},
        {"back on the player screen",
         [](TovelPlayer &w, FakePlayer &) { w.screen = PlayerScreen; }},
        {"the next entry, its title still",
         [](TovelPlayer &, FakePlayer &p) {
             // Title, times, position and channels all change in a single tick, and the bar falls
             // back to 1000 of 200000 ms.
             p.update([](FakePlayer::State &s) {
                 s.position = 1;
                 s.outputTime = 1000;
                 s.channels = 1;
             });
         }},
        {"nothing changes", [](TovelPlayer &, FakePlayer &) {}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.change(*window, *player);
        expectTickAsDrawnWhole();
    }
}

INSTANTIATE_TEST_SUITE_P(Skins, WindowFrameDraws,
                         ::testing::Values(FrameSkin::Default, FrameSkin::Piled,
                                           FrameSkin::PiledSixteenBits),
                         [](const ::testing::TestParamInfo<FrameSkin> &info) {
                             switch (info.param) {
                             case FrameSkin::Default:
                                 return "DefaultSkin";
                             case FrameSkin::Piled:
                                 return "PiledSkin";
                             case FrameSkin::PiledSixteenBits:
                                 return "PiledSkinOnSixteenBits";
                             }
                             // Reached by no enumerator; it gives the lambda a return value on
                             // every path.
                             return "";
                         });

// The rectangles FrameDraws draws again, on a background and two pictures.
class FrameDrawsAreas : public ::testing::Test
{
protected:
    // Queues the same four draws in the same order and returns the areas that draw painted again.
    // A test changes one field or the background between calls to see what that costs.
    std::vector<QRect> drawFrame(const QPixmap &background)
    {
        draws.picture(background, QPoint(0, 0));
        draws.picture(left, QPoint(10, 10));
        // At a width of 40 the clip is exactly the picture's size; a smaller one cuts it off on
        // the right.
        draws.picture(right, QPoint(100, 50), QRect(100, 50, rightWidth, 20));
        draws.line(label, font, Qt::white, QPointF(10, 150), text);
        return draws.draw(frame);
    }

    QPixmap frame{QSize(200, 200)};
    QPixmap opaque = QPixmap::fromImage(gradientPicture(QSize(200, 200), Qt::red, Qt::blue));
    QPixmap left = QPixmap::fromImage(gradientPicture(QSize(30, 30), Qt::green, Qt::yellow));
    QPixmap right = QPixmap::fromImage(gradientPicture(QSize(40, 20), Qt::cyan, Qt::black));
    int rightWidth = 40;
    CachedText label;
    QFont font{"DejaVu Sans", 12};
    QString text = "12:34";
    // Compares each frame with the one before, so one object has to serve all frames of a test.
    FrameDraws draws;
};

TEST_F(FrameDrawsAreas, OnlyWhatChangedIsDrawnAgain)
{
    const std::vector<QRect> whole = {frame.rect()};
    EXPECT_EQ(drawFrame(opaque), whole) << "the first frame";
    EXPECT_TRUE(drawFrame(opaque).empty()) << "a frame like the last";

    // The picture now ends at x 124, but 125 to 139 must get the background back, so the old 40
    // pixels are expected and not the new 25.
    rightWidth = 25;
    EXPECT_EQ(drawFrame(opaque), std::vector<QRect>{QRect(100, 50, 40, 20)})
        << "a clip narrowed: what it let through before";

    text = "12:35";
    const std::vector<QRect> textAreas = drawFrame(opaque);
    // Asserted, not just expected, because the next line reads the first element.
    ASSERT_EQ(textAreas.size(), 1u);
    EXPECT_TRUE(QRect(0, 130, 80, 30).contains(textAreas[0])) << "the text's own few pixels";

    frame.fill(Qt::black);
    EXPECT_EQ(drawFrame(opaque), whole) << "after another painter";

    // One half-transparent pixel is enough to give the whole pixmap an alpha channel. The
    // conversion comes first because an opaque pixmap may be held in a format without one.
    QImage seeThrough = opaque.toImage().convertToFormat(QImage::Format_ARGB32);
    seeThrough.setPixelColor(0, 0, QColor(0, 0, 0, 128));
    const QPixmap translucent = QPixmap::fromImage(seeThrough);
    ASSERT_TRUE(translucent.hasAlphaChannel());
    EXPECT_EQ(drawFrame(translucent), whole) << "a background the last frame shows through";
    // Nothing changed since the last frame, yet the old pixels would show through the background,
    // so an empty result like the one for the opaque background would be wrong here.
    EXPECT_EQ(drawFrame(translucent), whole) << "and again";
}

TEST_F(FrameDrawsAreas, AClipWithoutWidthLetsNothingThrough)
{
    drawFrame(opaque);
    // Taken as a box to the left of x 100, this clip would cover x 70 to 99.
    rightWidth = -30;
    drawFrame(opaque);
    const QImage after = frame.toImage();
    const QImage background = opaque.toImage();
    // Row 60 crosses the clip's rows, 50 to 69. The range takes in both the 30 pixels left of x
    // 100 and the 40 where the first frame showed the picture, which must be gone again.
    for (int x = 60; x < 160; ++x)
        ASSERT_EQ(after.pixel(x, 60), background.pixel(x, 60)) << x;
}
