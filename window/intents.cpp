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
    xmms_remote_get_volume(playerSession, &vl, &vr);
    if (vl < XMMS_VOLUME_MAX || vr < XMMS_VOLUME_MAX) {
        vl = qMin(vl + volumeStep, XMMS_VOLUME_MAX);
        vr = qMin(vr + volumeStep, XMMS_VOLUME_MAX);
        mute = false;
    } else {
        vl = XMMS_VOLUME_MAX;
        vr = XMMS_VOLUME_MAX;
    }
    xmms_remote_set_volume(playerSession, vl, vr);
    vr = vl;
    volume = vl;
}

void TovelPlayer::volumeDown()
{
    xmms_remote_get_volume(playerSession, &vl, &vr);
    if (vl > 0 || vr > 0) {
        vl = qMax(vl - volumeStep, 0);
        vr = qMax(vr - volumeStep, 0);
    } else {
        vl = 0;
        vr = 0;
        mute = true;
    }
    xmms_remote_set_volume(playerSession, vl, vr);
    vr = vl;
    volume = vl;
}

void TovelPlayer::playPause(PlayPauseSource source)
{
    const bool playKey = source == PlayPauseSource::PlayKey;
    is_playing = xmms_remote_is_playing(playerSession);
    is_paused = xmms_remote_is_paused(playerSession);

    if (!is_playing && !is_paused) {
        xmms_remote_play(playerSession);
        stoppedFlag = false;
        pausedFlag = false;
    } else if (!is_playing) {
        // Paused but not playing: the key stops, which leaves that state for good; the
        // message leaves it alone.
        if (playKey) {
            xmms_remote_stop(playerSession);
            stoppedFlag = true;
        }
    } else {
        // Pause toggles, so the same command pauses a playing player and resumes a
        // paused one. Only the key takes the stop picture away here.
        xmms_remote_pause(playerSession);
        pausedFlag = is_paused ? false : !pausedFlag;
        if (playKey)
            stoppedFlag = false;
    }
}

void TovelPlayer::skipToNext()
{
    xmms_remote_playlist_next(playerSession);
}

void TovelPlayer::skipToPrevious()
{
    xmms_remote_playlist_prev(playerSession);
}

// The setting is flipped here without asking the player for its new one.
void TovelPlayer::toggleShuffle()
{
    xmms_remote_toggle_shuffle(playerSession);
    shuffle = !shuffle;
}

void TovelPlayer::toggleRepeat()
{
    xmms_remote_toggle_repeat(playerSession);
    repeat = !repeat;
}
