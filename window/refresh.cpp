// The refresh cycle: every 50 ms, follow the player's entry and paint the screen.
#include "tovelplayer.h"

#include "texthelpers.h"
#include "util.h"
#include "xmmsctrl.h"

#include <QFontMetrics>
#include <glib.h>

void TovelPlayer::animate()
{
    switch (screen) {
    case PlayerScreen:
        // Only the position tells that the player has moved to another entry; each
        // further question asks the position anew, so that every answer belongs to
        // the entry that is current at that moment.
        if (xmms_remote_get_playlist_pos(playerSession) != play_position) {
            play_position = xmms_remote_get_playlist_pos(playerSession);

            char *title = xmms_remote_get_playlist_title(
                playerSession, xmms_remote_get_playlist_pos(playerSession));
            titleText = title ? decodeTitle(title, "cp-1252") : QString();
            g_free(title);

            titleStep = 1;
            titleOffset = 0;
            repeat = xmms_remote_is_repeat(playerSession) != 0;
            shuffle = xmms_remote_is_shuffle(playerSession) != 0;
            trackTime = get_track_time();

            progressBarHeight = progressBarPixmap.height();
            const int length = xmms_remote_get_playlist_time(
                playerSession, xmms_remote_get_playlist_pos(playerSession));
            // A stream or an unreachable player has no length: then there is no bar.
            progressBarScale = length > 0 ? float(progressBarPixmap.width()) / float(length) : 0.0f;

            titleWidth = QFontMetrics(nameFont).horizontalAdvance(titleText);
            play_total = xmms_remote_get_playlist_length(playerSession);
            xmms_remote_get_info(playerSession, &bitrate, &frequency, &numberchannels);
        }
        paintPlayer();
        break;
    case EqualizerScreen:
        paintEqual();
        break;
    case SettingsScreen:
        paintSettings();
        break;
    default:
        break;
    }

    if (UTIL_GetIncomingCallStatus() == 1) {
        // Pause toggles: sent to a paused player, or on every tick while the call
        // lasts, it would start the music again.
        if (xmms_remote_is_playing(playerSession) && !xmms_remote_is_paused(playerSession))
            xmms_remote_pause(playerSession);
        hide();
    }
}
