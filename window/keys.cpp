// Key and focus handling of the player window. The handlers never draw: the next
// refresh tick shows whatever they changed. They read nothing of a key event but its
// code, and never hand an event on to the base class, so an unlisted key is consumed.
#include "tovelplayer.h"
#include "xmmsctrl.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

namespace {

const int session = 0;

// One second of playback per press event while a seek key is held.
const int seekStepMs = 1000;
// Press events of a held seek key before seeking starts; a tap is one press.
const int seekStartPresses = 2;

const int lastSettingsRow = 2;
const int preampColumn = 10;

const double eqStep = 0.25;
const float eqMax = 16.0f;
const float eqBandMin = -16.0f;
const float eqPreampMin = 0.0f;

void toggleShuffle()
{
    xmms_remote_toggle_shuffle(session);
    shuffle = !shuffle;
}

void toggleRepeat()
{
    xmms_remote_toggle_repeat(session);
    repeat = !repeat;
}

void toggleMute()
{
    if (mute) {
        mute = false;
        xmms_remote_set_volume(session, vol_s, vol_s);
        // The screen follows the player, which is back at vol_s; a step down taken
        // while muted had left 0 there.
        volume = vol_s;
    } else {
        mute = true;
        vol_s = volume;
        xmms_remote_set_volume(session, 0, 0);
    }
}

// One press event of a seek key: counts it and, once the key is clearly held,
// moves the playback position by a second from where the player is now.
void seekStep(int &presses, int direction)
{
    ++presses;
    if (presses > seekStartPresses) {
        const int now = xmms_remote_get_output_time(session);
        xmms_remote_jump_to_time(session, now + direction * seekStepMs);
    }
}

// Moves the selected equalizer value by one step. Past a limit the limit is kept
// and the player is not told; a value exactly at a limit is sent.
void changeEqualizerValue(bool up)
{
    const bool preamp = eq_band == preampColumn;
    float &value = preamp ? preamp_val : eq_val[eq_band];
    const float result = static_cast<float>(double(value) + (up ? eqStep : -eqStep));
    const float lowest = preamp ? eqPreampMin : eqBandMin;

    if (up && result > eqMax) {
        value = eqMax;
        return;
    }
    if (!up && result < lowest) {
        value = lowest;
        return;
    }
    value = result;
    if (preamp)
        xmms_remote_set_eq_preamp(session, value);
    else
        xmms_remote_set_eq_band(session, eq_band, value);
}

} // namespace

void volume_step_up()
{
    xmms_remote_get_volume(session, &vl, &vr);
    if (vl <= 99 || vr <= 99) {
        vl = qMin(vl + 2, 100);
        vr = qMin(vr + 2, 100);
        mute = false;
    } else {
        vl = 100;
        vr = 100;
    }
    xmms_remote_set_volume(session, vl, vr);
    vr = vl;
    volume = vl;
}

void volume_step_down()
{
    xmms_remote_get_volume(session, &vl, &vr);
    if (vl > 0 || vr > 0) {
        vl = qMax(vl - 2, 0);
        vr = qMax(vr - 2, 0);
    } else {
        vl = 0;
        vr = 0;
        mute = true;
    }
    xmms_remote_set_volume(session, vl, vr);
    vr = vl;
    volume = vl;
}

