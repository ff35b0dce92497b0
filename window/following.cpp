// Following the player when something else drives it: a shell command, a desktop's
// media keys, another front end. The player says nothing by itself, so every third
// tick asks after one thing they may have changed, in turn; the screens then show
// the answer.
#include "tovelplayer.h"

#include "xmmsctrl.h"

#include <iterator>

namespace {

// Only an answer that reached the player says anything: a run that has given up
// gives zeros, which would read as stopped, silent and off.
bool answered()
{
    return playerRequestAllowed();
}

// Playing stays true while paused, and stop clears both; the window's two flags
// choose the picture.
void showPlayState(TovelPlayer &w)
{
    w.stoppedFlag = !is_playing;
    w.pausedFlag = is_playing && is_paused;
}

void followVolume(TovelPlayer &)
{
    // Left untouched by a reply without the values.
    int left = -1, right = -1;
    askPlayer(xmms_remote_get_volume, &left, &right);
    if (!answered() || left < 0 || right < 0)
        return;
    vl = left;
    vr = right;
    // Muted here and still silent there: the mute stands. Any sound means someone
    // turned it up again.
    if (mute && left == 0 && right == 0)
        return;
    mute = false;
    volume = left;
}

void followPlaying(TovelPlayer &w)
{
    const int playing = askPlayer(xmms_remote_is_playing);
    if (!answered())
        return;
    is_playing = playing;
    showPlayState(w);
}

void followPaused(TovelPlayer &w)
{
    const int paused = askPlayer(xmms_remote_is_paused);
    if (!answered())
        return;
    is_paused = paused;
    showPlayState(w);
}

void followShuffle(TovelPlayer &)
{
    const bool on = askPlayer(xmms_remote_is_shuffle) != 0;
    if (answered())
        shuffle = on;
}

void followRepeat(TovelPlayer &)
{
    const bool on = askPlayer(xmms_remote_is_repeat) != 0;
    if (answered())
        repeat = on;
}

// A new playlist may keep the position number; a new length then tells the player
// screen to fetch the entry anew, as after the start.
void followPlaylistLength(TovelPlayer &)
{
    const int length = askPlayer(xmms_remote_get_playlist_length);
    if (!answered() || length == play_total)
        return;
    play_total = length;
    play_position = -1;
}

// One request each, one every third tick: a conversation costs several times the
// frame, so asking on every tick would raise the window's CPU by a tenth or more,
// and a round of six is still over within a second of ticks (18 of 20).
void (*const followed[])(TovelPlayer &) = {followVolume,  followPlaying, followPaused,
                                           followShuffle, followRepeat,  followPlaylistLength};
constexpr int followedCount = int(std::size(followed));
constexpr int ticksPerFollowed = 3;

} // namespace

void TovelPlayer::followPlayerState()
{
    if (!playerRequestAllowed())
        return;
    if (ticksBeforeFollowing > 0) {
        --ticksBeforeFollowing;
        return;
    }
    ticksBeforeFollowing = ticksPerFollowed - 1;
    const int now = followedNext;
    followedNext = (followedNext + 1) % followedCount;
    followed[now](*this);
}
