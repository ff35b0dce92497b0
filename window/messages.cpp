// Messages from the two channels "Tovel" and "/hardkey/bc". Both lead here and mean
// the same; the data of a message is never looked at.
#include "tovelmessages.h"
#include "tovelplayer.h"

void TovelPlayer::slotQCopReceived(const QByteArray &message, const QByteArray &)
{
    // Whole, case-sensitive names: "Show" or "show " is no message of ours.
    const std::optional<TovelMessage> kind = tovelMessage(message);
    if (!kind)
        return;
    // As a key: sent whatever the refresh cycle found, waiting once at most.
    const PlayerRequestRun request;

    switch (*kind) {
    case TovelMessage::Show:
        screen = PlayerScreen;
        show();
        break;
    case TovelMessage::VolumeUp:
        volumeUp();
        break;
    case TovelMessage::VolumeDown:
        volumeDown();
        break;
    case TovelMessage::PlayPause:
        playPause(PlayPauseSource::Message);
        break;
    // The pause picture goes at once, before the player has moved on.
    case TovelMessage::Next:
        pausedFlag = false;
        skipToNext();
        break;
    case TovelMessage::Previous:
        pausedFlag = false;
        skipToPrevious();
        break;
    }
    pauseTicksIfStalled(request);
}
