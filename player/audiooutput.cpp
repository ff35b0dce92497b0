#include "audiooutput.h"

#include "audiosink.h"
#include "decoderchunk.h"

#include <algorithm>
#include <gst/audio/gstaudiobasesink.h>
#include <gst/base/gstbasesink.h>
#include <vector>

namespace {

// The base sinks of `sink`, an element or a bin of them.
std::vector<GstElement *> baseSinks(GstElement *sink)
{
    if (GST_IS_BASE_SINK(sink) || !GST_IS_BIN(sink))
        return {sink};
    std::vector<GstElement *> sinks;
    GstIterator *children = gst_bin_iterate_recurse(GST_BIN(sink));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(children, &item) == GST_ITERATOR_OK) {
        auto *child = GST_ELEMENT(g_value_get_object(&item));
        if (GST_IS_BASE_SINK(child))
            sinks.push_back(child);
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(children);
    return sinks;
}

// A sound card keeps time of its own, never quite the clock the hand-over keeps.
// The hand-over already gives each buffer when it is due, so the card plays what
// comes as it comes: fitted to the other clock it would drop samples wherever the
// two part, and nearly all of them on a card that takes samples faster than real
// time (as ALSA's null device does). The null sink has no time to keep, and would
// only wait for the clock a second time. A sink the user described is left as
// written.
void playAsHandedOver(GstElement *sink)
{
    GstElementFactory *factory = gst_element_get_factory(sink);
    const char *name = factory ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)) : "";
    if (GST_IS_AUDIO_BASE_SINK(sink) || g_strcmp0(name, "autoaudiosink") == 0 ||
        g_strcmp0(name, "fakesink") == 0)
        g_object_set(sink, "sync", FALSE, nullptr);
}

} // namespace

AudioOutput::AudioOutput(AudioChain &chain, std::function<void()> onFailure)
    : failed(std::move(onFailure))
{
    GstElement *sink = makeAudioSink();
    pipeline = gst_pipeline_new("tovel-output");
    gst_object_ref_sink(pipeline);
    GstElement *convertIn = makeElement("audioconvert", "convert-in");
    GstElement *convertOut = makeElement("audioconvert", "convert-out");
    GstElement *resample = makeElement("audioresample", "resample");
    GstElement *out = makeElement("appsink", "hand-over");
    handoverBin = gst_bin_new("tovel-handover");
    gst_object_ref_sink(handoverBin);
    if (!convertIn || !convertOut || !resample || !out) {
        gst_object_unref(sink);
        return;
    }

    gst_bin_add_many(GST_BIN(pipeline), convertIn, chain.bin(), convertOut, resample, sink,
                     nullptr);
    if (!gst_element_link_many(convertIn, chain.bin(), convertOut, resample, sink, nullptr))
        g_printerr("tovel-player: the audio output could not be linked\n");
    // Buffers come when they are due, stamped with the output's time then: the sink
    // plays each at once, so at the pace playbin hands them over.
    bool sync = true;
    for (GstElement *baseSink : baseSinks(sink))
        if (GST_IS_BASE_SINK(baseSink) && !gst_base_sink_get_sync(GST_BASE_SINK(baseSink)))
            sync = false;
    playAsHandedOver(sink);
    feed = gst_pad_new("feed", GST_PAD_SRC);
    gst_object_ref_sink(feed);
    gst_pad_set_query_function(feed, &AudioOutput::onFeedQuery);
    GstPad *outputHead = gst_element_get_static_pad(convertIn, "sink");
    // The feed belongs to no element, so to no bin: the link is made as it stands.
    if (gst_pad_link_full(feed, outputHead, GST_PAD_LINK_CHECK_NOTHING) != GST_PAD_LINK_OK)
        g_printerr("tovel-player: the audio output could not be linked\n");
    gst_object_unref(outputHead);
    gst_pad_set_active(feed, TRUE);
    gst_object_unref(sink); // the pipeline holds it
    // One clock for both pipelines, so that the hand-over keeps the sink's time.
    clock = gst_system_clock_obtain();
    gst_pipeline_use_clock(GST_PIPELINE(pipeline), clock);
    GstBus *bus = gst_element_get_bus(pipeline);
    busWatch = gst_bus_add_watch(bus, &AudioOutput::onBusMessage, this);
    gst_object_unref(bus);

    // The hand-over renders a buffer when it is due, as a sink would.
    // A recording sink that does not wait for the clock is fed as fast as playbin
    // decodes, as it was before.
    g_object_set(out, "sync", sync, "enable-last-sample", FALSE, nullptr);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = &AudioOutput::onSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(out), &callbacks, this, nullptr);
    // The decoder's own format reaches the hand-over: the converter interleaves
    // what a decoder hands on a channel at a time (and passes the rest on as it is),
    // as the ReplayGain stage and the chunks take interleaved samples only.
    std::vector<GstElement *> stages;
    if (GstElement *convert = makeElement("audioconvert", "convert-handover"))
        stages.push_back(convert);
    if (GstElement *tagGain = chain.replayGainStage(); tagGain && !stages.empty())
        stages.push_back(tagGain);
    // Every buffer costs a wakeup at the hand-over and one where it was decoded.
    // Buffers a decoder cannot join (channel by channel, as libav's are) or that
    // come from no decoder (WAV, cut in 40 ms pieces) are joined here into
    // DecoderChunk's length. Without the element (gstreamer1.0-plugins-bad) they
    // pass as they come.
    if (GstElement *chunks = gst_element_factory_make("audiobuffersplit", "chunks");
        chunks && !stages.empty()) {
        g_object_set(chunks, "output-buffer-duration", 1, int(GST_SECOND / DecoderChunk), nullptr);
        stages.push_back(chunks);
    }
    stages.push_back(out);
    for (size_t i = 0; i < stages.size(); ++i) {
        gst_bin_add(GST_BIN(handoverBin), stages[i]);
        if (i > 0)
            gst_element_link(stages[i - 1], stages[i]);
    }
    GstElement *head = stages.front();
    GstPad *pad = gst_element_get_static_pad(head, "sink");
    gst_element_add_pad(handoverBin, gst_ghost_pad_new("sink", pad));
    gst_object_unref(pad);
}

