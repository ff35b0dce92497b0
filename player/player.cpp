#include "player.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// playbin flags: audio only, no soft volume (our chain has its own).
constexpr guint PlayFlagAudio = 1 << 1;

void preferMpg123()
{
    // Debian ranks mpg123audiodec "marginal"; it needs far less memory than the
    // libav decoder, so MP3 goes to it.
    GstRegistry *registry = gst_registry_get();
    if (GstPluginFeature *feature = gst_registry_lookup_feature(registry, "mpg123audiodec")) {
        gst_plugin_feature_set_rank(feature, GST_RANK_PRIMARY + 100);
        gst_object_unref(feature);
    }
}

GstElement *nullSink()
{
    GstElement *sink = gst_element_factory_make("fakesink", "audio-sink");
    // Synchronised to the clock so that time passes as in real playback.
    g_object_set(sink, "sync", TRUE, nullptr);
    return GST_ELEMENT(gst_object_ref_sink(sink));
}

bool choseNullSink(GstElement *autoSink)
{
    bool fake = false;
    GstIterator *children = gst_bin_iterate_elements(GST_BIN(autoSink));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(children, &item) == GST_ITERATOR_OK) {
        auto *child = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory *factory = gst_element_get_factory(child);
        if (factory && std::strcmp(GST_OBJECT_NAME(factory), "fakesink") == 0)
            fake = true;
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(children);
    return fake;
}

// TOVEL_AUDIO_SINK names a sink element ("pulsesink", "alsasink", "fakesink", ...);
// otherwise the system's default sink, or a null sink where no device opens.
// Returns a reference of the caller's.
GstElement *makeAudioSink()
{
    const char *wanted = g_getenv("TOVEL_AUDIO_SINK");
    if (wanted && *wanted) {
        if (std::strcmp(wanted, "fakesink") == 0)
            return nullSink();
        if (GstElement *sink = gst_element_factory_make(wanted, "audio-sink"))
            return GST_ELEMENT(gst_object_ref_sink(sink));
        g_printerr("tovel-player: no audio sink \"%s\"; using the default\n", wanted);
    }
    GstElement *sink = gst_element_factory_make("autoaudiosink", "audio-sink");
    if (sink) {
        gst_object_ref_sink(sink);
        bool opened = gst_element_set_state(sink, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE &&
                      !choseNullSink(sink);
        gst_element_set_state(sink, GST_STATE_NULL);
        if (opened)
            return sink;
        gst_object_unref(sink);
    }
    g_printerr("tovel-player: no audio device could be opened; playing into a null sink\n");
    return nullSink();
}

std::string uriOf(const std::string &location)
{
    if (isUri(location))
        return location;
    gchar *uri = g_filename_to_uri(location.c_str(), nullptr, nullptr);
    std::string result = uri ? uri : "";
    g_free(uri);
    return result;
}

} // namespace

Player::Player(Playlist list) : playlist(std::move(list)) {}

Player::~Player()
{
    if (playbin) {
        gst_element_set_state(playbin, GST_STATE_NULL);
        gst_object_unref(playbin);
    }
    if (busWatch)
        g_source_remove(busWatch);
}

void Player::preparePipeline()
{
    if (playbin)
        return;
    gst_init(nullptr, nullptr);
    preferMpg123();

    chain = std::make_unique<AudioChain>();
    chain->setVolume(left, right);
    applyEqualizer();

    playbin = gst_element_factory_make("playbin", "player");
    if (!playbin) {
        g_printerr("tovel-player: GStreamer's playbin is missing; nothing can be played\n");
        return;
    }
    gst_object_ref_sink(playbin);
    GstElement *sink = makeAudioSink();
    g_object_set(playbin, "flags", PlayFlagAudio, "audio-filter", chain->bin(), "audio-sink", sink,
                 nullptr);
    gst_object_unref(sink);
    GstBus *bus = gst_element_get_bus(playbin);
    busWatch = gst_bus_add_watch(bus, &Player::onBusMessage, this);
    gst_object_unref(bus);
}

void Player::restore(const SavedState &state, bool resume)
{
    repeat = state.repeat;
    shuffle = state.shuffle;
    left = std::clamp(state.left, 0, 100);
    right = std::clamp(state.right, 0, 100);
    eqActive = state.eqActive;
    eqPreamp = state.preamp;
    eqBands = state.bands;
    if (resume && playlist.contains(state.position)) {
        current = state.position;
        resumeMs = std::max(0, state.timeMs);
    }
    if (shuffle)
        reshuffle();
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
    state.repeat = repeat;
    state.shuffle = shuffle;
    state.left = left;
    state.right = right;
    state.eqActive = eqActive;
    state.preamp = eqPreamp;
    state.bands = eqBands;
    return state;
}

// --- playback ---

void Player::startEntry(int index, int offsetMs)
{
    preparePipeline();
    if (!playbin || !playlist.contains(index))
        return;
    current = index;
    resumeMs = 0;
    // Going through NULL also discards bus messages of the entry before.
    gst_element_set_state(playbin, GST_STATE_NULL);
    g_object_set(playbin, "uri", uriOf(playlist.location(index)).c_str(), nullptr);
    playing = true;
    paused = false;
    prerolled = false;
    lastPositionMs = 0;
    pendingSeekMs = offsetMs > 0 ? offsetMs : -1;
    applyPlayState();
}

