// The equalizer screen: ten band bars and the pre-amplification bar.
#include "tovelplayer.h"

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

    // A band bar spans -16 to 16, the preamplification bar 0 to 16; both scales are
    // pixels per tenth of a unit.
    for (int band = 0; band < 10; ++band)
        drawBar(band, barLength(equalBandScale, (double(eq_val[band]) + 16.0) * 10.0));
    drawBar(10, barLength(equalPreampScale, double(preamp_val) * 10.0));

    endFrame();
}
