// The cover of the playing entry as the player screen's cover box shows it: found,
// read within bounds and scaled once per entry, on a thread of its own.
#ifndef TOVEL_WINDOW_COVERPICTURE_H
#define TOVEL_WINDOW_COVERPICTURE_H

#include "skinlayout.h"

#include <QImage>
#include <QSize>
#include <QString>

// A cover beyond this is not decoded: its pixels would cost far more memory than
// the box can show.
inline constexpr QSize coverMaxSize(3000, 3000);

struct CoverPicture
{
    QImage image;    // scaled to fit the box; null when the entry has no cover shown
    QString warning; // why a cover that was found is not shown; empty when none is
};

// The largest size of `picture`'s aspect that fits `box`.
QSize coverFitSize(const QSize &picture, const QSize &box);

// The size a cover is fitted to: the box, as far as the screen can show it.
QSize coverFitBox(const CoverBox &box);

// `picture` scaled to fit `box` with its aspect kept.
QImage fitCover(const QImage &picture, const QSize &box);

// The cover of the entry `track` (a file name), fitted to `box`. Safe to call off
// the window's thread.
CoverPicture loadCoverPicture(const QString &track, const QSize &box);

#endif
