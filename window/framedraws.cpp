// Drawing a frame again only where its draws differ from the last frame's.
#include "framedraws.h"

#include "cachedtext.h"
#include "titlestrip.h"

#include <QPainter>

// The corners are inclusive, so the width is 0x3fffffff + 0x3fffffff + 1 = 0x7fffffff, the largest
// int: any farther apart and width() would overflow.
const QRect FrameDraws::noClip(QPoint(-0x3fffffff, -0x3fffffff), QPoint(0x3fffffff, 0x3fffffff));

namespace {

// A clip as the draws keep it: QRect's operations would read one of negative size as
// the normalised one, but it must let nothing through.
QRect clipRect(const QRect &clip)
{
    return clip.isEmpty() ? QRect() : clip;
}

// `rects` made apart from each other: each two that overlap become the one that holds
// both.
void mergeOverlapping(std::vector<QRect> &rects)
{
    for (size_t i = 0; i < rects.size(); ++i) {
        for (size_t j = i + 1; j < rects.size(); ++j) {
            if (!rects[i].intersects(rects[j]))
                continue;
            rects[i] |= rects[j];
            rects.erase(rects.begin() + j);
            // The grown one may now overlap one it was compared with before.
            j = i;
        }
    }
}

} // namespace

// Only queues the draw; draw() runs it. The copied pixmap shares its pixels and holds them for as
// long as the draw is kept for comparison.
void FrameDraws::picture(const QPixmap &pixmap, const QPoint &at, const QRect &clip)
{
    Draw d;
    d.kind = Draw::Picture;
    d.pixmap = pixmap;
    d.at = at;
    d.clip = clipRect(clip);
    next.push_back(std::move(d));
}

FrameDraws::Draw FrameDraws::textDraw(Draw::Kind kind, CachedText &label, const QFont &font,
                                      const QColor &color, const QString &text, const QRect &clip)
{
    Draw d;
    d.kind = kind;
    // Kept by address, not copied: the label must live until draw() has run. After that the
    // address is only compared.
    d.label = &label;
    d.font = font;
    d.color = color;
    d.text = text;
    d.clip = clipRect(clip);
    return d;
}

void FrameDraws::line(CachedText &label, const QFont &font, const QColor &color,
                      const QPointF &origin, const QString &text, const QRect &clip)
{
    Draw d = textDraw(Draw::Line, label, font, color, text, clip);
    d.origin = origin;
    next.push_back(std::move(d));
}

void FrameDraws::centred(CachedText &label, const QFont &font, const QColor &color,
                         const QRect &box, const QString &text)
{
    Draw d = textDraw(Draw::Centred, label, font, color, text, box);
    d.box = box;
    next.push_back(std::move(d));
}

void FrameDraws::title(TitleStrip &strip, CachedText &label, const QFont &font, const QColor &color,
                       const QRect &box, int baseline, int offset, int width, const QString &text)
{
    Draw d = textDraw(Draw::Title, label, font, color, text, box);
    d.strip = &strip;
    d.box = box;
    d.baseline = baseline;
    d.offset = offset;
    d.width = width;
    next.push_back(std::move(d));
}

bool FrameDraws::Draw::sameAs(const Draw &o) const
{
    // Pictures compare by cache key, which changes when the pixmap is painted on, label and strip
    // by address. The reach is left out: the new draw has none yet when draw() compares it.
    return kind == o.kind && pixmap.cacheKey() == o.pixmap.cacheKey() && at == o.at &&
           label == o.label && strip == o.strip && origin == o.origin && box == o.box &&
           baseline == o.baseline && offset == o.offset && width == o.width && clip == o.clip &&
           color == o.color && text == o.text && font == o.font;
}

bool FrameDraws::coversWhole(const std::vector<Draw> &draws, const QPixmap &frame)
{
    if (draws.empty())
        return false;
    // Needs the reaches already set. An opaque picture wipes out what the buffer held; a
    // translucent one would blend with the old pixels each time an area is drawn again.
    const Draw &first = draws.front();
    return first.kind == Draw::Picture && !first.pixmap.hasAlphaChannel() &&
           first.reach.contains(frame.rect());
}

