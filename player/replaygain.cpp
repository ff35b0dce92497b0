/*
 * Turns a stream's gain tags and the user's setting into one gain in dB, and measures the real
 * peak of decoded audio. Tags are stored as read, even unusable ones; replayGainDb() does the
 * filtering, so its result stays finite whatever a file claims. The mode names are looked up in
 * one table for both directions.
 */
#include "replaygain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <glib.h>
#include <limits>

namespace {

struct Name
{
    ReplayGainMode mode;
    const char *name;
};
const Name Names[] = {{ReplayGainMode::Off, "off"},
                      {ReplayGainMode::Track, "track"},
                      {ReplayGainMode::Album, "album"}};

std::optional<double> finite(std::optional<double> value)
{
    return value && std::isfinite(*value) ? value : std::nullopt;
}

// 0, a negative peak or NaN would let any gain through.
std::optional<double> peak(std::optional<double> value)
{
    return value && std::isfinite(*value) && *value > 0 ? value : std::nullopt;
}

} // namespace

bool readReplayGainTags(const GstTagList *list, ReplayGainTags &tags)
{
    // `value` points to the member a tag fills, so one loop serves all the tags.
    struct Tag
    {
        const char *name;
        std::optional<double> ReplayGainTags::*value;
        bool gain; // else a peak
    };
    static const Tag Tags[] = {
        {GST_TAG_TRACK_GAIN, &ReplayGainTags::trackGain, true},
        {GST_TAG_TRACK_PEAK, &ReplayGainTags::trackPeak, false},
        {GST_TAG_ALBUM_GAIN, &ReplayGainTags::albumGain, true},
        {GST_TAG_ALBUM_PEAK, &ReplayGainTags::albumPeak, false},
        {GST_TAG_REFERENCE_LEVEL, &ReplayGainTags::referenceLevel, true},
    };
    bool usable = true;
    for (const Tag &tag : Tags) {
        double value = 0;
        if (!gst_tag_list_get_double(list, tag.name, &value))
            continue;
        tags.*tag.value = value;
        // An odd value does not end the loop: the remaining tags are still read. Odd peaks are not
        // reported, only gains and the reference level.
        if (tag.gain && !std::isfinite(value))
            usable = false;
    }
    return usable;
}

// Example: a track gain of -6 dB measured against 83 becomes -6 + 89 - 83 = 0 dB; a preamp of 3
// makes it 3 dB; a peak of 0.8 allows only about 1.94 dB, which is returned.
double replayGainDb(const ReplayGain &setting, const ReplayGainTags &tags)
{
    std::optional<double> trackGain = finite(tags.trackGain);
    std::optional<double> albumGain = finite(tags.albumGain);
    if (setting.mode == ReplayGainMode::Off || (!trackGain && !albumGain))
        return 0.0;
    // Either kind of gain stands in for the other when it is missing. With the check above, the
    // one picked here is sure to have a value.
    bool album = albumGain && (setting.mode == ReplayGainMode::Album || !trackGain);
    double gain = album ? *albumGain : *trackGain;
    // The peak comes from the same kind of tag as the gain; a missing album peak is not replaced
    // by the track's.
    std::optional<double> full = peak(album ? tags.albumPeak : tags.trackPeak);
    // The proposal's reference is 89 dB SPL; gains measured against another level
    // are moved onto it.
    const double Reference = 89.0;
    gain += Reference - finite(tags.referenceLevel).value_or(Reference);
    // Clamped before the preamp is added, so the sum may still reach 15 + 15 = 30 dB when clipping
    // is not prevented.
    gain = std::clamp(gain, MinTaggedGainDb, MaxTaggedGainDb);
    if (std::isfinite(setting.preampDb))
        gain += std::clamp(setting.preampDb, -15.0, 15.0);
    if (setting.preventClipping) {
        // A decoder's float samples may go a little past full scale; such a peak
        // counts as full scale.
        gain = std::min(gain, -20.0 * std::log10(std::min(full.value_or(1.0), 1.0)));
    }
    return gain;
}

double samplePeak(GstBuffer *buffer, const GstAudioInfo &info)
{
    const GstAudioFormatInfo *format = info.finfo;
    // The room a sample takes, which is more than its depth in S24_32.
    const int width = format ? GST_AUDIO_FORMAT_INFO_WIDTH(format) / 8 : 0;
    if (!format || format->format == GST_AUDIO_FORMAT_UNKNOWN || !format->unpack_func || width <= 0)
        return 0.0;
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return 0.0;
    // Every format unpacks to 32-bit integers or to doubles, a block at a time.
    const bool floats = format->unpack_format == GST_AUDIO_FORMAT_F64;
    // Counts the values of all channels together; leftover bytes short of a whole sample are
    // ignored.
    const gsize samples = map.size / gsize(width);
    constexpr gsize Block = 1024;
    double unpacked[Block]; // room for Block samples of either kind
    double peak = 0.0;
    for (gsize done = 0; done < samples; done += Block) {
        // The last block may be shorter: 2500 samples are unpacked as 1024, 1024 and 452.
        gint count = gint(std::min(Block, samples - done));
        format->unpack_func(format, GST_AUDIO_PACK_FLAG_NONE, unpacked,
                            map.data + done * gsize(width), count);
        // A NaN sample compares false inside std::max and leaves the peak as it was.
        if (floats) {
            for (gint i = 0; i < count; ++i)
                peak = std::max(peak, std::fabs(unpacked[i]));
        } else {
            const auto *ints = reinterpret_cast<const int32_t *>(unpacked);
            // Converted to double before fabs, as the lowest int32_t has no positive counterpart;
            // it gives exactly 1.0.
            for (gint i = 0; i < count; ++i)
                peak = std::max(peak, std::fabs(double(ints[i])) / 2147483648.0);
        }
    }
    gst_buffer_unmap(buffer, &map);
    return peak;
}

// A mode not in the table gets the name of the default in ReplayGain.
const char *replayGainModeName(ReplayGainMode mode)
{
    for (const Name &entry : Names)
        if (entry.mode == mode)
            return entry.name;
    return "track";
}

// ASCII case is ignored, so "Album" typed by hand reads as well.
bool replayGainModeFromName(const std::string &name, ReplayGainMode &mode)
{
    for (const Name &entry : Names)
        if (g_ascii_strcasecmp(name.c_str(), entry.name) == 0) {
            mode = entry.mode;
            return true;
        }
    return false;
}
