// Where the daemon's audio goes: what TOVEL_AUDIO_SINK names, a sink element or a
// pipeline description ending in one (so that what is played can be recorded,
// "wavenc ! filesink location=out.wav"), else the ALSA device TOVEL_ALSA_DEVICE
// names, else the system's default; where none opens, a null sink that keeps time
// as real playback does.
#ifndef TOVEL_PLAYER_AUDIOSINK_H
#define TOVEL_PLAYER_AUDIOSINK_H

#include <gst/gst.h>

// Returns a reference of the caller's; never null while GStreamer's core
// elements are installed.
GstElement *makeAudioSink();

#endif
