// Reading a screenshot of the window through the skin that drew it: which screen
// is shown, how far a bar reaches, whether a picture stands at its place. Every
// reading compares the shot with what the skin's own pictures would look like
// there, so it holds for any skin, the default one included.
#ifndef TOVEL_TESTS_E2E_SKINVIEW_H
#define TOVEL_TESTS_E2E_SKINVIEW_H

#include "skinlayout.h"

#include <QImage>
#include <QRect>
#include <QString>

class SkinView
{
public:
    // Reads skin.ini and the pictures of the skin folder `skinDir`.
    bool load(const QString &skinDir, QString *error);

    const SkinLayout &layout() const { return m_layout; }
    // Where the window lies on the 240 x 320 screen: at the bottom, as high as
    // the player screen's background.
    QRect windowRect() const;

    enum class Screen { PlayerScreen, SettingsOrEqualizer, Nothing };
    // The background that the window shot resembles most; Nothing is the black
    // root of the display, where no window is shown.
    Screen screenShown(const QImage &shot) const;

    // Width in pixels of the part of a bar shown on the player screen.
    int progressWidth(const QImage &shot) const;
    int volumeWidth(const QImage &shot) const;
    // Height in pixels of the equalizer bar of a column (0 to 10), with the cursor
    // on column `cursorColumn` (it lies under the bars).
    int equalizerHeight(const QImage &shot, int column, int cursorColumn) const;

    // Whether a picture of the skin stands at (x, y) on the given background.
    bool pictureShown(const QImage &shot, const QString &picture, const QString &background, int x,
                      int y) const;
    // Whether `picture` stands at (x, y) rather than `other`, which the screen draws
    // in the same place (play and pause, next and forward): pictures of one place
    // often share most of their pixels, so each is told from the other, not from
    // the background alone.
    bool pictureShownRatherThan(const QImage &shot, const QString &picture, const QString &other,
                                const QString &background, int x, int y) const;

    QImage picture(const QString &name) const;

private:
    // The bar length (0 to `full`) whose drawing over the background matches the
    // shot best.
    template <typename Draw>
    int bestLength(const QImage &shot, const QImage &background, const QRect &area, int full,
                   Draw draw) const;

    SkinLayout m_layout{};
    QString m_dir;
};

// Sum of the colour differences of two images over `area` (both in window
// coordinates; parts outside either image count as equal).
qint64 imageDistance(const QImage &a, const QImage &b, const QRect &area);

#endif
