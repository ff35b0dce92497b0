// The player screen, read from its frames, and the time texts.
#include "windowtest.h"

#include <QFontMetrics>
#include <cctype>
#include <cstdlib>
#include <string>

namespace {

// Finding this colour at a spot means that nothing was drawn there.
const QColor bg = testSkinColor("bg_play.png");

// One tick on the player screen after start-up: the entry is fetched, then painted.
void firstTick(TovelPlayer &w)
{
    play_position = -1;
    w.screen = PlayerScreen;
    w.animate();
}

} // namespace

struct ProgressCase
{
    // Length and elapsed time are in milliseconds, width is the expected bar in pixels. With the
    // default picture width of 100 it reads as a percentage.
    int length, elapsed, width;
    int pictureWidth = 100;
};

class WindowProgressBar : public WindowTest, public ::testing::WithParamInterface<ProgressCase>
{
};

// The expected width is elapsed * pictureWidth / length, rounded down and held between 0 and the
// picture's width: 999 of 1000 ms gives 99 pixels, and 5000 of 1000 ms still gives 100.
TEST_P(WindowProgressBar, ShowsThePlayedShare)
{
    const ProgressCase c = GetParam();
    player->update([&](FakePlayer::State &s) {
        s.length = 1;
        s.times = {c.length};
        s.outputTime = c.elapsed;
    });
    TestSkin testSkin = TestSkin::spaced();
    // The size has to be in the skin before the build, which makes the window's pictures from it.
    testSkin.sizes["progressbar.png"] = {c.pictureWidth, 6};
    build(testSkin);
    firstTick(*window);

    const SkinLayout &l = window->layout;
    const QImage f = frame();
    EXPECT_EQ(runRight(f, l.ProgressBar_X, l.ProgressBar_Y, picture("progressbar.png")), c.width);
    // The picture is 6 pixels high, so this is its last row. Both ends of its height must be cut
    // at the same width, and the row below must be bare.
    EXPECT_EQ(runRight(f, l.ProgressBar_X, l.ProgressBar_Y + 5, picture("progressbar.png")),
              c.width);
    EXPECT_EQ(pixel(f, l.ProgressBar_X, l.ProgressBar_Y + 6), bg);
}

// Half of 180004 ms on a 216 pixel picture has to give exactly 108. A length of 0 or -1 leaves no
// share to work out, so no bar is drawn even though time has passed.
INSTANTIATE_TEST_SUITE_P(Cases, WindowProgressBar,
                         ::testing::Values(ProgressCase{1000, 0, 0}, ProgressCase{1000, 500, 50},
                                           ProgressCase{1000, 999, 99},
                                           ProgressCase{1000, 1000, 100},
                                           ProgressCase{1000, 5000, 100},
                                           // whole pixels that a single-precision
                                           // product falls a hair short of
                                           ProgressCase{180004, 180004, 216, 216},
                                           ProgressCase{180004, 90002, 108, 216},
                                           // no length: a stream or no player
                                           ProgressCase{0, 500, 0}, ProgressCase{-1, 500, 0}),
                         [](const auto &info) {
                             // Test names may not hold a minus sign, so the absolute value is used
                             // and "neg" keeps the name apart: a length of -1 becomes
                             // length1neg_elapsed500.
                             return "length" + std::to_string(std::abs(info.param.length)) +
                                    (info.param.length < 0 ? "neg" : "") + "_elapsed" +
                                    std::to_string(info.param.elapsed);
                         });

struct VolumeCase
{
    // The first two are what is set; bar, text and icon are what the frame must show for them. The
    // bar's width in pixels equals the volume only while barWidth is 100.
    int volume;
    bool mute;
    int bar;
    const char *text;
    const char *icon;
    int barWidth = 100;
};

class WindowVolume : public WindowTest, public ::testing::WithParamInterface<VolumeCase>
{
};

