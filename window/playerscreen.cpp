// The player screen: the entry it follows, its frame, its keys and the time texts it
// shows.
#include "tovelplayer.h"

#include "xmmsctrl.h"

#include <QFontMetrics>
#include <cstdlib>

namespace {

// One second of playback per press event while a seek key is held.
const int seekStepMs = 1000;

void toggleMute(TovelPlayer &)
{
    if (mute) {
        mute = false;
        askPlayer(xmms_remote_set_volume, vol_s, vol_s);
        // The screen follows the player, which is back at vol_s; a step down taken
        // while muted had left 0 there.
        volume = vol_s;
    } else {
        mute = true;
        vol_s = volume;
        askPlayer(xmms_remote_set_volume, 0, 0);
    }
}

// One press event of a seek key: counts it and, once the key is clearly held, moves
// the playback position by a second from where the player is now.
void seekPress(TovelPlayer &window, SeekLook look)
{
    int &presses = look == SeekForward ? fw : rw;
    ++presses;
    window.pausedFlag = false;
    window.seekDirection = look;
    if (presses > seekStartPresses) {
        const int now = askPlayer(xmms_remote_get_output_time);
        askPlayer(xmms_remote_jump_to_time,
                  look == SeekForward ? now + seekStepMs : now - seekStepMs);
    }
}

void rewindPress(TovelPlayer &window)
{
    seekPress(window, SeekRewind);
}

void forwardPress(TovelPlayer &window)
{
    seekPress(window, SeekForward);
}

// A release after a tap changes the entry; after a hold the seek already happened on
// the presses.
void rewindRelease(TovelPlayer &window)
{
    window.seekDirection = NoSeek;
    if (rw <= tapPresses)
        window.skipToPrevious();
    rw = 0;
}

void forwardRelease(TovelPlayer &window)
{
    window.seekDirection = NoSeek;
    if (fw <= tapPresses)
        window.skipToNext();
    fw = 0;
}

void otherRelease(TovelPlayer &window)
{
    window.seekDirection = NoSeek;
}

// The pause picture stays: stop wins over it on screen.
void stop(TovelPlayer &window)
{
    askPlayer(xmms_remote_stop);
    window.stoppedFlag = true;
}

void openSettings(TovelPlayer &window)
{
    window.endSeekHold();
    window.openScreen(SettingsScreen);
}

void openPlaylists(TovelPlayer &window)
{
    window.endSeekHold();
    window.openPlaylists();
}

// Only the position tells that the player has moved to another entry; each further
// question asks the position anew, so that every answer belongs to the entry that is
// current at that moment.
void followEntry(TovelPlayer &w)
{
    if (askPlayer(xmms_remote_get_playlist_pos) == play_position)
        return;
    play_position = askPlayer(xmms_remote_get_playlist_pos);
    w.titleText = entryTitle(
        askPlayer(xmms_remote_get_playlist_title, askPlayer(xmms_remote_get_playlist_pos)),
        "cp-1252");
    if (w.titleText.isEmpty())
        w.titleText = w.noTracksTitle;

    w.titleStep = 1;
    w.titleOffset = 0;
    repeat = askPlayer(xmms_remote_is_repeat) != 0;
    shuffle = askPlayer(xmms_remote_is_shuffle) != 0;
    trackTime = get_track_time();

    w.progressBarHeight = w.progressBarPixmap.height();
    const int length =
        askPlayer(xmms_remote_get_playlist_time, askPlayer(xmms_remote_get_playlist_pos));
    // A stream or an unreachable player has no length: then there is no bar.
    w.progressBarScale = length > 0 ? float(w.progressBarPixmap.width()) / float(length) : 0.0f;

    w.titleWidth = QFontMetrics(w.nameFont).horizontalAdvance(w.titleText);
    play_total = askPlayer(xmms_remote_get_playlist_length);
    askPlayer(xmms_remote_get_info, &bitrate, &frequency, &numberchannels);
    w.followCover();
}

const ScreenKeys playerScreenKeys = {
    {
        {Qt::Key_NumberSign, [](TovelPlayer &w) { w.toggleShuffle(); }},
        {Qt::Key_Asterisk, [](TovelPlayer &w) { w.toggleRepeat(); }},
        {Qt::Key_0, toggleMute},
        {Qt::Key_Left, rewindPress},
        {Qt::Key_F28, rewindPress},
        {Qt::Key_Right, forwardPress},
        {Qt::Key_F29, forwardPress},
        {Qt::Key_Up, [](TovelPlayer &w) { w.playPause(PlayPauseSource::PlayKey); }},
        {Qt::Key_F26, [](TovelPlayer &w) { w.playPause(PlayPauseSource::PlayKey); }},
        {Qt::Key_Down, stop},
        {Qt::Key_PageUp, [](TovelPlayer &w) { w.volumeUp(); }},
        {Qt::Key_PageDown, [](TovelPlayer &w) { w.volumeDown(); }},
        {Qt::Key_F1, openSettings},
        {Qt::Key_Return, openPlaylists},
    },
    {
        {Qt::Key_Left, rewindRelease},
        {Qt::Key_F28, rewindRelease},
        {Qt::Key_Right, forwardRelease},
        {Qt::Key_F29, forwardRelease},
        {anyOtherKey, otherRelease},
    },
};

} // namespace

const ScreenRow playerScreenRow = {
    PlayerScreen, &TovelPlayer::paintPlayer, &playerScreenKeys, nullptr, followEntry, "player.png"};