QRect FrameDraws::reachOf(Draw &d, QPainter &painter)
{
    switch (d.kind) {
    case Draw::Picture:
        if (d.pixmap.isNull())
            return QRect();
        // Rounded outward, since the device-independent size may be fractional: 101 pixels at
        // ratio 2 are 50.5 wide and reach into 51 columns.
        return QRectF(d.at, d.pixmap.deviceIndependentSize()).toAlignedRect() & d.clip;
    case Draw::Line:
        return d.label->lineReach(painter, d.font, d.origin, d.text) & d.clip;
    case Draw::Centred:
    case Draw::Title:
        return d.clip;
    }
    return noClip;
}

void FrameDraws::run(Draw &d, const QRect &area, QPixmap &frame, QPainter &painter)
{
    const QRect clip = area & d.clip;
    if (clip.isEmpty())
        return;
    if (d.kind == Draw::Title && area.contains(d.box)) {
        // The strip reads the frame, so the painter pauses meanwhile.
        painter.end();
        const bool copied =
            d.strip->show(frame, d.box, d.baseline, d.offset, d.width, d.font, d.color, d.text);
        // begin() resets the painter, so clip and pen are set below for each draw. When nothing
        // was copied, the title goes on as a line.
        painter.begin(&frame);
        if (copied)
            return;
    }
    painter.setClipRect(clip);
    switch (d.kind) {
    case Draw::Picture:
        painter.drawPixmap(d.at, d.pixmap);
        break;
    case Draw::Line:
        painter.setPen(d.color);
        d.label->drawLine(painter, d.font, d.origin, d.text);
        break;
    case Draw::Centred:
        painter.setPen(d.color);
        d.label->drawCentred(painter, d.font, d.box, d.text);
        break;
    case Draw::Title:
        painter.setPen(d.color);
        // With the box at x 10 and an offset of 25 the line starts at -15, and the clip hides what
        // lies left of the box.
        d.label->drawLine(painter, d.font, QPointF(d.box.x() - d.offset, d.box.y() + d.baseline),
                          d.text);
        break;
    }
}

std::vector<QRect> FrameDraws::draw(QPixmap &frame)
{
    std::vector<Draw> draws = std::move(next);
    next.clear();
    std::vector<QRect> areas;
    // Before the painter begins, which gives the buffer another key.
    const bool following = frame.cacheKey() == lastFrameKey;
    QPainter painter;
    if (frame.isNull() || !painter.begin(&frame)) {
        // The queued draws are dropped, and with nothing to compare against, the next frame counts
        // each of its draws as changed.
        last.clear();
        return areas;
    }

    // What each draw reaches, and what the draws that changed reach now and reached
    // before; one like the last frame's reaches what that did.
    std::vector<QRect> changed;
    for (size_t i = 0; i < draws.size(); ++i) {
        // Compared by position: a draw inserted in the middle shifts those behind it, which may
        // then count as changed. That costs drawing, but the picture stays the same.
        const bool same = following && i < last.size() && draws[i].sameAs(last[i]);
        draws[i].reach = same ? last[i].reach : reachOf(draws[i], painter);
        if (same)
            continue;
        // Both places count: a text that moved from columns 10-19 to 15-24 must appear at the new
        // ones and vanish from 10-14.
        changed.push_back(draws[i].reach);
        if (i < last.size())
            changed.push_back(last[i].reach);
    }
    // A frame of 3 draws after one of 5 still has to clear what last[3] and last[4] left.
    for (size_t i = draws.size(); i < last.size(); ++i)
        changed.push_back(last[i].reach);

    if (following && coversWhole(draws, frame)) {
        for (const QRect &reach : changed)
            if (const QRect inFrame = reach & frame.rect(); !inFrame.isEmpty())
                areas.push_back(inFrame);
        mergeOverlapping(areas);
    } else {
        areas.push_back(frame.rect());
    }

    // Unchanged draws that meet the area run again too, in their order, because a background drawn
    // first covers them.
    for (const QRect &area : areas)
        for (Draw &d : draws)
            if (d.reach.intersects(area))
                run(d, area, frame, painter);
    painter.end();

    last = std::move(draws);
    // Read after painting, and even when nothing was drawn, because begin() alone has changed the
    // key.
    lastFrameKey = frame.cacheKey();
    return areas;
}
