#include "player.h"

#include "decoderchunk.h"
#include "missingdecoder.h"
#include "regularfile.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

namespace {

// playbin flags: audio only, no soft volume (our chain has its own), and no
// converters of playbin's own before the audio sink: the output converts what it
// must, and passed-through stages still cost at every buffer.
constexpr guint PlayFlagAudio = 1 << 1;
constexpr guint PlayFlagNativeAudio = 1 << 5;

// Decoders preferred over the one Debian ranks first for their format, each chosen
// by measurement: mpg123audiodec (ranked "marginal") needs far less memory than the
// libav decoder for MP3; faad (gstreamer1.0-plugins-bad, when installed) decodes
// AAC for less than half the CPU of libav's decoders, which stay the fallback.
constexpr const char *PreferredDecoders[] = {"mpg123audiodec", "faad"};

// One taken out of use (GST_PLUGIN_FEATURE_RANK=name:NONE) or ranked higher still
// stays as it is.
void preferDecoders()
{
    GstRegistry *registry = gst_registry_get();
    for (const char *name : PreferredDecoders)
        if (GstPluginFeature *feature = gst_registry_lookup_feature(registry, name)) {
            const guint rank = gst_plugin_feature_get_rank(feature);
            if (rank != GST_RANK_NONE && rank < GST_RANK_PRIMARY + 100)
                gst_plugin_feature_set_rank(feature, GST_RANK_PRIMARY + 100);
            gst_object_unref(feature);
        }
}

// At its first play playbin pairs every decoder with every sink of its kind, to
// prefer a decoder whose output a sink takes as it is: some thousand pairs for
// video, in a player that shows none (about 5 ms at each start). Out of use here
// only, in this process.
void leaveOutVideoSinks()
{
    GList *sinks = gst_element_factory_list_get_elements(
        GST_ELEMENT_FACTORY_TYPE_SINK | GST_ELEMENT_FACTORY_TYPE_MEDIA_VIDEO, GST_RANK_NONE);
    for (GList *sink = sinks; sink; sink = sink->next)
        gst_plugin_feature_set_rank(GST_PLUGIN_FEATURE(sink->data), GST_RANK_NONE);
    gst_plugin_feature_list_free(sinks);
}

} // namespace

Player::Player(Playlist list) : playlist(std::move(list)) {}

Player::~Player()
{
    cancelSkip();
    if (playbin) {
        gst_element_set_state(playbin, GST_STATE_NULL);
        gst_object_unref(playbin);
    }
    if (busWatch)
        g_source_remove(busWatch);
    if (notifySource)
        g_source_remove(notifySource);
}

// --- observers ---

void Player::addObserver(PlayerObserver *observer)
{
    observers.push_back(observer);
}

void Player::removeObserver(PlayerObserver *observer)
{
    observers.erase(std::remove(observers.begin(), observers.end(), observer), observers.end());
}

void Player::changed()
{
    if (!notifySource && !observers.empty())
        notifySource = g_idle_add(&Player::onNotify, this);
}

void Player::jumped(int ms)
{
    jumpedToMs = ms;
    changed();
}

gboolean Player::onNotify(gpointer self)
{
    auto *player = static_cast<Player *>(self);
    player->notifySource = 0;
    int jump = std::exchange(player->jumpedToMs, -1);
    for (PlayerObserver *observer : player->observers)
        observer->playerChanged();
    if (jump >= 0)
        for (PlayerObserver *observer : player->observers)
            observer->playerJumped(jump);
    return G_SOURCE_REMOVE;
}

