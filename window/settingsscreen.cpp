// The settings screen: shuffle, repeat and the way to the equalizer; its frame and
// its keys.
#include "tovelplayer.h"

namespace {

// The rows, top to bottom, as set_pos counts them.
enum SettingsRow { ShuffleRow = 0, RepeatRow = 1, EqualizerRow = 2 };
// Bounds the cursor in rowUp and rowDown; a row added after the equalizer must become the new
// value, or the keys' range stops short of it.
const int lastSettingsRow = EqualizerRow;

// Return acts on the row in set_pos: the first two rows toggle in place and leave this screen
// open, the third switches screens. Any other value does nothing.
void activateRow(TovelPlayer &window)
{
    switch (set_pos) {
    case ShuffleRow:
        window.toggleShuffle();
        break;
    case RepeatRow:
        window.toggleRepeat();
        break;
    case EqualizerRow:
        window.openScreen(EqualizerScreen);
        break;
    default:
        break;
    }
}

void rowUp(TovelPlayer &)
{
    set_pos = cursorStep(set_pos, -1, lastSettingsRow);
}

void rowDown(TovelPlayer &)
{
    set_pos = cursorStep(set_pos, 1, lastSettingsRow);
}

// The empty second list means that no key has a release action here.
const ScreenKeys settingsScreenKeys = {
    {
        {Qt::Key_Return, activateRow},
        {Qt::Key_Up, rowUp},
        {Qt::Key_Down, rowDown},
    },
    {},
};

} // namespace

// The two nulls are the opening hook and the per-tick refresh, neither of which this screen needs.
const ScreenRow settingsScreenRow = {
    SettingsScreen, &TovelPlayer::paintSettings, &settingsScreenKeys, nullptr, nullptr,
    "settings.png"};

void TovelPlayer::paintSettings()
{
    if (!beginFrame())
        return;
    const SkinLayout &l = layout;
    // Labels and their marks stand on two grids of the same row interval.
    auto labelBaseline = [&](int row) {
        // drawText takes a baseline, not a top edge, hence the added font size: with Settings_Y
        // 50, interval 40 and font size 20, row 2 gives 150.
        return l.Settings_Y + row * l.Settings_Interval + l.DetailsFontSize;
    };
    auto markTop = [&](int row) { return l.SettingsCursor_Y + row * l.Settings_Interval; };

    clipToWindow();
    painter.drawPixmap(0, 0, bgEqPixmap);
    // Drawn before the labels, so that text stays on top where they overlap.
    painter.drawPixmap(l.SettingsCursor_X, l.SettingsCursor_Y + l.Settings_Interval * set_pos,
                       setCursorPixmap);

    painter.setFont(detailsFont);
    painter.setPen(detailsColor);
    painter.drawText(l.Settings_X, labelBaseline(ShuffleRow), tr("Перемешивание"));
    painter.drawPixmap(l.SettingsStatus_X, markTop(ShuffleRow), shuffle ? onPixmap : offPixmap);
    painter.drawText(l.Settings_X, labelBaseline(RepeatRow), tr("Повторение"));
    painter.drawPixmap(l.SettingsStatus_X, markTop(RepeatRow), repeat ? onPixmap : offPixmap);
    painter.drawText(l.Settings_X, labelBaseline(EqualizerRow), tr("Эквалайзер"));

    endFrame();
}
