/*
 * Translates between the bus's Player interface and the player object. property() works out its
 * values from the player's present state, while call() and setProperty() turn requests into player
 * operations. Apart from a cached cover URI nothing is remembered here, so answers follow the
 * player however it was changed. Times are microseconds on the bus and milliseconds in the player.
 * currentTrackId() and canSeek() serve both the published state and the seeking methods, so that
 * what is advertised matches what is accepted.
 */
#include "playerinterface.h"

#include "coverurl.h"
#include "rootinterface.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// The track id of the metadata when the list is empty.
const char *const NoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

// A gint64, so that products with an int are computed in 64 bits: 2160000 ms, a 36-minute entry,
// is 2160000000 microseconds and would overflow an int.
constexpr gint64 UsPerMs = 1000;

// The builder takes over a floating `value`, so callers pass fresh ones and release nothing.
void addEntry(GVariantBuilder &map, const char *key, GVariant *value)
{
    g_variant_builder_add(&map, "{sv}", key, value);
}

// Letter case is ignored, as URI schemes require: "HTTP" matches "http".
bool isScheme(const gchar *scheme, const std::vector<const char *> &schemes)
{
    return std::any_of(schemes.begin(), schemes.end(), [scheme](const char *supported) {
        return g_ascii_strcasecmp(scheme, supported) == 0;
    });
}

} // namespace

// Index 3 gives /org/tovel/Track/3. The id names a place in the list, not the file there.
std::string trackIdOf(int index)
{
    return "/org/tovel/Track/" + std::to_string(index);
}

// Position is left out because it moves all the time during play; the service reports jumps with
// Seeked instead. The rates and CanControl are constants, so they have no changes to announce.
std::vector<const char *> PlayerInterface::announced() const
{
    return {"PlaybackStatus", "LoopStatus",    "Shuffle", "Metadata", "Volume",
            "CanGoNext",      "CanGoPrevious", "CanPlay", "CanPause", "CanSeek"};
}

// --- state ---

std::string PlayerInterface::currentTrackId() const
{
    int index = player.position();
    return index >= 0 && index < player.length() ? trackIdOf(index) : NoTrack;
}

GVariant *PlayerInterface::metadata()
{
    GVariantBuilder map;
    g_variant_builder_init(&map, G_VARIANT_TYPE_VARDICT);
    // Set before the range check, so that an empty list still yields metadata with a track id.
    addEntry(map, "mpris:trackid", g_variant_new_object_path(currentTrackId().c_str()));
    int index = player.position();
    if (index < 0 || index >= player.length())
        return g_variant_builder_end(&map);

    // A negative time means the length is not known, and the key is then left out. A length of
    // 205000 ms goes out as 205000000.
    if (int length = player.entryTime(index); length >= 0)
        addEntry(map, "mpris:length", g_variant_new_int64(length * UsPerMs));
    const TrackInfo &info = player.trackInfo(index);
    // Without a title tag the entry's shown title is its file name.
    addEntry(
        map, "xesam:title",
        g_variant_new_string(info.titleTag.empty() ? info.title.c_str() : info.titleTag.c_str()));
    if (!info.artistTag.empty()) {
        // MPRIS wants a list of artists; the tag goes in whole as its one element.
        const char *artists[] = {info.artistTag.c_str()};
        addEntry(map, "xesam:artist", g_variant_new_strv(artists, 1));
    }
    if (!info.albumTag.empty())
        addEntry(map, "xesam:album", g_variant_new_string(info.albumTag.c_str()));
    // Zero counts as no number. The tag is unsigned but the bus type is a signed 32-bit integer,
    // so a larger number would turn negative.
    if (info.trackNumber > 0 && info.trackNumber <= unsigned(INT32_MAX))
        addEntry(map, "xesam:trackNumber", g_variant_new_int32(gint32(info.trackNumber)));
    const std::string &file = player.file(index);
    addEntry(map, "xesam:url", g_variant_new_string(uriOf(file).c_str()));
    // The service asks for the metadata at each reported player change, so the cover is looked up
    // again only when the current file differs from the last one described. An empty result is
    // remembered too.
    if (file != artFor) {
        artFor = file;
        artUrl = isUri(file) ? std::string() : coverUrl(file);
    }
    if (!artUrl.empty())
        addEntry(map, "mpris:artUrl", g_variant_new_string(artUrl.c_str()));
    return g_variant_builder_end(&map);
}

// A paused entry still counts as playing here, so it can be sought in. An entry of unknown length
// cannot, since there would be no end to check a position against.
bool PlayerInterface::canSeek()
{
    return player.isPlaying() && player.entryTime(player.position()) >= 0;
}

