/*
 * Reads a screenshot by drawing what the skin should look like and measuring which drawing comes
 * closest. load() must succeed first, since it sets the folder and the layout that the readings
 * use. Each reading builds its candidates from picture(), and imageDistance() scores them. Shots
 * are expected in window coordinates, with the window's top left corner at (0, 0).
 */
#include "skinview.h"

#include <QFile>
#include <QPainter>
#include <limits>

namespace {

const int screenWidth = 240;
const int screenHeight = 320;

QImage rgb(const QImage &image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

// Both images must have 32 bits per pixel, as the rows are read as QRgb. An area outside either
// image gives 0, the same as a perfect match.
qint64 imageDistance(const QImage &a, const QImage &b, const QRect &area)
{
    const QRect common = area & a.rect() & b.rect();
    qint64 sum = 0;
    for (int y = common.top(); y <= common.bottom(); ++y) {
        const QRgb *rowA = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const QRgb *rowB = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = common.left(); x <= common.right(); ++x) {
            // Alpha is ignored. The colours (255, 0, 0) and (250, 10, 0) differ by 5 + 10 + 0 =
            // 15.
            sum += qAbs(qRed(rowA[x]) - qRed(rowB[x])) + qAbs(qGreen(rowA[x]) - qGreen(rowB[x])) +
                   qAbs(qBlue(rowA[x]) - qBlue(rowB[x]));
        }
    }
    return sum;
}

bool SkinView::load(const QString &skinDir, QString *error)
{
    m_dir = skinDir.endsWith('/') ? skinDir : skinDir + '/';
    if (!QFile::exists(m_dir + "skin.ini")) {
        *error = "no skin.ini in " + m_dir;
        return false;
    }
    m_layout = readSkinDefinition(m_dir + "skin.ini").layout;
    // Only these pictures are required. Another one that is missing, such as equalcursor.png,
    // loads as a null image and draws nothing.
    for (const char *name :
         {"bg_play.png", "bg_eq.png", "progressbar.png", "volumebar.png", "equal.png"}) {
        if (picture(name).isNull()) {
            *error = QString("the skin has no %1").arg(name);
            return false;
        }
    }
    return true;
}

QImage SkinView::picture(const QString &name) const
{
    // Reads the file anew on each call. The converted format is one QPainter can draw on, whatever
    // the file's own format is.
    return QImage(m_dir + name).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QRect SkinView::windowRect() const
{
    // A background 300 pixels high puts the window at y = 20.
    const int height = picture("bg_play.png").height();
    return QRect(0, screenHeight - height, screenWidth, height);
}

SkinView::Screen SkinView::screenShown(const QImage &shot) const
{
    QImage black(shot.size(), QImage::Format_RGB32);
    black.fill(Qt::black);
    const QImage play = rgb(picture("bg_play.png"));
    const QImage eq = rgb(picture("bg_eq.png"));
    const qint64 toPlay = imageDistance(shot, play, shot.rect());
    const qint64 toEq = imageDistance(shot, eq, shot.rect());
    const qint64 toBlack = imageDistance(shot, black, shot.rect());
    // Black must be strictly closer than both backgrounds. A tie between the two backgrounds
    // counts as SettingsOrEqualizer.
    if (toBlack < toPlay && toBlack < toEq)
        return Screen::Nothing;
    return toPlay < toEq ? Screen::PlayerScreen : Screen::SettingsOrEqualizer;
}

// Tries every length and keeps the closest, the shortest one on a tie. `area` should cover the
// full bar, so that the part left empty counts against a wrong length too.
template <typename Draw>
int SkinView::bestLength(const QImage &shot, const QImage &background, const QRect &area, int full,
                         Draw draw) const
{
    int best = -1;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (int length = 0; length <= full; ++length) {
        // Each length starts from the bare background; otherwise the bars drawn before would
        // remain in the picture.
        QImage expected = background.copy();
        {
            // The inner block ends the painter before the image is read.
            QPainter painter(&expected);
            draw(painter, length);
        }
        const qint64 distance = imageDistance(shot, rgb(expected), area);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = length;
        }
    }
    return best;
}

int SkinView::progressWidth(const QImage &shot) const
{
    const QImage bar = picture("progressbar.png");
    const QPoint at(m_layout.ProgressBar_X, m_layout.ProgressBar_Y);
    return bestLength(shot, picture("bg_play.png"), QRect(at, bar.size()), bar.width(),
                      [&](QPainter &p, int width) {
                          // Clipping uncovers the bar from its left end without scaling it.
                          p.setClipRect(QRect(at, QSize(width, bar.height())));
                          p.drawImage(at, bar);
                      });
}

int SkinView::volumeWidth(const QImage &shot) const
{
    const QImage bar = picture("volumebar.png");
    const QPoint at(m_layout.VolumeBar_X, m_layout.VolumeBar_Y);
    return bestLength(shot, picture("bg_play.png"), QRect(at, bar.size()), bar.width(),
                      [&](QPainter &p, int width) {
                          p.setClipRect(QRect(at, QSize(width, bar.height())));
                          p.drawImage(at, bar);
                      });
}

int SkinView::equalizerHeight(const QImage &shot, int column, int cursorColumn) const
{
    const QImage bar = picture("equal.png");
    QImage background = picture("bg_eq.png");
    {
        // Painted into the background once, so that the cursor's pixels around and through the bar
        // do not count as differences.
        QPainter painter(&background);
        painter.drawImage(m_layout.EqualCursor_X + cursorColumn * m_layout.Equal_Interval,
                          m_layout.EqualCursor_Y, picture("equalcursor.png"));
    }
    const int x = m_layout.Equal_X + column * m_layout.Equal_Interval;
    // Equal_Y is the row just below the bar, which grows upwards. With Equal_Y 200 and a bar 60
    // high, the area covers rows 140 to 199, and a height of 20 starts at row 180.
    const QRect area(x, m_layout.Equal_Y - bar.height(), bar.width(), bar.height());
    return bestLength(shot, background, area, bar.height(), [&](QPainter &p, int height) {
        const QPoint top(x, m_layout.Equal_Y - height);
        p.setClipRect(QRect(top, QSize(bar.width(), height)));
        // The picture moves with the top edge, so a short bar shows its upper rows, not its lower
        // ones.
        p.drawImage(top, bar);
    });
}

namespace {

QImage drawnOn(const QImage &background, const QImage &item, int x, int y)
{
    // Painting detaches this copy, so the caller's background stays as it was.
    QImage with = background;
    QPainter painter(&with);
    painter.drawImage(x, y, item);
    return with.convertToFormat(QImage::Format_RGB32);
}

} // namespace

bool SkinView::pictureShown(const QImage &shot, const QString &name, const QString &background,
                            int x, int y) const
{
    const QImage item = picture(name);
    const QImage ground = picture(background);
    const QRect area(QPoint(x, y), item.size());
    // True only when the shot is strictly closer to the background with the picture than without
    // it. A missing picture makes the area empty, and 0 < 0 gives false.
    return imageDistance(shot, drawnOn(ground, item, x, y), area) <
           imageDistance(shot, rgb(ground), area);
}

bool SkinView::pictureShownRatherThan(const QImage &shot, const QString &name, const QString &other,
                                      const QString &background, int x, int y) const
{
    const QImage item = picture(name);
    const QImage otherItem = picture(other);
    const QImage ground = picture(background);
    // Covers both pictures, so that when their sizes differ, the part where only the larger one
    // reaches also counts.
    const QRect area = QRect(QPoint(x, y), item.size()) | QRect(QPoint(x, y), otherItem.size());
    return imageDistance(shot, drawnOn(ground, item, x, y), area) <
           imageDistance(shot, drawnOn(ground, otherItem, x, y), area);
}
