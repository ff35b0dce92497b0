// One frame: drawn whole into backBuffer, then copied to the window in one piece.
#include "tovelplayer.h"

#include <QRegion>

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
