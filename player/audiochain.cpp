#include "audiochain.h"

#include <algorithm>
#include <cmath>
#include <gst/base/gstbasetransform.h>
#include <string>

namespace {

// The range equalizer-10bands accepts; values beyond it are remembered as sent but
// played at the limit.
constexpr double MinBandGain = -24.0;
constexpr double MaxBandGain = 12.0;
// volume accepts up to 10x (+20 dB).
constexpr double MaxVolume = 10.0;

GstElement *make(const char *factory, const char *name)
{
    GstElement *element = gst_element_factory_make(factory, name);
    if (!element)
        g_printerr("tovel-player: GStreamer element %s is missing\n", factory);
    return element;
}

} // namespace

AudioChain::AudioChain()
{
    filterBin = gst_bin_new("tovel-filters");
    gst_object_ref_sink(filterBin);
    GstElement *convert = make("audioconvert", "filter-convert");
    GstElement *stereo = make("capsfilter", "stereo");
    equalizer = make("equalizer-10bands", "equalizer");
    panorama = make("audiopanorama", "balance");
    volume = make("volume", "gain");
    if (!convert || !stereo || !equalizer || !panorama || !volume)
        return;
    // Stereo in and out of the balance stage lets it pass buffers through untouched
    // while both channels are equal (see setVolume).
    GstCaps *caps = gst_caps_from_string("audio/x-raw,channels=2");
    g_object_set(stereo, "caps", caps, nullptr);
    gst_caps_unref(caps);
    // "simple" attenuates only the quieter side: exactly the two channel volumes.
    gst_util_set_object_arg(G_OBJECT(panorama), "method", "simple");
    gst_bin_add_many(GST_BIN(filterBin), convert, stereo, equalizer, panorama, volume, nullptr);
    gst_element_link_many(convert, stereo, equalizer, panorama, volume, nullptr);

    GstPad *sink = gst_element_get_static_pad(convert, "sink");
    GstPad *src = gst_element_get_static_pad(volume, "src");
    gst_element_add_pad(filterBin, gst_ghost_pad_new("sink", sink));
    gst_element_add_pad(filterBin, gst_ghost_pad_new("src", src));
    gst_object_unref(sink);
    gst_object_unref(src);
}

AudioChain::~AudioChain()
{
    if (filterBin)
        gst_object_unref(filterBin);
}

void AudioChain::setVolume(int newLeft, int newRight)
{
    left = std::clamp(newLeft, 0, XMMS_VOLUME_MAX);
    right = std::clamp(newRight, 0, XMMS_VOLUME_MAX);
    if (panorama) {
        // -1 is left only, 1 right only; the louder side keeps its full level.
        double pan = 0.0;
        if (left > right)
            pan = -(1.0 - double(right) / left);
        else if (right > left)
            pan = 1.0 - double(left) / right;
        g_object_set(panorama, "panorama", float(pan), nullptr);
        // audiopanorama copies every buffer even when centred; its caps are equal
        // on both sides here, so the base class may hand buffers on as they are.
        gst_base_transform_set_passthrough(GST_BASE_TRANSFORM(panorama), left == right);
    }
    applyGain();
}

void AudioChain::setEqualizer(bool active, float preamp, const EqualizerBands &bands)
{
    if (equalizer) {
        // All bands at 0 dB put the equalizer into passthrough.
        for (size_t i = 0; i < bands.size(); ++i) {
            double gain = active ? std::clamp(double(bands[i]), MinBandGain, MaxBandGain) : 0.0;
            std::string name = "band" + std::to_string(i);
            g_object_set(equalizer, name.c_str(), gain, nullptr);
        }
    }
    preampGain = active ? std::pow(10.0, double(preamp) / 20.0) : 1.0;
    applyGain();
}

void AudioChain::applyGain()
{
    if (!volume)
        return;
    // volume passes through at exactly 1.0: full volume with no pre-amplification.
    double gain = double(std::max(left, right)) / XMMS_VOLUME_MAX * preampGain;
    g_object_set(volume, "volume", std::min(gain, MaxVolume), nullptr);
}
