// The settings screen, read from its frames.
#include "windowtest.h"

#include "screenlanguage.h"
#include "texthelpers.h"

namespace {

// Taken before main() runs; testSkinColor() needs only its table for that, no application object.
const QColor bg = testSkinColor("bg_eq.png");

} // namespace

class WindowSettings : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        build();
        window->screen = SettingsScreen;
    }
    // Samples the middle of a 10 x 10 mark. The marks have an X of their own but share the
    // cursor's Y: in the spaced skin row 1 is read at x 200 + 5 and y 20 + 30 + 5 = 55.
    QColor markOfRow(int row) const
    {
        const SkinLayout &l = window->layout;
        return pixel(frame(), l.SettingsStatus_X + 5,
                     l.SettingsCursor_Y + row * l.Settings_Interval + 5);
    }
    QColor cursorOfRow(int row) const
    {
        const SkinLayout &l = window->layout;
        return pixel(frame(), l.SettingsCursor_X + 5,
                     l.SettingsCursor_Y + row * l.Settings_Interval + 5);
    }
};

TEST_F(WindowSettings, CursorMarksTheSelectedRow)
{
    for (int selected = 0; selected <= 2; ++selected) {
        // One window serves all three selections, and each row is read each time, so a cursor left
        // behind on the previous row fails as well.
        set_pos = selected;
        window->animate();
        for (int row = 0; row <= 2; ++row)
            EXPECT_EQ(cursorOfRow(row), row == selected ? picture("setcursor.png") : bg)
                << "selected " << selected << ", row " << row;
    }
}

TEST_F(WindowSettings, OnAndOffMarksFollowShuffleAndRepeat)
{
    // The two are set to opposite values and then swapped, so marks drawn on each other's rows
    // would be noticed.
    shuffle = true;
    repeat = false;
    window->animate();
    EXPECT_EQ(markOfRow(0), picture("on.png"));
    EXPECT_EQ(markOfRow(1), picture("off.png"));
    EXPECT_EQ(markOfRow(2), bg); // the equalizer row has no mark

    shuffle = false;
    repeat = true;
    window->animate();
    EXPECT_EQ(markOfRow(0), picture("off.png"));
    EXPECT_EQ(markOfRow(1), picture("on.png"));
}

TEST_F(WindowSettings, LabelsOnTheirRows)
{
    window->animate();
    const SkinLayout &l = window->layout;
    const QImage expected = reference(bg, [&](QPainter &p) {
        p.setFont(window->detailsFont);
        p.setPen(window->detailsColor);
        const char *labels[] = {"Перемешивание", "Повторение", "Эквалайзер"};
        for (int row = 0; row < 3; ++row)
            p.drawText(l.Settings_X, l.Settings_Y + row * l.Settings_Interval + l.DetailsFontSize,
                       QString::fromUtf8(labels[row]));
    });
    // The box ends at x 179, just left of the cursor column. The cursor and the marks are not in
    // the reference and must stay out of the comparison.
    EXPECT_TRUE(sameInBox(frame(), expected, spacedBox::settingsLabels, bg));
}

TEST_F(WindowSettings, LabelsInTheUsersLanguage)
{
    // German stands for a language without labels of its own and is expected in English, while the
    // "C" locale is expected in Russian.
    const struct
    {
        const char *lang;
        const char *labels[3];
    } cases[] = {
        {"en_US.UTF-8", {"Shuffle", "Repeat", "Equalizer"}},
        {"de_DE.UTF-8", {"Shuffle", "Repeat", "Equalizer"}},
        {"ru_RU.UTF-8", {"Перемешивание", "Повторение", "Эквалайзер"}},
        {"C", {"Перемешивание", "Повторение", "Эквалайзер"}},
    };
    const SkinLayout &l = window->layout;
    for (const auto &c : cases) {
        // Has to be in place before animate() draws the labels. The window is not rebuilt between
        // cases, so its labels must follow the change of language by themselves.
        const ScreenLanguage language(c.lang);
        window->animate();
        const QImage expected = reference(bg, [&](QPainter &p) {
            p.setFont(window->detailsFont);
            p.setPen(window->detailsColor);
            for (int row = 0; row < 3; ++row)
                p.drawText(l.Settings_X,
                           l.Settings_Y + row * l.Settings_Interval + l.DetailsFontSize,
                           QString::fromUtf8(c.labels[row]));
        });
        EXPECT_TRUE(sameInBox(frame(), expected, spacedBox::settingsLabels, bg)) << c.lang;
    }
}

TEST_F(WindowSettings, IntervalZeroPutsEverythingOnOneRow)
{
    // Changed on the finished window, not in the skin, so the test relies on animate() taking the
    // interval from the layout at each tick.
    window->layout.Settings_Interval = 0;
    shuffle = true;
    repeat = false;
    set_pos = 2;
    window->animate();
    // Row 1's mark is drawn last and covers row 0's.
    EXPECT_EQ(markOfRow(0), picture("off.png"));
    EXPECT_EQ(cursorOfRow(0), picture("setcursor.png"));
    // Nothing below that row's pictures, and a little room.
    const SkinLayout &l = window->layout;
    // Starts at y 20 + 12 = 32, two pixels below the pictures that fill 20 to 29, and reaches the
    // bottom of the frame. At the usual interval of 30, rows 1 and 2 would lie in it.
    const QRect belowTheRow(0, l.SettingsCursor_Y + 12, 240, 200 - l.SettingsCursor_Y - 12);
    EXPECT_EQ(countIn(frame(), belowTheRow, bg), belowTheRow.width() * belowTheRow.height());
}

TEST_F(WindowSettings, UsesTheEqualizerBackground)
{
    window->animate();
    // A corner that no label, cursor or mark reaches; the two backgrounds differ in colour, so one
    // pixel tells them apart.
    EXPECT_EQ(pixel(frame(), 235, 195), bg);
}
