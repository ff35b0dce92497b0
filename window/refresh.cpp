// The refresh cycle: every tick, what the screen asks of the player, then its frame.
#include "tovelplayer.h"

#include "texthelpers.h"
#include "util.h"
#include "xmmsctrl.h"

#include <QTextBoundaryFinder>
#include <glib.h>

QString entryTitle(char *bytes, const char *codecName)
{
    QString title = bytes ? decodeTitle(bytes, codecName) : QString();
    g_free(bytes);
    if (title.size() <= titleMaxLength)
        return title;
    // Cut where a character ends, so that no half of one is drawn at the end.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, title.constData(),
                                   titleMaxLength + 1);
    characters.setPosition(titleMaxLength);
    if (!characters.isAtBoundary())
        characters.toPreviousBoundary();
    title.truncate(characters.position());
    return title;
}

void TovelPlayer::paintFirstFrame()
{
    const PlayerRequestRun noRequests(true);
    paintPlayer();
}

void TovelPlayer::animate()
{
    // A tick after one that the player stalled asks it nothing and shows what an
    // unreachable player gives, until the pause is over.
    const bool pausing = ticksBeforeRetry > 0;
    if (pausing)
        --ticksBeforeRetry;
    const PlayerRequestRun tick(pausing);

    if (const ScreenRow *row = screenRow(screen)) {
        if (followPlayer)
            followPlayerState();
        if (row->refresh)
            row->refresh(*this);
        (this->*row->paint)();
    }

    if (UTIL_GetIncomingCallStatus() == 1) {
        // Pause toggles: sent to a paused player, or on every tick while the call
        // lasts, it would start the music again.
        if (askPlayer(xmms_remote_is_playing) && !askPlayer(xmms_remote_is_paused))
            askPlayer(xmms_remote_pause);
        hide();
    }

    // Only a player that held the tick up for a deadline is left alone for a while; one
    // that is absent or refuses costs nothing to ask, so the next tick asks again.
    pauseTicksIfStalled(tick);
}
