// libFuzzer target: the input is the daemon's saved state as an earlier run, or
// someone editing it, left it. The player restores it (its pipeline is never
// built, so nothing plays) and must then hold only what its own commands allow:
// volumes in range, an entry of its list, finite equalizer values. What it saves
// from there must read back unchanged, since the next run resumes from it, and
// unchanged still when its last line is cut short.
#include "packet.h"
#include "player.h"
#include "savedstate.h"
#include "scratchfolder.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const ScratchFolder scratch("tovel-fuzz");
std::string savedPath;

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

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (!scratch.ok())
        std::abort();
    savedPath = scratch.path() + "/saved.state";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string statePath = scratch.write("tovel-player.state", data, size);
    if (statePath.empty())
        std::abort();
    // The save goes to a path removed first, so that it replaces no file either.
    g_unlink(savedPath.c_str());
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
    gchar *text = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(savedPath.c_str(), &text, &length, nullptr))
        std::abort();
    const std::string savedText(text, length);
    g_free(text);
    for (const char *cut : {"eq_ba", "[Pla", "volume_left"}) {
        const std::string cutPath = scratch.write("cut.state", savedText + cut);
        check(sameState(loadSavedState(cutPath), saved), "a cut last line cost another key");
    }
    return 0;
}