// Until an entry with a pending jump has prerolled it stays paused, so that it is
// not heard from its start first.
void Player::applyPlayState()
{
    if (!playbin || !playing)
        return;
    bool holdForSeek = !prerolled && pendingSeekMs >= 0;
    gst_element_set_state(playbin, paused || holdForSeek ? GST_STATE_PAUSED : GST_STATE_PLAYING);
}

void Player::play()
{
    if (playing) {
        if (paused) {
            paused = false;
            applyPlayState();
        }
        return;
    }
    if (playlist.size() == 0)
        return;
    startEntry(playlist.contains(current) ? current : 0, resumeMs);
}

void Player::pause()
{
    if (!playing)
        return;
    paused = !paused;
    applyPlayState();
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
    if (playbin)
        gst_element_set_state(playbin, GST_STATE_NULL);
    playing = false;
    paused = false;
    prerolled = false;
    pendingSeekMs = -1;
    lastPositionMs = 0;
    resumeMs = 0;
}

// --- the list ---

void Player::reshuffle()
{
    shuffleOrder.resize(size_t(playlist.size()));
    for (int i = 0; i < playlist.size(); ++i)
        shuffleOrder[size_t(i)] = i;
    std::shuffle(shuffleOrder.begin(), shuffleOrder.end(), random);
    // The entry in hand leads the new order, so every other entry still comes once.
    auto here = std::find(shuffleOrder.begin(), shuffleOrder.end(), current);
    if (here != shuffleOrder.end())
        std::iter_swap(shuffleOrder.begin(), here);
}

int Player::following(int from, bool wrap)
{
    int count = playlist.size();
    if (count == 0)
        return -1;
    if (!shuffle)
        return from + 1 < count ? from + 1 : (wrap ? 0 : -1);
    if (int(shuffleOrder.size()) != count)
        reshuffle();
    auto here = std::find(shuffleOrder.begin(), shuffleOrder.end(), from);
    if (here != shuffleOrder.end() && here + 1 != shuffleOrder.end())
        return *(here + 1);
    if (!wrap)
        return -1;
    reshuffle();
    if (count > 1 && shuffleOrder.front() == from)
        return shuffleOrder[1];
    return shuffleOrder.front();
}

int Player::preceding(int from, bool wrap)
{
    int count = playlist.size();
    if (count == 0)
        return -1;
    if (!shuffle)
        return from > 0 ? from - 1 : (wrap ? count - 1 : -1);
    if (int(shuffleOrder.size()) != count)
        reshuffle();
    auto here = std::find(shuffleOrder.begin(), shuffleOrder.end(), from);
    if (here != shuffleOrder.end() && here != shuffleOrder.begin())
        return *(here - 1);
    return wrap ? shuffleOrder.back() : -1;
}

void Player::setPosition(int index)
{
    if (!playlist.contains(index))
        return;
    current = index;
    resumeMs = 0;
    if (playing)
        startEntry(index, 0);
}

void Player::next()
{
    int index = following(current, repeat);
    if (index >= 0)
        setPosition(index);
}

void Player::prev()
{
    int index = preceding(current, repeat);
    if (index >= 0)
        setPosition(index);
}

void Player::endOfEntry()
{
    int index = following(current, repeat);
    if (index >= 0) {
        startEntry(index, 0);
        return;
    }
    // The end of the list: stop, ready to play it again from its start.
    stop();
    current = shuffle && !shuffleOrder.empty() ? shuffleOrder.front() : 0;
}

void Player::clear()
{
    stop();
    playlist.clear();
    shuffleOrder.clear();
    current = 0;
}

void Player::add(const std::string &location)
{
    if (playlist.add(location) > 0 && shuffle)
        reshuffle();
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
    if (!prerolled) {
        pendingSeekMs = ms;
        return;
    }
    lastPositionMs = ms;
    gst_element_seek_simple(playbin, GST_FORMAT_TIME,
                            GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                            gint64(ms) * GST_MSECOND);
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
    left = std::clamp(l, 0, 100);
    right = std::clamp(r, 0, 100);
    if (chain)
        chain->setVolume(left, right);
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
    int share = (quiet * 100 + loud - 1) / loud; // ceil(quiet * 100 / loud)
    int magnitude = 100 - share;
    return left > right ? -magnitude : magnitude;
}

void Player::toggleShuffle()
{
    shuffle = !shuffle;
    if (shuffle)
        reshuffle();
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

void Player::setEqualizer(float preamp, const std::array<float, 10> &bands)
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
            int target = pendingSeekMs;
            pendingSeekMs = -1;
            lastPositionMs = target;
            gst_element_seek_simple(playbin, GST_FORMAT_TIME,
                                    GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                    gint64(target) * GST_MSECOND);
            applyPlayState();
        }
        break;
    case GST_MESSAGE_EOS:
        if (playing)
            endOfEntry();
        break;
    case GST_MESSAGE_ERROR: {
        GError *error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        g_printerr("tovel-player: cannot play %s: %s\n",
                   playlist.contains(current) ? playlist.location(current).c_str() : "?",
                   error ? error->message : "unknown error");
        g_clear_error(&error);
        if (!playing)
            break;
        // Skip what cannot be played; stop once every entry has failed in a row.
        if (++failuresInARow >= playlist.size()) {
            failuresInARow = 0;
            stop();
        } else {
            endOfEntry();
        }
        break;
    }
    default:
        break;
    }
}
