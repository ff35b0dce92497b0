// The equalizer screen: ten band bars and the pre-amplification bar; its frame and its
// keys.
#include "tovelplayer.h"

#include "xmmsctrl.h"

namespace {

const double eqStep = 0.25;

// Moves the selected equalizer value by one step. Past a limit the limit is kept and
// the player is not told; a value exactly at a limit is sent.
void changeEqualizerValue(bool up)
{
    const bool preamp = eq_band == preampColumn;
    float &value = preamp ? preamp_val : eq_val[eq_band];
    const float result = static_cast<float>(double(value) + (up ? eqStep : -eqStep));
    const float lowest = preamp ? eqPreampMin : eqBandMin;

    if (up && result > eqMax) {
        value = eqMax;
        return;
    }
    if (!up && result < lowest) {
        value = lowest;
        return;
    }
    value = result;
    if (preamp)
        askPlayer(xmms_remote_set_eq_preamp, value);
    else
        askPlayer(xmms_remote_set_eq_band, eq_band, value);
}

// The cursor runs through the bands to the preamplification and around.
void columnLeft(TovelPlayer &)
{
    eq_band = cursorStep(eq_band, -1, preampColumn);
}

void columnRight(TovelPlayer &)
{
    eq_band = cursorStep(eq_band, 1, preampColumn);
}

// The screen opens on the player's values; eq_band keeps its column, so the cursor
// stands where it stood when the screen was last left.
void readEqualizer(TovelPlayer &)
{
    for (int band = 0; band < eqBandCount; ++band)
        eq_val[band] = askPlayer(xmms_remote_get_eq_band, band);
    preamp_val = askPlayer(xmms_remote_get_eq_preamp);
}

const ScreenKeys equalizerScreenKeys = {
    {
        {Qt::Key_Left, columnLeft},
        {Qt::Key_Right, columnRight},
        {Qt::Key_Up, [](TovelPlayer &) { changeEqualizerValue(true); }},
        {Qt::Key_Down, [](TovelPlayer &) { changeEqualizerValue(false); }},
    },
    {},
};

} // namespace

const ScreenRow equalizerScreenRow = {
    EqualizerScreen, &TovelPlayer::paintEqual, &equalizerScreenKeys, readEqualizer,
    nullptr,         "equalizer.png"};

void TovelPlayer::paintEqual()
{
    if (!beginFrame())
        return;
    const SkinLayout &l = layout;
    // A bar of height h shows the top h rows of the picture, standing on Equal_Y.
    auto drawBar = [&](int column, int h) {
        const int x = l.Equal_X + column * l.Equal_Interval;
        clipTo(x, l.Equal_Y - h, equalWidth, h);
        painter.drawPixmap(x, l.Equal_Y - h, equalPixmap);
    };

    clipToWindow();
    painter.drawPixmap(0, 0, bgEqPixmap);
    painter.drawPixmap(l.EqualCursor_X + l.Equal_Interval * eq_band, l.EqualCursor_Y,
                       equalCursorPixmap);

    // A band bar rises from the bottom of its range, the preamplification bar from 0.
    for (int band = 0; band < eqBandCount; ++band)
        drawBar(band, barLength(equalBandScale,
                                (double(eq_val[band]) - double(eqBandMin)) * eqBarStepsPerUnit));
    drawBar(preampColumn, barLength(equalPreampScale, (double(preamp_val) - double(eqPreampMin)) *
                                                          eqBarStepsPerUnit));

    endFrame();
}
