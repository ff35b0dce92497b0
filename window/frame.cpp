// One frame: drawn whole into backBuffer, then copied to the window in one piece.
#include "tovelplayer.h"

#include <QRegion>
#include <cmath>

bool TovelPlayer::beginFrame()
{
    if (backBuffer.isNull() || !painter.begin(&backBuffer))
        return false;
    // The start attributes are the window's, as the frame would have on screen.
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    painter.setBackground(palette().brush(backgroundRole()));
    return true;
}

void TovelPlayer::endFrame()
{
    painter.end();
    repaint();
}

void TovelPlayer::clipTo(int x, int y, int w, int h)
{
    // QPainter would take a rectangle of negative size as a normalised one; here it
    // must let nothing through.
    if (w <= 0 || h <= 0)
        painter.setClipRegion(QRegion());
    else
        painter.setClipRect(x, y, w, h);
}

void TovelPlayer::clipToWindow()
{
    clipTo(0, 0, backBuffer.width(), backBuffer.height());
}

int TovelPlayer::barLength(float scale, double value)
{
    // The scale is rounded to 24 bits, so its product may fall a hair short of a
    // whole pixel (215.99998 of 216 at the end of an entry). The exact share lies
    // within that rounding of the product: truncate from its upper bound.
    const double product = double(scale) * value;
    return int(product + std::abs(product) * 0x1p-23);
}
