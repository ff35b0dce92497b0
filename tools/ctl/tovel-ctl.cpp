// tovel-ctl [--session N] [COMMAND [ARGUMENT...]]: drives the player over its control
// socket from a shell or a script. Each command checks all of its arguments before it
// sends anything, so a usage error never leaves a command half done.
#include "tovelversion.h"
#include "xmmsctrl.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <getopt.h>

namespace {

// main returns these values unchanged, so they are the exit codes that scripts see.
enum ExitStatus { Done = 0, NoPlayer = 1, UsageError = 2 };

const char usageLine[] = "usage: tovel-ctl [--session N] [COMMAND [ARGUMENT...]]\n";

void printHelp()
{
    std::fputs(usageLine, stdout);
    std::fputs("Drives the player over its control socket. Without a command: status.\n"
               "\n"
               "Commands:\n"
               "  status             state, entry, title, time, volume, repeat, shuffle\n"
               "  play               start playing\n"
               "  pause              pause, or go on when paused\n"
               "  stop               stop playing\n"
               "  next, prev         go to the next or previous playlist entry\n"
               "  seek [+-]SECONDS   go to SECONDS into the entry, or that far on or back\n"
               "  volume [+-]N       set the volume to N (0-100), or change it by N\n"
               "  repeat [on|off]    toggle repeat, or switch it on or off\n"
               "  shuffle [on|off]   toggle shuffle, or switch it on or off\n"
               "  eq BAND VALUE      set equalizer band BAND (0-9, or preamp) to VALUE\n"
               "  add FILE...        append files, playlists or URIs to the playlist\n"
               "  clear              empty the playlist\n"
               "  quit               tell the player to quit\n"
               "\n"
               "Options:\n"
               "  --session N        drive the player of session N (default 0)\n"
               "  --help             show this help and exit\n"
               "  --version          show the version and exit\n"
               "\n"
               "Exit status: 0 done, 1 no player answers, 2 usage error.\n",
               stdout);
}

// Returns the status as well as printing, so a caller can refuse and leave in one statement. The
// attribute lets the compiler check the arguments against the format.
G_GNUC_PRINTF(1, 2) ExitStatus usageError(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::fputs("tovel-ctl: ", stderr);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
    std::fputs(usageLine, stderr);
    return UsageError;
}

// Set while the options are parsed, before a command runs, and only read after that.
int session = 0;

void sayNoPlayer()
{
    std::fprintf(stderr, "tovel-ctl: no player answers on session %d\n", session);
}

// Whether the last request reached the player; says so when it did not.
bool reached()
{
    // The answer concerns the latest request alone, so this must be called before another request
    // is sent.
    if (xmms_remote_last_call_reached())
        return true;
    sayNoPlayer();
    return false;
}

ExitStatus outcome()
{
    return reached() ? Done : NoPlayer;
}

// "[+-]DIGITS": a sign makes the number a change of the current value.
struct Amount
{
    // Set by the sign itself, not by the value: "+0" is a change by nothing, while "0" is an
    // absolute zero.
    bool relative = false;
    gint64 value = 0;
};

// The limit applies to the digits without their sign. "-10" gives a relative -10 and "10" an
// absolute 10. On failure the amount may already be marked relative, so callers must not use it.
bool parseAmount(const char *text, guint64 limit, Amount *amount)
{
    int sign = 1;
    if (*text == '+' || *text == '-') {
        amount->relative = true;
        sign = *text == '-' ? -1 : 1;
        ++text;
    }
    guint64 magnitude;
    // This GLib call accepts digits only, so an empty text, a second sign as in "+-5" and trailing
    // letters are all refused.
    if (!g_ascii_string_to_unsigned(text, 10, 0, limit, &magnitude, nullptr))
        return false;
    amount->value = sign * gint64(magnitude);
    return true;
}

// "on" or "off" into *on.
bool parseSwitch(const char *text, bool *on)
{
    *on = std::strcmp(text, "on") == 0;
    // *on is false for an unknown word as well as for "off"; only the return value tells the two
    // apart.
    return *on || std::strcmp(text, "off") == 0;
}

// A finite number in the C locale's notation, within float's range.
bool parseReal(const char *text, float *value)
{
    char *end = nullptr;
    const double number = g_ascii_strtod(text, &end);
    // Refuses text without a number, text after the number, and "inf" or "nan", which the
    // conversion itself accepts. The range is checked before the cast, since converting a double
    // too large for float is undefined.
    if (end == text || *end || !std::isfinite(number) || std::fabs(number) > G_MAXFLOAT)
        return false;
    *value = float(number);
    return true;
}

// Something the player opens itself ("http://...", "file:///...") goes as written;
// a path is made absolute here, since the player resolves it against its own folder.
gchar *playlistLocation(const char *argument)
{
    const char *scheme = g_uri_peek_scheme(argument);
    const char *colon = std::strchr(argument, ':');
    // The order matters: a scheme is found only when there is a colon, so colon is not null when
    // it is read. A file named "a:b.ogg" has a scheme but no "://" and is therefore treated as a
    // path.
    if (scheme && g_str_has_prefix(colon, "://"))
        return g_strdup(argument);
    // A null base means the current directory: "song.ogg" given in /music becomes /music/song.ogg.
    // Either way the caller frees the result.
    return g_canonicalize_filename(argument, nullptr);
}

// M:SS, the minutes going on past an hour; "-" for a length the player does not know.
gchar *clockTime(int milliseconds)
{
    if (milliseconds < 0)
        return g_strdup("-");
    // Rounds down to whole seconds: 59999 ms gives 0:59, and 3725000 ms gives 3725 s, shown as
    // 62:05.
    const int seconds = milliseconds / 1000;
    return g_strdup_printf("%d:%02d", seconds / 60, seconds % 60);
}

// Titles are UTF-8 as the player sends them; other bytes are read as CP1251, as the
// window reads them. A line break would split the one line the title has.
gchar *printableTitle(gchar *title)
{
    // Takes over the title and frees it; the caller frees the returned string instead. A null
    // title, which an unanswered question leaves, becomes an empty one.
    if (!title)
        return g_strdup("");
    gchar *text = nullptr;
    if (g_utf8_validate(title, -1, nullptr))
        text = g_strdup(title);
    else
        text = g_convert(title, -1, "UTF-8", "CP1251", nullptr, nullptr, nullptr);
    // The conversion can fail, as CP1251 leaves a byte undefined. The invalid bytes are then
    // replaced, so there is always a string to print.
    if (!text)
        text = g_utf8_make_valid(title, -1);
    g_free(title);
    return g_strdelimit(text, "\r\n", ' ');
}

// One question of the status report; once one has gone unanswered nothing more is
// asked, since each would wait for its own conversation's bound.
template <typename Question> auto ask(bool *answered, Question question) -> decltype(question())
{
    // Gives zero, false or null of the question's own type. The flag never returns to true within
    // a report, so one unanswered question skips all later ones.
    if (!*answered)
        return {};
    const auto answer = question();
    *answered = xmms_remote_last_call_reached();
    return answer;
}

ExitStatus status()
{
    // Every answer is in before anything is printed, so that a player that stops
    // answering half-way gives no half report.
    bool answered = true;
    const int s = session;
    const bool playing = ask(&answered, [s] { return xmms_remote_is_playing(s); });
    const bool paused = ask(&answered, [s] { return xmms_remote_is_paused(s); });
    const int position = ask(&answered, [s] { return xmms_remote_get_playlist_pos(s); });
    const int length = ask(&answered, [s] { return xmms_remote_get_playlist_length(s); });
    gchar *title = printableTitle(
        ask(&answered, [s, position] { return xmms_remote_get_playlist_title(s, position); }));
    const int elapsedMs = ask(&answered, [s] { return xmms_remote_get_output_time(s); });
    const int lengthMs =
        ask(&answered, [s, position] { return xmms_remote_get_playlist_time(s, position); });
    const int volume = ask(&answered, [s] { return xmms_remote_get_main_volume(s); });
    const bool repeat = ask(&answered, [s] { return xmms_remote_is_repeat(s); });
    const bool shuffle = ask(&answered, [s] { return xmms_remote_is_shuffle(s); });
    // A negative elapsed time is shown as 0:00, whereas a negative entry length passes through and
    // becomes "-".
    gchar *elapsed = clockTime(std::max(elapsedMs, 0));
    gchar *entryLength = clockTime(lengthMs);
    // Only a full set of answers is printed, so the zero values that stand for skipped questions
    // never reach the output. Positions count from 0 and are shown from 1: position 2 of 5 reads
    // "3/5", and an empty playlist reads "0/0". Paused matters only while playing is also true.
    if (!answered)
        sayNoPlayer();
    else
        std::printf("state: %s\n"
                    "entry: %d/%d\n"
                    "title: %s\n"
                    "time: %s/%s\n"
                    "volume: %d\n"
                    "repeat: %s\n"
                    "shuffle: %s\n",
                    !playing ? "stopped"
                    : paused ? "paused"
                             : "playing",
                    length > 0 ? position + 1 : 0, length, title, elapsed, entryLength, volume,
                    repeat ? "on" : "off", shuffle ? "on" : "off");
    g_free(title);
    g_free(elapsed);
    g_free(entryLength);
    return answered ? Done : NoPlayer;
}

ExitStatus seek(const char *argument)
{
    Amount seconds;
    // The limit is 2147483 seconds, the most whose milliseconds still fit an int.
    if (!parseAmount(argument, G_MAXINT / 1000, &seconds))
        return usageError("seek takes [+-]SECONDS, not \"%s\"", argument);
    gint64 target = seconds.value * 1000;
    if (seconds.relative) {
        // The sum is made in 64 bits, so a large change added to the current time cannot overflow.
        // "-10" at 4000 ms gives -6000, which the clamp below turns into the start of the entry.
        target += xmms_remote_get_output_time(session);
        if (!reached())
            return NoPlayer;
    }
    xmms_remote_jump_to_time(session, int(std::clamp<gint64>(target, 0, G_MAXINT)));
    return outcome();
}

ExitStatus volume(const char *argument)
{
    Amount volume;
    // Only an absolute volume has to lie within the scale. A change may be larger, because its
    // result is clamped later: "+30" at 90 gives 120 and sets 100.
    if (!parseAmount(argument, G_MAXINT, &volume) ||
        (!volume.relative && volume.value > XMMS_VOLUME_MAX))
        return usageError("volume takes 0 to 100 or a change [+-]N, not \"%s\"", argument);
    gint64 target = volume.value;
    if (volume.relative) {
        target += xmms_remote_get_main_volume(session);
        if (!reached())
            return NoPlayer;
    }
    xmms_remote_set_main_volume(session, int(std::clamp<gint64>(target, 0, XMMS_VOLUME_MAX)));
    return outcome();
}

// Without an argument a toggle; with on or off only a toggle when the mode differs.
ExitStatus setMode(const char *name, const char *argument, int (*isOn)(int), int (*toggle)(int))
{
    bool on = false;
    if (argument && !parseSwitch(argument, &on))
        return usageError("%s takes on or off, not \"%s\"", name, argument);
    // The request available here only toggles, so the current mode has to be asked for first. A
    // plain toggle skips the question and sends a single request.
    if (argument) {
        const bool wasOn = isOn(session);
        if (!reached())
            return NoPlayer;
        // The mode is already the wanted one, and a toggle would switch it away.
        if (wasOn == on)
            return Done;
    }
    toggle(session);
    return outcome();
}

ExitStatus equalizer(const char *bandArgument, const char *valueArgument)
{
    const bool preamp = std::strcmp(bandArgument, "preamp") == 0;
    guint64 band = 0;
    // Band numbers go to the player as typed, counted from 0. "preamp" skips this check and leaves
    // band unused.
    if (!preamp &&
        !g_ascii_string_to_unsigned(bandArgument, 10, 0, XMMS_EQ_BAND_COUNT - 1, &band, nullptr))
        return usageError("eq takes a BAND of 0 to 9 or preamp, not \"%s\"", bandArgument);
    float value;
    if (!parseReal(valueArgument, &value))
        return usageError("eq takes a VALUE such as -4.5, not \"%s\"", valueArgument);
    if (preamp)
        xmms_remote_set_eq_preamp(session, value);
    else
        xmms_remote_set_eq_band(session, int(band), value);
    // Both arguments have been checked by now and exactly one request has been sent, so this
    // reports on that request.
    return outcome();
}

// Sends one request per argument, in the order given. When one does not reach the player the rest
// are not sent, but the entries before it have been.
ExitStatus add(char **arguments, int count)
{
    for (int i = 0; i < count; ++i) {
        gchar *location = playlistLocation(arguments[i]);
        xmms_remote_playlist_add_url_string(session, location);
        g_free(location);
        if (!reached())
            return NoPlayer;
    }
    return Done;
}

// The request is a template argument so that each instance is an ordinary function with the
// signature the command table needs. Its own return value is ignored; the outcome comes from
// whether the call reached the player.
template <int (*request)(int)> ExitStatus plain(char **, int)
{
    request(session);
    return outcome();
}

struct Command
{
    const char *name;
    // Both bounds are inclusive, and the command's own name is not counted.
    int least, most; // arguments
    // A bare function pointer, so a lambda in the table cannot capture anything.
    ExitStatus (*run)(char **arguments, int count);
};

// The handlers index their arguments without checking, relying on the counts given here. A handler
// that reads a[1] needs a least of 2, and one with an optional argument must look at n first.
const Command commands[] = {
    {"status", 0, 0, [](char **, int) { return status(); }},
    {"play", 0, 0, plain<xmms_remote_play>},
    {"pause", 0, 0, plain<xmms_remote_pause>},
    {"stop", 0, 0, plain<xmms_remote_stop>},
    {"next", 0, 0, plain<xmms_remote_playlist_next>},
    {"prev", 0, 0, plain<xmms_remote_playlist_prev>},
    {"seek", 1, 1, [](char **a, int) { return seek(a[0]); }},
    {"volume", 1, 1, [](char **a, int) { return volume(a[0]); }},
    {"repeat", 0, 1,
     [](char **a, int n) {
         return setMode("repeat", n ? a[0] : nullptr, xmms_remote_is_repeat,
                        xmms_remote_toggle_repeat);
     }},
    {"shuffle", 0, 1,
     [](char **a, int n) {
         return setMode("shuffle", n ? a[0] : nullptr, xmms_remote_is_shuffle,
                        xmms_remote_toggle_shuffle);
     }},
    {"eq", 2, 2, [](char **a, int) { return equalizer(a[0], a[1]); }},
    {"add", 1, G_MAXINT, add},
    {"clear", 0, 0, plain<xmms_remote_playlist_clear>},
    {"quit", 0, 0,
     [](char **, int) {
         xmms_remote_quit(session);
         return outcome();
     }},
};

ExitStatus run(const char *name, char **arguments, int count)
{
    for (const Command &command : commands) {
        if (std::strcmp(name, command.name) != 0)
            continue;
        // Checked before the handler is called, so a wrong count sends nothing to the player.
        if (count < command.least || count > command.most)
            return usageError("wrong number of arguments for %s", name);
        return command.run(arguments, count);
    }
    return usageError("unknown command \"%s\"", name);
}

} // namespace

