// The player screen's cover box: which entry's cover it shows and drawing it.
#include "tovelplayer.h"

#include "skinpictures.h"
#include "xmmsctrl.h"

#include <QFile>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent>

#include <glib.h>

// Compares the player's current entry with coverTrack and starts a load only when they differ.
// While a new cover loads, coverPixmap keeps the previous one.
void TovelPlayer::followCover()
{
    if (!coverBox.shown())
        return;
    // A null name becomes an empty track, and g_free accepts null.
    char *file = askPlayer(xmms_remote_get_playlist_file, askPlayer(xmms_remote_get_playlist_pos));
    const QString track = file ? QFile::decodeName(file) : QString();
    g_free(file);
    if (track == coverTrack)
        return;
    // Recorded before loading, so a cover that fails is not tried again on the next call.
    coverTrack = track;
    if (track.isEmpty()) {
        coverPixmap = QPixmap();
        return;
    }

    if (!coverWatcher) {
        // One thread: a cover asked for later waits for the one before, whose result
        // is then no longer watched.
        coverThreads = new QThreadPool(this);
        coverThreads->setMaxThreadCount(1);
        coverWatcher = new QFutureWatcher<CoverPicture>(this);
    }
    // Drops the connection made for the previous entry, which would otherwise fire again for this
    // one. Connecting before setFuture ensures that a quick finish is not missed.
    coverWatcher->disconnect(this);
    const QFuture<CoverPicture> future =
        QtConcurrent::run(coverThreads, loadCoverPicture, track, coverFitBox(coverBox));
    connect(coverWatcher, &QFutureWatcherBase::finished, this,
            [this, track, future] { showCover(track, future.result()); });
    coverWatcher->setFuture(future);
}

void TovelPlayer::showCover(const QString &track, const CoverPicture &cover)
{
    // Also drops a load still running when the player went to no entry.
    if (track != coverTrack)
        return;
    if (!cover.warning.isEmpty())
        qWarning("%s", qPrintable(cover.warning));
    // Converted here, in the window's thread, because QPixmap belongs there. A null image gives a
    // null pixmap, so drawCover falls back on noCoverPixmap.
    coverPixmap = QPixmap::fromImage(cover.image);
}

void TovelPlayer::loadNoCoverPicture()
{
    if (!coverBox.shown())
        return;
    const SkinPictureRead read = readSkinPicture(skinDir + noCoverPictureFile);
    warnIfNotLoaded(noCoverPictureFile, read);
    noCoverPixmap = QPixmap::fromImage(fitCover(read.image, coverFitBox(coverBox)));
}

void TovelPlayer::drawCover()
{
    if (!coverBox.shown())
        return;
    const QPixmap &shown = coverPixmap.isNull() ? noCoverPixmap : coverPixmap;
    if (shown.isNull())
        return;
    const CoverBox &b = coverBox;
    // Centres the picture: 60 pixels wide in a box of 100, it starts 20 in.
    playerDraws.picture(shown, QPoint(b.Cover_X + (b.Cover_W - shown.width()) / 2,
                                      b.Cover_Y + (b.Cover_H - shown.height()) / 2));
}
