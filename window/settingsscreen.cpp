// The settings screen: shuffle, repeat and the way to the equalizer.
#include "tovelplayer.h"

#include "texthelpers.h"

void TovelPlayer::paintSettings()
{
    if (!beginFrame())
        return;
    const SkinLayout &l = layout;
    // Labels and their marks stand on two grids of the same row interval.
    auto labelBaseline = [&](int row) {
        return l.Settings_Y + row * l.Settings_Interval + l.DetailsFontSize;
    };
    auto markTop = [&](int row) { return l.SettingsCursor_Y + row * l.Settings_Interval; };

    clipToWindow();
    painter.drawPixmap(0, 0, bgEqPixmap);
    painter.drawPixmap(l.SettingsCursor_X, l.SettingsCursor_Y + l.Settings_Interval * set_pos,
                       setCursorPixmap);

    painter.setFont(detailsFont);
    painter.setPen(detailsColor);
    painter.drawText(l.Settings_X, labelBaseline(0), UTF("Перемешивание"));
    painter.drawPixmap(l.SettingsStatus_X, markTop(0), shuffle ? onPixmap : offPixmap);
    painter.drawText(l.Settings_X, labelBaseline(1), UTF("Повторение"));
    painter.drawPixmap(l.SettingsStatus_X, markTop(1), repeat ? onPixmap : offPixmap);
    painter.drawText(l.Settings_X, labelBaseline(2), UTF("Эквалайзер"));

    endFrame();
}