int main(int argc, char **argv)
{
    // Small values from 1 up cannot be mistaken for the ':' and '?' that getopt_long returns for
    // problems, or for the -1 that ends the options.
    enum { SessionOption = 1, HelpOption, VersionOption };
    const option options[] = {{"session", required_argument, nullptr, SessionOption},
                              {"help", no_argument, nullptr, HelpOption},
                              {"version", no_argument, nullptr, VersionOption},
                              {}};
    // "+": options end at the command, so that "seek -10" is an argument. ":": the
    // problems are told here, in this program's own words.
    opterr = 0;
    for (int chosen; (chosen = getopt_long(argc, argv, "+:", options, nullptr)) != -1;) {
        switch (chosen) {
        case HelpOption:
            // Acts at once, so options and commands after it are not looked at.
            printHelp();
            return Done;
        case VersionOption:
            std::printf("tovel-ctl %s\n", TOVEL_VERSION);
            return Done;
        case SessionOption: {
            guint64 number;
            if (!g_ascii_string_to_unsigned(optarg, 10, 0, G_MAXINT, &number, nullptr))
                return usageError("--session takes a number of 0 or more, not \"%s\"", optarg);
            // The limit on the number makes the cast lossless. When the option is repeated, the
            // last one counts.
            session = int(number);
            break;
        }
        case ':':
            // getopt_long has already moved past the option that lacks its value, so it is the
            // argument just before optind.
            return usageError("%s takes a value", argv[optind - 1]);
        default:
            return usageError("unknown option \"%s\"", argv[optind - 1]);
        }
    }
    if (optind == argc)
        return status();
    // For "tovel-ctl seek -10" optind is 1, so the arguments start at argv[2] and their count is 3
    // - 1 - 1 = 1.
    return run(argv[optind], argv + optind + 1, argc - optind - 1);
}
