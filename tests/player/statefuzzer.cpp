// libFuzzer target: the input is the daemon's saved state as an earlier run, or
// someone editing it, left it. The player restores it (its pipeline is never
// built, so nothing plays) and must then hold only what its own commands allow:
// volumes in range, an entry of its list, finite equalizer values. What it saves
// from there must read back unchanged, since the next run resumes from it.
#include "packet.h"
#include "player.h"
#include "savedstate.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string directory;
std::string statePath;
std::string savedPath;

void removeDirectory()
{
    g_unlink(statePath.c_str());
    g_unlink(savedPath.c_str());
    g_rmdir(directory.c_str());
}

void check(bool holds, const char *what)
{
    if (!holds) {
        std::fprintf(stderr, "after restoring: %s\n", what);
        std::abort();
    }
}

bool sameState(const SavedState &a, const SavedState &b)
{
    return a.position == b.position && a.timeMs == b.timeMs && a.repeat == b.repeat &&
           a.shuffle == b.shuffle && a.left == b.left && a.right == b.right &&
           a.eqActive == b.eqActive && a.preamp == b.preamp && a.bands == b.bands;
}

// Written in place: GLib's file replacement flushes to the disk when it replaces an
// existing file, which would slow each run down to the disk's pace. For the same
// reason the daemon's saves go to a path that was removed first.
void writeFile(const std::string &path, const uint8_t *data, size_t size)
{
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        std::abort();
    g_unlink(savedPath.c_str());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    gchar *made = g_dir_make_tmp("tovel-fuzz-XXXXXX", nullptr);
    if (!made)
        std::abort();
    directory = made;
    g_free(made);
    statePath = directory + "/tovel-player.state";
    savedPath = directory + "/saved.state";
    atexit(removeDirectory);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    writeFile(statePath, data, size);
    Playlist list;
    list.add("/music/one.ogg");
    list.add("/music/two.ogg");
    list.add("/music/three.ogg");
    Player player(std::move(list));
    player.restore(loadSavedState(statePath), true);

    int left = -1, right = -1;
    player.volume(left, right);
    check(left >= 0 && left <= XMMS_VOLUME_MAX && right >= 0 && right <= XMMS_VOLUME_MAX,
          "a volume out of range");
    check(player.position() >= 0 && player.position() < player.length(), "no entry of the list");
    check(std::isfinite(player.preamp()), "a preamplification that is no finite number");
    for (int band = 0; band < XMMS_EQ_BAND_COUNT; ++band)
        check(std::isfinite(player.band(band)), "a band that is no finite number");

    const SavedState saved = player.saveable();
    if (!saveSavedState(savedPath, saved))
        std::abort();
    check(sameState(loadSavedState(savedPath), saved), "the saved state read back differently");
    return 0;
}
