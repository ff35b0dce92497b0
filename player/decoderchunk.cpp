/*
 * Sets the minimum latency of each audio decoder when playbin announces it, and leaves elements of
 * other kinds alone.
 */
#include "decoderchunk.h"

#include <gst/audio/gstaudiodecoder.h>

namespace {

void onElementSetup(GstElement *, GstElement *element, gpointer)
{
    if (GST_IS_AUDIO_DECODER(element))
        g_object_set(element, "min-latency", gint64(DecoderChunk), nullptr);
}

} // namespace

void chunkAudioDecoders(GstElement *playbin)
{
    g_signal_connect(playbin, "element-setup", G_CALLBACK(onElementSetup), nullptr);
}
