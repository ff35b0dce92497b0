// libFuzzer target: the input is an .m3u playlist as the front end, another program
// or an earlier run of the daemon wrote it. Every entry read must be a location the
// daemon can play (an absolute file name or a URI), and the list the daemon saves
// at quit must read back as the same list, since it resumes from it.
#include "playlist.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string directory;
std::string listPath;
std::string savedPath;

void removeDirectory()
{
    g_unlink(listPath.c_str());
    g_unlink(savedPath.c_str());
    g_rmdir(directory.c_str());
}

void fail(const char *what, const std::string &location)
{
    std::fprintf(stderr, "%s: \"%s\"\n", what, location.c_str());
    std::abort();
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
    listPath = directory + "/list.m3u";
    savedPath = directory + "/saved.m3u";
    atexit(removeDirectory);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    writeFile(listPath, data, size);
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