void Player::preparePipeline()
{
    if (playbin)
        return;
    gst_init(nullptr, nullptr);
    preferDecoders();
    leaveOutVideoSinks();

    chain = std::make_unique<AudioChain>(replayGain);
    chain->setVolume(left, right);
    applyEqualizer();
    // A failed output stops playback, which it would no longer be.
    output = std::make_unique<AudioOutput>(*chain, [this] { stop(); });

    playbin = gst_element_factory_make("playbin", "player");
    if (!playbin) {
        g_printerr("tovel-player: GStreamer's playbin is missing; nothing can be played\n");
        return;
    }
    gst_object_ref_sink(playbin);
    g_object_set(playbin, "flags", PlayFlagAudio | PlayFlagNativeAudio, "audio-sink",
                 output->handover(), nullptr);
    GstClock *clock = gst_system_clock_obtain(); // the output's
    gst_pipeline_use_clock(GST_PIPELINE(playbin), clock);
    gst_object_unref(clock);
    g_signal_connect(playbin, "about-to-finish", G_CALLBACK(&Player::onAboutToFinish), this);
    chunkAudioDecoders(playbin);
    GstBus *bus = gst_element_get_bus(playbin);
    busWatch = gst_bus_add_watch(bus, &Player::onBusMessage, this);
    gst_object_unref(bus);
}

void Player::restore(const SavedState &state, bool resume)
{
    std::lock_guard<std::mutex> guard(listLock);
    repeat = state.repeat;
    left = std::clamp(state.left, 0, XMMS_VOLUME_MAX);
    right = std::clamp(state.right, 0, XMMS_VOLUME_MAX);
    eqActive = state.eqActive;
    eqPreamp = state.preamp;
    eqBands = state.bands;
    replayGain = state.replayGain; // taken up when the pipeline is built
    if (resume && playlist.contains(state.position)) {
        current = state.position;
        resumeMs = std::max(0, state.timeMs);
    }
    order.setShuffled(state.shuffle, playlist.size(), current);
    if (chain) {
        chain->setVolume(left, right);
        applyEqualizer();
    }
}

SavedState Player::saveable()
{
    SavedState state;
    state.position = current;
    state.timeMs = playing ? outputTime() : 0;
    state.entry = file(current);
    state.source = playlist.source();
    state.repeat = repeat;
    state.shuffle = order.isShuffled();
    state.left = left;
    state.right = right;
    state.eqActive = eqActive;
    state.preamp = eqPreamp;
    state.bands = eqBands;
    state.replayGain = replayGain;
    return state;
}

// --- playback ---

void Player::startEntry(int index, int offsetMs)
{
    preparePipeline();
    if (!playbin || !playlist.contains(index))
        return;
    cancelSkip();
    current = index;
    resumeMs = 0;
    // Going through NULL also discards bus messages of the entry before. Only
    // the hand-over goes down with playbin: the output and its sink run on.
    stopQueueing();
    gst_element_set_state(playbin, GST_STATE_NULL);
    startQueueingAfter(index);
    playing = true;
    paused = false;
    prerolled = false;
    lastPositionMs = 0;
    pendingSeekMs = -1;
    missingDecoder.clear();
    changed();
    // The file source opens whatever it is given, and opening a FIFO waits for a
    // writer: only a regular file goes to the pipeline. Anything else is passed
    // over from the main loop, as a pipeline error would be, so that a run of such
    // entries is skipped one at a time and the request that started it is
    // answered first.
    const std::string &location = playlist.location(index);
    std::string problem;
    if (!isUri(location) && !isRegularFile(location, &problem)) {
        reportUnplayable(problem);
        skipSource = g_idle_add(&Player::onSkip, this);
        return;
    }
    g_object_set(playbin, "uri", uriOf(location).c_str(), nullptr);
    if (offsetMs > 0)
        seek(offsetMs);
    applyPlayState();
}

// Until an entry with a pending jump has prerolled it stays paused, so that it is
// not heard from its start first. An entry about to be skipped has nothing in the
// pipeline.
void Player::applyPlayState()
{
    if (!playbin || !playing || skipSource)
        return;
    bool holdForSeek = !prerolled && pendingSeekMs >= 0;
    bool running = !paused && !holdForSeek;
    if (running)
        output->setPlaying(true);
    gst_element_set_state(playbin, running ? GST_STATE_PLAYING : GST_STATE_PAUSED);
    if (!running)
        output->setPlaying(false);
}

// Every jump within an entry, asked for or resumed, comes here. Until the entry
// has prerolled the jump is kept and made once it has.
void Player::seek(int ms)
{
    if (!prerolled) {
        pendingSeekMs = ms;
        return;
    }
    // Once the next entry is queued a jump in this one would go astray in playbin,
    // which has begun the next: the entry starts again at the time instead.
    if (nextIsQueued()) {
        startEntry(current, ms);
        return;
    }
    pendingSeekMs = -1;
    lastPositionMs = ms;
    gst_element_seek_simple(playbin, GST_FORMAT_TIME,
                            GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                            gint64(ms) * GST_MSECOND);
}