AudioOutput::~AudioOutput()
{
    cancelDrain();
    if (busWatch)
        g_source_remove(busWatch);
    if (started && feed) {
        // The end of the stream reaches the sink only while it runs; bounded, so a
        // stuck device cannot hold up the exit. A failure on the way (the last
        // writes of a recording) is still reported.
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        {
            std::lock_guard<std::mutex> guard(feedLock);
            if (eventsSent)
                gst_pad_push_event(feed, gst_event_new_eos());
        }
        GstBus *bus = gst_element_get_bus(pipeline);
        // Failures are reported as they come, up to the end of the stream.
        while (eventsSent) {
            GstMessage *end = gst_bus_timed_pop_filtered(
                bus, 2 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
            if (!end)
                break;
            const bool ended = GST_MESSAGE_TYPE(end) == GST_MESSAGE_EOS;
            if (!ended)
                reportFailure(end);
            gst_message_unref(end);
            if (ended)
                break;
        }
        gst_object_unref(bus);
    }
    if (pipeline) {
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }
    if (feed) {
        gst_pad_set_active(feed, FALSE);
        gst_object_unref(feed);
    }
    if (handoverBin)
        gst_object_unref(handoverBin);
    if (caps)
        gst_caps_unref(caps);
    if (clock)
        gst_object_unref(clock);
}

void AudioOutput::setPlaying(bool playing)
{
    cancelDrain();
    if (!feed || (!playing && !started))
        return;
    if (playing) {
        // The sink may wait for its first buffer before it plays (preroll): that
        // buffer's push then returns once the output plays, without the main loop.
        if (!started) {
            // Opened again after a failure: the stream's events go first once more.
            std::lock_guard<std::mutex> guard(feedLock);
            eventsSent = false;
        }
        started = true;
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        std::lock_guard<std::mutex> guard(feedLock);
        feeding = true;
        return;
    }
    {
        std::lock_guard<std::mutex> guard(feedLock);
        feeding = false;
    }
    gst_element_set_state(pipeline, GST_STATE_PAUSED);
}

void AudioOutput::finish()
{
    if (!feed || !started || drainCheck)
        return;
    drainStarted = g_get_monotonic_time();
    drainCheck = g_timeout_add(20, &AudioOutput::onDrainCheck, this);
}

void AudioOutput::cancelDrain()
{
    if (drainCheck)
        g_source_remove(drainCheck);
    drainCheck = 0;
}

// Everything handed over has reached the sink by now; the sink still holds its
// latency's worth (two seconds at most are waited for).
gboolean AudioOutput::onDrainCheck(gpointer self)
{
    auto *output = static_cast<AudioOutput *>(self);
    GstClockTime latency = 0;
    GstQuery *query = gst_query_new_latency();
    if (gst_element_query(output->pipeline, query))
        gst_query_parse_latency(query, nullptr, &latency, nullptr);
    gst_query_unref(query);
    gint64 tail = std::min(gint64(latency / GST_USECOND) + 100 * G_TIME_SPAN_MILLISECOND,
                           2 * G_TIME_SPAN_SECOND);
    if (g_get_monotonic_time() - output->drainStarted < tail)
        return G_SOURCE_CONTINUE;
    output->drainCheck = 0;
    output->setPlaying(false);
    return G_SOURCE_REMOVE;
}

// The output's head asks whether its source is live, and how late it is: live,
// as a capture is, its buffers stamped as they arrive, so that the sink plays
// each its own latency later and none arrives late.
gboolean AudioOutput::onFeedQuery(GstPad *pad, GstObject *parent, GstQuery *query)
{
    if (GST_QUERY_TYPE(query) == GST_QUERY_LATENCY) {
        gst_query_set_latency(query, TRUE, 0, GST_CLOCK_TIME_NONE);
        return TRUE;
    }
    return gst_pad_query_default(pad, parent, query);
}

// Under feedLock. A stream as the output's head sees it: one from its start on,
// in time, whatever playbin plays; the format follows each buffer's.
void AudioOutput::pushStreamEvents(GstCaps *streamCaps)
{
    bool starting = !eventsSent;
    if (starting) {
        gst_pad_push_event(feed, gst_event_new_stream_start("tovel-output"));
        eventsSent = true;
        gst_caps_replace(&caps, nullptr);
    }
    if (streamCaps && (!caps || !gst_caps_is_equal(streamCaps, caps))) {
        gst_caps_replace(&caps, streamCaps);
        gst_pad_push_event(feed, gst_event_new_caps(streamCaps));
    }
    if (starting) {
        GstSegment segment;
        gst_segment_init(&segment, GST_FORMAT_TIME);
        gst_pad_push_event(feed, gst_event_new_segment(&segment));
    }
}

// While the output is on its way to playing (the sink waits for a first buffer),
// its time is still where it will go on from.
GstClockTime AudioOutput::runningTime() const
{
    GstState state = GST_STATE_NULL, pending = GST_STATE_VOID_PENDING;
    gst_element_get_state(pipeline, &state, &pending, 0);
    if (state != GST_STATE_PLAYING || pending != GST_STATE_VOID_PENDING)
        return gst_element_get_start_time(pipeline);
    GstClockTime now = gst_clock_get_time(clock);
    GstClockTime base = gst_element_get_base_time(pipeline);
    return now > base ? now - base : 0;
}

// From playbin's streaming thread, as each buffer is due: it goes through the
// output on this thread.
GstFlowReturn AudioOutput::onSample(GstAppSink *sink, gpointer self)
{
    auto *output = static_cast<AudioOutput *>(self);
    GstSample *sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_OK;
    std::lock_guard<std::mutex> guard(output->feedLock);
    if (!output->feeding) {
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }
    output->pushStreamEvents(gst_sample_get_caps(sample));
    // The buffer loses playbin's times for the output's running time now, as a live
    // source stamps what it captures: the sink plays it at once. A writable buffer
    // shares the audio unless someone else holds it too.
    GstBuffer *buffer = gst_buffer_ref(gst_sample_get_buffer(sample));
    gst_sample_unref(sample);
    buffer = gst_buffer_make_writable(buffer);
    GST_BUFFER_PTS(buffer) = output->runningTime();
    GST_BUFFER_DTS(buffer) = GST_CLOCK_TIME_NONE;
    // A failed output is reported from its bus; playbin plays on meanwhile.
    gst_pad_push(output->feed, buffer);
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
    // Going down first frees a push held up in the sink; none is made after.
    gst_element_set_state(output->pipeline, GST_STATE_NULL);
    {
        std::lock_guard<std::mutex> guard(output->feedLock);
        output->feeding = false;
    }
    output->started = false;
    if (output->failed)
        output->failed();
    return G_SOURCE_CONTINUE;
}