// Returns null for an unknown name; the service answers Get with an error then and leaves the
// property out of GetAll.
GVariant *PlayerInterface::property(const gchar *property)
{
    const bool hasEntries = player.length() > 0;
    if (g_str_equal(property, "PlaybackStatus"))
        return g_variant_new_string(!player.isPlaying() ? "Stopped"
                                    : player.isPaused() ? "Paused"
                                                        : "Playing");
    if (g_str_equal(property, "LoopStatus"))
        return g_variant_new_string(player.isRepeat() ? "Playlist" : "None");
    if (g_str_equal(property, "Rate") || g_str_equal(property, "MinimumRate") ||
        g_str_equal(property, "MaximumRate"))
        return g_variant_new_double(1.0);
    if (g_str_equal(property, "Shuffle"))
        return g_variant_new_boolean(player.isShuffle());
    if (g_str_equal(property, "Metadata"))
        return metadata();
    if (g_str_equal(property, "Volume")) {
        int left = 0, right = 0;
        player.volume(left, right);
        // Reports the louder channel, the one setVolume gives the main volume, so a volume that
        // was set reads back regardless of the balance. Left 40 and right 80 count as 80.
        return g_variant_new_double(double(std::max(left, right)) / XMMS_VOLUME_MAX);
    }
    if (g_str_equal(property, "Position"))
        return g_variant_new_int64(player.outputTime() * UsPerMs);
    // Whether Next or Previous finds an entry is up to the play order; with entries
    // it may, and where it does not it stops.
    if (g_str_equal(property, "CanGoNext") || g_str_equal(property, "CanGoPrevious") ||
        g_str_equal(property, "CanPlay") || g_str_equal(property, "CanPause"))
        return g_variant_new_boolean(hasEntries);
    if (g_str_equal(property, "CanSeek"))
        return g_variant_new_boolean(canSeek());
    if (g_str_equal(property, "CanControl"))
        return g_variant_new_boolean(TRUE);
    return nullptr;
}

// --- changes ---

// The main volume goes to the louder channel and the balance stays, as the
// control client sets a main volume.
void PlayerInterface::setVolume(double volume)
{
    // The clamp brings infinities into range but lets NaN through, so setProperty has to turn that
    // away first.
    int main = int(std::lround(std::clamp(volume, 0.0, 1.0) * XMMS_VOLUME_MAX));
    int balance = player.balance();
    // Multiplies before dividing to keep integer precision. With main at 80 and the balance
    // halfway to the right, the quiet side gets 40.
    int quiet = main * (XMMS_BALANCE_MAX - std::abs(balance)) / XMMS_BALANCE_MAX;
    // A positive balance leans right and makes the left channel the quiet one; at zero both get
    // the main volume.
    player.setVolume(balance > 0 ? quiet : main, balance < 0 ? quiet : main);
}

bool PlayerInterface::setProperty(const gchar *property, GVariant *value, GError **error)
{
    if (g_str_equal(property, "LoopStatus")) {
        const gchar *status = g_variant_get_string(value, nullptr);
        bool none = g_str_equal(status, "None");
        if (!none && !g_str_equal(status, "Playlist") && !g_str_equal(status, "Track")) {
            g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                        "LoopStatus is None, Track or Playlist, not %s", status);
            return false;
        }
        // The player offers only a toggle, so it is used just when the state differs. With repeat
        // off, "Track" makes `none` false, the two are equal, and repeat goes on.
        if (player.isRepeat() == none)
            player.toggleRepeat();
    } else if (g_str_equal(property, "Shuffle")) {
        if (player.isShuffle() != bool(g_variant_get_boolean(value)))
            player.toggleShuffle();
    } else if (g_str_equal(property, "Volume")) {
        double volume = g_variant_get_double(value);
        // NaN would pass through the clamp in setVolume, and rounding it to an integer has no
        // defined result.
        if (std::isnan(volume)) {
            g_set_error_literal(error, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                "Volume is a number");
            return false;
        }
        setVolume(volume);
    } else if (g_str_equal(property, "Rate")) {
        // The one rate is 1.0; 0.0 means to pause.
        if (g_variant_get_double(value) == 0.0 && player.isPlaying() && !player.isPaused())
            player.pause();
    }
    // Success also covers requests that change nothing, such as a mode already set or a Rate other
    // than 0.0.
    return true;
}

// --- methods ---

// With no entry to go to (at an end of the list, not repeating) the desktop's
// Next and Previous stop; the control socket's leave the player where it is.
void PlayerInterface::next()
{
    // An unchanged position is the sign that there was no entry to go to: at index 4 of five
    // entries, Next leaves 4 and playback stops. With repeat on, a one-entry list returns to the
    // same index rightly, so that case is exempt.
    int before = player.position();
    player.next();
    if (!player.isRepeat() && player.position() == before)
        player.stop();
}

