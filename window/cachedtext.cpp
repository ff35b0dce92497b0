// Shaping a text once and drawing its lines in every frame.
#include "cachedtext.h"

#include <QPainter>
#include <QTextOption>

namespace {

// The font as the painter holds it after setFont: resolved against its device.
QFont painterFont(QPainter &painter, const QFont &font)
{
    painter.setFont(font);
    return painter.font();
}

// The width QPainter gives a line that is not to be wrapped.
const qreal unboundedWidth = 0x01000000;

// `text` laid out as the one line that QPainter would draw; null when the layout
// would not keep it on one line whole.
std::unique_ptr<QTextLayout> oneLineLayout(const QString &text, const QFont &font,
                                           Qt::LayoutDirection direction)
{
    auto layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option;
    option.setTextDirection(direction);
    option.setAlignment(Qt::AlignLeft);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    line.setLineWidth(unboundedWidth);
    line.setPosition(QPointF(0, 0));
    layout->endLayout();
    if (layout->lineCount() != 1 || line.textLength() != text.size())
        return nullptr;
    return layout;
}

} // namespace

bool CachedText::isCurrent(Kind k, const QPainter &painter, const QFont &f, const QRectF &b,
                           const QString &t) const
{
    return kind == k && device == painter.device() && direction == painter.layoutDirection() &&
           box == b && text == t && font == f;
}

void CachedText::remember(Kind k, const QPainter &painter, const QFont &f, const QRectF &b,
                          const QString &t)
{
    kind = k;
    device = painter.device();
    direction = painter.layoutDirection();
    box = b;
    text = t;
    font = f;
    layout.reset();
    viaPainter = false;
    clipToBox = false;
}

void CachedText::drawLine(QPainter &painter, const QFont &f, const QPointF &origin,
                          const QString &t)
{
    if (!isCurrent(LineKind, painter, f, QRectF(), t))
        prepareLine(painter, f, t);
    if (viaPainter) {
        painter.setFont(f);
        painter.drawText(origin, t);
    } else if (layout) {
        // The layout puts the line's top at the given point, its baseline one
        // ascent lower.
        const QTextLine line = layout->lineAt(0);
        line.draw(&painter, QPointF(origin.x(), origin.y() - line.ascent()));
    }
}

void CachedText::prepareLine(QPainter &painter, const QFont &f, const QString &t)
{
    remember(LineKind, painter, f, QRectF(), t);
    if (t.isEmpty())
        return;
    // QPainter::drawText(QPointF, ...) lays out no tabs, objects or line breaks; a
    // layout would, so such a text keeps the painter's way.
    for (const QChar c : t) {
        if (c == u'\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator ||
            c == QChar::ObjectReplacementCharacter) {
            viaPainter = true;
            return;
        }
    }
    layout = oneLineLayout(t, painterFont(painter, f), direction);
    viaPainter = !layout;
}

void CachedText::drawCentred(QPainter &painter, const QFont &f, const QRect &b, const QString &t)
{
    const QRectF r(b);
    if (!isCurrent(CentredKind, painter, f, r, t))
        prepareCentred(painter, f, r, t);
    if (viaPainter) {
        painter.setFont(f);
        painter.drawText(b, Qt::AlignCenter, t);
        return;
    }
    if (!layout)
        return;
    if (clipToBox) {
        painter.save();
        painter.setClipRect(r, Qt::IntersectClip);
    }
    layout->lineAt(0).draw(&painter, lineOrigin);
    if (clipToBox)
        painter.restore();
}

void CachedText::prepareCentred(QPainter &painter, const QFont &f, const QRectF &r,
                                const QString &t)
{
    remember(CentredKind, painter, f, r, t);
    if (t.isEmpty())
        return;
    // QPainter formats a text into a rectangle: carriage returns and tabs become
    // spaces, newlines break lines and U+009C separates variants. Such a text keeps
    // the painter's way; a plain one is laid out once, as one line.
    for (const QChar c : t) {
        if (c == u'\r' || c == u'\t' || c == u'\n' || c == QChar(0x9c) ||
            c == QChar::LineSeparator || c == QChar::ParagraphSeparator ||
            c == QChar::ObjectReplacementCharacter) {
            viaPainter = true;
            return;
        }
    }
    layout = oneLineLayout(t, painterFont(painter, f), direction);
    if (!layout) {
        viaPainter = true;
        return;
    }
    const QTextLine line = layout->lineAt(0);
    // Centred in the box as QPainter centres it, clipped to the box only when it
    // sticks out.
    const qreal width = line.naturalTextWidth();
    const qreal height = line.ascent() + line.descent();
    const qreal yoff = (r.height() - height) / 2;
    clipToBox = !r.contains(QRectF(r.x() + (r.width() - width) / 2, r.y() + yoff, width, height));
    lineOrigin = QPointF(r.x() + (r.width() - line.horizontalAdvance()) / 2, r.y() + yoff);
}
