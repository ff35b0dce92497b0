// A text the window draws in every frame, shaped once: the laid-out glyphs are kept
// until the string, the font or the box changes, so that a frame only rasterises
// them. The pixels are those of the QPainter::drawText call each draw stands for.
#ifndef TOVEL_WINDOW_CACHEDTEXT_H
#define TOVEL_WINDOW_CACHEDTEXT_H

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTextLayout>

#include <memory>
#include <optional>

class QPainter;

class CachedText
{
public:
    // As painter.setFont(font) and painter.drawText(origin, text): one line from
    // origin.x() with its baseline at origin.y(), in the painter's pen. Either draw
    // may leave the painter with another font than before.
    void drawLine(QPainter &painter, const QFont &font, const QPointF &origin, const QString &text);
    // As painter.setFont(font) and painter.drawText(box, Qt::AlignCenter, text).
    void drawCentred(QPainter &painter, const QFont &font, const QRect &box, const QString &text);
    // The pixels that drawLine with the same arguments may change, in device pixels: a
    // rectangle around every pixel its glyphs cover; an empty one for an empty text.
    QRect lineReach(QPainter &painter, const QFont &font, const QPointF &origin,
                    const QString &text);

private:
    enum Kind { NoKind, LineKind, CentredKind };

    bool isCurrent(Kind kind, const QPainter &painter, const QFont &font, const QRectF &box,
                   const QString &text) const;
    void remember(Kind kind, const QPainter &painter, const QFont &font, const QRectF &box,
                  const QString &text);
    void prepareLine(QPainter &painter, const QFont &font, const QString &text);
    void prepareCentred(QPainter &painter, const QFont &font, const QRectF &box,
                        const QString &text);

    // What the key was made of.
    Kind kind = NoKind;
    QString text;
    QFont font;
    QRectF box;
    const void *device = nullptr;
    Qt::LayoutDirection direction = Qt::LeftToRight;

    // What a frame draws.
    std::unique_ptr<QTextLayout> layout; // null: nothing to draw
    bool viaPainter = false; // a text the layout would place otherwise: drawn by QPainter
    QPointF lineOrigin;      // of a centred text, where QTextLine::draw puts its line
    bool clipToBox = false;  // the centred text sticks out of its box
    // Of a line, once measured: what its glyphs cover, from the point its layout
    // draws it at.
    std::optional<QRect> ink;
};

#endif
