// The equalizer screen, read from its frames.
#include "windowtest.h"

#include <utility>

namespace {

const QColor bg = testSkinColor("bg_eq.png");

} // namespace

class WindowEqualizer : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        build(); // "equal.png" is 8 x 100
        window->screen = EqualizerScreen;
    }
    int columnX(int column) const
    {
        return window->layout.Equal_X + column * window->layout.Equal_Interval;
    }
    // Rows of the bar picture that stand on the base line of the column.
    int barHeight(int column) const
    {
        return runUp(frame(), columnX(column) + 3, window->layout.Equal_Y - 1,
                     picture("equal.png"));
    }
};

TEST_F(WindowEqualizer, BarHeightsFollowBandsAndPreamplification)
{
    const float bands[] = {-16.0f, 0.0f, 0.25f, 16.0f, -15.75f, 15.75f};
    const int heights[] = {0, 50, 50, 100, 0, 99};
    for (int band = 0; band < 6; ++band)
        eq_val[band] = bands[band];

    const struct
    {
        float value;
        int height;
    } preamps[] = {{0.0f, 0}, {8.0f, 50}, {16.0f, 100}, {0.25f, 1}};
    for (const auto &preamp : preamps) {
        preamp_val = preamp.value;
        window->animate();
        for (int band = 0; band < 6; ++band)
            EXPECT_EQ(barHeight(band), heights[band]) << "band " << band;
        EXPECT_EQ(barHeight(10), preamp.height) << "preamplification " << preamp.value;
        // The bar is exactly one picture wide.
        EXPECT_EQ(runRight(frame(), columnX(3), window->layout.Equal_Y - 1, picture("equal.png")),
                  8);
    }
}

// 72 / 320 and 72 / 160 have no exact binary form: heights that are whole pixels must
// not come out a pixel short through the rounded scales.
TEST_F(WindowEqualizer, WholePixelHeightsAreReached)
{
    TestSkin testSkin = TestSkin::spaced();
    testSkin.sizes["equal.png"] = {8, 72};
    build(testSkin);
    window->screen = EqualizerScreen;
    const float bands[] = {8.0f, -4.0f, 12.0f, 16.0f};
    const int heights[] = {54, 27, 63, 72};
    for (int band = 0; band < 4; ++band)
        eq_val[band] = bands[band];

    for (const auto &[preamp, height] : {std::pair{12.0f, 54}, std::pair{16.0f, 72}}) {
        preamp_val = preamp;
        window->animate();
        for (int band = 0; band < 4; ++band)
            EXPECT_EQ(barHeight(band), heights[band]) << "band " << band;
        EXPECT_EQ(barHeight(10), height) << "preamplification " << preamp;
    }
}

TEST_F(WindowEqualizer, OutOfRangeValues)
{
    eq_val[0] = -20.0f; // below the range: no bar
    eq_val[1] = 20.0f;  // above: the whole picture, lifted off the base line
    preamp_val = -4.0f; // the preamplification has no offset: no bar
    window->animate();

    const int equalY = window->layout.Equal_Y;
    EXPECT_EQ(barHeight(0), 0);
    EXPECT_EQ(barHeight(10), 0);
    // h = 112: rows Equal_Y - 112 to Equal_Y - 13 show the picture, the 12 below do not.
    EXPECT_EQ(barHeight(1), 0);
    EXPECT_EQ(runUp(frame(), columnX(1) + 3, equalY - 13, picture("equal.png")), 100);
    EXPECT_EQ(pixel(frame(), columnX(1) + 3, equalY - 113), bg);
}

TEST_F(WindowEqualizer, CursorOnTheSelectedColumn)
{
    for (int column : {0, 4, 10}) {
        eq_band = column;
        window->animate();
        const QImage f = frame();
        const int y = window->layout.EqualCursor_Y + 5;
        for (int other : {0, 4, 10})
            EXPECT_EQ(
                pixel(f, window->layout.EqualCursor_X + other * window->layout.Equal_Interval + 5,
                      y),
                other == column ? picture("equalcursor.png") : bg)
                << "cursor " << column << ", column " << other;
    }
}