void Player::play()
{
    if (playing) {
        if (paused) {
            paused = false;
            applyPlayState();
            changed();
        }
        return;
    }
    if (playlist.size() == 0)
        return;
    travel = Travel::Forward;
    startEntry(playlist.contains(current) ? current : 0, resumeMs);
}

void Player::pause()
{
    if (!playing)
        return;
    paused = !paused;
    applyPlayState();
    changed();
}

void Player::playPause()
{
    if (playing && !paused)
        pause();
    else
        play();
}

void Player::stop()
{
    cancelSkip();
    stopQueueing();
    if (playbin)
        gst_element_set_state(playbin, GST_STATE_NULL);
    if (output)
        output->finish();
    playing = false;
    paused = false;
    prerolled = false;
    pendingSeekMs = -1;
    lastPositionMs = 0;
    resumeMs = 0;
    changed();
}

// --- the list ---

void Player::setPosition(int index)
{
    moveTo(index, Travel::Forward);
}

void Player::moveTo(int index, Travel direction)
{
    if (!playlist.contains(index))
        return;
    travel = direction;
    current = index;
    resumeMs = 0;
    changed();
    if (playing)
        startEntry(index, 0);
}

int Player::following(int from)
{
    std::lock_guard<std::mutex> guard(listLock);
    return order.following(from, playlist.size(), repeat);
}

int Player::preceding(int from)
{
    std::lock_guard<std::mutex> guard(listLock);
    return order.preceding(from, playlist.size(), repeat);
}

void Player::next()
{
    int index = following(current);
    if (index >= 0)
        moveTo(index, Travel::Forward);
}

void Player::prev()
{
    int index = preceding(current);
    if (index >= 0)
        moveTo(index, Travel::Backward);
}

void Player::endOfEntry()
{
    travel = Travel::Forward;
    int index = following(current);
    if (index >= 0) {
        startEntry(index, 0);
        return;
    }
    // The end of the list: stop, ready to play it again from its start.
    stop();
    std::lock_guard<std::mutex> guard(listLock);
    current = order.restart();
}

void Player::clear()
{
    stop();
    std::lock_guard<std::mutex> guard(listLock);
    playlist.clear();
    order.clear();
    current = 0;
    changed();
}

void Player::add(const std::string &location)
{
    std::lock_guard<std::mutex> guard(listLock);
    if (playlist.add(location) > 0)
        order.listChanged(playlist.size(), current);
    changed();
}

void Player::toggleRepeat()
{
    std::lock_guard<std::mutex> guard(listLock);
    repeat = !repeat;
    changed();
}

std::string Player::file(int index) const
{
    return playlist.contains(index) ? playlist.location(index) : std::string();
}

std::string Player::title(int index)
{
    return playlist.contains(index) ? playlist.info(index).title : std::string();
}

int Player::knownLength(int index)
{
    int length = playlist.info(index).lengthMs;
    if (length < 0 && index == current && playing && playbin) {
        gint64 duration = 0;
        if (gst_element_query_duration(playbin, GST_FORMAT_TIME, &duration) && duration > 0)
            length = int(duration / GST_MSECOND);
    }
    return length;
}

int Player::entryTime(int index)
{
    return playlist.contains(index) ? knownLength(index) : -1;
}

// --- time ---

int Player::outputTime()
{
    if (!playing)
        return 0;
    if (pendingSeekMs >= 0)
        return pendingSeekMs;
    gint64 position = 0;
    if (playbin && prerolled && gst_element_query_position(playbin, GST_FORMAT_TIME, &position) &&
        position >= 0)
        lastPositionMs = int(position / GST_MSECOND);
    return lastPositionMs;
}

void Player::jumpTo(int ms)
{
    if (!playing)
        return;
    ms = std::max(ms, 0);
    int length = knownLength(current);
    if (length >= 0 && ms >= length) {
        endOfEntry(); // a jump past the end finishes the entry
        return;
    }
    seek(ms);
    jumped(ms);
}

