// What the player is asked to do on behalf of a key or a message. The input handlers
// choose the intent; its requests and the state that follows are written here once.
#include "tovelplayer.h"

#include "xmmsctrl.h"

namespace {

const int volumeStep = 2;

} // namespace

// Both steps start from the volumes the player reports now and keep each channel
// within 0 to XMMS_VOLUME_MAX; the screen then shows the left one.
void TovelPlayer::volumeUp()
{
    askPlayer(xmms_remote_get_volume, &vl, &vr);
    if (vl < XMMS_VOLUME_MAX || vr < XMMS_VOLUME_MAX) {
        vl = qMin(vl + volumeStep, XMMS_VOLUME_MAX);
        vr = qMin(vr + volumeStep, XMMS_VOLUME_MAX);
        mute = false;
    } else {
        vl = XMMS_VOLUME_MAX;
        vr = XMMS_VOLUME_MAX;
    }
    askPlayer(xmms_remote_set_volume, vl, vr);
    vr = vl;
    volume = vl;
}

void TovelPlayer::volumeDown()
{
    askPlayer(xmms_remote_get_volume, &vl, &vr);
    if (vl > 0 || vr > 0) {
        vl = qMax(vl - volumeStep, 0);
        vr = qMax(vr - volumeStep, 0);
    } else {
        vl = 0;
        vr = 0;
        mute = true;
    }
    askPlayer(xmms_remote_set_volume, vl, vr);
    vr = vl;
    volume = vl;
}

void TovelPlayer::playPause(PlayPauseSource source)
{
    const bool playKey = source == PlayPauseSource::PlayKey;
    is_playing = askPlayer(xmms_remote_is_playing);
    is_paused = askPlayer(xmms_remote_is_paused);

    if (!is_playing && !is_paused) {
        askPlayer(xmms_remote_play);
        stoppedFlag = false;
        pausedFlag = false;
    } else if (!is_playing) {
        // Paused but not playing: the key stops, which leaves that state for good; the
        // message leaves it alone.
        if (playKey) {
            askPlayer(xmms_remote_stop);
            stoppedFlag = true;
        }
    } else {
        // Pause toggles, so the same command pauses a playing player and resumes a
        // paused one. Only the key takes the stop picture away here.
        askPlayer(xmms_remote_pause);
        pausedFlag = is_paused ? false : !pausedFlag;
        if (playKey)
            stoppedFlag = false;
    }
}

void TovelPlayer::skipToNext()
{
    askPlayer(xmms_remote_playlist_next);
}

void TovelPlayer::skipToPrevious()
{
    askPlayer(xmms_remote_playlist_prev);
}

// The setting is flipped here without asking the player for its new one.
void TovelPlayer::toggleShuffle()
{
    askPlayer(xmms_remote_toggle_shuffle);
    shuffle = !shuffle;
}

void TovelPlayer::toggleRepeat()
{
    askPlayer(xmms_remote_toggle_repeat);
    repeat = !repeat;
}