QString timeText(int milliseconds)
{
    trkTim = milliseconds;
    int seconds = std::abs(milliseconds / 1000);
    if (seconds > 5999)
        seconds /= 60;
    return QString::asprintf("%s%.2d:%.2d", milliseconds < 0 ? "-" : "", seconds / 60,
                             seconds % 60);
}

QString get_track_time()
{
    return timeText(
        askPlayer(xmms_remote_get_playlist_time, askPlayer(xmms_remote_get_playlist_pos)));
}

QString get_current_time()
{
    return timeText(askPlayer(xmms_remote_get_output_time));
}

void TovelPlayer::paintPlayer()
{
    if (backBuffer.isNull())
        return;
    const SkinLayout &l = layout;
    FrameDraws &d = playerDraws;
    // A clip from a position and a size; one without width or height lets nothing
    // through.
    const auto box = [](int x, int y, int w, int h) { return QRect(x, y, w, h); };

    d.picture(bgPlayPixmap, QPoint(0, 0));
    drawCover();

    // The bar shows the played share of the entry: a clip through the whole picture.
    const int elapsed = askPlayer(xmms_remote_get_output_time);
    d.picture(progressBarPixmap, QPoint(l.ProgressBar_X, l.ProgressBar_Y),
              box(l.ProgressBar_X, l.ProgressBar_Y, barLength(progressBarScale, elapsed),
                  progressBarHeight));

    if (shuffle == 1)
        d.picture(shufflePixmap, QPoint(l.Shuffle_X, l.Shuffle_Y));
    if (repeat == 1)
        d.picture(repeatPixmap, QPoint(l.Repeat_X, l.Repeat_Y));

    const QPixmap &state = stoppedFlag ? stopPixmap : pausedFlag ? pausePixmap : playPixmap;
    d.picture(state, QPoint(l.PlayPauseButton_X, l.PlayPauseButton_Y));

    const QPoint next(l.NextButton_X, l.NextButton_Y), previous(l.PrewButton_X, l.PrewButton_Y);
    switch (seekDirection) {
    case NoSeek:
        d.picture(nextPixmap, next);
        d.picture(prewPixmap, previous);
        break;
    case SeekForward:
        d.picture(prewPixmap, previous);
        if (fw > seekStartPresses)
            d.picture(forwardPixmap, next);
        break;
    case SeekRewind:
        d.picture(nextPixmap, next);
        if (rw > seekStartPresses)
            d.picture(rewindPixmap, previous);
        break;
    default:
        break;
    }

    const QPointF volumeOrigin(l.VolumeText_X, l.VolumeText_Y + l.VolumeFontSize);
    const QPoint volumeIcon(l.VolumeMute_X, l.VolumeMute_Y);
    if (mute || volume <= 0) {
        d.line(volumeLabel, volumeFont, volumeColor, volumeOrigin, QStringLiteral("0%"));
        d.picture(mutePixmap, volumeIcon);
    } else {
        d.line(volumeLabel, volumeFont, volumeColor, volumeOrigin, QString("%1%").arg(volume));
        d.picture(
            volumeBarPixmap, QPoint(l.VolumeBar_X, l.VolumeBar_Y),
            box(l.VolumeBar_X, l.VolumeBar_Y, barLength(volumeBarScale, volume), volumeBarHeight));
        d.picture(volumePixmap, volumeIcon);
    }

    d.line(trackTimeLabel, trackTimeFont, trackTimeColor,
           QPointF(l.TrackTime_X, l.TrackTime_Y + l.TrackTimeFontSize), trackTime);

    curTime = get_current_time();
    d.line(currentTimeLabel, currentTimeFont, currentTimeColor,
           QPointF(l.CurrentTime_X, l.CurrentTime_Y + l.CurrentTimeFontSize), curTime);

    d.line(playlistLabel, detailsFont, detailsColor,
           QPointF(l.PlaylistDetail_X, l.PlaylistDetail_Y + l.DetailsFontSize),
           QString("%1/%2").arg(play_position + 1).arg(play_total));

    const QRect nameBox = box(l.NameText_X, l.NameText_Y, l.NameText_W, l.NameText_H);
    if (titleWidth > l.NameText_W) {
        d.title(titleStrip, titleLabel, nameFont, nameColor, nameBox, l.NameFontSize, titleOffset,
                titleWidth, titleText);
        // Swings between 2 pixels inside the right edge and 2 inside the left; the
        // turn is checked after the step, so a turning offset shows one frame later.
        titleOffset += titleStep;
        if (titleWidth - titleOffset == l.NameText_W - 2 || titleOffset == -2)
            titleStep = -titleStep;
    } else {
        d.centred(titleLabel, nameFont, nameColor, nameBox, titleText);
    }

    switch (numberchannels) {
    case 0:
        // Not reported yet: ask now so that the next frame can show them.
        askPlayer(xmms_remote_get_info, &bitrate, &frequency, &numberchannels);
        break;
    case 1:
    case 2:
        d.line(detailsLabel, detailsFont, detailsColor,
               QPointF(l.TrackDetail_X, l.TrackDetail_Y + l.DetailsFontSize),
               QString(numberchannels == 1 ? "%1 KBPS %2 KHz MONO" : "%1 KBPS %2 KHZ STEREO")
                   .arg(bitrate / 1000)
                   .arg(frequency / 1000));
        break;
    default:
        break;
    }

    showDrawn(d.draw(backBuffer));
}