void PlayerInterface::previous()
{
    int before = player.position();
    player.prev();
    if (!player.isRepeat() && player.position() == before)
        player.stop();
}

void PlayerInterface::seekBy(gint64 offsetUs)
{
    // Ignored without an error, so the caller still gets a successful answer.
    if (!canSeek())
        return;
    // Before the start is the start; past the end the entry ends, as a jump there
    // over the control socket does.
    gint64 targetMs = std::clamp<gint64>(player.outputTime() + offsetUs / UsPerMs, 0, INT_MAX);
    // The clamp to INT_MAX makes the cast lossless. At 30000 ms, an offset of -45000000
    // microseconds gives -15000 and so a jump to 0.
    player.jumpTo(int(targetMs));
}

void PlayerInterface::setPosition(const gchar *trackId, gint64 positionUs)
{
    // A call meant for an entry that is no longer the current one is stale.
    if (currentTrackId() != trackId || !canSeek())
        return;
    // Unlike seekBy, a position out of range is ignored rather than clamped. The bounds are
    // inclusive: for an entry of 205000000 microseconds, that value is accepted and 205000001 is
    // not.
    gint64 lengthUs = player.entryTime(player.position()) * UsPerMs;
    if (positionUs < 0 || positionUs > lengthUs)
        return;
    player.jumpTo(int(positionUs / UsPerMs));
}

// The URI's entry (or a list's entries) go to the end of the list, and the first
// of them plays.
bool PlayerInterface::openUri(const gchar *uri, GError **error)
{
    // Null when the text has no scheme, as with a bare "song.mp3". `location` then stays empty and
    // the request is refused below, as is a file URI that cannot be turned into a path.
    gchar *scheme = g_uri_parse_scheme(uri);
    std::string location;
    if (scheme && g_ascii_strcasecmp(scheme, "file") == 0) {
        if (gchar *file = g_filename_from_uri(uri, nullptr, nullptr)) {
            location = file;
            g_free(file);
        }
    } else if (scheme && isScheme(scheme, supportedUriSchemes())) {
        location = uri;
    }
    g_free(scheme);
    if (location.empty()) {
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_NOT_SUPPORTED, "cannot open %s", uri);
        return false;
    }
    // The old length is also the index of the first new entry: with 12 entries before, playback
    // starts at 12. If the length has not grown after add(), nothing was taken in.
    int first = player.length();
    player.add(location);
    if (player.length() == first) {
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_FAILED, "nothing to play in %s", uri);
        return false;
    }
    player.setPosition(first);
    player.play();
    return true;
}

// Branches either leave `error` null or set it, and the single answer at the end follows from
// that. Answering consumes the invocation, so a branch must not answer by itself.
void PlayerInterface::call(const gchar *method, GVariant *arguments,
                           GDBusMethodInvocation *invocation)
{
    GError *error = nullptr;
    if (g_str_equal(method, "Next")) {
        next();
    } else if (g_str_equal(method, "Previous")) {
        previous();
    } else if (g_str_equal(method, "Pause")) {
        // Pausing when stopped or already paused changes nothing and still succeeds.
        if (player.isPlaying() && !player.isPaused())
            player.pause();
    } else if (g_str_equal(method, "PlayPause")) {
        if (player.length() == 0)
            g_set_error_literal(&error, G_DBUS_ERROR, G_DBUS_ERROR_NOT_SUPPORTED,
                                "the playlist is empty");
        else
            player.playPause();
    } else if (g_str_equal(method, "Stop")) {
        player.stop();
    } else if (g_str_equal(method, "Play")) {
        player.play();
    } else if (g_str_equal(method, "Seek")) {
        gint64 offset = 0;
        g_variant_get(arguments, "(x)", &offset);
        seekBy(offset);
    } else if (g_str_equal(method, "SetPosition")) {
        const gchar *trackId = nullptr;
        gint64 position = 0;
        // The track id is borrowed from `arguments`, which the service keeps alive until this call
        // returns.
        g_variant_get(arguments, "(&ox)", &trackId, &position);
        setPosition(trackId, position);
    } else if (g_str_equal(method, "OpenUri")) {
        const gchar *uri = nullptr;
        g_variant_get(arguments, "(&s)", &uri);
        // The returned bool is not needed, since a failure also sets `error`.
        openUri(uri, &error);
    }
    if (error)
        g_dbus_method_invocation_take_error(invocation, error);
    else
        g_dbus_method_invocation_return_value(invocation, nullptr);
}