TEST_P(WindowVolume, ShowsBarTextAndIcon)
{
    const VolumeCase c = GetParam();
    TestSkin testSkin = TestSkin::spaced();
    testSkin.sizes["volumebar.png"] = {c.barWidth, 6};
    build(testSkin);
    firstTick(*window);
    // Set after the tick and shown by painting alone, so that the frame is made from these values
    // and not from what the tick left in the globals.
    volume = c.volume;
    mute = c.mute;
    window->paintPlayer();

    const SkinLayout &l = window->layout;
    const QImage f = frame();
    EXPECT_EQ(runRight(f, l.VolumeBar_X, l.VolumeBar_Y, picture("volumebar.png")), c.bar);
    EXPECT_EQ(pixel(f, spacedBox::volumeIcon.center()), picture(c.icon));
    // The expected text is drawn with the window's own font and colour, so the comparison does not
    // depend on which fonts the machine has.
    const QImage expected = textReference(window->volumeFont, window->volumeColor, l.VolumeText_X,
                                          l.VolumeText_Y, l.VolumeFontSize, c.text, bg);
    EXPECT_TRUE(sameInBox(f, expected, spacedBox::volumeText, bg));
}

// On a 105 pixel picture a volume of 60 gives 60 * 105 / 100 = 63 pixels. Zero, a negative volume
// and mute all look alike, with no bar, "0%" and the mute icon, although the muted case still has
// its volume at 50.
INSTANTIATE_TEST_SUITE_P(Cases, WindowVolume,
                         ::testing::Values(VolumeCase{50, false, 50, "50%", "volume.png"},
                                           VolumeCase{100, false, 100, "100%", "volume.png"},
                                           VolumeCase{1, false, 1, "1%", "volume.png"},
                                           VolumeCase{100, false, 105, "100%", "volume.png", 105},
                                           VolumeCase{60, false, 63, "60%", "volume.png", 105},
                                           VolumeCase{0, false, 0, "0%", "mute.png"},
                                           VolumeCase{-4, false, 0, "0%", "mute.png"},
                                           VolumeCase{50, true, 0, "0%", "mute.png"}),
                         [](const auto &info) {
                             return "volume" + std::to_string(std::abs(info.param.volume)) +
                                    (info.param.volume < 0 ? "neg" : "") +
                                    (info.param.mute ? "_muted" : "") +
                                    (info.param.barWidth != 100
                                         ? "_bar" + std::to_string(info.param.barWidth)
                                         : "");
                         });

struct SeekCase
{
    // The expected pictures hang on direction first: with NoSeek both buttons keep their usual
    // pictures even at 9 and 9.
    int direction, fw, rw;
    const char *atNext; // picture at the next button's place, or the background
    const char *atPrew;
};

class WindowSeekButtons : public WindowTest, public ::testing::WithParamInterface<SeekCase>
{
};

TEST_P(WindowSeekButtons, FollowTheHeldKey)
{
    const SeekCase c = GetParam();
    build();
    firstTick(*window);
    // Set after the first tick, then painted without another one, so the values reach the frame as
    // given.
    window->seekDirection = c.direction;
    fw = c.fw;
    rw = c.rw;
    window->paintPlayer();

    const QImage f = frame();
    EXPECT_EQ(pixel(f, spacedBox::nextButton.center()), picture(c.atNext));
    EXPECT_EQ(pixel(f, spacedBox::prewButton.center()), picture(c.atPrew));
}

// Each seek direction changes its own button and leaves the other alone. The cases at 2 and 3 mark
// the border: at 2 the place is empty, at 3 the seek picture is there.
INSTANTIATE_TEST_SUITE_P(Cases, WindowSeekButtons,
                         ::testing::Values(SeekCase{NoSeek, 9, 9, "next.png", "prew.png"},
                                           SeekCase{SeekForward, 2, 0, "bg_play.png", "prew.png"},
                                           SeekCase{SeekForward, 3, 0, "forward.png", "prew.png"},
                                           SeekCase{SeekRewind, 0, 2, "next.png", "bg_play.png"},
                                           SeekCase{SeekRewind, 0, 3, "next.png", "rewind.png"},
                                           // no SeekLook value: neither button
                                           SeekCase{3, 9, 9, "bg_play.png", "bg_play.png"}),
                         [](const auto &info) {
                             return "direction" + std::to_string(info.param.direction) + "_fw" +
                                    std::to_string(info.param.fw) + "_rw" +
                                    std::to_string(info.param.rw);
                         });

