#include "savedstate.h"

#include "regularfile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glib.h>
#include <limits>

namespace {

const char Group[] = "Player";

int readInt(GKeyFile *file, const char *key, int fallback)
{
    GError *error = nullptr;
    int value = g_key_file_get_integer(file, Group, key, &error);
    if (error) {
        g_error_free(error);
        return fallback;
    }
    return value;
}

std::string readString(GKeyFile *file, const char *key)
{
    gchar *value = g_key_file_get_string(file, Group, key, nullptr);
    std::string result = value ? value : "";
    g_free(value);
    return result;
}

bool readBool(GKeyFile *file, const char *key, bool fallback)
{
    GError *error = nullptr;
    gboolean value = g_key_file_get_boolean(file, Group, key, &error);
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
    double value = g_key_file_get_double(file, Group, key, &error);
    if (error) {
        g_error_free(error);
        return fallback;
    }
    return equalizerValue(value, fallback);
}

} // namespace

SavedState loadSavedState(const std::string &path)
{
    SavedState state;
    // Read as a regular file only: a FIFO in its place would hold up start-up.
    std::string text;
    GKeyFile *file = g_key_file_new();
    if (readRegularFile(path, text) &&
        g_key_file_load_from_data(file, text.data(), text.size(), G_KEY_FILE_NONE, nullptr)) {
        state.position = readInt(file, "position", state.position);
        state.timeMs = readInt(file, "time", state.timeMs);
        state.entry = readString(file, "entry");
        state.source = readString(file, "list_source");
        state.repeat = readBool(file, "repeat", state.repeat);
        state.shuffle = readBool(file, "shuffle", state.shuffle);
        state.left = readInt(file, "volume_left", state.left);
        state.right = readInt(file, "volume_right", state.right);
        // Not "eq_active": daemons that saved that key started with the equalizer
        // off, and no key of the front end switches it on, so it says nothing of
        // what the user chose.
        state.eqActive = readBool(file, "eq_on", state.eqActive);
        state.preamp = readFloat(file, "eq_preamp", state.preamp);
        gsize count = 0;
        gdouble *bands = g_key_file_get_double_list(file, Group, "eq_bands", &count, nullptr);
        for (gsize i = 0; bands && i < count && i < state.bands.size(); ++i)
            state.bands[i] = equalizerValue(bands[i], state.bands[i]);
        g_free(bands);
    }
    g_key_file_free(file);
    return state;
}

bool saveSavedState(const std::string &path, const SavedState &state)
{
    GKeyFile *file = g_key_file_new();
    g_key_file_set_integer(file, Group, "position", state.position);
    g_key_file_set_integer(file, Group, "time", state.timeMs);
    g_key_file_set_string(file, Group, "entry", state.entry.c_str());
    g_key_file_set_string(file, Group, "list_source", state.source.c_str());
    g_key_file_set_boolean(file, Group, "repeat", state.repeat);
    g_key_file_set_boolean(file, Group, "shuffle", state.shuffle);
    g_key_file_set_integer(file, Group, "volume_left", state.left);
    g_key_file_set_integer(file, Group, "volume_right", state.right);
    g_key_file_set_boolean(file, Group, "eq_on", state.eqActive);
    g_key_file_set_double(file, Group, "eq_preamp", state.preamp);
    std::array<double, XMMS_EQ_BAND_COUNT> bands;
    std::copy(state.bands.begin(), state.bands.end(), bands.begin());
    g_key_file_set_double_list(file, Group, "eq_bands", bands.data(), bands.size());
    bool saved = g_key_file_save_to_file(file, path.c_str(), nullptr);
    g_key_file_free(file);
    return saved;
}
