// Each test process has a TMPDIR of its own, set before the first GLib call (GLib
// keeps it), so that parallel runs never share a socket path.
#include "testmain.h"
#include "xmmsctrl.h"

#include <cstring>

namespace {
// A child started by a test with a TMPDIR of the test's choosing: it only reports
// what the player of session 0 says the playlist length is.
int probePlaylistLength(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--probe-playlist-length") == 0)
        return xmms_remote_get_playlist_length(0) & 0xff;
    return -1;
}
} // namespace

const TestProcess testProcess = {"tovel-control",
                                 TestProcess::WorkingDir::Unchanged,
                                 TestProcess::AnyPlatform,
                                 nullptr,
                                 nullptr,
                                 probePlaylistLength};
