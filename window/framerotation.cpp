/*
 * Computes where a clockwise turn takes the sizes, rectangles and regions of a picture; a region
 * goes through rotatedRect() one rectangle at a time.
 */
#include "framerotation.h"

QSize rotatedSize(QSize size, int rotation)
{
    return rotation == 90 || rotation == 270 ? size.transposed() : size;
}

QRect rotatedRect(const QRect &rect, int rotation, QSize size)
{
    switch (rotation) {
    case 90:
        // The bottom edge becomes the left one: in a 240x320 picture, a 30x40 rectangle at (10,
        // 20) goes to x = 320 - 20 - 40 = 260, y = 10, sized 40x30.
        return QRect(size.height() - rect.y() - rect.height(), rect.x(), rect.height(),
                     rect.width());
    case 180:
        return QRect(size.width() - rect.x() - rect.width(),
                     size.height() - rect.y() - rect.height(), rect.width(), rect.height());
    case 270:
        return QRect(rect.y(), size.width() - rect.x() - rect.width(), rect.height(), rect.width());
    default:
        return rect;
    }
}

QRegion rotatedRegion(const QRegion &region, int rotation, QSize size)
{
    if (rotation == 0)
        return region;
    QRegion turned;
    for (const QRect &rect : region)
        turned += rotatedRect(rect, rotation, size);
    return turned;
}
