#include "savedstate.h"

#include "regularfile.h"
#include "replacefile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <glib.h>
#include <limits>
#include <vector>

namespace {

const char PlayerGroup[] = "Player";
// The player's settings that no command changes: edited in this file by hand.
const char ReplayGainGroup[] = "ReplayGain";

// How a kind of value reads from and writes to its key. read() is false when the
// key is there but holds no such value; what it leaves in `value` is then kept.
struct Integer
{
    static bool read(GKeyFile *file, const char *group, const char *key, int &value)
    {
        GError *error = nullptr;
        int read = g_key_file_get_integer(file, group, key, &error);
        if (error) {
            g_error_free(error);
            return false;
        }
        value = read;
        return true;
    }
    static void write(GKeyFile *file, const char *group, const char *key, int value)
    {
        g_key_file_set_integer(file, group, key, value);
    }
};

struct Text
{
    static bool read(GKeyFile *file, const char *group, const char *key, std::string &value)
    {
        gchar *read = g_key_file_get_string(file, group, key, nullptr);
        if (read)
            value = read;
        g_free(read);
        return read != nullptr;
    }
    static void write(GKeyFile *file, const char *group, const char *key, const std::string &value)
    {
        g_key_file_set_string(file, group, key, value.c_str());
    }
};

struct Boolean
{
    static bool read(GKeyFile *file, const char *group, const char *key, bool &value)
    {
        GError *error = nullptr;
        gboolean read = g_key_file_get_boolean(file, group, key, &error);
        if (error) {
            g_error_free(error);
            return false;
        }
        value = read;
        return true;
    }
    static void write(GKeyFile *file, const char *group, const char *key, bool value)
    {
        g_key_file_set_boolean(file, group, key, value);
    }
};

// A number in dB; "nan" and "inf" read as numbers, but no setting takes them.
struct Decibels
{
    static bool read(GKeyFile *file, const char *group, const char *key, double &value)
    {
        GError *error = nullptr;
        double read = g_key_file_get_double(file, group, key, &error);
        if (error) {
            g_error_free(error);
            return false;
        }
        if (!std::isfinite(read))
            return false;
        value = read;
        return true;
    }
    static void write(GKeyFile *file, const char *group, const char *key, double value)
    {
        g_key_file_set_double(file, group, key, value);
    }
};

// An equalizer value: a number beyond float's range would turn infinite, and the
// player takes no such equalizer setting.
bool equalizerValue(double read, float &value)
{
    if (!std::isfinite(read) || std::fabs(read) > std::numeric_limits<float>::max())
        return false;
    value = float(read);
    return true;
}

struct EqualizerValue
{
    static bool read(GKeyFile *file, const char *group, const char *key, float &value)
    {
        double read = 0;
        return Decibels::read(file, group, key, read) && equalizerValue(read, value);
    }
    static void write(GKeyFile *file, const char *group, const char *key, float value)
    {
        g_key_file_set_double(file, group, key, value);
    }
};

// Bands that read keep their value even where others of the list do not.
struct Bands
{
    static bool read(GKeyFile *file, const char *group, const char *key, EqualizerBands &bands)
    {
        gsize count = 0;
        gdouble *read = g_key_file_get_double_list(file, group, key, &count, nullptr);
        bool all = read != nullptr;
        for (gsize i = 0; read && i < count && i < bands.size(); ++i)
            all = equalizerValue(read[i], bands[i]) && all;
        g_free(read);
        return all;
    }
    static void write(GKeyFile *file, const char *group, const char *key,
                      const EqualizerBands &bands)
    {
        std::array<double, XMMS_EQ_BAND_COUNT> values;
        std::copy(bands.begin(), bands.end(), values.begin());
        g_key_file_set_double_list(file, group, key, values.data(), values.size());
    }
};

struct Mode
{
    static bool read(GKeyFile *file, const char *group, const char *key, ReplayGainMode &mode)
    {
        std::string name;
        return Text::read(file, group, key, name) && replayGainModeFromName(name, mode);
    }
    static void write(GKeyFile *file, const char *group, const char *key, ReplayGainMode mode)
    {
        g_key_file_set_string(file, group, key, replayGainModeName(mode));
    }
};

// One key of the file. Its default is the field's in a SavedState made afresh:
// a key that is missing or does not read leaves the field so.
struct StateKey
{
    const char *group;
    const char *name;
    std::function<bool(GKeyFile *, SavedState &)> read;
    std::function<void(GKeyFile *, const SavedState &)> write;
};

// `field` is a lambda that gives the field of a state, const or not.
template <typename Kind, typename Field>
StateKey key(const char *group, const char *name, Field field)
{
    return {group, name,
            [=](GKeyFile *file, SavedState &state) {
                return Kind::read(file, group, name, field(state));
            },
            [=](GKeyFile *file, const SavedState &state) {
                Kind::write(file, group, name, field(state));
            }};
}

// Every key of the file, in the order written.
const std::vector<StateKey> &stateKeys()
{
    static const std::vector<StateKey> keys = {
        key<Integer>(
            PlayerGroup, "position", [](auto &s) -> auto & { return s.position; }),
        key<Integer>(
            PlayerGroup, "time", [](auto &s) -> auto & { return s.timeMs; }),
        key<Text>(
            PlayerGroup, "entry", [](auto &s) -> auto & { return s.entry; }),
        key<Text>(
            PlayerGroup, "list_source", [](auto &s) -> auto & { return s.source; }),
        key<Boolean>(
            PlayerGroup, "repeat", [](auto &s) -> auto & { return s.repeat; }),
        key<Boolean>(
            PlayerGroup, "shuffle", [](auto &s) -> auto & { return s.shuffle; }),
        key<Integer>(
            PlayerGroup, "volume_left", [](auto &s) -> auto & { return s.left; }),
        key<Integer>(
            PlayerGroup, "volume_right", [](auto &s) -> auto & { return s.right; }),
        // Not "eq_active": daemons that saved that key started with the equalizer
        // off, and no key of the front end switches it on, so it says nothing of
        // what the user chose.
        key<Boolean>(
            PlayerGroup, "eq_on", [](auto &s) -> auto & { return s.eqActive; }),
        key<EqualizerValue>(
            PlayerGroup, "eq_preamp", [](auto &s) -> auto & { return s.preamp; }),
        key<Bands>(
            PlayerGroup, "eq_bands", [](auto &s) -> auto & { return s.bands; }),
        key<Mode>(
            ReplayGainGroup, "mode", [](auto &s) -> auto & { return s.replayGain.mode; }),
        key<Decibels>(
            ReplayGainGroup, "preamp", [](auto &s) -> auto & { return s.replayGain.preampDb; }),
        key<Boolean>(
            ReplayGainGroup, "prevent_clipping",
            [](auto &s) -> auto & { return s.replayGain.preventClipping; }),
    };
    return keys;
}

void warn(const std::string &path, const char *what)
{
    gchar *shown = g_filename_display_name(path.c_str());
    g_printerr("tovel-player: %s: %s\n", shown, what);
    g_free(shown);
}

// A line GLib reads in a key file, under some group: a group line, a key, a
// comment or nothing.
bool readable(const std::string &line, bool isGroup)
{
    if (line.find('\0') != std::string::npos)
        return false;
    std::string text = isGroup ? line : "[-]\n" + line;
    GKeyFile *file = g_key_file_new();
    bool read = g_key_file_load_from_data(file, text.data(), text.size(), G_KEY_FILE_NONE, nullptr);
    g_key_file_free(file);
    return read;
}

// `text` without its damaged lines (one cut short, say), which would make GLib
// refuse the whole file: each line that reads is kept. Keys under a damaged
// group line are left out with it, since their group is not known.
std::string readableLines(const std::string &text, int &damaged, int &first)
{
    std::string kept;
    bool inGroup = false;
    int number = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = std::min(text.find('\n', start), text.size());
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        size_t lead = line.find_first_not_of(" \t");
        bool blank = lead == std::string::npos;
        bool isGroup = !blank && line[lead] == '[';
        bool isComment = !blank && line[lead] == '#';
        bool good = readable(line, isGroup) && (inGroup || isGroup || blank || isComment);
        if (isGroup)
            inGroup = good;
        if (!good) {
            if (damaged++ == 0)
                first = number;
            continue;
        }
        kept += line + '\n';
    }
    return kept;
}

