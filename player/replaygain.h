// The player's ReplayGain: which of a file's gain tags is applied, an extra gain
// for tagged files, and whether a track's peak tag holds its gain back so that it
// never plays past full scale. Files without gain tags play at unity gain.
#ifndef TOVEL_PLAYER_REPLAYGAIN_H
#define TOVEL_PLAYER_REPLAYGAIN_H

#include <optional>
#include <string>

enum class ReplayGainMode {
    Off,
    Track,
    Album, // the album's gain where a file has one, else the track's
};

struct ReplayGain
{
    ReplayGainMode mode = ReplayGainMode::Track;
    double preampDb = 0.0; // added to a tagged gain; taken within -15..15
    bool preventClipping = true;
};

// What one stream's tags say; gains in dB, peaks of full scale.
struct ReplayGainTags
{
    std::optional<double> trackGain, trackPeak, albumGain, albumPeak;
    std::optional<double> referenceLevel; // dB SPL the gains were measured against
};

// The gain to play a stream at, in dB. With clipping prevented a peak that is not
// given counts as full scale, so such a stream is not raised.
double replayGainDb(const ReplayGain &setting, const ReplayGainTags &tags);

// "off", "track", "album": the names in the saved state.
const char *replayGainModeName(ReplayGainMode mode);
// False (and `mode` untouched) for any other text.
bool replayGainModeFromName(const std::string &name, ReplayGainMode &mode);

#endif
