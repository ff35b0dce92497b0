// Shaping a text once and drawing its lines in every frame.
#include "cachedtext.h"

#include <QFontMetricsF>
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

std::unique_ptr<QTextLayout> newLayout(const QString &text, const QFont &font,
                                       Qt::LayoutDirection direction)
{
    auto layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option;
    option.setTextDirection(direction);
    option.setAlignment(Qt::AlignLeft);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    return layout;
}

// The width QPainter gives a line that is not to be wrapped.
const qreal unboundedWidth = 0x01000000;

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
    lineOrigins.clear();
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
    layout = newLayout(t, painterFont(painter, f), direction);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    line.setLineWidth(unboundedWidth);
    line.setPosition(QPointF(0, 0));
    layout->endLayout();
    if (layout->lineCount() != 1 || line.textLength() != t.size()) {
        layout.reset();
        viaPainter = true;
    }
}

void CachedText::drawCentred(QPainter &painter, const QFont &f, const QRect &b, const QString &t)
{
    const QRectF r(b);
    if (!isCurrent(CentredKind, painter, f, r, t))
        prepareCentred(painter, f, r, t);
    if (!layout)
        return;
    if (clipToBox) {
        painter.save();
        painter.setClipRect(r, Qt::IntersectClip);
    }
    for (int i = 0; i < lineOrigins.size(); ++i)
        layout->lineAt(i).draw(&painter, lineOrigins.at(i));
    if (clipToBox)
        painter.restore();
}

void CachedText::prepareCentred(QPainter &painter, const QFont &f, const QRectF &r,
                                const QString &t)
{
    remember(CentredKind, painter, f, r, t);
    const QFont resolved = painterFont(painter, f);
    const QFontMetricsF metrics(resolved);

    // As QPainter formats a text into a rectangle: carriage returns and tabs become
    // spaces, newlines line breaks, and U+009C separates variants of the text from
    // which the first that fits is shown (the last if none does).
    QString prepared = t;
    for (QChar &c : prepared) {
        if (c == u'\r' || c == u'\t')
            c = u' ';
        else if (c == u'\n')
            c = QChar::LineSeparator;
    }
    const QStringList variants = prepared.split(QChar(0x9c));

    for (int v = 0; v < variants.size(); ++v) {
        const QString &variant = variants.at(v);
        const bool last = v == variants.size() - 1;
        auto candidate = newLayout(variant, resolved, direction);
        qreal height = 0;
        qreal width = 0;
        if (variant.isEmpty()) {
            height = metrics.height();
        } else {
            candidate->beginLayout();
            const qreal leading = metrics.leading();
            height = -leading;
            for (;;) {
                QTextLine line = candidate->createLine();
                if (!line.isValid())
                    break;
                line.setLineWidth(unboundedWidth);
                height += leading;
                // Lines start on whole pixels.
                height = qCeil(height);
                line.setPosition(QPointF(0, height));
                height += line.ascent() + line.descent();
                width = qMax(width, line.naturalTextWidth());
                if (height >= r.height())
                    break;
            }
            candidate->endLayout();
        }
        const qreal yoff = (r.height() - height) / 2;
        const QRectF bounds(r.x() + (r.width() - width) / 2, r.y() + yoff, width, height);
        const bool fits = r.contains(bounds);
        if (!last && !fits)
            continue;
        if (variant.isEmpty())
            return;
        clipToBox = !fits;
        for (int i = 0; i < candidate->lineCount(); ++i) {
            const qreal xoff = (r.width() - candidate->lineAt(i).horizontalAdvance()) / 2;
            lineOrigins.append(QPointF(r.x() + xoff, r.y() + yoff));
        }
        layout = std::move(candidate);
        return;
    }
}