// The file as it is, comments kept, less its damaged lines; an empty one when it
// is no regular file. Read as a regular file only: a FIFO in its place would hold
// up start-up. `path` is named in warnings when `warned`.
GKeyFile *readKeyFile(const std::string &path, bool warned, bool *read = nullptr)
{
    std::string text;
    GKeyFile *file = g_key_file_new();
    bool loaded = readRegularFile(path, text);
    if (loaded) {
        int damaged = 0, first = 0;
        text = readableLines(text, damaged, first);
        if (damaged && warned) {
            gchar *what = g_strdup_printf(
                "%d damaged line%s left out (the first is line %d); the others are kept", damaged,
                damaged == 1 ? "" : "s", first);
            warn(path, what);
            g_free(what);
        }
        loaded = g_key_file_load_from_data(file, text.data(), text.size(), G_KEY_FILE_KEEP_COMMENTS,
                                           nullptr);
    }
    if (!loaded) {
        g_key_file_free(file);
        file = g_key_file_new();
    }
    if (read)
        *read = loaded;
    return file;
}

} // namespace

SavedState loadSavedState(const std::string &path)
{
    SavedState state;
    bool read = false;
    GKeyFile *file = readKeyFile(path, true, &read);
    for (const StateKey &key : stateKeys()) {
        if (!read || !g_key_file_has_key(file, key.group, key.name, nullptr) ||
            key.read(file, state))
            continue;
        gchar *what = g_strdup_printf("%s in [%s] does not read as a setting; its default is "
                                      "taken",
                                      key.name, key.group);
        warn(path, what);
        g_free(what);
    }
    g_key_file_free(file);
    return state;
}

bool saveSavedState(const std::string &path, const SavedState &state)
{
    // Other groups stay as they are; the player's own is written anew, and
    // [ReplayGain] only where the file has none, so that the keys are there to be
    // edited: the daemon never changes them itself.
    GKeyFile *file = readKeyFile(path, false);
    g_key_file_remove_group(file, PlayerGroup, nullptr);
    bool editedByHand = g_key_file_has_group(file, ReplayGainGroup);
    for (const StateKey &key : stateKeys())
        if (!(editedByHand && std::string(key.group) == ReplayGainGroup))
            key.write(file, state);
    gsize length = 0;
    gchar *text = g_key_file_to_data(file, &length, nullptr);
    bool saved = replaceFile(path, std::string(text, length));
    g_free(text);
    g_key_file_free(file);
    return saved;
}
