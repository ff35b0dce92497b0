// The filter chain between decoder and sink: ReplayGain from the files' tags, the
// 10-band equalizer, the pre-amplification and the two channel volumes. Each
// stage passes the audio through untouched at its neutral setting, so a flat or
// switched-off equalizer and an untagged file cost nothing.
//
// ReplayGain is a stage of its own, placed where each stream's own events pass in
// order with its audio (in the decoding pipeline), so that a new gain takes effect
// exactly at a join. The settings' stages are one bin, placed where a buffer is
// handled just before it is heard, so that a change is heard at once.
#ifndef TOVEL_PLAYER_AUDIOCHAIN_H
#define TOVEL_PLAYER_AUDIOCHAIN_H

#include "equalizerbands.h"
#include "packet.h"
#include "replaygain.h"

#include <gst/audio/audio.h>
#include <gst/gst.h>

// The GStreamer element of `factory`, or null with a line naming what is missing.
GstElement *makeElement(const char *factory, const char *name);

class AudioChain
{
public:
    // ReplayGain is set for good here; Off leaves its stage out.
    explicit AudioChain(const ReplayGain &setting = ReplayGain());
    ~AudioChain();
    AudioChain(const AudioChain &) = delete;
    AudioChain &operator=(const AudioChain &) = delete;

    // The settings' stages: stereo in and out. Whoever links it takes its own
    // reference.
    GstElement *bin() const { return filterBin; }
    // The ReplayGain stage, or null when ReplayGain is off; as bin().
    GstElement *replayGainStage() const { return tagGain; }

    // Channel volumes 0..XMMS_VOLUME_MAX.
    void setVolume(int left, int right);
    // Band and preamp values in dB; applied only while `active`.
    void setEqualizer(bool active, float preamp, const EqualizerBands &bands);

private:
    void applyGain();
    static GstPadProbeReturn onStream(GstPad *pad, GstPadProbeInfo *info, gpointer self);
    void applyReplayGain();
    void holdBelowFullScale(GstBuffer *buffer);

    GstElement *filterBin = nullptr;
    GstElement *tagGain = nullptr; // ReplayGain
    GstElement *equalizer = nullptr;
    GstElement *panorama = nullptr;
    GstElement *volume = nullptr;
    int left = XMMS_VOLUME_MAX;
    int right = XMMS_VOLUME_MAX;
    double preampGain = 1.0;
    const ReplayGain replayGain;
    // The current stream's, seen by its streaming thread only.
    ReplayGainTags streamTags;
    bool warnedOfTags = false;
    double tagGainValue = 1.0; // as set on tagGain
    GstAudioInfo format{};
};

#endif
