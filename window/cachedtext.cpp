// Shaping a text once and drawing its lines in every frame.
#include "cachedtext.h"

#include <QImage>
#include <QPainter>
#include <QTextOption>
#include <QtMath>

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

// A reach that holds every pixel.
const QRect everywhere(QPoint(-0x3fffffff, -0x3fffffff), QPoint(0x3fffffff, 0x3fffffff));

// Beyond what a line's glyphs cover when drawn from a whole pixel: a shift of less
// than a pixel when drawn from elsewhere, and a pixel of filtering of subpixel
// antialiasing.
const int inkMargin = 2;

// What `line` covers about the start of its baseline, where that lies on a whole
// pixel: drawn alone onto a clear picture with room all round, read back where it
// left any coverage. Empty for none, everywhere where the room was not enough to tell.
QRect coveredPixels(const QTextLine &line)
{
    const int height = qCeil(line.ascent() + line.descent());
    const int room = height + 8;
    const QPoint baseline(room, room + qCeil(line.ascent()));
    QImage probe(qCeil(line.naturalTextWidth()) + 2 * room, height + 2 * room + 1,
                 QImage::Format_ARGB32_Premultiplied);
    if (probe.isNull())
        return everywhere;
    probe.fill(Qt::transparent);
    {
        QPainter painter(&probe);
        painter.setPen(Qt::black);
        line.draw(&painter, QPointF(baseline.x(), baseline.y() - line.ascent()));
    }
    int left = probe.width(), right = -1, top = probe.height(), bottom = -1;
    for (int y = 0; y < probe.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(probe.constScanLine(y));
        for (int x = 0; x < probe.width(); ++x) {
            if (qAlpha(row[x]) == 0)
                continue;
            left = qMin(left, x), right = qMax(right, x);
            top = qMin(top, y), bottom = qMax(bottom, y);
        }
    }
    if (right < 0)
        return QRect();
    if (left == 0 || top == 0 || right == probe.width() - 1 || bottom == probe.height() - 1)
        return everywhere;
    return QRect(QPoint(left, top) - baseline, QPoint(right, bottom) - baseline);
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
    ink.reset();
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

QRect CachedText::lineReach(QPainter &painter, const QFont &f, const QPointF &origin,
                            const QString &t)
{
    if (!isCurrent(LineKind, painter, f, QRectF(), t))
        prepareLine(painter, f, t);
    // What the painter lays out is not measured: it may reach anywhere.
    if (viaPainter)
        return everywhere;
    if (!layout)
        return QRect();
    if (!ink)
        ink = coveredPixels(layout->lineAt(0));
    if (ink->isEmpty() || *ink == everywhere)
        return *ink;
    const QPoint at(qFloor(origin.x()), qFloor(origin.y()));
    return ink->translated(at).adjusted(-inkMargin, -inkMargin, inkMargin, inkMargin);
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
