// The scrolling title drawn once into a strip and shown by copying the part of it
// that the box shows. Where the box lies on rows of one colour each, the text at any
// offset is the same pixels moved by whole columns, so the copy is exactly the frame
// that drawing the text there would give; on anything else the strip is not used.
#ifndef TOVEL_WINDOW_TITLESTRIP_H
#define TOVEL_WINDOW_TITLESTRIP_H

#include "cachedtext.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QString>

class TitleStrip
{
public:
    // Shows in `box` of `frame` (a raster pixmap, not being painted on) the title as
    // a line from box.x() - offset with its baseline `baseline` pixels below the box's
    // top, in `font` and `color`, clipped to the box; `width` is the title's advance.
    // False, with the frame untouched, where the strip cannot stand for drawing it.
    bool show(QPixmap &frame, const QRect &box, int baseline, int offset, int width,
              const QFont &font, const QColor &color, const QString &text);

private:
    bool fits(const QImage &frame, const QRect &box) const;
    bool build(const QImage &frame, const QRect &box, int baseline, int width, const QFont &font,
               const QColor &color, const QString &text);

    // Columns of the strip left of where the text starts.
    static constexpr int margin = 8;

    // What the strip was made of: the box's rows before the text, their place and the
    // text's look.
    QImage under;
    QRect box;
    int baseline = 0;
    int width = 0;
    QFont font;
    QColor color;
    QString text;

    QPixmap strip; // null: none made
    CachedText label;
};

#endif
