// Where the daemon's audio goes: the sink TOVEL_AUDIO_SINK names, else the
// system's default, else a null sink that keeps time as real playback does.
#ifndef TOVEL_PLAYER_AUDIOSINK_H
#define TOVEL_PLAYER_AUDIOSINK_H

#include <gst/gst.h>

// Returns a reference of the caller's; never null while GStreamer's core
// elements are installed.
GstElement *makeAudioSink();

#endif
