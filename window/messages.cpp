// Messages from the two channels "Tovel" and "/hardkey/bc". Both lead here and mean
// the same; the data of a message is never looked at.
#include "tovelmessages.h"
#include "tovelplayer.h"
#include "xmmsctrl.h"

void TovelPlayer::slotQCopReceived(const QByteArray &message, const QByteArray &)
{
    const int session = 0;

    // Whole, case-sensitive names: "Show" or "show " is no message of ours.
    const std::optional<TovelMessage> kind = tovelMessage(message);
    if (kind == TovelMessage::Show) {
        screen = PlayerScreen;
        show();
    } else if (kind == TovelMessage::VolumeUp) {
        volume_step_up();
    } else if (kind == TovelMessage::VolumeDown) {
        volume_step_down();
    } else if (kind == TovelMessage::PlayPause) {
        is_playing = xmms_remote_is_playing(session);
        is_paused = xmms_remote_is_paused(session);
        if (!is_playing && !is_paused) {
            xmms_remote_play(session);
            pausedFlag = false;
            stoppedFlag = false;
        } else if (is_playing && !is_paused) {
            xmms_remote_pause(session);
            pausedFlag = !pausedFlag;
        } else if (is_playing && is_paused) {
            // Pause toggles, so the same command resumes.
            xmms_remote_pause(session);
            pausedFlag = false;
        }
        // Paused but not playing: left alone, unlike the keypad's play key.
    } else if (kind == TovelMessage::Next) {
        pausedFlag = false;
        xmms_remote_playlist_next(session);
    } else if (kind == TovelMessage::Previous) {
        pausedFlag = false;
        xmms_remote_playlist_prev(session);
    }
}