StreamInfo Player::streamInfo()
{
    StreamInfo info;
    if (!playing || !playlist.contains(current))
        return info;
    const TrackInfo &track = playlist.info(current);
    info.bitrate = track.bitrate;
    info.sampleRate = track.sampleRate;
    info.channels = track.channels;
    if (!playbin)
        return info;

    GstPad *pad = nullptr;
    g_signal_emit_by_name(playbin, "get-audio-pad", 0, &pad);
    if (pad) {
        if (GstCaps *caps = gst_pad_get_current_caps(pad)) {
            GstStructure *format = gst_caps_get_structure(caps, 0);
            gst_structure_get_int(format, "rate", &info.sampleRate);
            gst_structure_get_int(format, "channels", &info.channels);
            gst_caps_unref(caps);
        }
        gst_object_unref(pad);
    }
    // The file's own header knows its bit rate best; a stream's comes from its tags.
    GstTagList *tags = nullptr;
    if (info.bitrate <= 0)
        g_signal_emit_by_name(playbin, "get-audio-tags", 0, &tags);
    if (tags) {
        guint bitrate = 0;
        if ((gst_tag_list_get_uint(tags, GST_TAG_BITRATE, &bitrate) ||
             gst_tag_list_get_uint(tags, GST_TAG_NOMINAL_BITRATE, &bitrate)) &&
            bitrate > 0)
            info.bitrate = int(bitrate);
        gst_tag_list_unref(tags);
    }
    return info;
}

// --- sound ---

void Player::volume(int &l, int &r) const
{
    l = left;
    r = right;
}

void Player::setVolume(int l, int r)
{
    left = std::clamp(l, 0, XMMS_VOLUME_MAX);
    right = std::clamp(r, 0, XMMS_VOLUME_MAX);
    if (chain)
        chain->setVolume(left, right);
    changed();
}

// The inverse of how the control client splits a main volume v by a balance b
// (the quieter side gets v * (100 - |b|) / 100, truncated): the smallest |b| that
// gives back the quieter channel exactly, so that main volume and balance changes
// made by the client keep the channels they started from.
int Player::balance() const
{
    int loud = std::max(left, right);
    int quiet = std::min(left, right);
    if (loud == quiet)
        return 0;
    // ceil(quiet * full / loud): the quieter side's share of the louder one
    int share = (quiet * XMMS_BALANCE_MAX + loud - 1) / loud;
    int magnitude = XMMS_BALANCE_MAX - share;
    return left > right ? -magnitude : magnitude;
}

void Player::toggleShuffle()
{
    std::lock_guard<std::mutex> guard(listLock);
    order.setShuffled(!order.isShuffled(), playlist.size(), current);
    changed();
}

float Player::band(int index) const
{
    return index >= 0 && index < int(eqBands.size()) ? eqBands[size_t(index)] : 0.0f;
}

void Player::applyEqualizer()
{
    if (chain)
        chain->setEqualizer(eqActive, eqPreamp, eqBands);
}

void Player::setPreamp(float value)
{
    if (!std::isfinite(value))
        return;
    eqPreamp = value;
    applyEqualizer();
}

void Player::setBand(int index, float value)
{
    if (index < 0 || index >= int(eqBands.size()) || !std::isfinite(value))
        return;
    eqBands[size_t(index)] = value;
    applyEqualizer();
}

void Player::setEqualizer(float preamp, const EqualizerBands &bands)
{
    if (!std::isfinite(preamp) ||
        !std::all_of(bands.begin(), bands.end(), [](float v) { return std::isfinite(v); }))
        return;
    eqPreamp = preamp;
    eqBands = bands;
    applyEqualizer();
}

void Player::toggleEqActive()
{
    eqActive = !eqActive;
    applyEqualizer();
}

// --- entries that cannot be played ---

void Player::reportUnplayable(const std::string &problem)
{
    g_printerr("tovel-player: cannot play %s: %s\n",
               playlist.contains(current) ? playlist.location(current).c_str() : "?",
               problem.c_str());
}

