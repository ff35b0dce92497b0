// Where playback is heard: a pipeline of its own that takes the audio from the
// player's playbin and holds the settings' stages and the sink. playbin hands each
// buffer over at the moment it is due (its audio sink is the hand-over, in step with
// the clock they share), so the settings' stages handle a buffer just before it is
// heard and a change is heard at once, not after playbin's queue. The output keeps
// running from one entry to the next, however the next one starts: a device is
// opened once, and a recording sink keeps all that was played.
#ifndef TOVEL_PLAYER_AUDIOOUTPUT_H
#define TOVEL_PLAYER_AUDIOOUTPUT_H

#include "audiochain.h"

#include <functional>
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <mutex>

class AudioOutput
{
public:
    // The sink is makeAudioSink()'s. `failed` is called from the main loop once the
    // output has failed and been taken down (the error already printed); the next
    // setPlaying(true) opens it again.
    AudioOutput(AudioChain &chain, std::function<void()> failed);
    // Ends what the sink has been given (a recording gets its final header).
    ~AudioOutput();
    AudioOutput(const AudioOutput &) = delete;
    AudioOutput &operator=(const AudioOutput &) = delete;

    // For playbin's "audio-sink": the ReplayGain stage and the hand-over; playbin
    // takes its own reference.
    GstElement *handover() const { return handoverBin; }

    // Running while playbin plays, paused otherwise, so that an idle output costs
    // nothing. Set running before playbin plays and paused after it stops.
    void setPlaying(bool playing);
    // Plays out what has been handed over (the sink's own buffer too), then pauses:
    // the end of the last entry is heard, and is not left for the next play.
    void finish();

private:
    static gboolean onDrainCheck(gpointer self);
    static void reportFailure(GstMessage *error);
    void cancelDrain();
    static GstFlowReturn onSample(GstAppSink *sink, gpointer self);
    static gboolean onFeedQuery(GstPad *pad, GstObject *parent, GstQuery *query);
    void pushStreamEvents(GstCaps *streamCaps);
    GstClockTime runningTime() const;
    static gboolean onBusMessage(GstBus *bus, GstMessage *message, gpointer self);

    GstElement *handoverBin = nullptr;
    GstElement *pipeline = nullptr;
    // The output's head is fed through this pad, belonging to no element, straight
    // from playbin's streaming thread: no queue and no thread of the output's own.
    GstPad *feed = nullptr;
    // Held while a buffer is pushed, so that the output changes state only between
    // buffers; a buffer is pushed only while `feeding`, when the output plays.
    std::mutex feedLock;
    bool feeding = false;
    bool eventsSent = false;   // the stream's events reached the output since it started
    GstCaps *caps = nullptr;   // of the last buffer handed over, under feedLock
    GstClock *clock = nullptr; // the system clock both pipelines run on
    guint busWatch = 0;
    guint drainCheck = 0;
    gint64 drainStarted = 0; // monotonic µs
    bool started = false;    // left NULL until first played, and after a failure
    std::function<void()> failed;
};

#endif
