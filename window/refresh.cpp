// The refresh cycle: every tick, follow the player's entry and paint the screen.
#include "tovelplayer.h"

#include "texthelpers.h"
#include "util.h"
#include "xmmsctrl.h"

#include <QFontMetrics>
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

void TovelPlayer::animate()
{
    // A tick after one that the player stalled asks it nothing and shows what an
    // unreachable player gives, until the pause is over.
    const bool pausing = ticksBeforeRetry > 0;
    if (pausing)
        --ticksBeforeRetry;
    const PlayerRequestRun tick(pausing);

    switch (screen) {
    case PlayerScreen:
        // Only the position tells that the player has moved to another entry; each
        // further question asks the position anew, so that every answer belongs to
        // the entry that is current at that moment.
        if (askPlayer(xmms_remote_get_playlist_pos) != play_position) {
            play_position = askPlayer(xmms_remote_get_playlist_pos);
            titleText = entryTitle(
                askPlayer(xmms_remote_get_playlist_title, askPlayer(xmms_remote_get_playlist_pos)),
                "cp-1252");

            titleStep = 1;
            titleOffset = 0;
            repeat = askPlayer(xmms_remote_is_repeat) != 0;
            shuffle = askPlayer(xmms_remote_is_shuffle) != 0;
            trackTime = get_track_time();

            progressBarHeight = progressBarPixmap.height();
            const int length =
                askPlayer(xmms_remote_get_playlist_time, askPlayer(xmms_remote_get_playlist_pos));
            // A stream or an unreachable player has no length: then there is no bar.
            progressBarScale = length > 0 ? float(progressBarPixmap.width()) / float(length) : 0.0f;

            titleWidth = QFontMetrics(nameFont).horizontalAdvance(titleText);
            play_total = askPlayer(xmms_remote_get_playlist_length);
            askPlayer(xmms_remote_get_info, &bitrate, &frequency, &numberchannels);
        }
        paintPlayer();
        break;
    case EqualizerScreen:
        paintEqual();
        break;
    case SettingsScreen:
        paintSettings();
        break;
    case PlaylistScreen:
        paintPlaylists();
        break;
    default:
        break;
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
    if (!pausing && tick.stalled())
        ticksBeforeRetry = retryPauseTicks;
}
