// What the daemon keeps between runs beside its playlist: where it was in the list
// and the settings a user expects to find again.
#ifndef TOVEL_PLAYER_SAVEDSTATE_H
#define TOVEL_PLAYER_SAVEDSTATE_H

#include "equalizerbands.h"
#include "packet.h"
#include "replaygain.h"

#include <string>

struct SavedState
{
    int position = 0;
    int timeMs = 0;
    std::string entry;  // the location at `position`, by which a list read afresh finds it
    std::string source; // the .m3u the playlist is a copy of, empty when built otherwise
    bool repeat = false;
    bool shuffle = false;
    int left = XMMS_VOLUME_MAX;
    int right = XMMS_VOLUME_MAX;
    bool eqActive = true; // flat bands pass the audio through: on costs nothing
    float preamp = 0.0f;
    EqualizerBands bands{};
    ReplayGain replayGain; // group [ReplayGain], edited by hand
};

// Missing or unreadable keys keep their defaults, as do all of them when `path`
// is no regular file.
SavedState loadSavedState(const std::string &path);
// Writes the group [Player] anew and keeps the file's other groups; [ReplayGain]
// is written from `state` only where the file has none.
bool saveSavedState(const std::string &path, const SavedState &state);

#endif
