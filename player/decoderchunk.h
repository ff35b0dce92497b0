// What playbin's audio decoders hand on at a time. Every buffer costs the same at
// each element it passes, at the queue between decoder and sink and at the sink's
// clock, whatever its length: decoders cut 20-30 ms buffers, so with these the
// chain costs a quarter as often. Playback keeps about a second decoded ahead, so
// no stream waits for it; a seek or a new entry waits only for the decoding.
#ifndef TOVEL_PLAYER_DECODERCHUNK_H
#define TOVEL_PLAYER_DECODERCHUNK_H

#include <gst/gst.h>

constexpr GstClockTime DecoderChunk = 100 * GST_MSECOND;

// Makes every audio decoder `playbin` sets up from now on hand on DecoderChunk.
void chunkAudioDecoders(GstElement *playbin);

#endif