// Skip what cannot be played in the direction the list was moving, so that going
// back passes over it too; stop once every entry has failed in a row, or at the
// start of the list going back.
void Player::skipFailedEntry()
{
    if (++failuresInARow >= playlist.size()) {
        failuresInARow = 0;
        stop();
    } else if (travel == Travel::Forward) {
        endOfEntry();
    } else if (int index = preceding(current); index >= 0) {
        startEntry(index, 0);
    } else {
        stop();
    }
}

gboolean Player::onSkip(gpointer self)
{
    auto *player = static_cast<Player *>(self);
    player->skipSource = 0;
    if (player->playing)
        player->skipFailedEntry();
    return G_SOURCE_REMOVE;
}

void Player::cancelSkip()
{
    if (skipSource)
        g_source_remove(skipSource);
    skipSource = 0;
}

// --- the next entry, queued before this one ends ---

// Called by playbin from a streaming thread once the current stream has been read
// to its end; the entry set here follows without a gap. Entries that are no
// regular file are left to the end of the stream, where they are passed over.
void Player::onAboutToFinish(GstElement *playbin, gpointer self)
{
    auto *player = static_cast<Player *>(self);
    std::string uri;
    {
        std::lock_guard<std::mutex> guard(player->listLock);
        if (!player->queueing)
            return;
        const Playlist &list = player->playlist;
        int index = player->order.following(player->queuedAfter, list.size(), player->repeat);
        if (index < 0)
            return;
        const std::string location = list.location(index);
        if (!isUri(location) && !isRegularFile(location))
            return;
        uri = uriOf(location);
        player->queuedAfter = index;
        player->joins.push_back(index);
    }
    g_object_set(playbin, "uri", uri.c_str(), nullptr);
}

void Player::startQueueingAfter(int index)
{
    std::lock_guard<std::mutex> guard(listLock);
    queueing = true;
    queuedAfter = index;
    joins.clear();
    streamStarted = false;
}

void Player::stopQueueing()
{
    std::lock_guard<std::mutex> guard(listLock);
    queueing = false;
    joins.clear();
}

bool Player::nextIsQueued()
{
    std::lock_guard<std::mutex> guard(listLock);
    return !joins.empty();
}

// The first stream to begin is the entry's own; each one after it is a queued
// entry joining on.
void Player::streamBegan()
{
    if (!streamStarted) {
        streamStarted = true;
        return;
    }
    std::lock_guard<std::mutex> guard(listLock);
    if (joins.empty())
        return;
    current = joins.front();
    joins.pop_front();
    lastPositionMs = 0;
    failuresInARow = 0;
    missingDecoder.clear();
}

// A queued entry that fails before it begins is the one to skip from.
void Player::queuedEntryFailed()
{
    std::lock_guard<std::mutex> guard(listLock);
    if (!joins.empty())
        current = joins.front();
    joins.clear();
}

// --- pipeline messages ---

gboolean Player::onBusMessage(GstBus *, GstMessage *message, gpointer self)
{
    static_cast<Player *>(self)->handleMessage(message);
    return G_SOURCE_CONTINUE;
}

void Player::handleMessage(GstMessage *message)
{
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ASYNC_DONE:
        if (!playing)
            break;
        prerolled = true;
        failuresInARow = 0;
        if (pendingSeekMs >= 0) {
            seek(pendingSeekMs);
            applyPlayState(); // no longer held for the jump
        }
        break;
    case GST_MESSAGE_STREAM_START:
        if (playing)
            streamBegan();
        break;
    case GST_MESSAGE_EOS:
        if (playing)
            endOfEntry();
        break;
    case GST_MESSAGE_ELEMENT:
        // Comes before the error it leads to, and says more than that error.
        if (missingDecoder.empty())
            missingDecoder = missingDecoderReport(message);
        break;
    case GST_MESSAGE_ERROR: {
        GError *error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        reportUnplayable(!missingDecoder.empty() ? missingDecoder
                         : error                 ? error->message
                                                 : "unknown error");
        g_clear_error(&error);
        if (playing) {
            queuedEntryFailed();
            skipFailedEntry();
        }
        break;
    }
    default:
        break;
    }
    // Whatever a message did (an entry ended, joined on or failed; its length
    // became known) reaches the observers.
    changed();
}