void TovelPlayer::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();

    switch (screen) {
    case PlayerScreen:
        switch (key) {
        case Qt::Key_NumberSign:
            toggleShuffle();
            break;
        case Qt::Key_Asterisk:
            toggleRepeat();
            break;
        case Qt::Key_0:
            toggleMute();
            break;
        case Qt::Key_Left:
        case Qt::Key_F28:
            pausedFlag = false;
            seekDirection = 2;
            seekStep(rw, -1);
            break;
        case Qt::Key_Right:
        case Qt::Key_F29:
            pausedFlag = false;
            seekDirection = 1;
            seekStep(fw, +1);
            break;
        case Qt::Key_Up:
        case Qt::Key_F26:
            is_playing = xmms_remote_is_playing(session);
            is_paused = xmms_remote_is_paused(session);
            if (!is_playing && !is_paused) {
                xmms_remote_play(session);
                stoppedFlag = false;
                pausedFlag = false;
            } else if (!is_playing) {
                // Paused but not playing: stop, which leaves that state for good.
                xmms_remote_stop(session);
                stoppedFlag = true;
            } else if (!is_paused) {
                xmms_remote_pause(session);
                stoppedFlag = false;
                pausedFlag = !pausedFlag;
            } else {
                // Pause toggles, so the same command resumes.
                xmms_remote_pause(session);
                stoppedFlag = false;
                pausedFlag = false;
            }
            break;
        case Qt::Key_Down:
            xmms_remote_stop(session);
            stoppedFlag = true;
            break;
        case Qt::Key_PageUp:
            volume_step_up();
            break;
        case Qt::Key_PageDown:
            volume_step_down();
            break;
        case Qt::Key_F1:
            endSeekHold();
            screen = SettingsScreen;
            break;
        case Qt::Key_F2:
            refreshTimer->stop();
            qApp->quit();
            break;
        case Qt::Key_F3:
            hide();
            break;
        default:
            break;
        }
        break;

    case SettingsScreen:
        switch (key) {
        case Qt::Key_Return:
            if (set_pos == 0) {
                toggleShuffle();
            } else if (set_pos == 1) {
                toggleRepeat();
            } else if (set_pos == 2) {
                for (int band = 0; band < 10; ++band)
                    eq_val[band] = xmms_remote_get_eq_band(session, band);
                preamp_val = xmms_remote_get_eq_preamp(session);
                screen = EqualizerScreen;
            }
            break;
        case Qt::Key_Up:
            set_pos = set_pos - 1 < 0 ? lastSettingsRow : set_pos - 1;
            break;
        case Qt::Key_Down:
            set_pos = set_pos + 1 > lastSettingsRow ? 0 : set_pos + 1;
            break;
        case Qt::Key_F2:
            screen = PlayerScreen;
            break;
        case Qt::Key_F3:
            hide();
            break;
        default:
            break;
        }
        break;

    case EqualizerScreen:
        switch (key) {
        case Qt::Key_Left:
            eq_band = eq_band - 1 < 0 ? preampColumn : eq_band - 1;
            break;
        case Qt::Key_Right:
            eq_band = eq_band + 1 > preampColumn ? 0 : eq_band + 1;
            break;
        case Qt::Key_Up:
            changeEqualizerValue(true);
            break;
        case Qt::Key_Down:
            changeEqualizerValue(false);
            break;
        case Qt::Key_F2:
            screen = PlayerScreen;
            break;
        case Qt::Key_F3:
            hide();
            break;
        default:
            break;
        }
        break;

    default: // NoScreen: the window has no focus
        break;
    }
}

void TovelPlayer::keyReleaseEvent(QKeyEvent *event)
{
    if (screen != PlayerScreen)
        return;

    // A release after a single press is a tap: change the entry. After a hold the
    // seek already happened on the presses.
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_F28:
        seekDirection = 0;
        if (rw <= 1)
            xmms_remote_playlist_prev(session);
        rw = 0;
        break;
    case Qt::Key_Right:
    case Qt::Key_F29:
        seekDirection = 0;
        if (fw <= 1)
            xmms_remote_playlist_next(session);
        fw = 0;
        break;
    default:
        seekDirection = 0;
        break;
    }
}

void TovelPlayer::endSeekHold()
{
    // The release goes to another screen or to nobody; a counter left behind would
    // make the next tap the second press of a hold.
    rw = 0;
    fw = 0;
    seekDirection = 0;
}

void TovelPlayer::focusInEvent(QFocusEvent *)
{
    screen = PlayerScreen;
    refreshTimer->start(50);
}

void TovelPlayer::focusOutEvent(QFocusEvent *)
{
    endSeekHold();
    screen = NoScreen;
    refreshTimer->stop();
}
