// Key and focus handling of the player window, and the change of screen. Each
// screen's keys are a table in that screen's row; here are the rules common to all:
// no keys without focus, F2 and F3, and the lookup. The handlers never draw: the
// next refresh tick shows whatever they changed. They read nothing of a key event but its code, and
// never hand an event on to the base class, so an unlisted key is consumed.
#include "tovelplayer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

namespace {

void run(const std::vector<KeyRow> &table, int key, TovelPlayer &window)
{
    for (const KeyRow &row : table) {
        if (row.key == key || row.key == anyOtherKey) {
            row.action(window);
            return;
        }
    }
}

} // namespace

void TovelPlayer::keyPressEvent(QKeyEvent *event)
{
    const ScreenRow *row = screenRow(screen);
    if (!row)
        return;
    // Each key makes its requests, whatever the refresh cycle found, but waits for an
    // unreachable player once at most.
    const PlayerRequestRun key;

    switch (event->key()) {
    case Qt::Key_F2:
        // Quits from the player screen; from any other it leads back there, from album
        // lists back to the lists they came from.
        if (screen == PlayerScreen) {
            refreshTimer->stop();
            qApp->quit();
        } else if (screen != PlaylistScreen || !closeAlbumLists()) {
            screen = PlayerScreen;
        }
        break;
    case Qt::Key_F3:
        // The program and the player go on; the message "show" brings the window back.
        hide();
        break;
    default:
        run(row->keys->press, event->key(), *this);
        break;
    }
    pauseTicksIfStalled(key);
}

void TovelPlayer::keyReleaseEvent(QKeyEvent *event)
{
    if (const ScreenRow *row = screenRow(screen)) {
        const PlayerRequestRun key;
        run(row->keys->release, event->key(), *this);
        pauseTicksIfStalled(key);
    }
}

void TovelPlayer::openScreen(int to)
{
    const ScreenRow *row = screenRow(to);
    if (row && row->open)
        row->open(*this);
    screen = to;
}

void TovelPlayer::pauseTicksIfStalled(const PlayerRequestRun &run)
{
    // The tick that was due while the key waited would otherwise wait as long once
    // more, and hold up the keys queued behind it (F2 among them).
    if (run.stalled())
        ticksBeforeRetry = retryPauseTicks;
}

void TovelPlayer::endSeekHold()
{
    // The release goes to another screen or to nobody; a counter left behind would
    // make the next tap the second press of a hold.
    rw = 0;
    fw = 0;
    seekDirection = NoSeek;
}

void TovelPlayer::focusInEvent(QFocusEvent *)
{
    screen = PlayerScreen;
    refreshTimer->start(refreshIntervalMs);
}

void TovelPlayer::focusOutEvent(QFocusEvent *)
{
    endSeekHold();
    screen = NoScreen;
    refreshTimer->stop();
}
