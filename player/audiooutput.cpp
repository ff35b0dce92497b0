#include "audiooutput.h"

#include "audiosink.h"

#include <gst/audio/gstaudiobasesink.h>
#include <gst/base/gstbasesink.h>

namespace {

GstElement *make(const char *factory, const char *name)
{
    GstElement *element = gst_element_factory_make(factory, name);
    if (!element)
        g_printerr("tovel-player: GStreamer element %s is missing\n", factory);
    return element;
}

// Whether `sink` (an element or a bin of them) waits for the clock: a recording
// sink that does not is fed as fast as playbin decodes, as it was before.
bool syncsToClock(GstElement *sink)
{
    if (GST_IS_BASE_SINK(sink))
        return gst_base_sink_get_sync(GST_BASE_SINK(sink));
    if (!GST_IS_BIN(sink))
        return true;
    bool sync = true;
    GstIterator *children = gst_bin_iterate_recurse(GST_BIN(sink));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(children, &item) == GST_ITERATOR_OK) {
        auto *child = GST_ELEMENT(g_value_get_object(&item));
        if (GST_IS_BASE_SINK(child) && !gst_base_sink_get_sync(GST_BASE_SINK(child)))
            sync = false;
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(children);
    return sync;
}

// A sound card keeps time of its own, never quite the clock the hand-over keeps.
// The hand-over already gives each buffer when it is due, so the card plays what
// comes as it comes: fitted to the other clock it would drop samples wherever the
// two part, and nearly all of them on a card that takes samples faster than real
// time (as ALSA's null device does). A sink the user described is left as written.
void playAsHandedOver(GstElement *sink)
{
    GstElementFactory *factory = gst_element_get_factory(sink);
    const char *name = factory ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)) : "";
    if (GST_IS_AUDIO_BASE_SINK(sink) || g_strcmp0(name, "autoaudiosink") == 0)
        g_object_set(sink, "sync", FALSE, nullptr);
}

} // namespace

AudioOutput::AudioOutput(AudioChain &chain, std::function<void()> onFailure)
    : failed(std::move(onFailure))
{
    GstElement *sink = makeAudioSink();
    pipeline = gst_pipeline_new("tovel-output");
    gst_object_ref_sink(pipeline);
    GstElement *in = make("appsrc", "handed-over");
    GstElement *convertIn = make("audioconvert", "convert-in");
    GstElement *convertOut = make("audioconvert", "convert-out");
    GstElement *resample = make("audioresample", "resample");
    GstElement *out = make("appsink", "hand-over");
    handoverBin = gst_bin_new("tovel-handover");
    gst_object_ref_sink(handoverBin);
    if (!in || !convertIn || !convertOut || !resample || !out) {
        gst_object_unref(sink);
        return;
    }

    // Buffers are stamped with the output's running time as they arrive, so the
    // sink plays each at once, and at the same pace as playbin hands them over.
    source = GST_APP_SRC(in);
    g_object_set(in, "format", GST_FORMAT_TIME, "is-live", TRUE, "do-timestamp", TRUE, "block",
                 TRUE, nullptr);
    gst_bin_add_many(GST_BIN(pipeline), in, convertIn, chain.bin(), convertOut, resample, sink,
                     nullptr);
    if (!gst_element_link_many(in, convertIn, chain.bin(), convertOut, resample, sink, nullptr))
        g_printerr("tovel-player: the audio output could not be linked\n");
    gst_object_unref(sink); // the pipeline holds it
    // One clock for both pipelines, so that the hand-over keeps the sink's time.
    GstClock *clock = gst_system_clock_obtain();
    gst_pipeline_use_clock(GST_PIPELINE(pipeline), clock);
    gst_object_unref(clock);
    GstBus *bus = gst_element_get_bus(pipeline);
    busWatch = gst_bus_add_watch(bus, &AudioOutput::onBusMessage, this);
    gst_object_unref(bus);

    // The hand-over renders a buffer when it is due, as a sink would.
    g_object_set(out, "sync", syncsToClock(sink), "enable-last-sample", FALSE, nullptr);
    playAsHandedOver(sink);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = &AudioOutput::onSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(out), &callbacks, this, nullptr);
    GstElement *head = out;
    gst_bin_add(GST_BIN(handoverBin), out);
    if (GstElement *tagGain = chain.replayGainStage()) {
        gst_bin_add(GST_BIN(handoverBin), tagGain);
        gst_element_link(tagGain, out);
        head = tagGain;
    }
    GstPad *pad = gst_element_get_static_pad(head, "sink");
    gst_element_add_pad(handoverBin, gst_ghost_pad_new("sink", pad));
    gst_object_unref(pad);
}