TEST_F(WindowTest, PlaybackPictureStopWinsOverPause)
{
    build();
    firstTick(*window);
    // All four combinations of the two flags. Only the last one tells which flag wins, since there
    // both are set.
    struct
    {
        bool stopped, paused;
        const char *shown;
    } cases[] = {{false, false, "play.png"},
                 {false, true, "pause.png"},
                 {true, false, "stop.png"},
                 {true, true, "stop.png"}};
    for (const auto &c : cases) {
        window->stoppedFlag = c.stopped;
        window->pausedFlag = c.paused;
        // One window is painted over and over, so each picture also has to replace the one from
        // the case before it.
        window->paintPlayer();
        EXPECT_EQ(pixel(frame(), spacedBox::playPause.center()), picture(c.shown))
            << c.stopped << c.paused;
    }
}

TEST_F(WindowTest, ShuffleAndRepeatMarks)
{
    // Shuffle comes from the player here, which checks the way from its state to the frame. The
    // second half sets the globals directly and checks that a mark also goes away.
    player->update([](FakePlayer::State &s) { s.shuffle = true; });
    build();
    firstTick(*window);
    EXPECT_EQ(pixel(frame(), spacedBox::shuffle.center()), picture("shuffle.png"));
    EXPECT_EQ(pixel(frame(), spacedBox::repeat.center()), bg);

    shuffle = false;
    repeat = true;
    window->paintPlayer();
    EXPECT_EQ(pixel(frame(), spacedBox::shuffle.center()), bg);
    EXPECT_EQ(pixel(frame(), spacedBox::repeat.center()), picture("repeat.png"));
}

TEST_F(WindowTest, PlaylistPositionOfTotal)
{
    // Positions count from 0 and the text from 1, so entry 0 of 12 reads "1/12".
    player->update([](FakePlayer::State &s) {
        s.position = 0;
        s.length = 12;
    });
    build();
    firstTick(*window);
    const SkinLayout &l = window->layout;
    const QImage expected =
        textReference(window->detailsFont, window->detailsColor, l.PlaylistDetail_X,
                      l.PlaylistDetail_Y, l.DetailsFontSize, "1/12", bg);
    EXPECT_TRUE(sameInBox(frame(), expected, spacedBox::playlistDetail, bg));
}

TEST_F(WindowTest, TrackAndElapsedTimes)
{
    // 61000 ms is 61 seconds, so "01:01"; 5999999 ms is 5999 whole seconds, so "99:59". The
    // elapsed time may run past the entry's length and is shown uncut.
    player->update([](FakePlayer::State &s) {
        s.length = 1;
        s.times = {61000};
        s.outputTime = 5999999;
    });
    build();
    firstTick(*window);
    const SkinLayout &l = window->layout;
    // Both texts go into one reference picture, because the box compared holds them both.
    const QImage expected = reference(bg, [&](QPainter &p) {
        p.setFont(window->trackTimeFont);
        p.setPen(window->trackTimeColor);
        // drawText takes the baseline, while the layout gives the top of the text, so the font
        // size is added to y.
        p.drawText(l.TrackTime_X, l.TrackTime_Y + l.TrackTimeFontSize, "01:01");
        p.setFont(window->currentTimeFont);
        p.setPen(window->currentTimeColor);
        p.drawText(l.CurrentTime_X, l.CurrentTime_Y + l.CurrentTimeFontSize, "99:59");
    });
    EXPECT_TRUE(sameInBox(frame(), expected, spacedBox::times, bg));
    EXPECT_EQ(curTime, "99:59");
}

struct DetailsCase
{
    int channels, bitrate, frequency;
    const char *text;
};

class WindowStreamDetails : public WindowTest, public ::testing::WithParamInterface<DetailsCase>
{
};

