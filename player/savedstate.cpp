#include "savedstate.h"

#include "regularfile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glib.h>
#include <limits>

namespace {

const char PlayerGroup[] = "Player";
// The player's settings that no command changes: edited in this file by hand.
const char ReplayGainGroup[] = "ReplayGain";

int readInt(GKeyFile *file, const char *key, int fallback)
{
    GError *error = nullptr;
    int value = g_key_file_get_integer(file, PlayerGroup, key, &error);
    if (error) {
        g_error_free(error);
        return fallback;
    }
    return value;
}

std::string readString(GKeyFile *file, const char *group, const char *key)
{
    gchar *value = g_key_file_get_string(file, group, key, nullptr);
    std::string result = value ? value : "";
    g_free(value);
    return result;
}

bool readBool(GKeyFile *file, const char *group, const char *key, bool fallback)
{
    GError *error = nullptr;
    gboolean value = g_key_file_get_boolean(file, group, key, &error);
    if (error) {
        g_error_free(error);
        return fallback;
    }
    return value;
}

// "nan" and "inf" read as numbers, and a number beyond float's range would turn
// infinite; the player takes no such equalizer setting, so they keep the default.
float equalizerValue(double value, float fallback)
{
    if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max())
        return fallback;
    return float(value);
}

float readFloat(GKeyFile *file, const char *key, float fallback)
{
    GError *error = nullptr;
    double value = g_key_file_get_double(file, PlayerGroup, key, &error);
    if (error) {
        g_error_free(error);
        return fallback;
    }
    return equalizerValue(value, fallback);
}

ReplayGain readReplayGain(GKeyFile *file)
{
    ReplayGain setting;
    replayGainModeFromName(readString(file, ReplayGainGroup, "mode"), setting.mode);
    GError *error = nullptr;
    double preamp = g_key_file_get_double(file, ReplayGainGroup, "preamp", &error);
    if (!error && std::isfinite(preamp))
        setting.preampDb = preamp;
    g_clear_error(&error);
    setting.preventClipping =
        readBool(file, ReplayGainGroup, "prevent_clipping", setting.preventClipping);
    return setting;
}

// Written once with the defaults, so that the keys are there to be edited; the
// daemon never changes them itself.
void writeReplayGainUnlessThere(GKeyFile *file, const ReplayGain &setting)
{
    if (g_key_file_has_group(file, ReplayGainGroup))
        return;
    g_key_file_set_string(file, ReplayGainGroup, "mode", replayGainModeName(setting.mode));
    g_key_file_set_double(file, ReplayGainGroup, "preamp", setting.preampDb);
    g_key_file_set_boolean(file, ReplayGainGroup, "prevent_clipping", setting.preventClipping);
}

// The file as it is, comments kept; an empty one when it is no regular file or
// holds no key file. Read as a regular file only: a FIFO in its place would hold
// up start-up.
GKeyFile *readKeyFile(const std::string &path, bool *read = nullptr)
{
    std::string text;
    GKeyFile *file = g_key_file_new();
    bool loaded =
        readRegularFile(path, text) && g_key_file_load_from_data(file, text.data(), text.size(),
                                                                 G_KEY_FILE_KEEP_COMMENTS, nullptr);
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
    GKeyFile *file = readKeyFile(path, &read);
    if (read) {
        state.position = readInt(file, "position", state.position);
        state.timeMs = readInt(file, "time", state.timeMs);
        state.entry = readString(file, PlayerGroup, "entry");
        state.source = readString(file, PlayerGroup, "list_source");
        state.repeat = readBool(file, PlayerGroup, "repeat", state.repeat);
        state.shuffle = readBool(file, PlayerGroup, "shuffle", state.shuffle);
        state.left = readInt(file, "volume_left", state.left);
        state.right = readInt(file, "volume_right", state.right);
        // Not "eq_active": daemons that saved that key started with the equalizer
        // off, and no key of the front end switches it on, so it says nothing of
        // what the user chose.
        state.eqActive = readBool(file, PlayerGroup, "eq_on", state.eqActive);
        state.preamp = readFloat(file, "eq_preamp", state.preamp);
        gsize count = 0;
        gdouble *bands = g_key_file_get_double_list(file, PlayerGroup, "eq_bands", &count, nullptr);
        for (gsize i = 0; bands && i < count && i < state.bands.size(); ++i)
            state.bands[i] = equalizerValue(bands[i], state.bands[i]);
        g_free(bands);
        state.replayGain = readReplayGain(file);
    }
    g_key_file_free(file);
    return state;
}

bool saveSavedState(const std::string &path, const SavedState &state)
{
    // Other groups stay as they are; the player's own is written anew.
    GKeyFile *file = readKeyFile(path);
    g_key_file_remove_group(file, PlayerGroup, nullptr);
    g_key_file_set_integer(file, PlayerGroup, "position", state.position);
    g_key_file_set_integer(file, PlayerGroup, "time", state.timeMs);
    g_key_file_set_string(file, PlayerGroup, "entry", state.entry.c_str());
    g_key_file_set_string(file, PlayerGroup, "list_source", state.source.c_str());
    g_key_file_set_boolean(file, PlayerGroup, "repeat", state.repeat);
    g_key_file_set_boolean(file, PlayerGroup, "shuffle", state.shuffle);
    g_key_file_set_integer(file, PlayerGroup, "volume_left", state.left);
    g_key_file_set_integer(file, PlayerGroup, "volume_right", state.right);
    g_key_file_set_boolean(file, PlayerGroup, "eq_on", state.eqActive);
    g_key_file_set_double(file, PlayerGroup, "eq_preamp", state.preamp);
    std::array<double, XMMS_EQ_BAND_COUNT> bands;
    std::copy(state.bands.begin(), state.bands.end(), bands.begin());
    g_key_file_set_double_list(file, PlayerGroup, "eq_bands", bands.data(), bands.size());
    writeReplayGainUnlessThere(file, state.replayGain);
    bool saved = g_key_file_save_to_file(file, path.c_str(), nullptr);
    g_key_file_free(file);
    return saved;
}
