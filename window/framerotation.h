// The frame turned for a panel mounted sideways: the window shows the portrait frame
// turned clockwise by 0, 90, 180 or 270 degrees, and a rectangle of the frame lies
// where the turn takes it.
#ifndef TOVEL_WINDOW_FRAMEROTATION_H
#define TOVEL_WINDOW_FRAMEROTATION_H

#include <QRect>
#include <QRegion>
#include <QSize>

// `size` turned by `rotation` degrees: width and height swapped for a quarter turn.
QSize rotatedSize(QSize size, int rotation);

// Where `rect` of a picture of `size` lies once the picture is turned clockwise by
// `rotation` degrees. The turn back is rotatedRect(turned, (360 - rotation) % 360,
// rotatedSize(size, rotation)).
QRect rotatedRect(const QRect &rect, int rotation, QSize size);

// Every rectangle of `region` turned as rotatedRect does.
QRegion rotatedRegion(const QRegion &region, int rotation, QSize size);

#endif