// Rates are divided by 1000 and rounded down: 44100 shows as 44, 22050 as 22 and 999 as 0. The
// stereo text ends its rate in KHZ and the mono text in KHz, and the cases hold both spellings.
TEST_P(WindowStreamDetails, ShowRatesAndChannels)
{
    const DetailsCase c = GetParam();
    player->update([&](FakePlayer::State &s) {
        s.channels = c.channels;
        s.bitrate = c.bitrate;
        s.frequency = c.frequency;
    });
    build();
    firstTick(*window);
    const SkinLayout &l = window->layout;
    const QImage expected =
        textReference(window->detailsFont, window->detailsColor, l.TrackDetail_X, l.TrackDetail_Y,
                      l.DetailsFontSize, c.text, bg);
    EXPECT_TRUE(sameInBox(frame(), expected, spacedBox::trackDetail, bg));
    // Reported once on the entry change; the frames do not ask again.
    EXPECT_EQ(player->requests(XMMS_CMD_GET_INFO).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowStreamDetails,
                         ::testing::Values(DetailsCase{2, 128000, 44100, "128 KBPS 44 KHZ STEREO"},
                                           DetailsCase{1, 128000, 22050, "128 KBPS 22 KHz MONO"},
                                           DetailsCase{1, 999, 999, "0 KBPS 0 KHz MONO"}),
                         [](const auto &info) {
                             return "channels" + std::to_string(info.param.channels) + "_" +
                                    std::to_string(info.param.bitrate);
                         });

TEST_F(WindowTest, StreamDetailsAreAskedForWhileNotReported)
{
    build();
    firstTick(*window); // the entry change and the frame both ask
    EXPECT_EQ(player->requests(XMMS_CMD_GET_INFO).size(), 2u);
    const QRect box = spacedBox::trackDetail;
    // The count equals the box's area, so every pixel in it is background.
    EXPECT_EQ(countIn(frame(), box, bg), box.width() * box.height());

    // The player starts to report only now. The next tick fetches the values and the one after it
    // paints them, so the text is one tick behind the answer.
    player->update(
        [](FakePlayer::State &s) { s.channels = 2, s.bitrate = 64000, s.frequency = 48000; });
    window->animate(); // asks once more, shows nothing yet
    EXPECT_EQ(player->requests(XMMS_CMD_GET_INFO).size(), 3u);
    EXPECT_EQ(countIn(frame(), box, bg), box.width() * box.height());

    window->animate();
    // Still three: once the channels are known, a tick no longer asks.
    EXPECT_EQ(player->requests(XMMS_CMD_GET_INFO).size(), 3u);
    const SkinLayout &l = window->layout;
    EXPECT_TRUE(
        sameInBox(frame(),
                  textReference(window->detailsFont, window->detailsColor, l.TrackDetail_X,
                                l.TrackDetail_Y, l.DetailsFontSize, "64 KBPS 48 KHZ STEREO", bg),
                  box, bg));

    // Any other count shows nothing.
    numberchannels = 6;
    // Painted without a tick, so the count just set is what the frame is made from.
    window->paintPlayer();
    EXPECT_EQ(countIn(frame(), box, bg), box.width() * box.height());
}

class WindowTitle : public WindowTest
{
protected:
    const QString title = "A title that scrolls";

    // Builds the window with a title box `extra` pixels narrower than the title.
    void buildWithBoxNarrowerBy(int extra)
    {
        // The title is the only entry, and it is set before the build so that the first tick finds
        // it.
        player->update([&](FakePlayer::State &s) {
            s.length = 1;
            s.titles = {title.toStdString()};
        });
        build();
        // The box can be fitted only after the build, since the title's width is measured in the
        // window's own font. With 0 it fits exactly; a positive value makes it too wide and it
        // scrolls.
        window->layout.NameText_W = QFontMetrics(window->nameFont).horizontalAdvance(title) - extra;
    }

    // The title as drawn directly, moved left by offset and cut off at the box. A negative offset
    // moves it right, which the swing reaches at its other end.
    QImage titleAt(int offset) const
    {
        const SkinLayout &l = window->layout;
        return reference(bg, [&](QPainter &p) {
            p.setClipRect(l.NameText_X, l.NameText_Y, l.NameText_W, l.NameText_H);
            p.setFont(window->nameFont);
            p.setPen(window->nameColor);
            p.drawText(l.NameText_X - offset, l.NameText_Y + l.NameFontSize, title);
        });
    }

    // The box and 4 pixels on every side, so that a title running out of its box is noticed too.
    QRect around() const
    {
        const SkinLayout &l = window->layout;
        return QRect(l.NameText_X - 4, l.NameText_Y - 4, l.NameText_W + 8, l.NameText_H + 8);
    }
};

// The swing turns 2 pixels past the overhang on one side and at -2 on the other: with 1 pixel too
// many it goes up to 3, back through 0 to -2, and up again.
TEST_F(WindowTitle, OnePixelWiderSwingsBetweenTheTurns)
{
    buildWithBoxNarrowerBy(1);
    window->screen = PlayerScreen;
    const int drawn[] = {0, 1, 2, 3, 2, 1, 0, -1, -2, -1, 0, 1};
    for (int offset : drawn) {
        window->animate();
        ASSERT_TRUE(sameInBox(frame(), titleAt(offset), around(), bg)) << "offset " << offset;
    }
}

// The border case: a title as wide as its box does not scroll. Several ticks are drawn, as the
// first alone would not show a title that starts to move later.
TEST_F(WindowTitle, ExactlyAsWideIsCentredAndStill)
{
    buildWithBoxNarrowerBy(0);
    window->screen = PlayerScreen;
    const SkinLayout &l = window->layout;
    const QImage centred = reference(bg, [&](QPainter &p) {
        p.setClipRect(l.NameText_X, l.NameText_Y, l.NameText_W, l.NameText_H);
        p.setFont(window->nameFont);
        p.setPen(window->nameColor);
        p.drawText(QRect(l.NameText_X, l.NameText_Y, l.NameText_W, l.NameText_H), Qt::AlignCenter,
                   title);
    });
    for (int tick = 0; tick < 4; ++tick) {
        window->animate();
        ASSERT_TRUE(sameInBox(frame(), centred, around(), bg)) << "tick " << tick;
    }
    EXPECT_EQ(window->titleOffset, 0);
    EXPECT_EQ(window->titleStep, 1);
}

TEST_F(WindowTitle, NewEntryStartsTheSwingAgain)
{
    buildWithBoxNarrowerBy(10);
    window->screen = PlayerScreen;
    // The first 13 ticks draw offsets 0 to 12, and the last three draw 11, 10 and 9.
    for (int tick = 0; tick < 16; ++tick) // past the turn at offset 12
        window->animate();
    ASSERT_TRUE(sameInBox(frame(), titleAt(9), around(), bg)); // 0 up to 12, back to 9
    // The new entry has the same title text, so it is the change of entry that must restart the
    // swing, not a change of text.
    player->update([&](FakePlayer::State &s) {
        s.length = 2;
        s.position = 1;
        s.titles = {"other", title.toStdString()};
    });
    // The title was on its way back when the entry changed, so counting up from 0 shows that the
    // direction is reset along with the offset.
    for (int offset : {0, 1, 2}) {
        window->animate();
        ASSERT_TRUE(sameInBox(frame(), titleAt(offset), around(), bg)) << "offset " << offset;
    }
}

// The scrolling title over backgrounds of several kinds, each tick against the title
// drawn there directly: rows of one colour each, where a strip may stand for the
// drawing; columns of different colours, where it may not; and a background that
// changes under the box while the title scrolls.
struct TitleGround
{
    const char *name;
    bool columns;     // colours change along a row, not only down the box
    int changeAtTick; // from this tick on the background is another; -1 never
};

class WindowTitleGround : public WindowTitle, public ::testing::WithParamInterface<TitleGround>
{
protected:
    // Makes an opaque background of the same size as the window's own. Neighbouring lines differ
    // in red by 7, modulo 256, so a row or column taken from the wrong place shows up.
    QPixmap ground(int shade) const
    {
        const TitleGround c = GetParam();
        QImage image(window->bgPlayPixmap.size(), QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const int v = c.columns ? x : y;
                // At v = 10 this is (70, 30, 90), and with a shade of 40 it is (110, 30, 90). A
                // change of shade alters every pixel.
                image.setPixelColor(x, y, QColor((v * 7 + shade) % 256, (v * 3) % 256, 90));
            }
        return QPixmap::fromImage(image);
    }
};

TEST_P(WindowTitleGround, ScrollsExactlyAsDrawn)
{
    const TitleGround c = GetParam();
    buildWithBoxNarrowerBy(12);
    window->screen = PlayerScreen;
    window->animate(); // the entry is fetched, the swing starts at 0
    const SkinLayout &l = window->layout;
    // The ticks here draw 1 up to 14, down to -2 and up again to 2: 14, 16 and 4 of them.
    for (int tick = 0; tick < 34; ++tick) { // past both turns, at 14 and -2
        // A new pixmap is made on every tick, even when its colours are the same as before.
        window->bgPlayPixmap = ground(c.changeAtTick >= 0 && tick >= c.changeAtTick ? 40 : 0);
        // Read before the tick, because animate draws at this offset and then moves it on.
        const int offset = window->titleOffset;
        window->animate();
        QPixmap expected(window->backBuffer.size());
        {
            QPainter p(&expected);
            // Starts from the frame just drawn, then lays the bare background over the box to
            // remove its title, and draws the title again directly.
            p.drawPixmap(0, 0, window->backBuffer);
            p.drawPixmap(l.NameText_X, l.NameText_Y, window->bgPlayPixmap, l.NameText_X,
                         l.NameText_Y, l.NameText_W, l.NameText_H);
            p.setClipRect(l.NameText_X, l.NameText_Y, l.NameText_W, l.NameText_H);
            p.setFont(window->nameFont);
            p.setPen(window->nameColor);
            p.drawText(l.NameText_X - offset, l.NameText_Y + l.NameFontSize, title);
        }
        const QImage want = expected.toImage();
        // Both pictures must hold pixels the same way, or rounding between formats could pass for
        // a difference in drawing.
        ASSERT_EQ(want.format(), frame().format());
        const QRect box(l.NameText_X, l.NameText_Y, l.NameText_W, l.NameText_H);
        // This background has no single colour to pass, so the one at the box's corner stands in.
        ASSERT_TRUE(sameInBox(frame(), want, box, want.pixelColor(box.topLeft())))
            << c.name << ", tick " << tick << ", offset " << offset;
    }
}

INSTANTIATE_TEST_SUITE_P(Grounds, WindowTitleGround,
                         ::testing::Values(TitleGround{"rows", false, -1},
                                           TitleGround{"columns", true, -1},
                                           TitleGround{"rows changing", false, 9},
                                           TitleGround{"columns changing", true, 9}),
                         [](const auto &info) {
                             std::string name = info.param.name;
                             // Test names allow letters, digits and underscores, so "rows
                             // changing" becomes "rows_changing".
                             for (char &ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST_F(WindowTitle, BoxWithoutWidthShowsNothing)
{
    buildWithBoxNarrowerBy(0);
    window->screen = PlayerScreen;
    SkinLayout &l = window->layout;
    // Qt would read a negative width as the box to the left of NameText_X, where the
    // scrolling title passes.
    l.NameText_X = 100;
    // With -80 the misread box would span x 20 to 99. The rows checked run from x 0 to 239, which
    // takes in that stretch as well as the right side.
    for (int width : {0, -80}) {
        l.NameText_W = width;
        // Several ticks, since a scrolling title might reach the wrong box only after a few steps.
        for (int tick = 0; tick < 4; ++tick) {
            window->animate();
            const QRect rows(0, l.NameText_Y - 4, 240, l.NameText_H + 8);
            ASSERT_EQ(countIn(frame(), rows, bg), rows.width() * rows.height())
                << "width " << width << ", tick " << tick;
        }
    }
}

struct TimeCase
{
    int milliseconds;
    const char *text;
};

class WindowTimeText : public WindowTest, public ::testing::WithParamInterface<TimeCase>
{
};

TEST_P(WindowTimeText, Formats)
{
    const TimeCase c = GetParam();
    player->update([&](FakePlayer::State &s) {
        s.outputTime = c.milliseconds;
        s.position = 1;
        s.length = 2;
        // Entry 1 is current. The 7 belongs to entry 0 and would show as "00:00" if the wrong
        // entry were read.
        s.times = {7, c.milliseconds};
    });
    EXPECT_EQ(get_current_time(), c.text);
    // Checked before get_track_time is called: the entry's length must already be there once
    // get_current_time has returned.
    EXPECT_EQ(trkTim, c.milliseconds);
    EXPECT_EQ(get_track_time(), c.text);
}

// Up to 99:59 the text is minutes and seconds. From 100 minutes on it is hours and minutes, so
// 6000000 ms gives "01:40", and 100 hours take three digits. A negative time keeps its sign even
// when it rounds to zero, as -1 does.
INSTANTIATE_TEST_SUITE_P(Cases, WindowTimeText,
                         ::testing::Values(TimeCase{0, "00:00"}, TimeCase{59999, "00:59"},
                                           TimeCase{61000, "01:01"}, TimeCase{5999999, "99:59"},
                                           TimeCase{6000000, "01:40"}, TimeCase{-1, "-00:00"},
                                           TimeCase{-61000, "-01:01"},
                                           TimeCase{360000000, "100:00"}),
                         [](const auto &info) {
                             return "ms" + std::to_string(std::abs(info.param.milliseconds)) +
                                    (info.param.milliseconds < 0 ? "neg" : "");
                         });
