// The player itself: its playlist, where it stands in it, the play, pause and stop
// state as the control protocol reports it, the modes and the sound settings, and
// the GStreamer pipeline that plays. Everything runs on the GLib main loop.
#ifndef TOVEL_PLAYER_PLAYER_H
#define TOVEL_PLAYER_PLAYER_H

#include "audiochain.h"
#include "audiooutput.h"
#include "equalizerbands.h"
#include "packet.h"
#include "playlist.h"
#include "playorder.h"
#include "savedstate.h"

#include <deque>
#include <gst/gst.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct StreamInfo
{
    int bitrate = 0; // bits per second
    int sampleRate = 0;
    int channels = 0;
};

// Told what the player did, however it was asked (over the control socket, over
// D-Bus, or by its own pipeline as an entry ends or is passed over).
class PlayerObserver
{
public:
    virtual ~PlayerObserver() = default;
    // The play state, the entry, the list, the volume or a mode may have changed.
    // Comes from the main loop once after a burst of changes (clear, add, play), so
    // that what an observer reads then is settled.
    virtual void playerChanged() = 0;
    // The time within the entry jumped to `ms` rather than running on; comes after
    // the playerChanged of the same changes.
    virtual void playerJumped(int ms) = 0;
};

class Player
{
public:
    explicit Player(Playlist playlist);
    ~Player();
    Player(const Player &) = delete;
    Player &operator=(const Player &) = delete;

    // Builds the pipeline; called once the control socket listens, so that start-up
    // never waits for GStreamer. Every command that needs it builds it as well.
    void preparePipeline();

    // Settings and place in the list from an earlier run; `resume` also restores the
    // entry and the time played.
    void restore(const SavedState &state, bool resume);
    SavedState saveable();

    // Observers are not owned; each is removed before it goes.
    void addObserver(PlayerObserver *observer);
    void removeObserver(PlayerObserver *observer);

    // Playback. "playing" stays true while paused; stop clears both.
    void play();
    void pause(); // toggles
    void stop();
    void playPause();
    bool isPlaying() const { return playing; }
    bool isPaused() const { return playing && paused; }

    // The playlist.
    int position() const { return current; }
    void setPosition(int index);
    int length() const { return playlist.size(); }
    void next();
    void prev();
    void clear();
    void add(const std::string &location);
    std::string file(int index) const;
    std::string title(int index);
    // What the tags and headers of an entry within the list say.
    TrackInfo trackInfo(int index) { return playlist.info(index); }
    int entryTime(int index); // ms, -1 when not known
    const Playlist &entries() const { return playlist; }

    int outputTime(); // ms into the current entry, 0 when stopped
    void jumpTo(int ms);
    StreamInfo streamInfo();

    void volume(int &left, int &right) const;
    void setVolume(int left, int right);
    int balance() const;

    bool isRepeat() const { return repeat; }
    bool isShuffle() const { return order.isShuffled(); }
    void toggleRepeat();
    void toggleShuffle();

    float preamp() const { return eqPreamp; }
    float band(int index) const;
    void setPreamp(float value);
    void setBand(int index, float value);
    void setEqualizer(float preamp, const EqualizerBands &bands);
    bool isEqActive() const { return eqActive; }
    void toggleEqActive();

private:
    static gboolean onBusMessage(GstBus *bus, GstMessage *message, gpointer self);
    void handleMessage(GstMessage *message);
    static gboolean onSkip(gpointer self);
    static void onAboutToFinish(GstElement *playbin, gpointer self);
    void startQueueingAfter(int index);
    void stopQueueing();
    bool nextIsQueued();
    void streamBegan();
    void queuedEntryFailed();
    int following(int from);
    int preceding(int from);
    void reportUnplayable(const std::string &problem);
    void skipFailedEntry();
    void cancelSkip();
    void changed();
    void jumped(int ms);
    static gboolean onNotify(gpointer self);

    enum class Travel { Forward, Backward };
    void moveTo(int index, Travel direction);
    void startEntry(int index, int offsetMs);
    void applyPlayState();
    void seek(int ms);
    void endOfEntry();
    void applyEqualizer();
    int knownLength(int index);

    Playlist playlist;
    int current = 0;
    bool playing = false;
    bool paused = false;
    bool prerolled = false;          // the current entry has reached PAUSED at least once
    int pendingSeekMs = -1;          // a jump to make once the entry has prerolled
    int lastPositionMs = 0;          // answered while a position query cannot be made
    int resumeMs = 0;                // time into the current entry for the first play
    int failuresInARow = 0;          // entries that failed one after another
    Travel travel = Travel::Forward; // how the list was last moved through
    guint skipSource = 0;            // passes over an entry that is no regular file
    std::string missingDecoder;      // what GStreamer lacked to play the current entry

    bool repeat = false;
    PlayOrder order;

    int left = XMMS_VOLUME_MAX;
    int right = XMMS_VOLUME_MAX;
    bool eqActive = true;
    float eqPreamp = 0.0f;
    EqualizerBands eqBands{};
    ReplayGain replayGain;

    // Shared with the streaming thread that queues the next entry: the playlist's
    // entries, the order and repeat are changed only under this lock, as is what
    // follows.
    std::mutex listLock;
    bool queueing = false;      // an entry plays, and the next may be queued behind it
    int queuedAfter = 0;        // the entry the next queued one follows
    std::deque<int> joins;      // entries queued whose stream has not begun
    bool streamStarted = false; // the current entry's own stream has begun

    std::unique_ptr<AudioChain> chain;
    std::unique_ptr<AudioOutput> output; // declared after the chain it holds
    GstElement *playbin = nullptr;
    guint busWatch = 0;

    std::vector<PlayerObserver *> observers;
    guint notifySource = 0; // tells the observers once the changes in hand are made
    int jumpedToMs = -1;    // a jump to tell them of, or -1
};

#endif
