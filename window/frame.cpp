// One frame: drawn into backBuffer, then copied to the window where it differs from
// what the window was given last.
#include "tovelplayer.h"

#include "framerotation.h"

#include <QPaintEvent>
#include <QRegion>
#include <QTransform>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

quint64 word(const uchar *at)
{
    quint64 value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Where `frame` differs from `shown` within `area`: one rectangle per run of
// differing rows, from the leftmost to the rightmost differing pixel in them. The
// whole area when the two are not alike in size and format.
QRegion changedRegion(const QImage &frame, const QImage &shown, const QRect &area)
{
    const int bytesPerPixel = frame.depth() / 8;
    if (shown.size() != frame.size() || shown.format() != frame.format() || frame.depth() % 8 != 0)
        return QRegion(area);

    const QRect within = area & frame.rect();
    if (within.isEmpty())
        return QRegion();
    const size_t rowBytes = size_t(within.width()) * bytesPerPixel;
    const qsizetype stride = frame.bytesPerLine();
    const qsizetype start = within.top() * stride + qsizetype(within.left()) * bytesPerPixel;
    const uchar *now = frame.constBits() + start;
    const uchar *before = shown.constBits() + start;
    std::vector<QRect> bands;
    QRect band;
    for (int y = within.top(); y <= within.bottom(); ++y, now += stride, before += stride) {
        if (std::memcmp(now, before, rowBytes) == 0)
            continue;
        // The row differs somewhere: both ends close in eight bytes at a time, then
        // byte by byte.
        size_t first = 0, end = rowBytes;
        while (first + 8 <= rowBytes && word(now + first) == word(before + first))
            first += 8;
        while (now[first] == before[first])
            ++first;
        while (end >= first + 8 && word(now + end - 8) == word(before + end - 8))
            end -= 8;
        while (now[end - 1] == before[end - 1])
            --end;
        const int left = within.left() + int(first) / bytesPerPixel;
        const int right = within.left() + int(end - 1) / bytesPerPixel;
        const QRect row(left, y, right - left + 1, 1);
        if (!band.isNull() && band.bottom() == y - 1) {
            band |= row;
        } else {
            if (!band.isNull())
                bands.push_back(band);
            band = row;
        }
    }
    if (!band.isNull())
        bands.push_back(band);

    // Bands lie apart, one to a row range: a valid region as they are.
    QRegion region;
    region.setRects(bands.data(), int(bands.size()));
    return region;
}

} // namespace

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
    showDrawn({backBuffer.rect()});
}

void TovelPlayer::showDrawn(const std::vector<QRect> &drawn)
{
    for (const QRect &rect : drawn)
        unshownRegion += rect;
    // A hidden window is given the whole frame when it is shown again.
    if (!isVisible())
        return;
    // The window already shows the rest: a frame like the last costs no copy and no
    // flush to the display, and after repaint() the window shows this frame whole.
    QRegion changed;
    {
        const QImage frame = backBuffer.toImage();
        // Of a window given no frame like this one, nothing is known.
        if (shownFrame.size() != frame.size() || shownFrame.format() != frame.format())
            unshownRegion = frame.rect();
        for (const QRect &rect : unshownRegion)
            changed += changedRegion(frame, shownFrame, rect);
    }
    unshownRegion = changed;
    if (changed.isEmpty())
        return;
    paintedRegion = QRegion();
    repaint(rotatedRegion(changed, rotation, backBuffer.size()));
    // What the window was not given stays to be compared again.
    unshownRegion -= paintedRegion;
}

void TovelPlayer::paintEvent(QPaintEvent *event)
{
    if (backBuffer.isNull())
        return;
    // The frame is read through a shallow copy, so the next frame finds it unshared.
    const QImage frame = backBuffer.toImage();
    QPainter windowPainter(this);
    QRegion painted;
    if (rotation == 0) {
        windowPainter.drawImage(0, 0, frame);
        painted = event->region() & frame.rect();
    } else {
        // Each part asked for, turned on its own: a quarter turn of a whole image is an
        // exact copy of its pixels, which a turned painter would only approximate.
        const QSize turned = rotatedSize(frame.size(), rotation);
        const QRegion asked = event->region() & QRect(QPoint(), turned);
        const QTransform turn = QTransform().rotate(rotation);
        for (const QRect &rect : rotatedRegion(asked, (360 - rotation) % 360, turned)) {
            windowPainter.drawImage(rotatedRect(rect, rotation, frame.size()).topLeft(),
                                    frame.copy(rect).transformed(turn));
            painted += rect;
        }
    }

    paintedRegion += painted;
    // What the window is given, as the next frame's comparison needs it. Had it been
    // given only part of a frame of another size, the rest of it is unknown, and the
    // next frame goes to it whole.
    if (shownFrame.size() != frame.size() || shownFrame.format() != frame.format()) {
        shownFrame = (QRegion(frame.rect()) - painted).isEmpty() ? frame.copy() : QImage();
        return;
    }
    const int bytesPerPixel = frame.depth() / 8;
    for (const QRect &rect : painted)
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            std::memcpy(shownFrame.scanLine(y) + rect.left() * bytesPerPixel,
                        frame.constScanLine(y) + rect.left() * bytesPerPixel,
                        size_t(rect.width()) * bytesPerPixel);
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
