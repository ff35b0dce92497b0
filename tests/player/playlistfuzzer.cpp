// libFuzzer target: the input is an .m3u playlist as the front end, another program
// or an earlier run of the daemon wrote it. Every entry read must be a location the
// daemon can play (an absolute file name or a URI), and the list the daemon saves
// at quit must read back as the same list, since it resumes from it.
#include "playlist.h"
#include "scratchfolder.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const ScratchFolder scratch("tovel-fuzz");
std::string savedPath;

void fail(const char *what, const std::string &location)
{
    std::fprintf(stderr, "%s: \"%s\"\n", what, location.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (!scratch.ok())
        std::abort();
    savedPath = scratch.path() + "/saved.m3u";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string listPath = scratch.write("list.m3u", data, size);
    if (listPath.empty())
        std::abort();
    // The save goes to a path removed first, so that it replaces no file either.
    g_unlink(savedPath.c_str());
    Playlist list;
    if (!list.addM3u(listPath))
        fail("a written list could not be read", listPath);

    for (int i = 0; i < list.size(); ++i) {
        const std::string &location = list.location(i);
        if (location.empty() || !(isUri(location) || g_path_is_absolute(location.c_str())))
            fail("neither an absolute name nor a URI", location);
    }

    if (!list.saveM3u(savedPath))
        fail("the list could not be saved", savedPath);
    // A save leaves out the entries that do not fit on one line.
    Playlist again;
    again.addM3u(savedPath);
    int kept = 0;
    for (int i = 0; i < list.size(); ++i) {
        const std::string &location = list.location(i);
        if (location.find_first_of("\r\n") != std::string::npos)
            continue;
        if (kept >= again.size() || again.location(kept) != location)
            fail("an entry did not read back as saved", location);
        ++kept;
    }
    if (kept != again.size())
        fail("reading the saved list gave more entries", again.location(kept));
    return 0;
}
