#include "replaygain.h"

#include <algorithm>
#include <cmath>
#include <glib.h>

namespace {

struct Name
{
    ReplayGainMode mode;
    const char *name;
};
const Name Names[] = {{ReplayGainMode::Off, "off"},
                      {ReplayGainMode::Track, "track"},
                      {ReplayGainMode::Album, "album"}};

} // namespace

double replayGainDb(const ReplayGain &setting, const ReplayGainTags &tags)
{
    if (setting.mode == ReplayGainMode::Off || (!tags.trackGain && !tags.albumGain))
        return 0.0;
    bool album = tags.albumGain && (setting.mode == ReplayGainMode::Album || !tags.trackGain);
    double gain = album ? *tags.albumGain : *tags.trackGain;
    std::optional<double> peak = album ? tags.albumPeak : tags.trackPeak;
    // The proposal's reference is 89 dB SPL; gains measured against another level
    // are moved onto it.
    const double Reference = 89.0;
    gain += Reference - tags.referenceLevel.value_or(Reference);
    gain += std::clamp(setting.preampDb, -15.0, 15.0);
    if (setting.preventClipping) {
        // A decoder's float samples may go a little past full scale; such a peak
        // counts as full scale.
        double full = std::clamp(peak.value_or(1.0), 1e-6, 1.0);
        gain = std::min(gain, -20.0 * std::log10(full));
    }
    return gain;
}

const char *replayGainModeName(ReplayGainMode mode)
{
    for (const Name &entry : Names)
        if (entry.mode == mode)
            return entry.name;
    return "track";
}

bool replayGainModeFromName(const std::string &name, ReplayGainMode &mode)
{
    for (const Name &entry : Names)
        if (g_ascii_strcasecmp(name.c_str(), entry.name) == 0) {
            mode = entry.mode;
            return true;
        }
    return false;
}
