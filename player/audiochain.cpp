#include "audiochain.h"

#include <algorithm>
#include <cmath>
#include <gst/base/gstbasetransform.h>
#include <string>
#include <vector>

namespace {

// The range equalizer-10bands accepts; values beyond it are remembered as sent but
// played at the limit.
constexpr double MinBandGain = -24.0;
constexpr double MaxBandGain = 12.0;
// volume accepts up to 10x (+20 dB).
constexpr double MaxVolume = 10.0;

// The location the stream passing `pad` is read from, asked of its source.
gchar *streamUri(GstPad *pad)
{
    GstQuery *query = gst_query_new_uri();
    gchar *uri = nullptr;
    if (gst_pad_peer_query(pad, query))
        gst_query_parse_uri(query, &uri);
    gst_query_unref(query);
    return uri;
}

} // namespace

GstElement *makeElement(const char *factory, const char *name)
{
    GstElement *element = gst_element_factory_make(factory, name);
    if (!element)
        g_printerr("tovel-player: GStreamer element %s is missing\n", factory);
    return element;
}

AudioChain::AudioChain(const ReplayGain &setting) : replayGain(setting)
{
    gst_audio_info_init(&format);
    filterBin = gst_bin_new("tovel-filters");
    gst_object_ref_sink(filterBin);
    // No converter of our own at the head: whoever links the bin puts one in front
    // of it, which also turns mono into the stereo asked for here.
    GstElement *stereo = makeElement("capsfilter", "stereo");
    bool withReplayGain = replayGain.mode != ReplayGainMode::Off;
    tagGain = withReplayGain ? makeElement("volume", "replaygain") : nullptr;
    if (tagGain)
        gst_object_ref_sink(tagGain);
    equalizer = makeElement("equalizer-10bands", "equalizer");
    panorama = makeElement("audiopanorama", "balance");
    volume = makeElement("volume", "gain");
    if (!stereo || (withReplayGain && !tagGain) || !equalizer || !panorama || !volume)
        return;
    // Stereo in and out of the balance stage lets it pass buffers through untouched
    // while both channels are equal (see setVolume).
    GstCaps *caps = gst_caps_from_string("audio/x-raw,channels=2");
    g_object_set(stereo, "caps", caps, nullptr);
    gst_caps_unref(caps);
    // "simple" attenuates only the quieter side: exactly the two channel volumes.
    gst_util_set_object_arg(G_OBJECT(panorama), "method", "simple");
    std::vector<GstElement *> stages = {stereo, equalizer, panorama, volume};
    for (size_t i = 0; i < stages.size(); ++i) {
        gst_bin_add(GST_BIN(filterBin), stages[i]);
        if (i > 0)
            gst_element_link(stages[i - 1], stages[i]);
    }

    GstPad *sink = gst_element_get_static_pad(stereo, "sink");
    GstPad *src = gst_element_get_static_pad(volume, "src");
    gst_element_add_pad(filterBin, gst_ghost_pad_new("sink", sink));
    gst_element_add_pad(filterBin, gst_ghost_pad_new("src", src));
    gst_object_unref(sink);
    gst_object_unref(src);

    if (tagGain) {
        // Stream-start and tag events pass here in order with the audio: the gain
        // changes between the last buffer of one stream and the first of the next,
        // and each buffer of a raised stream is seen before it is played.
        GstPad *tagSink = gst_element_get_static_pad(tagGain, "sink");
        gst_pad_add_probe(tagSink,
                          GstPadProbeType(GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                                          GST_PAD_PROBE_TYPE_BUFFER |
                                          GST_PAD_PROBE_TYPE_BUFFER_LIST),
                          &AudioChain::onStream, this, nullptr);
        gst_object_unref(tagSink);
    }
}

// Each stream brings its own tags: a new stream (an entry joining on without a
// gap among them) starts from none, so an untagged one after a tagged one plays at
// unity gain.
GstPadProbeReturn AudioChain::onStream(GstPad *pad, GstPadProbeInfo *info, gpointer self)
{
    auto *chain = static_cast<AudioChain *>(self);
    if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
        chain->holdBelowFullScale(GST_PAD_PROBE_INFO_BUFFER(info));
        return GST_PAD_PROBE_OK;
    }
    if (info->type & GST_PAD_PROBE_TYPE_BUFFER_LIST) {
        GstBufferList *list = GST_PAD_PROBE_INFO_BUFFER_LIST(info);
        for (guint i = 0; i < gst_buffer_list_length(list); ++i)
            chain->holdBelowFullScale(gst_buffer_list_get(list, i));
        return GST_PAD_PROBE_OK;
    }
    GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) == GST_EVENT_STREAM_START) {
        chain->streamTags = ReplayGainTags();
        chain->warnedOfTags = false;
        chain->applyReplayGain();
    } else if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
        GstCaps *caps = nullptr;
        gst_event_parse_caps(event, &caps);
        if (!gst_audio_info_from_caps(&chain->format, caps))
            gst_audio_info_init(&chain->format);
    } else if (GST_EVENT_TYPE(event) == GST_EVENT_TAG) {
        GstTagList *tags = nullptr;
        gst_event_parse_tag(event, &tags);
        if (!readReplayGainTags(tags, chain->streamTags) && !chain->warnedOfTags) {
            chain->warnedOfTags = true;
            gchar *uri = streamUri(pad);
            gchar *name = uri ? g_filename_from_uri(uri, nullptr, nullptr) : nullptr;
            gchar *shown = name ? g_filename_display_name(name) : nullptr;
            g_printerr("tovel-player: a ReplayGain tag of %s is no number; played without it\n",
                       shown ? shown
                       : uri ? uri
                             : "the stream");
            g_free(shown);
            g_free(name);
            g_free(uri);
        }
        chain->applyReplayGain();
    }
    return GST_PAD_PROBE_OK;
}

// The volume element takes up to ten times (+20 dB) and passes through at 1.
void AudioChain::applyReplayGain()
{
    tagGainValue = std::min(std::pow(10.0, replayGainDb(replayGain, streamTags) / 20.0), MaxVolume);
    g_object_set(tagGain, "volume", tagGainValue, nullptr);
}

// A peak tag can lie (1e-9 would allow +180 dB): a stream that is raised is
// lowered, before the buffer that would carry it past full scale, just so far as
// keeps that buffer clear. It stays there for the rest of the stream.
void AudioChain::holdBelowFullScale(GstBuffer *buffer)
{
    if (!replayGain.preventClipping || tagGainValue <= 1.0)
        return;
    double peak = samplePeak(buffer, format);
    if (peak * tagGainValue <= RaisedCeiling)
        return;
    tagGainValue = std::max(RaisedCeiling / peak, 1.0);
    g_object_set(tagGain, "volume", tagGainValue, nullptr);
}

AudioChain::~AudioChain()
{
    if (filterBin)
        gst_object_unref(filterBin);
    if (tagGain)
        gst_object_unref(tagGain);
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
