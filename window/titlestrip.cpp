// Drawing the scrolling title by copying from a strip drawn once.
#include "titlestrip.h"

#include <QPainter>
#include <cstring>

namespace {

// Whether every row of `rect` in `image` is one pixel value repeated.
bool rowsOfOneColour(const QImage &image, const QRect &rect)
{
    const int bytesPerPixel = image.depth() / 8;
    const size_t restBytes = size_t(rect.width() - 1) * bytesPerPixel;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const uchar *row = image.constScanLine(y) + rect.left() * bytesPerPixel;
        // Each pixel equals the one before it: the row against itself one pixel on.
        if (std::memcmp(row, row + bytesPerPixel, restBytes) != 0)
            return false;
    }
    return true;
}

} // namespace

bool TitleStrip::fits(const QImage &frame, const QRect &b) const
{
    if (strip.isNull() || b != box || frame.format() != under.format())
        return false;
    const int bytesPerPixel = frame.depth() / 8;
    const size_t rowBytes = size_t(b.width()) * bytesPerPixel;
    for (int y = 0; y < b.height(); ++y)
        if (std::memcmp(frame.constScanLine(b.top() + y) + b.left() * bytesPerPixel,
                        under.constScanLine(y), rowBytes) != 0)
            return false;
    return true;
}

bool TitleStrip::build(const QImage &frame, const QRect &b, int line, int w, const QFont &f,
                       const QColor &c, const QString &t)
{
    strip = QPixmap();
    if (!rowsOfOneColour(frame, b))
        return false;
    under = frame.copy(b);
    box = b;
    baseline = line;
    width = w;
    font = f;
    color = c;
    text = t;

    // The rows of the box drawn out to the strip's length, in the frame's own format,
    // so that the text is blended onto exactly what it meets in the frame.
    QImage rows(margin + w + margin, b.height(), frame.format());
    const int bytesPerPixel = frame.depth() / 8;
    for (int y = 0; y < b.height(); ++y) {
        const uchar *colour = under.constScanLine(y);
        uchar *row = rows.scanLine(y);
        for (int x = 0; x < rows.width(); ++x)
            std::memcpy(row + x * bytesPerPixel, colour, bytesPerPixel);
    }
    // A pixmap like the frame, so that the text is laid out and blended for the same
    // kind of device.
    QPixmap made(rows.size());
    if (made.toImage().format() != frame.format())
        return false;
    QPainter painter(&made);
    painter.drawImage(0, 0, rows);
    painter.setPen(color);
    label.drawLine(painter, font, QPointF(margin, baseline), text);
    painter.end();
    strip = made;
    return true;
}

bool TitleStrip::show(QPixmap &frame, const QRect &b, int line, int offset, int w, const QFont &f,
                      const QColor &c, const QString &t)
{
    if (b.isEmpty() || w <= 0)
        return false;
    {
        const QImage image = frame.toImage();
        if (!image.rect().contains(b) || image.depth() % 8 != 0)
            return false;
        const bool same = line == baseline && w == width && c == color && t == text && f == font;
        if (!(same && fits(image, b)) && !build(image, b, line, w, f, c, t))
            return false;
    }
    // The box's first column shows the strip's column at the text's start plus the
    // offset; an offset that reaches past the strip keeps the drawing.
    const int from = margin + offset;
    if (from < 0 || from + b.width() > strip.width())
        return false;
    QPainter painter(&frame);
    painter.drawPixmap(b.topLeft(), strip, QRect(from, 0, b.width(), b.height()));
    return true;
}
