// Draws Tovel's shipped skins: the pictures of the skin's table and the skin.ini that
// places them, written into the folder named on the command line. The layouts below
// are the one source of both, so pictures and positions always agree. "default" is
// the skin without a cover; "cover" makes room for the playing entry's cover.
//
//     tovel-draw-skin OUTPUT_DIR [default|cover]
#include "skinlayout.h"
#include "skinpictures.h"
#include "systemfont.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>

namespace {

constexpr int ScreenW = screenWidth;
constexpr int ScreenH = screenHeight;

// Palette: a dark blue-grey ground, one cyan accent, amber for pause, red for mute.
const QColor groundTop(18, 23, 31);
const QColor groundBottom(9, 12, 17);
const QColor panelFill(22, 28, 37);
const QColor panelEdge(38, 47, 60);
const QColor ghost(44, 54, 68);
const QColor dimText(92, 106, 122);
const QColor iconLight(214, 222, 230);
const QColor accent(46, 196, 230);
const QColor accentLight(160, 236, 250);
const QColor accentDeep(18, 96, 128);
const QColor amber(242, 184, 75);
const QColor alarm(229, 84, 106);

// Picture sizes.
const QSize stateSize(72, 72);   // play, pause, stop
const QSize seekSize(56, 56);    // next, prew, forward, rewind
const QSize modeSize(22, 16);    // shuffle, repeat
const QSize speakerSize(26, 20); // volume, mute
const QSize volumeBarSize(140, 10);
const QSize progressBarSize(216, 6);
const QSize equalSize(14, 192);
const QSize equalCursorSize(20, 214);
const QSize setCursorSize(224, 32);
const QSize switchSize(40, 32); // on, off

// Volume bar: segments of this pitch, one gap pixel each.
constexpr int volumeSegment = 7;
// Equalizer bar: segments of this pitch (6 px = 1 dB at 192 px for 32 dB).
constexpr int equalSegment = 6;

QString colorText(const QColor &c)
{
    return QString::asprintf("%03d,%03d,%03d", c.red(), c.green(), c.blue());
}

// Positions, font sizes and colours. Font sizes count one point per pixel, in the
// system font's light face; a text's baseline is at Y + its size. The title box is
// the title font's ascent and descent plus one pixel: a centred title then shares the
// scrolling title's baseline, and both show the accents of capitals (a pixel above
// the ascent) and the descenders.
SkinDefinition defaultSkin()
{
    SkinDefinition skin;
    SkinLayout &l = skin.layout;
    l.PlayPauseButton_X = 84, l.PlayPauseButton_Y = 156;
    l.NextButton_X = 166, l.NextButton_Y = 164;
    l.PrewButton_X = 18, l.PrewButton_Y = 164;
    l.VolumeBar_X = 44, l.VolumeBar_Y = 264;
    l.VolumeText_X = 192, l.VolumeText_Y = 257;
    l.VolumeMute_X = 12, l.VolumeMute_Y = 259;
    l.TrackTime_X = 176, l.TrackTime_Y = 107;
    l.ProgressBar_X = 12, l.ProgressBar_Y = 136;
    l.CurrentTime_X = 12, l.CurrentTime_Y = 93;
    l.Shuffle_X = 10, l.Shuffle_Y = 5;
    l.Repeat_X = 38, l.Repeat_Y = 5;
    l.Equal_Interval = 20, l.Equal_X = 13, l.Equal_Y = 282;
    l.EqualCursor_X = 10, l.EqualCursor_Y = 80;
    l.Settings_Interval = 42, l.Settings_X = 40, l.Settings_Y = 49;
    l.SettingsCursor_X = 8, l.SettingsCursor_Y = 40, l.SettingsStatus_X = 186;
    l.PlaylistDetail_X = 172, l.PlaylistDetail_Y = 3;
    l.TrackDetail_X = 12, l.TrackDetail_Y = 63;
    l.NameText_X = 12, l.NameText_Y = 39, l.NameText_W = 216, l.NameText_H = 20;
    l.NameFontSize = 15, l.VolumeFontSize = 13, l.DetailsFontSize = 12;
    l.CurrentTimeFontSize = 29, l.TrackTimeFontSize = 15;

    skin.nameColorText = colorText(QColor(238, 242, 246));
    skin.volumeColorText = colorText(QColor(205, 214, 226));
    skin.detailsColorText = colorText(QColor(178, 192, 208));
    skin.currentTimeColorText = colorText(accentLight);
    skin.trackTimeColorText = colorText(QColor(178, 192, 208));
    return skin;
}

// The default skin's pictures with a cover box at the top left, the times beside it
// and the rest of the player screen moved down; the settings and equalizer screens
// are the default skin's.
SkinDefinition coverSkin()
{
    SkinDefinition skin = defaultSkin();
    SkinLayout &l = skin.layout;
    skin.cover = {12, 28, 96, 96};
    l.CurrentTime_X = 120, l.CurrentTime_Y = 40;
    l.TrackTime_X = 132, l.TrackTime_Y = 84;
    l.ProgressBar_X = 12, l.ProgressBar_Y = 132;
    l.NameText_X = 12, l.NameText_Y = 151;
    l.TrackDetail_X = 12, l.TrackDetail_Y = 175;
    l.PlayPauseButton_X = 84, l.PlayPauseButton_Y = 204;
    l.NextButton_X = 166, l.NextButton_Y = 212;
    l.PrewButton_X = 18, l.PrewButton_Y = 212;
    l.VolumeBar_X = 44, l.VolumeBar_Y = 285;
    l.VolumeText_X = 192, l.VolumeText_Y = 278;
    l.VolumeMute_X = 12, l.VolumeMute_Y = 280;
    return skin;
}

// The skin being drawn, chosen on the command line.
SkinDefinition skin;
const SkinLayout &layout = skin.layout;
const char *skinName = "default";

QImage canvas(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Runs `draw` with an antialiased painter on a transparent picture of `size`.
QImage paint(QSize size, const std::function<void(QPainter &)> &draw)
{
    QImage image = canvas(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    draw(p);
    return image;
}

// The marks drawn into the pictures are in the family of the window's texts.
QFont markFont(int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont font = systemFont(pixelSize);
    font.setWeight(weight);
    return font;
}

// --- symbols, drawn into a box so that every picture can reuse them ---

QPainterPath triangleRight(QRectF box)
{
    QPainterPath path;
    path.moveTo(box.left(), box.top());
    path.lineTo(box.right(), box.center().y());
    path.lineTo(box.left(), box.bottom());
    path.closeSubpath();
    return path;
}

QPainterPath triangleLeft(QRectF box)
{
    QPainterPath path;
    path.moveTo(box.right(), box.top());
    path.lineTo(box.left(), box.center().y());
    path.lineTo(box.right(), box.bottom());
    path.closeSubpath();
    return path;
}

// Two triangles pointing right (or left), optionally with a bar at the tip: the
// skip and seek symbols.
QPainterPath doubleArrow(QPointF centre, qreal size, bool right, bool withBar)
{
    const qreal h = size;
    const qreal w = size * 0.62;
    const qreal bar = withBar ? size * 0.16 : 0;
    const qreal total = 2 * w + (withBar ? bar + size * 0.06 : 0);
    qreal x = centre.x() - total / 2;
    const qreal top = centre.y() - h / 2;
    QPainterPath path;
    if (!right && withBar) {
        path.addRect(QRectF(x, top, bar, h));
        x += bar + size * 0.06;
    }
    for (int i = 0; i < 2; ++i) {
        QRectF box(x + i * w, top, w, h);
        path.addPath(right ? triangleRight(box) : triangleLeft(box));
    }
    if (right && withBar)
        path.addRect(QRectF(x + 2 * w + size * 0.06, top, bar, h));
    return path;
}

void drawRoundButton(QPainter &p, QSize size, qreal ring, const QColor &ringColor, bool filled)
{
    const QRectF outer = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(1.5, 1.5, -1.5, -1.5);
    QRadialGradient shade(outer.center() - QPointF(0, outer.height() * 0.25), outer.width() * 0.75);
    if (filled) {
        shade.setColorAt(0, accentLight);
        shade.setColorAt(1, accent);
    } else {
        shade.setColorAt(0, QColor(40, 50, 63));
        shade.setColorAt(1, QColor(20, 25, 33));
    }
    p.setPen(QPen(ringColor, ring));
    p.setBrush(shade);
    p.drawEllipse(outer);
}

QImage stateButton(const QColor &ringColor, const std::function<QPainterPath(QRectF)> &symbol)
{
    return paint(stateSize, [&](QPainter &p) {
        drawRoundButton(p, stateSize, 2.5, ringColor, false);
        p.setPen(Qt::NoPen);
        p.setBrush(ringColor);
        p.drawPath(symbol(QRectF(0, 0, stateSize.width(), stateSize.height())));
    });
}

QImage seekButton(bool right, bool withBar, bool active)
{
    return paint(seekSize, [&](QPainter &p) {
        drawRoundButton(p, seekSize, 1.5, active ? accentLight : panelEdge.lighter(150), active);
        p.setPen(Qt::NoPen);
        p.setBrush(active ? groundBottom : iconLight);
        const QPointF centre(seekSize.width() / 2.0, seekSize.height() / 2.0);
        p.drawPath(doubleArrow(centre, 20, right, withBar));
    });
}

// Crossing arrows.
void drawShuffle(QPainter &p, const QColor &color)
{
    p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath a, b;
    a.moveTo(1, 3.5);
    a.cubicTo(9, 3.5, 10, 12.5, 17, 12.5);
    b.moveTo(1, 12.5);
    b.cubicTo(9, 12.5, 10, 3.5, 17, 3.5);
    p.drawPath(a);
    p.drawPath(b);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(triangleRight(QRectF(16, 0.5, 5, 6)));
    p.drawPath(triangleRight(QRectF(16, 9.5, 5, 6)));
}

// A loop with an arrow head.
void drawRepeat(QPainter &p, const QColor &color)
{
    p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath loop;
    loop.moveTo(14, 3.5);
    loop.lineTo(6, 3.5);
    loop.arcTo(QRectF(1.5, 3.5, 9, 9), 90, 180);
    loop.lineTo(16, 12.5);
    loop.arcTo(QRectF(11.5, 3.5, 9, 9), 270, 90);
    p.drawPath(loop);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(triangleRight(QRectF(12.5, 0.5, 5, 6)));
}

void drawSpeaker(QPainter &p, const QColor &color)
{
    QPainterPath body;
    body.moveTo(1, 7);
    body.lineTo(5, 7);
    body.lineTo(11, 2);
    body.lineTo(11, 18);
    body.lineTo(5, 13);
    body.lineTo(1, 13);
    body.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(body);
}

// Gear of the settings key hint.
void drawGear(QPainter &p, QPointF c, qreal r, const QColor &color)
{
    p.save();
    p.translate(c);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    for (int i = 0; i < 6; ++i) {
        p.drawRect(QRectF(-r * 0.22, -r, r * 0.44, r * 2));
        p.rotate(30);
    }
    p.drawEllipse(QPointF(0, 0), r * 0.78, r * 0.78);
    p.setBrush(groundBottom);
    p.drawEllipse(QPointF(0, 0), r * 0.32, r * 0.32);
    p.restore();
}

void drawSegments(QPainter &p, QRect area, int pitch, const QBrush &brush)
{
    p.setPen(Qt::NoPen);
    p.setBrush(brush);
    for (int x = area.left(); x + pitch - 1 <= area.right() + 1; x += pitch)
        p.drawRoundedRect(QRectF(x, area.top(), pitch - 1, area.height()), 1, 1);
}

// --- the pictures ---

// Ground shared by both backgrounds: a vertical gradient with a header strip.
void drawGround(QPainter &p)
{
    QLinearGradient ground(0, 0, 0, ScreenH);
    ground.setColorAt(0, groundTop);
    ground.setColorAt(1, groundBottom);
    p.fillRect(0, 0, ScreenW, ScreenH, ground);

    QLinearGradient header(0, 0, 0, 26);
    header.setColorAt(0, QColor(30, 37, 48));
    header.setColorAt(1, QColor(22, 28, 37));
    p.fillRect(0, 0, ScreenW, 26, header);
    p.fillRect(0, 26, ScreenW, 1, panelEdge);
    p.fillRect(0, ScreenH - 20, ScreenW, 1, QColor(28, 35, 45));
}

void drawKeyHint(QPainter &p, int x, const QString &key)
{
    p.setFont(markFont(9, QFont::Bold));
    const QRectF keyBox(x, ScreenH - 15, 18, 11);
    p.setPen(QPen(dimText, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(keyBox.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    p.drawText(keyBox, Qt::AlignCenter, key);
}

QImage playerBackground()
{
    return paint(QSize(ScreenW, ScreenH), [](QPainter &p) {
        drawGround(p);

        // Ghosts of the mode marks, so that a mark lights up in place when on.
        p.save();
        p.translate(layout.Shuffle_X, layout.Shuffle_Y);
        drawShuffle(p, ghost);
        p.restore();
        p.save();
        p.translate(layout.Repeat_X, layout.Repeat_Y);
        drawRepeat(p, ghost);
        p.restore();

        // Playlist symbol in front of the position text.
        p.setPen(Qt::NoPen);
        p.setBrush(dimText);
        const int listX = layout.PlaylistDetail_X - 16;
        for (int i = 0; i < 3; ++i) {
            p.drawRect(QRectF(listX, 8 + i * 4, 2, 2));
            p.drawRect(QRectF(listX + 4, 8 + i * 4, 8, 2));
        }

        // Title panel holding the title and the stream details.
        const int panelTop = layout.NameText_Y - 7;
        const QRectF panel(6, panelTop, ScreenW - 12,
                           layout.TrackDetail_Y + layout.DetailsFontSize + 11 - panelTop);
        p.setPen(QPen(panelEdge, 1));
        p.setBrush(panelFill);
        p.drawRoundedRect(panel.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);

        // A frame round the cover box.
        if (skin.cover.shown()) {
            const CoverBox &c = skin.cover;
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(
                QRectF(c.Cover_X - 2.5, c.Cover_Y - 2.5, c.Cover_W + 5, c.Cover_H + 5), 4, 4);
        }

        // Empty track of the progress bar.
        const QRectF track(QPointF(layout.ProgressBar_X, layout.ProgressBar_Y),
                           QSizeF(progressBarSize));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(32, 40, 52));
        p.drawRoundedRect(track, 3, 3);

        // Separator between track length and elapsed time.
        p.setFont(markFont(14));
        p.setPen(dimText);
        p.drawText(
            QPointF(layout.TrackTime_X - 12, layout.TrackTime_Y + layout.TrackTimeFontSize + 1),
            "/");

        // Empty segments of the volume bar.
        drawSegments(p, QRect(QPoint(layout.VolumeBar_X, layout.VolumeBar_Y), volumeBarSize),
                     volumeSegment, QColor(32, 40, 52));

        // Footer: settings key hint and the name.
        drawKeyHint(p, 10, "F1");
        drawGear(p, QPointF(38, ScreenH - 9.5), 4.5, dimText);
        p.setFont(markFont(9, QFont::Bold));
        p.setPen(ghost.lighter(130));
        QFont name = markFont(9, QFont::Bold);
        name.setLetterSpacing(QFont::AbsoluteSpacing, 3);
        p.setFont(name);
        p.drawText(QRectF(0, ScreenH - 18, ScreenW - 10, 16), Qt::AlignRight | Qt::AlignVCenter,
                   "TOVEL");
    });
}

QImage settingsBackground()
{
    return paint(QSize(ScreenW, ScreenH), [](QPainter &p) {
        drawGround(p);
        // The back key hint serves both screens drawn on this ground: F2 returns to
        // the player from either.
        drawKeyHint(p, 10, "F2");
        p.setPen(Qt::NoPen);
        p.setBrush(dimText);
        p.drawPath(triangleLeft(QRectF(34, ScreenH - 14, 6, 9)));
        p.drawRect(QRectF(39, ScreenH - 11, 6, 3));
        // A faint line marks the equalizer's 0 dB level.
        const int zero = layout.Equal_Y - equalSize.height() / 2;
        p.setPen(QPen(QColor(34, 42, 54), 1, Qt::DashLine));
        p.drawLine(QPointF(8, zero + 0.5), QPointF(ScreenW - 8, zero + 0.5));
    });
}

QImage volumeBar()
{
    return paint(volumeBarSize, [](QPainter &p) {
        QLinearGradient fill(0, 0, volumeBarSize.width(), 0);
        fill.setColorAt(0, accentDeep);
        fill.setColorAt(0.6, accent);
        fill.setColorAt(1, accentLight);
        drawSegments(p, QRect(QPoint(0, 0), volumeBarSize), volumeSegment, fill);
    });
}

QImage progressBar()
{
    return paint(progressBarSize, [](QPainter &p) {
        QLinearGradient fill(0, 0, progressBarSize.width(), 0);
        fill.setColorAt(0, accentDeep);
        fill.setColorAt(1, accentLight);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(progressBarSize)), 3, 3);
        p.setBrush(QColor(255, 255, 255, 60));
        p.drawRect(QRectF(2, 1, progressBarSize.width() - 4, 1));
    });
}

// One equalizer bar. The screen shows its top rows standing on the base line, so
// every bar has the bright cap on top and fades towards the base.
QImage equalBar()
{
    return paint(equalSize, [](QPainter &p) {
        QLinearGradient fill(0, 0, 0, equalSize.height());
        fill.setColorAt(0, accentLight);
        fill.setColorAt(0.25, accent);
        fill.setColorAt(1, accentDeep);
        p.setPen(Qt::NoPen);
        for (int y = 0; y < equalSize.height(); y += equalSegment) {
            p.setBrush(fill);
            p.drawRect(QRectF(0, y, equalSize.width(), equalSegment - 1));
        }
        // A light edge on the left gives the bar some body.
        p.setBrush(QColor(255, 255, 255, 50));
        for (int y = 0; y < equalSize.height(); y += equalSegment)
            p.drawRect(QRectF(1, y, 2, equalSegment - 1));
    });
}

QImage equalCursor()
{
    return paint(equalCursorSize, [](QPainter &p) {
        const qreal columnH = equalCursorSize.height() - 12;
        QLinearGradient glow(0, 0, 0, columnH);
        glow.setColorAt(0, QColor(46, 196, 230, 10));
        glow.setColorAt(1, QColor(46, 196, 230, 70));
        p.setPen(QPen(QColor(46, 196, 230, 110), 1));
        p.setBrush(glow);
        p.drawRoundedRect(QRectF(0.5, 0.5, equalCursorSize.width() - 1, columnH - 1), 4, 4);
        // Marker under the base line.
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        QPainterPath mark;
        const qreal cx = equalCursorSize.width() / 2.0;
        mark.moveTo(cx, columnH + 2);
        mark.lineTo(cx + 5, columnH + 9);
        mark.lineTo(cx - 5, columnH + 9);
        mark.closeSubpath();
        p.drawPath(mark);
    });
}

QImage setCursor()
{
    return paint(setCursorSize, [](QPainter &p) {
        const QRectF box(0.5, 0.5, setCursorSize.width() - 1, setCursorSize.height() - 1);
        QLinearGradient fill(0, 0, setCursorSize.width(), 0);
        fill.setColorAt(0, QColor(46, 196, 230, 90));
        fill.setColorAt(1, QColor(46, 196, 230, 25));
        p.setPen(QPen(QColor(46, 196, 230, 150), 1));
        p.setBrush(fill);
        p.drawRoundedRect(box, 6, 6);
        p.setPen(QPen(accentLight, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const qreal cy = setCursorSize.height() / 2.0;
        QPainterPath chevron;
        chevron.moveTo(13, cy - 6);
        chevron.lineTo(19, cy);
        chevron.lineTo(13, cy + 6);
        p.setBrush(Qt::NoBrush);
        p.drawPath(chevron);
    });
}

QImage toggleSwitch(bool on)
{
    return paint(switchSize, [on](QPainter &p) {
        const QRectF track(3, (switchSize.height() - 18) / 2.0, 34, 18);
        p.setPen(QPen(on ? accentLight : QColor(70, 82, 98), 1));
        p.setBrush(on ? accent : QColor(42, 51, 64));
        p.drawRoundedRect(track, 9, 9);
        const QPointF knob(on ? track.right() - 9 : track.left() + 9, track.center().y());
        p.setPen(Qt::NoPen);
        p.setBrush(on ? QColor(250, 252, 255) : QColor(140, 152, 168));
        p.drawEllipse(knob, 6.5, 6.5);
    });
}

// The cover box of an entry without a cover: a ghost of a note on the panel's fill.
QImage noCover()
{
    const QSize size(skin.cover.Cover_W, skin.cover.Cover_H);
    return paint(size, [&](QPainter &p) {
        p.fillRect(QRect(QPoint(0, 0), size), panelFill);
        const qreal u = std::min(size.width(), size.height()) / 8.0;
        p.setPen(Qt::NoPen);
        p.setBrush(ghost);
        p.drawEllipse(QRectF(2.2 * u, 5 * u, 2.2 * u, 1.7 * u));
        p.drawRect(QRectF(3.9 * u, 2 * u, 0.5 * u, 3.8 * u));
        QPainterPath flag;
        flag.moveTo(4.4 * u, 2 * u);
        flag.cubicTo(5.4 * u, 2.6 * u, 6 * u, 3.2 * u, 5.6 * u, 4.6 * u);
        flag.cubicTo(5.6 * u, 3.6 * u, 5 * u, 3.2 * u, 4.4 * u, 3.1 * u);
        flag.closeSubpath();
        p.drawPath(flag);
    });
}

bool save(const QImage &image, const QDir &dir, const char *name)
{
    if (!image.save(dir.filePath(name), "PNG")) {
        std::fprintf(stderr, "tovel-draw-skin: cannot write %s\n", qPrintable(dir.filePath(name)));
        return false;
    }
    return true;
}

bool writeSkinIni(const QDir &dir)
{
    QFile file(dir.filePath("skin.ini"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate))
        return false;
    QTextStream out(&file);
    // Written for a skin author: what the keys mean and where the rest is told.
    out << "; Tovel's " << skinName
        << " skin, 240 x 320. To make your own, copy this folder\n"
           "; under a new name, edit the pictures and the positions below, and name\n"
           "; it in CurrentSkin of [Winskin] in .xmms/config. \"man 5 tovel-skin\"\n"
           "; describes every key and picture; \"tovel-skin check DIR\" finds mistakes.\n"
           ";\n"
           "; A picture is placed by its top-left corner. Texts: X is the left end,\n"
           "; the baseline lies at Y + the font size; font sizes count one point per\n"
           "; pixel. Colours are RRR,GGG,BBB, three digits each.\n"
           ";\n"
           "; The backgrounds carry everything that does not change: bg_play.png\n"
           "; holds the title's box, the \"/\" between the times and the empty\n"
           "; progress and volume bars, so a new bg_play.png must draw them too.\n";
    for (const char *group : {"Positions", "Fonts"}) {
        out << "\n[" << group << "]\n";
        for (const SkinLayoutKey &key : skinLayoutKeys)
            if (qstrcmp(key.group, group) == 0)
                out << key.key << " = " << layout.*key.member << "\n";
        if (qstrcmp(coverBoxGroup, group) == 0 && skin.cover.shown())
            for (const CoverBoxKey &key : coverBoxKeys)
                out << key.key << " = " << skin.cover.*key.member << "\n";
    }
    out << "\n[" << skinColorGroup << "]\n";
    for (const SkinColorKey &key : skinColorKeys)
        out << key.key << " = " << skin.*key.text << "\n";
    out.flush();
    return file.error() == QFile::NoError;
}

} // namespace

int main(int argc, char **argv)
{
    // Text needs a font database, which needs a GUI application; no window is shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc == 3)
        skinName = argv[2];
    if ((argc != 2 && argc != 3) ||
        (qstrcmp(skinName, "default") != 0 && qstrcmp(skinName, "cover") != 0)) {
        std::fprintf(stderr, "usage: tovel-draw-skin OUTPUT_DIR [default|cover]\n");
        return 2;
    }
    skin = qstrcmp(skinName, "cover") == 0 ? coverSkin() : defaultSkin();
    QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(".")) {
        std::fprintf(stderr, "tovel-draw-skin: cannot make %s\n", argv[1]);
        return 1;
    }

    auto pauseSymbol = [](QRectF b) {
        QPainterPath path;
        const qreal w = b.width() * 0.11, h = b.height() * 0.36;
        const QPointF c = b.center();
        path.addRoundedRect(QRectF(c.x() - w * 1.6, c.y() - h / 2, w, h), 1.5, 1.5);
        path.addRoundedRect(QRectF(c.x() + w * 0.6, c.y() - h / 2, w, h), 1.5, 1.5);
        return path;
    };
    auto playSymbol = [](QRectF b) {
        const qreal h = b.height() * 0.38;
        const QPointF c = b.center();
        // Shifted right a little: a triangle looks centred by its mass, not its box.
        return triangleRight(QRectF(c.x() - h * 0.36, c.y() - h / 2, h * 0.86, h));
    };
    auto stopSymbol = [](QRectF b) {
        QPainterPath path;
        const qreal s = b.width() * 0.3;
        path.addRoundedRect(QRectF(b.center().x() - s / 2, b.center().y() - s / 2, s, s), 2, 2);
        return path;
    };

    // Each picture of the skin's table, by the window member it is loaded into.
    const struct
    {
        QPixmap TovelPlayer::*pixmap;
        QImage image;
    } drawings[] = {
        {&TovelPlayer::bgPlayPixmap, playerBackground()},
        {&TovelPlayer::bgEqPixmap, settingsBackground()},
        {&TovelPlayer::playPixmap, stateButton(accent, playSymbol)},
        {&TovelPlayer::pausePixmap, stateButton(amber, pauseSymbol)},
        {&TovelPlayer::stopPixmap, stateButton(QColor(170, 180, 192), stopSymbol)},
        {&TovelPlayer::nextPixmap, seekButton(true, true, false)},
        {&TovelPlayer::prewPixmap, seekButton(false, true, false)},
        {&TovelPlayer::forwardPixmap, seekButton(true, false, true)},
        {&TovelPlayer::rewindPixmap, seekButton(false, false, true)},
        {&TovelPlayer::volumeBarPixmap, volumeBar()},
        {&TovelPlayer::volumePixmap,
         paint(speakerSize,
               [](QPainter &p) {
                   drawSpeaker(p, iconLight);
                   p.setPen(QPen(iconLight, 1.6, Qt::SolidLine, Qt::RoundCap));
                   p.setBrush(Qt::NoBrush);
                   p.drawArc(QRectF(8, 5, 8, 10), -50 * 16, 100 * 16);
                   p.drawArc(QRectF(8, 1.5, 14, 17), -50 * 16, 100 * 16);
               })},
        {&TovelPlayer::mutePixmap, paint(speakerSize,
                                         [](QPainter &p) {
                                             drawSpeaker(p, QColor(130, 142, 158));
                                             p.setPen(QPen(alarm, 2, Qt::SolidLine, Qt::RoundCap));
                                             p.drawLine(QPointF(15, 6), QPointF(23, 14));
                                             p.drawLine(QPointF(23, 6), QPointF(15, 14));
                                         })},
        {&TovelPlayer::progressBarPixmap, progressBar()},
        {&TovelPlayer::shufflePixmap, paint(modeSize, [](QPainter &p) { drawShuffle(p, accent); })},
        {&TovelPlayer::repeatPixmap, paint(modeSize, [](QPainter &p) { drawRepeat(p, accent); })},
        {&TovelPlayer::equalPixmap, equalBar()},
        {&TovelPlayer::equalCursorPixmap, equalCursor()},
        {&TovelPlayer::setCursorPixmap, setCursor()},
        {&TovelPlayer::onPixmap, toggleSwitch(true)},
        {&TovelPlayer::offPixmap, toggleSwitch(false)},
    };
    bool ok = true;
    for (const SkinPicture &picture : skinPictures) {
        const auto drawn = std::find_if(std::begin(drawings), std::end(drawings),
                                        [&](const auto &d) { return d.pixmap == picture.pixmap; });
        if (drawn == std::end(drawings)) {
            std::fprintf(stderr, "tovel-draw-skin: nothing draws %s\n", picture.file);
            ok = false;
            continue;
        }
        ok = save(drawn->image, dir, picture.file) && ok;
    }
    if (skin.cover.shown())
        ok = save(noCover(), dir, noCoverPictureFile) && ok;
    if (!writeSkinIni(dir)) {
        std::fprintf(stderr, "tovel-draw-skin: cannot write skin.ini\n");
        ok = false;
    }
    return ok ? 0 : 1;
}
