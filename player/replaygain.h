// The player's ReplayGain: which of a file's gain tags is applied, an extra gain
// for tagged files, and whether a track's peak tag holds its gain back so that it
// never plays past full scale. Files without gain tags play at unity gain.
#ifndef TOVEL_PLAYER_REPLAYGAIN_H
#define TOVEL_PLAYER_REPLAYGAIN_H

#include <gst/audio/audio.h>
#include <gst/gst.h>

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

// A tagged gain, moved onto the reference level, is taken within this range: no
// real recording needs more, and a tag of +60 dB or -1e9 dB is no measurement.
constexpr double MinTaggedGainDb = -24.0;
constexpr double MaxTaggedGainDb = 15.0;

// What one stream's tags say; gains in dB, peaks of full scale. Values as tagged:
// the rule below passes over those that are no measurement.
struct ReplayGainTags
{
    std::optional<double> trackGain, trackPeak, albumGain, albumPeak;
    std::optional<double> referenceLevel; // dB SPL the gains were measured against
};

// Takes the ReplayGain tags `list` holds into `tags`, leaving the others as they
// are. False when a gain or the reference level is no finite number: such a tag
// counts as absent, and the caller says so.
bool readReplayGainTags(const GstTagList *list, ReplayGainTags &tags);

// The gain to play a stream at, in dB. Gains that are no finite number count as
// absent, as do peaks that are no finite number above 0. With clipping prevented
// a peak that is not given counts as full scale, so such a stream is not raised.
double replayGainDb(const ReplayGain &setting, const ReplayGainTags &tags);

// A raised stream's samples are kept below this, whatever its peak tag claimed: a
// tenth of a dB under full scale, clear of the rail in every sample format.
constexpr double RaisedCeiling = 0.98855; // -0.1 dBFS

// The largest magnitude among `buffer`'s samples, as a fraction of full scale, in
// any raw audio format `info` describes; 0 when it cannot be read.
double samplePeak(GstBuffer *buffer, const GstAudioInfo &info);

// "off", "track", "album": the names in the saved state.
const char *replayGainModeName(ReplayGainMode mode);
// False (and `mode` untouched) for any other text.
bool replayGainModeFromName(const std::string &name, ReplayGainMode &mode);

#endif
