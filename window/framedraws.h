// A frame described as what it draws, in order, so that the next frame is drawn only
// where its draws differ from the last one's.
//
// Each draw changes only the pixels within its reach, and what it makes of a pixel
// depends on that pixel alone. Where a frame starts with an opaque picture over the
// whole buffer, a pixel that no changed draw reaches therefore comes out as it is
// already, and drawing the changed rectangles again, each with every draw that
// reaches it, gives the buffer the frame drawn whole would give it. Anything else
// (the first frame, a buffer something else painted on since, a background that does
// not cover it) is drawn whole.
#ifndef TOVEL_WINDOW_FRAMEDRAWS_H
#define TOVEL_WINDOW_FRAMEDRAWS_H

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPointF>
#include <QRect>
#include <QString>

#include <vector>

class CachedText;
class QPainter;
class TitleStrip;

class FrameDraws
{
public:
    // No clip but the buffer's own.
    static const QRect noClip;

    // The next frame's draws, given in order. A clip without width or height lets
    // nothing through.
    void picture(const QPixmap &pixmap, const QPoint &at, const QRect &clip = noClip);
    // As CachedText::drawLine in `color`.
    void line(CachedText &label, const QFont &font, const QColor &color, const QPointF &origin,
              const QString &text, const QRect &clip = noClip);
    // As CachedText::drawCentred in `color`, clipped to the box.
    void centred(CachedText &label, const QFont &font, const QColor &color, const QRect &box,
                 const QString &text);
    // The scrolling title in `box`: as a line from box.x() - offset, its baseline
    // `baseline` below the box's top, clipped to the box; copied from `strip` where the
    // whole box is drawn and the strip can stand for the line. `width` is its advance.
    void title(TitleStrip &strip, CachedText &label, const QFont &font, const QColor &color,
               const QRect &box, int baseline, int offset, int width, const QString &text);

    // Draws the draws given since the last call into `frame` (a raster pixmap that is
    // not being painted on) and returns the rectangles drawn, apart from each other:
    // none for a frame like the last.
    std::vector<QRect> draw(QPixmap &frame);

private:
    struct Draw
    {
        enum Kind { Picture, Line, Centred, Title };
        Kind kind = Picture;
        QPixmap pixmap;
        QPoint at;
        CachedText *label = nullptr;
        TitleStrip *strip = nullptr;
        QFont font;
        QColor color;
        QPointF origin;
        QRect box; // Centred, Title
        QString text;
        int baseline = 0, offset = 0, width = 0;
        QRect clip = noClip;
        QRect reach; // what it may change; known once drawn

        bool sameAs(const Draw &other) const;
    };

    // A draw of `text` in `label`'s layout, what each kind of text draw shares.
    static Draw textDraw(Draw::Kind kind, CachedText &label, const QFont &font, const QColor &color,
                         const QString &text, const QRect &clip);
    // Whether `draws` start with an opaque picture that covers `frame` whole.
    static bool coversWhole(const std::vector<Draw> &draws, const QPixmap &frame);
    // What `draw` may change, measured with `painter` on the frame.
    static QRect reachOf(Draw &draw, QPainter &painter);
    // Draws `draw` where it meets `area`.
    static void run(Draw &draw, const QRect &area, QPixmap &frame, QPainter &painter);

    std::vector<Draw> next;
    std::vector<Draw> last;
    // The key of the buffer the last frame went to, as that frame left it: any other
    // painting on it, or another buffer, has another.
    qint64 lastFrameKey = 0;
};

#endif
