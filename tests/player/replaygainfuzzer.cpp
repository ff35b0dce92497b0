// libFuzzer target: ReplayGain tags as a file may give them, any bit pattern of a
// double among them, and samples of any raw format. The input's first byte picks
// the setting and which tags are given, eight bytes each follow; the rest is one
// buffer of samples. The gain must be a finite number within the tags' range plus
// the preamp; with clipping prevented it raises a stream only as far as a true
// peak allows; a peak of integer samples is within full scale.
#include "replaygain.h"

#include <gst/audio/audio.h>
#include <gst/gst.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool holds, const char *what, double gain)
{
    if (!holds) {
        std::fprintf(stderr, "%s: %g dB\n", what, gain);
        std::abort();
    }
}

const char *const Tags[] = {GST_TAG_TRACK_GAIN, GST_TAG_TRACK_PEAK, GST_TAG_ALBUM_GAIN,
                            GST_TAG_ALBUM_PEAK, GST_TAG_REFERENCE_LEVEL};

const GstAudioFormat Formats[] = {GST_AUDIO_FORMAT_S16LE,    GST_AUDIO_FORMAT_S24LE,
                                  GST_AUDIO_FORMAT_S24_32LE, GST_AUDIO_FORMAT_S32LE,
                                  GST_AUDIO_FORMAT_U8,       GST_AUDIO_FORMAT_F32LE,
                                  GST_AUDIO_FORMAT_F64LE,    GST_AUDIO_FORMAT_S16BE};

} // namespace

// GLib leaks its quark table's outgrown block by design (a reader in another
// thread may still hold it), and GStreamer's types fill the first block: the first
// input that registers one more type would be reported as a leak. Nothing here
// owns memory beyond a tag list and a buffer, each released in the same call; the
// address and undefined-behaviour checks stay on.
extern "C" int __lsan_is_turned_off()
{
    return 1;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    gst_init(nullptr, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t choice = data[0];
    ReplayGain setting;
    setting.mode = ReplayGainMode(1 + (choice & 1)); // Track or Album
    setting.preventClipping = choice & 2;
    size_t at = 1;
    GstTagList *list = gst_tag_list_new_empty();
    for (int tag = 0; tag < 5; ++tag) {
        if (!(choice & (8 << tag)) || size - at < sizeof(double))
            continue;
        double value;
        std::memcpy(&value, data + at, sizeof value);
        at += sizeof value;
        gst_tag_list_add(list, GST_TAG_MERGE_REPLACE, Tags[tag], value, nullptr);
    }
    if (choice & 4 && size - at >= sizeof(double)) {
        std::memcpy(&setting.preampDb, data + at, sizeof(double));
        at += sizeof(double);
    }
    ReplayGainTags tags;
    readReplayGainTags(list, tags);
    gst_tag_list_unref(list);

    const double gain = replayGainDb(setting, tags);
    check(std::isfinite(gain), "a gain that is no finite number", gain);
    check(gain >= MinTaggedGainDb - 15 && gain <= MaxTaggedGainDb + 15, "a gain out of range",
          gain);
    if (setting.preventClipping && gain > 0) {
        double lowest = 1.0; // the smallest true peak among the tags
        for (const std::optional<double> &peak : {tags.trackPeak, tags.albumPeak})
            if (peak && std::isfinite(*peak) && *peak > 0)
                lowest = std::min(lowest, *peak);
        check(std::pow(10.0, gain / 20) * lowest <= 1.0 + 1e-9, "a raise past full scale", gain);
    }

    GstAudioInfo info;
    gst_audio_info_set_format(&info, Formats[data[size - 1] % std::size(Formats)], 44100, 2,
                              nullptr);
    GstBuffer *buffer = gst_buffer_new_memdup(data + at, size - at);
    const double peak = samplePeak(buffer, info);
    gst_buffer_unref(buffer);
    check(peak >= 0 && (GST_AUDIO_INFO_IS_FLOAT(&info) || peak <= 1.0),
          "a peak out of range for the format", peak);
    return 0;
}
