#include "audiosink.h"

#include <cstring>

namespace {

GstElement *nullSink()
{
    GstElement *sink = gst_element_factory_make("fakesink", "audio-sink");
    // Synchronised to the clock so that time passes as in real playback.
    g_object_set(sink, "sync", TRUE, nullptr);
    return GST_ELEMENT(gst_object_ref_sink(sink));
}

// autoaudiosink settles on a fakesink of its own when no device opens.
bool choseNullSink(GstElement *autoSink)
{
    bool fake = false;
    GstIterator *children = gst_bin_iterate_elements(GST_BIN(autoSink));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(children, &item) == GST_ITERATOR_OK) {
        auto *child = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory *factory = gst_element_get_factory(child);
        if (factory && std::strcmp(GST_OBJECT_NAME(factory), "fakesink") == 0)
            fake = true;
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(children);
    return fake;
}

// A sink's name, or a description of elements of which the first takes the audio
// through the bin's ghost pad.
GstElement *namedSink(const char *wanted)
{
    if (std::strcmp(wanted, "fakesink") == 0)
        return nullSink();
    if (GstElement *sink = gst_element_factory_make(wanted, "audio-sink"))
        return GST_ELEMENT(gst_object_ref_sink(sink));
    GError *error = nullptr;
    GstElement *bin = gst_parse_bin_from_description(wanted, TRUE, &error);
    // A description that parsed only in part (a property misspelt) is refused too:
    // it would not do what it says.
    if (error) {
        g_printerr("tovel-player: TOVEL_AUDIO_SINK \"%s\" is no audio sink: %s; using the "
                   "default\n",
                   wanted, error->message);
        g_error_free(error);
        if (bin)
            gst_object_unref(gst_object_ref_sink(bin));
        return nullptr;
    }
    return GST_ELEMENT(gst_object_ref_sink(bin));
}

// ALSA's device of that name ("hw:1", "default", a PCM of an .asoundrc), opened
// here so that one that cannot be leaves the null sink in its place.
GstElement *alsaSink(const char *device)
{
    GstElement *sink = gst_element_factory_make("alsasink", "audio-sink");
    if (!sink) {
        g_printerr("tovel-player: TOVEL_ALSA_DEVICE \"%s\" needs GStreamer's alsasink "
                   "(gstreamer1.0-alsa); playing into a null sink\n",
                   device);
        return nullSink();
    }
    gst_object_ref_sink(sink);
    g_object_set(sink, "device", device, nullptr);
    const bool opened = gst_element_set_state(sink, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
    gst_element_set_state(sink, GST_STATE_NULL);
    if (opened)
        return sink;
    gst_object_unref(sink);
    g_printerr("tovel-player: the ALSA device \"%s\" cannot be opened; playing into a null "
               "sink\n",
               device);
    return nullSink();
}

} // namespace

GstElement *makeAudioSink()
{
    const char *wanted = g_getenv("TOVEL_AUDIO_SINK");
    if (wanted && *wanted)
        if (GstElement *sink = namedSink(wanted))
            return sink;
    const char *device = g_getenv("TOVEL_ALSA_DEVICE");
    if (device && *device)
        return alsaSink(device);
    GstElement *sink = gst_element_factory_make("autoaudiosink", "audio-sink");
    if (sink) {
        gst_object_ref_sink(sink);
        bool opened = gst_element_set_state(sink, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE &&
                      !choseNullSink(sink);
        gst_element_set_state(sink, GST_STATE_NULL);
        if (opened)
            return sink;
        gst_object_unref(sink);
    }
    g_printerr("tovel-player: no audio device could be opened; playing into a null sink\n");
    return nullSink();
}