AudioOutput::~AudioOutput()
{
    cancelDrain();
    if (busWatch)
        g_source_remove(busWatch);
    if (started && source) {
        // The end of the stream reaches the sink only while it runs; bounded, so a
        // stuck device cannot hold up the exit. A failure on the way (the last
        // writes of a recording) is still reported.
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        gst_app_src_end_of_stream(source);
        GstBus *bus = gst_element_get_bus(pipeline);
        while (GstMessage *end = gst_bus_timed_pop_filtered(
                   bus, 2 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR))) {
            bool failed = GST_MESSAGE_TYPE(end) == GST_MESSAGE_ERROR;
            if (failed)
                reportFailure(end);
            gst_message_unref(end);
            if (!failed)
                break;
        }
        gst_object_unref(bus);
    }
    if (pipeline) {
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }
    if (handoverBin)
        gst_object_unref(handoverBin);
    if (caps)
        gst_caps_unref(caps);
}

void AudioOutput::setPlaying(bool playing)
{
    cancelDrain();
    if (!source || (!playing && !started))
        return;
    started = true;
    gst_element_set_state(pipeline, playing ? GST_STATE_PLAYING : GST_STATE_PAUSED);
}

void AudioOutput::finish()
{
    if (!source || !started || drainCheck)
        return;
    drainEmptiedAt = 0;
    drainDeadline = g_get_monotonic_time() + 2 * G_USEC_PER_SEC;
    drainCheck = g_timeout_add(20, &AudioOutput::onDrainCheck, this);
}

void AudioOutput::cancelDrain()
{
    if (drainCheck)
        g_source_remove(drainCheck);
    drainCheck = 0;
}

// The hand-over's queue empties first; then the sink still holds its latency's
// worth, and a decoder's chunk may be on its way through the stages.
gboolean AudioOutput::onDrainCheck(gpointer self)
{
    auto *output = static_cast<AudioOutput *>(self);
    gint64 now = g_get_monotonic_time();
    bool done = now >= output->drainDeadline;
    if (!done && gst_app_src_get_current_level_bytes(output->source) > 0) {
        output->drainEmptiedAt = 0;
        return G_SOURCE_CONTINUE;
    }
    if (!done && output->drainEmptiedAt == 0)
        output->drainEmptiedAt = now;
    if (!done) {
        GstClockTime latency = 0;
        GstQuery *query = gst_query_new_latency();
        if (gst_element_query(output->pipeline, query))
            gst_query_parse_latency(query, nullptr, &latency, nullptr);
        gst_query_unref(query);
        gint64 tail = gint64(latency / GST_USECOND) + 100 * G_TIME_SPAN_MILLISECOND;
        done = now - output->drainEmptiedAt >= tail;
    }
    if (!done)
        return G_SOURCE_CONTINUE;
    output->drainCheck = 0;
    gst_element_set_state(output->pipeline, GST_STATE_PAUSED);
    return G_SOURCE_REMOVE;
}

// From playbin's streaming thread, as each buffer is due.
GstFlowReturn AudioOutput::onSample(GstAppSink *sink, gpointer self)
{
    auto *output = static_cast<AudioOutput *>(self);
    GstSample *sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_OK;
    GstCaps *sampleCaps = gst_sample_get_caps(sample);
    if (sampleCaps && (!output->caps || !gst_caps_is_equal(sampleCaps, output->caps))) {
        gst_caps_replace(&output->caps, sampleCaps);
        gst_app_src_set_caps(output->source, sampleCaps);
    }
    // A copy shares the audio; it loses playbin's times for the output's own.
    GstBuffer *buffer = gst_buffer_copy(gst_sample_get_buffer(sample));
    GST_BUFFER_PTS(buffer) = GST_CLOCK_TIME_NONE;
    GST_BUFFER_DTS(buffer) = GST_CLOCK_TIME_NONE;
    gst_sample_unref(sample);
    // A failed output is reported from its bus; playbin plays on meanwhile.
    gst_app_src_push_buffer(output->source, buffer);
    return GST_FLOW_OK;
}

void AudioOutput::reportFailure(GstMessage *error)
{
    GError *cause = nullptr;
    gst_message_parse_error(error, &cause, nullptr);
    g_printerr("tovel-player: the audio output failed: %s\n",
               cause ? cause->message : "unknown error");
    g_clear_error(&cause);
}

gboolean AudioOutput::onBusMessage(GstBus *, GstMessage *message, gpointer self)
{
    auto *output = static_cast<AudioOutput *>(self);
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR)
        return G_SOURCE_CONTINUE;
    reportFailure(message);
    output->cancelDrain();
    gst_element_set_state(output->pipeline, GST_STATE_NULL);
    output->started = false;
    if (output->failed)
        output->failed();
    return G_SOURCE_CONTINUE;
}
