// Every test process gets a temporary directory of its own as TMPDIR, set before the
// first GLib call (GLib caches it), so that parallel runs never share a socket path.
#include "testsupport.h"
#include "xmmsctrl.h"

#include <gtest/gtest.h>

#include "testfolders.h"

#include <cstring>

namespace {
std::string directory;
}

const std::string &testDirectory()
{
    return directory;
}

int main(int argc, char **argv)
{
    // A child started by a test with a TMPDIR of the test's choosing: it only reports
    // what the player of session 0 says the playlist length is.
    if (argc == 2 && std::strcmp(argv[1], "--probe-playlist-length") == 0)
        return xmms_remote_get_playlist_length(0) & 0xff;

    TestFolders folders("tovel-control");
    if (!folders.ok())
        return 2;
    directory = folders.tmp();

    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
